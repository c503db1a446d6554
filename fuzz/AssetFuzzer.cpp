// Data assets (tree data, materials, meshes, animation controllers) read into a fresh engine.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzSupport.hpp"
#include "engine/content/ContentLoader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::SetUpOnce();
    engine::Engine engine;
    engine::ContentLoader loader(engine);
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    loader.LoadAssetsFromString(text, "data/Fuzz.json");
    return 0;
}
