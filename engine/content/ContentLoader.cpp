/*
 * Turns a content folder, or a single JSON text, into settings, assets, templates and one staged
 * scene in an engine. Every entry point clears the error list, opens a Session, parses and checks
 * through it, then commits if the list is still empty or rolls back if not. A scene takes a second
 * step: it is first kept as a template-space holder, and LoadScene clones its children into the
 * engine, drops the holder and wakes the clones.
 */
#include "engine/content/ContentLoader.hpp"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "engine/content/LoadSession.hpp"
#include "engine/core/FileRead.hpp"

namespace engine {

namespace fs = std::filesystem;
using loading::FileContext;

// The list is shared by the whole process; the search keeps a prefix from being stored twice, so a
// host may register the same one again.
void AddTypeNamePrefix(std::string prefix) {
    auto& prefixes = loading::TypeNamePrefixes();
    if (std::find(prefixes.begin(), prefixes.end(), prefix) == prefixes.end())
        prefixes.push_back(std::move(prefix));
}

// With file "a.json" and message "bad", an empty path gives "a.json: bad" and path "/name" gives
// "a.json: /name: bad".
std::string ContentError::ToString() const {
    return file + ": " + (path.empty() ? "" : path + ": ") + message;
}

namespace {

// The .json files of a folder (all levels below it when `recursive`), sorted.
std::vector<fs::path> JsonFiles(const fs::path& dir, bool recursive) {
    std::vector<fs::path> out;
    std::error_code ec;
    // A missing folder yields an empty list and no error, so templates and levels are both
    // optional.
    if (!fs::is_directory(dir, ec))
        return out;
    // A .json that is not a folder is taken whatever it is, so that a pipe, a device or a
    // broken link is reported rather than skipped.
    auto take = [&](const fs::directory_entry& e) {
        // A separate error code, because the loops below stop as soon as ec is set: one entry
        // whose type can't be read must not end the walk.
        std::error_code fec;
        if (e.path().extension() == ".json" && !e.is_directory(fec))
            out.push_back(e.path());
    };
    if (recursive) {
        for (auto it = fs::recursive_directory_iterator(dir, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
            take(*it);
    } else {
        for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator();
             it.increment(ec))
            take(*it);
    }
    // Directory iteration has no specified order; sorting gives the same load order and error
    // order on every run.
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

// --- the loader ---------------------------------------------------------------------------------

ContentLoader::ContentLoader(Engine& engine) : engine_(engine) {}

ContentLoader::~ContentLoader() {
    DropStagedScene();
}

// Clearing the pointer makes a repeated call harmless, which matters because the destructor, Load
// and LoadScene all come through here.
void ContentLoader::DropStagedScene() {
    if (stagedScene_)
        engine_.RemoveTemplate(stagedScene_);
    stagedScene_ = nullptr;
}

// Turns false again once LoadScene has used up the staged scene.
bool ContentLoader::hasScene() const {
    return stagedScene_ != nullptr;
}

std::string ContentLoader::ErrorReport() const {
    std::string out;
    for (const auto& e : errors_)
        out += e.ToString() + "\n";
    return out;
}

bool ContentLoader::Load(const fs::path& contentDir) {
    errors_.clear();
    DropStagedScene();
    std::error_code ec;
    if (!fs::is_directory(contentDir, ec)) {
        errors_.push_back({contentDir.string(), "", "the content folder does not exist"});
        return false;
    }
    Session s(engine_, errors_, maxObjects_);
    // Out of memory (or any other throw) leaves the engine as it was before passing on.
    try {
        // For content folder "content", the file "content/data/a.json" is reported as
        // "data/a.json", with forward slashes on every platform.
        auto relative = [&](const fs::path& p) {
            return p.lexically_relative(contentDir).generic_string();
        };
        // Parses one file; the callback gets its context and JSON when it is sound JSON.
        auto withFile = [&](const fs::path& p, auto&& use) {
            // The context is made before the file is read, so that a read failure is reported
            // under the file's name too.
            FileContext& ctx = s.NewFile(relative(p));
            std::string text;
            std::string why;
            if (!ReadRegularFile(p, kMaxFileBytes, text, why)) {
                ctx.Error(why);
                return;
            }
            Json j;
            if (s.Parse(ctx, text, j))
                use(ctx, std::move(j));
        };

        const fs::path settingsFile = contentDir / "data" / "ProjectSettings.json";
        // Whatever stands there, even a broken link, is read, so that it is reported.
        auto present = [&ec](const fs::path& p) { return fs::exists(fs::symlink_status(p, ec)); };
        if (present(settingsFile))
            withFile(settingsFile, [&](FileContext& ctx, Json j) { s.ReadSettings(ctx, j); });
        for (const fs::path& p : JsonFiles(contentDir / "data", true)) {
            // The recursive walk of data finds the settings file again; without this skip it would
            // be read a second time as an asset file.
            if (p == settingsFile)
                continue;
            withFile(p, [&](FileContext& ctx, Json j) {
                s.Guarded(ctx, [&] { s.ReadAssetFile(ctx, j); });
            });
        }
        for (const char* folder : {"templates", "levels"})
            for (const fs::path& p : JsonFiles(contentDir / folder, false))
                withFile(p, [&](FileContext& ctx, Json j) { s.AddTemplate(ctx, std::move(j)); });
        // References wait until the data and template files have been read, so an asset can point
        // to something from a file later in the order.
        for (FileContext* data : s.dataFiles)
            s.ResolveReferences(*data);
        s.BuildTemplates();
        s.CheckCrowding();
        const fs::path sceneFile = contentDir / "scene.json";
        if (present(sceneFile))
            withFile(sceneFile, [&](FileContext& ctx, Json j) {
                // Staging may leave s.scene null, hence the test before its objects are checked.
                s.StageScene(ctx, j);
                if (s.scene)
                    s.CheckCrowding(ctx, s.scene);
                s.CheckRequiredTypes(ctx);
            });
        else if (sceneRequired_)
            errors_.push_back(
                {"scene.json", "",
                 "the content folder has no scene.json (the game has nothing to play)"});
        s.RunLateChecks();

        // Checks only add to errors_ and carry on, so this one test decides the whole load.
        if (!errors_.empty()) {
            s.Rollback();
            return false;
        }
        s.Commit();
        // Null when the folder has no scene.json; Load still succeeds then, unless a scene is
        // required.
        stagedScene_ = s.scene;
        return true;
    } catch (...) {
        s.Rollback();
        throw;
    }
}

std::vector<GameObject*> ContentLoader::LoadScene() {
    if (!stagedScene_)
        return {};
    std::vector<const GameObject*> originals;
    for (Transform* c : stagedScene_->transform()->children())
        originals.push_back(c->gameObject());
    // The originals are children of the staged holder, so cloning must come before the drop.
    // Waking comes last, when all the roots exist.
    std::vector<GameObject*> roots = engine_.CloneTrees(originals, nullptr, false);
    DropStagedScene();
    engine_.AwakeTrees(roots);
    return roots;
}

// Leaves a scene staged by an earlier Load in place, unlike LoadSceneFromString.
GameObject* ContentLoader::LoadTemplateFromString(std::string_view json, const std::string& file) {
    errors_.clear();
    Session s(engine_, errors_, maxObjects_);
    // Out of memory (or any other throw) leaves the engine as it was before passing on.
    try {
        FileContext& ctx = s.NewFile(file);
        Json j;
        if (s.Parse(ctx, json, j))
            s.AddTemplate(ctx, std::move(j));
        s.BuildTemplates();
        s.CheckCrowding();
        s.RunLateChecks();
        if (!errors_.empty()) {
            s.Rollback();
            return nullptr;
        }
        s.Commit();
        return s.templateRoots.empty() ? nullptr : s.templateRoots.front();
    } catch (...) {
        s.Rollback();
        throw;
    }
}

std::vector<GameObject*> ContentLoader::LoadSceneFromString(std::string_view json,
                                                            const std::string& file) {
    errors_.clear();
    DropStagedScene();
    Session s(engine_, errors_, maxObjects_);
    // Out of memory (or any other throw) leaves the engine as it was before passing on.
    try {
        FileContext& ctx = s.NewFile(file);
        Json j;
        if (s.Parse(ctx, json, j))
            s.StageScene(ctx, j);
        s.RunLateChecks();
        if (!errors_.empty()) {
            s.Rollback();
            return {};
        }
        s.Commit();
        stagedScene_ = s.scene;
    } catch (...) {
        s.Rollback();
        throw;
    }
    // Runs outside the try block because the session is already committed and must not be rolled
    // back if cloning or waking throws.
    return LoadScene();
}

bool ContentLoader::LoadAssetsFromString(std::string_view json, const std::string& file) {
    errors_.clear();
    Session s(engine_, errors_, maxObjects_);
    // Out of memory (or any other throw) leaves the engine as it was before passing on.
    try {
        FileContext& ctx = s.NewFile(file);
        Json j;
        if (s.Parse(ctx, json, j))
            s.Guarded(ctx, [&] { s.ReadAssetFile(ctx, j); });
        // Only this text's references are resolved, since it is the one file in the session.
        s.ResolveReferences(ctx);
        if (!errors_.empty()) {
            s.Rollback();
            return false;
        }
        s.Commit();
        return true;
    } catch (...) {
        s.Rollback();
        throw;
    }
}

// Must be kept in step with the folders Load walks. The settings file needs no entry of its own,
// as the walk of data finds it.
std::vector<fs::path> ContentFiles(const fs::path& contentDir) {
    std::vector<fs::path> files = JsonFiles(contentDir / "data", true);
    for (const char* folder : {"templates", "levels"})
        for (fs::path& p : JsonFiles(contentDir / folder, false))
            files.push_back(std::move(p));
    std::error_code ec;
    if (fs::exists(fs::symlink_status(contentDir / "scene.json", ec)))
        files.push_back(contentDir / "scene.json");
    return files;
}

std::vector<ContentError> ValidateContent(const fs::path& contentDir) {
    Engine scratch;
    // Declared after the engine so that it is destroyed first: its destructor still removes the
    // staged scene from that engine.
    ContentLoader loader(scratch);
    loader.SetSceneRequired(true);
    loader.Load(contentDir);
    return loader.errors();
}

}  // namespace engine
