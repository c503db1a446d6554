#include "engine/content/ContentReload.hpp"

#include <stdlib.h>

#include <fstream>

#include "engine/content/ContentLoader.hpp"
#include "engine/core/Engine.hpp"
#include "engine/core/FileRead.hpp"

namespace engine {

namespace fs = std::filesystem;

namespace {

// A private copy of a content folder's files, each read once: what is checked is then what is
// loaded, whatever changes on the disk in between. Removed when it goes.
class ContentSnapshot {
public:
    ContentSnapshot() {
        std::string pattern = (fs::temp_directory_path(ec_) / "bridgewood-reload-XXXXXX").string();
        if (!ec_ && mkdtemp(pattern.data()))
            dir_ = pattern;
    }
    ~ContentSnapshot() {
        std::error_code ec;
        if (!dir_.empty())
            fs::remove_all(dir_, ec);
    }
    ContentSnapshot(const ContentSnapshot&) = delete;
    ContentSnapshot& operator=(const ContentSnapshot&) = delete;

    // Copies every file the loader reads from `from`; each one that cannot be read is an error
    // named as the loader names it.
    std::vector<ContentError> Take(const fs::path& from) {
        std::vector<ContentError> errors;
        std::error_code ec;
        if (!fs::is_directory(from, ec)) {
            errors.push_back({from.string(), "", "the content folder does not exist"});
            return errors;
        }
        if (dir_.empty()) {
            errors.push_back({from.string(), "",
                              "no room for a copy to check: a temporary folder "
                              "cannot be made"});
            return errors;
        }
        for (const fs::path& file : ContentFiles(from)) {
            const fs::path rel = file.lexically_relative(from);
            std::string text;
            std::string why;
            if (!ReadRegularFile(file, ContentLoader::kMaxFileBytes, text, why)) {
                errors.push_back({rel.generic_string(), "", why});
                continue;
            }
            const fs::path copy = dir_ / rel;
            fs::create_directories(copy.parent_path(), ec);
            std::ofstream out(copy, std::ios::binary | std::ios::trunc);
            out << text;
            out.close();
            if (!out)
                errors.push_back(
                    {rel.generic_string(), "", "cannot be copied to be checked: " + copy.string()});
        }
        return errors;
    }
    const fs::path& dir() const { return dir_; }

private:
    std::error_code ec_;
    fs::path dir_;
};

}  // namespace

ContentReloadResult ReloadContent(Engine& engine, const fs::path& dir,
                                  const std::function<void()>& beforeUnload) {
    ContentReloadResult result;
    ContentSnapshot snapshot;
    std::vector<ContentError> errors = snapshot.Take(dir);
    if (errors.empty())
        errors = ValidateContent(snapshot.dir());
    for (const ContentError& e : errors)
        result.errors.push_back(e.ToString());
    if (!result.errors.empty()) {
        result.status = std::to_string(result.errors.size()) +
                        (result.errors.size() == 1 ? " error" : " errors") + " in " + dir.string() +
                        "; the running content stays";
        return result;
    }
    if (beforeUnload)
        beforeUnload();
    engine.UnloadContent();
    ContentLoader loader(engine);
    loader.SetSceneRequired(true);
    if (!loader.Load(snapshot.dir())) {
        // The copy was checked and nobody else writes it; only a failing disk ends here.
        for (const ContentError& e : loader.errors())
            result.errors.push_back(e.ToString());
        result.status = "the checked copy of " + dir.string() +
                        " could not be loaded again; nothing is loaded, press F5 again";
        return result;
    }
    loader.LoadScene();
    result.status = "Reloaded the content from " + dir.string();
    return result;
}

}  // namespace engine
