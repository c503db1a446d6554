/*
 * Swaps the running content in two passes over the folder: a check that touches nothing live, then
 * an unload and a second, real read, with the returned status and errors telling which pass
 * failed.
 */
#include "engine/content/ContentReload.hpp"

#include "engine/content/ContentLoader.hpp"
#include "engine/core/Engine.hpp"

namespace engine {

ContentReloadResult ReloadContent(Engine& engine, const std::filesystem::path& dir,
                                  const std::function<void()>& beforeUnload) {
    ContentReloadResult result;
    for (const ContentError& e : ValidateContent(dir))
        result.errors.push_back(e.ToString());
    if (!result.errors.empty()) {
        result.status = std::to_string(result.errors.size()) +
                        (result.errors.size() == 1 ? " error" : " errors") + " in " + dir.string() +
                        "; the running content stays";
        return result;
    }
    if (beforeUnload)
        beforeUnload();
    // No way back from here: the old content is gone, so a load that fails below leaves nothing
    // running.
    engine.UnloadContent();
    ContentLoader loader(engine);
    // The check demands a scene too; without this, a scene.json deleted since then would load as
    // success with no objects.
    loader.SetSceneRequired(true);
    if (!loader.Load(dir)) {
        // The folder changed on disk between the check and the load.
        for (const ContentError& e : loader.errors())
            result.errors.push_back(e.ToString());
        result.status = "the content in " + dir.string() +
                        " changed while it was read; nothing is loaded, press F5 again";
        return result;
    }
    loader.LoadScene();
    result.status = "Reloaded the content from " + dir.string();
    return result;
}

}  // namespace engine
