#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Engine.hpp"

namespace engine {

// One problem found in a content file: `templates/WoodPiece.json: /components/0/mass: expected a
// number, got string`. `path` is a JSON pointer into the file ("" for the whole file); a file that
// is not valid JSON gives "line L, column C" instead.
struct ContentError {
    std::string file;
    std::string path;
    std::string message;

    std::string ToString() const;
};

// Loads a content folder into an engine:
//   data/ProjectSettings.json   tags, layers, collision matrix
//   data/**/*.json              data assets
//   templates/*.json, levels/*.json   object templates (nested instances in dependency order)
//   scene.json                  the scene
// Everything is read and checked first; only when no file has an error do the settings, assets
// and templates reach the engine, and only then can the scene be copied in. Every error of every
// file is collected. No input makes the loader crash or leave a half-loaded level behind.
//
// The loader must not outlive its engine.
// A namespace left out of type names in messages ("Game::TreeData" reads "TreeData"), named by
// the host for its game's types; the engine's own ("engine::") always is.
void AddTypeNamePrefix(std::string prefix);

class ContentLoader {
public:
    explicit ContentLoader(Engine& engine);
    ~ContentLoader();
    ContentLoader(const ContentLoader&) = delete;
    ContentLoader& operator=(const ContentLoader&) = delete;

    // Reads and checks the whole folder. When it is sound, commits settings, assets and templates
    // to the engine, keeps the scene ready for LoadScene and returns true. Otherwise returns false,
    // errors() lists every problem and the engine is as it was.
    bool Load(const std::filesystem::path& contentDir);
    // Copies the scene read by the last successful Load into the engine and wakes it: every Awake
    // and OnEnable runs before any Start. Returns the root objects (none when there is no scene).
    std::vector<GameObject*> LoadScene();
    // Whether the last successful Load found a scene.json.
    bool hasScene() const;

    // For tests and tools: one template (an object tree) from text, named `file` in messages. It
    // may instance templates already in the engine. Returns its root, or null on any error.
    GameObject* LoadTemplateFromString(std::string_view json,
                                       const std::string& file = "test.json");
    // One scene (`{"objects": [...]}`) from text, copied in and woken at once. Returns the roots;
    // on any error none, and nothing was added.
    std::vector<GameObject*> LoadSceneFromString(std::string_view json,
                                                 const std::string& file = "scene.json");
    // Data assets (one `{"type", "name", ...}` or `{"assets": [...]}`) from text.
    bool LoadAssetsFromString(std::string_view json, const std::string& file = "data/test.json");

    // The most objects one load may make (templates, the copies inside them and the scene). A load
    // that would make more is refused before it makes any, naming the templates that multiply.
    static constexpr size_t kDefaultMaxObjects = 200000;
    void SetMaxObjects(size_t limit) { maxObjects_ = limit; }
    size_t maxObjects() const { return maxObjects_; }

    // The largest content file read, far above any level the game ships (a level fifty times as
    // long is some 1.3 MB); a larger one is refused unread, for parsing it could take gigabytes.
    static constexpr std::uintmax_t kMaxFileBytes = 16 * 1024 * 1024;

    // When set, a folder without scene.json is refused: the game has nothing to play. Tools and
    // tests that load only templates leave it off.
    void SetSceneRequired(bool required) { sceneRequired_ = required; }

    const std::vector<ContentError>& errors() const { return errors_; }
    // Every error, one per line.
    std::string ErrorReport() const;

private:
    struct Session;
    void DropStagedScene();

    Engine& engine_;
    std::vector<ContentError> errors_;
    GameObject* stagedScene_ = nullptr;  // template-space holder of the scene's root objects
    size_t maxObjects_ = kDefaultMaxObjects;
    bool sceneRequired_ = false;
};

// The files ContentLoader::Load reads from a folder (what stands there, whatever it is), in no
// set order: data/ProjectSettings.json, data/**/*.json, templates/*.json, levels/*.json and
// scene.json.
std::vector<std::filesystem::path> ContentFiles(const std::filesystem::path& contentDir);

// Checks a content folder in a scratch engine, leaving every live engine alone; the folder must
// hold a scene. Registers nothing: the caller registers the component and asset types first.
std::vector<ContentError> ValidateContent(const std::filesystem::path& contentDir);

}  // namespace engine
