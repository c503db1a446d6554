// One template, read into an engine that holds the shipped content, so an input can instance
// and refer to every shipped template and asset. A template that loads is copied into the
// scene, woken, and removed again, so inputs do not pile up.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "FuzzSupport.hpp"
#include "engine/content/ContentLoader.hpp"

namespace {

engine::Engine& Loaded() {
    static engine::Engine* engine = [] {
        fuzz::SetUpOnce();
        auto* e = new engine::Engine();
        engine::ContentLoader loader(*e);
        if (!loader.Load(fuzz::ShippedContent()))
            std::abort();  // the shipped content must load; the seed corpus relies on it
        return e;
    }();
    return *engine;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::Engine& engine = Loaded();
    engine::ContentLoader loader(engine);
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    engine::GameObject* root = loader.LoadTemplateFromString(text, "templates/Fuzz.json");
    if (!root)
        return 0;
    engine::GameObject* copy = engine.Instantiate(root);
    engine.Frame(1.0f / 60.0f);
    engine.Destroy(copy);
    engine.Frame(1.0f / 60.0f);
    engine.RemoveTemplate(root);
    return 0;
}
