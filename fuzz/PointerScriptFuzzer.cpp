// A pointer script (`--input script FILE`), parsed and then replayed to its end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/Input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<engine::ScriptedPointerSource::Step> steps;
    std::string error;
    if (!engine::ScriptedPointerSource::Parse(text, steps, error)) {
        if (error.empty())
            std::abort();  // a refused script says why
        return 0;
    }
    engine::ScriptedPointerSource source(std::move(steps));
    std::vector<engine::PointerEvent> events;
    for (double t = 0.0; t < 120.0 && !source.finished(); t += 1.0 / 60.0)
        source.Poll(t, 540, 960, events);
    source.Poll(1e300, 540, 960, events);
    return 0;
}
