// The preferences file as the store reads it at launch. What it keeps must write back and read
// again to the same entries, or a save would change the player's data.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/platform/Debug.hpp"
#include "engine/platform/FilePreferences.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        engine::Debug::SetQuiet(true);
        return true;
    }();
    (void)quiet;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const engine::PreferencesParseResult parsed = engine::ParsePreferences(text);
    if (!parsed.ok)
        return 0;
    const engine::PreferencesParseResult again =
        engine::ParsePreferences(engine::SerializePreferences(parsed.entries));
    if (!again.ok || again.entries != parsed.entries || !again.dropped.empty())
        std::abort();
    return 0;
}
