// A whole content folder: the shipped one with the files an input names replaced or added, then,
// when it loads, a few hundred frames of play with random touches (which start the game, steer,
// and press the popups' buttons).
//
// An input is one or more sections, each a line `@@ <relative path>` and that file's text:
//   @@ levels/Level01.json
//   {"name": "Level01", ...}
// Paths are `scene.json` or `templates|levels|data[/...]/<name>.json` with plain names; others are
// skipped, so an input can only write inside its own copy of the folder.
#include <unistd.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "FolderCopy.hpp"
#include "FuzzSupport.hpp"
#include "engine/content/ContentLoader.hpp"
#include "engine/core/Input.hpp"
#include "engine/platform/PlayerPrefs.hpp"
#include "engine/platform/Preferences.hpp"

namespace fs = std::filesystem;

namespace {

constexpr int kFrames = 300;
constexpr size_t kMaxSections = 16;

bool PlainName(const std::string& s) {
    if (s.empty() || s.size() > 64)
        return false;
    for (char c : s)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-'))
            return false;
    return true;
}

bool AllowedPath(const std::string& path) {
    if (path == "scene.json")
        return true;
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    if (parts.size() < 2 || parts.size() > 4)
        return false;
    if (parts[0] != "templates" && parts[0] != "levels" && parts[0] != "data")
        return false;
    if (parts[0] != "data" && parts.size() != 2)
        return false;
    const std::string& file = parts.back();
    if (file.size() <= 5 || file.substr(file.size() - 5) != ".json" ||
        !PlainName(file.substr(0, file.size() - 5)))
        return false;
    for (size_t i = 1; i + 1 < parts.size(); ++i)
        if (!PlainName(parts[i]))
            return false;
    return true;
}

struct Section {
    std::string path;
    std::string text;
};

std::vector<Section> Split(const std::string& input) {
    std::vector<Section> out;
    size_t at = 0;
    while (at < input.size() && out.size() < kMaxSections) {
        if (input.compare(at, 3, "@@ ") != 0) {
            const size_t next = input.find("\n@@ ", at);
            if (next == std::string::npos)
                break;
            at = next + 1;
            continue;
        }
        const size_t lineEnd = input.find('\n', at);
        if (lineEnd == std::string::npos)
            break;
        Section s;
        s.path = input.substr(at + 3, lineEnd - at - 3);
        const size_t next = input.find("\n@@ ", lineEnd);
        const size_t end = next == std::string::npos ? input.size() : next + 1;
        s.text = input.substr(lineEnd + 1, end - lineEnd - 1);
        at = end;
        out.push_back(std::move(s));
    }
    return out;
}

// A private copy of the shipped content, laid anew for each input and removed when the fuzzer
// ends. Never destroyed, so the removal at exit can still read it.
const fs::path& Scratch() {
    static const fs::path* dir = [] {
        fuzz::SetUpOnce();
        std::string pattern = (fs::temp_directory_path() / "bridgewood-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        auto* made = new fs::path(pattern);
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(Scratch(), ec);
        });
        return made;
    }();
    return *dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path& scratch = Scratch();
    const fs::path content = scratch / "content";
    std::error_code ec;
    if (!fuzz::RemoveFolder(content, ec) || !fuzz::CopyFolder(fuzz::ShippedContent(), content, ec))
        std::abort();
    const std::string input(reinterpret_cast<const char*>(data), size);
    for (const Section& s : Split(input)) {
        if (!AllowedPath(s.path))
            continue;
        const fs::path file = content / s.path;
        fs::create_directories(file.parent_path(), ec);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << s.text;
    }

    engine::PlayerPrefs::SetStore(std::make_shared<engine::MemoryPreferences>());
    engine::Engine engine;
    {
        engine::ContentLoader loader(engine);
        loader.SetSceneRequired(true);
        if (!loader.Load(content))
            return 0;
        loader.LoadScene();
    }
    auto pointer = std::make_shared<engine::ManualPointerSource>();
    engine.SetPointerSource(pointer);
    std::mt19937 random(static_cast<uint32_t>(std::hash<std::string>()(input)));
    std::uniform_real_distribution<float> x(0.0f, 540.0f);
    std::uniform_real_distribution<float> y(0.0f, 960.0f);
    bool held = false;
    for (int frame = 0; frame < kFrames; ++frame) {
        const unsigned roll = random() % 16;
        if (!held && roll < 3) {
            pointer->Down(x(random), y(random));
            held = true;
        } else if (held && roll < 2) {
            pointer->Up(x(random), y(random));
            held = false;
        } else if (held) {
            pointer->Move(x(random), y(random));
        }
        engine.Frame(1.0f / 60.0f);
    }
    engine.Quit();
    return 0;
}
