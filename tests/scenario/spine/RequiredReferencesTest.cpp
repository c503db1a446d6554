#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/anim/AnimatorSystem.hpp"
#include "engine/content/ContentLoader.hpp"
#include "engine/core/reflect/Registry.hpp"
#include "game/GameTypes.hpp"

namespace Quorvel::testing {
namespace {

namespace fs = std::filesystem;

// A copy of the shipped content in a folder of its own, removed afterwards.
class ContentCopy {
public:
    ContentCopy() {
        const char* dir = std::getenv("BRIDGEWOOD_CONTENT");
        if (!dir)
            return;
        std::string pattern = (fs::temp_directory_path() / "bridgewood-required-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            return;
        root_ = fs::path(pattern) / "content";
        fs::copy(dir, root_, fs::copy_options::recursive);
    }
    ~ContentCopy() {
        std::error_code ignored;
        if (!root_.empty())
            fs::remove_all(root_.parent_path(), ignored);
    }
    const fs::path& root() const { return root_; }

private:
    fs::path root_;
};

// Drops every member named `key` anywhere in the document; how many were dropped.
int EraseKey(engine::Json& j, const std::string& key) {
    int erased = 0;
    if (j.is_object())
        erased += static_cast<int>(j.erase(key));
    if (j.is_structured())
        for (auto& child : j)
            erased += EraseKey(child, key);
    return erased;
}

struct MissingReference {
    const char* file;
    const char* field;
};

// References the game reads without a check when it creates or first uses the component: content
// that leaves one out must be refused at load, naming the file and the field, not played.
TEST(RequiredReferencesTest, ContentLeavingOutAReferenceTheGameReadsIsRefusedNamingIt) {
    RegisterGameTypes();
    engine::RegisterAnimTypes();
    {
        ContentCopy shipped;
        ASSERT_FALSE(shipped.root().empty()) << "BRIDGEWOOD_CONTENT names the content folder";
        const std::vector<engine::ContentError> errors = engine::ValidateContent(shipped.root());
        ASSERT_TRUE(errors.empty()) << errors.front().ToString();
    }

    const MissingReference cases[] = {
        {"scene.json", "_levelLoader"},    {"scene.json", "_levelDataProvider"},
        {"scene.json", "_levelContainer"}, {"scene.json", "_hapticOn"},
        {"scene.json", "_hapticOff"},      {"levels/Level01.json", "_collider"},
    };
    for (const MissingReference& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " without " + c.field);
        ContentCopy copy;
        const fs::path file = copy.root() / c.file;
        engine::Json doc;
        std::ifstream(file) >> doc;
        ASSERT_EQ(EraseKey(doc, c.field), 1) << "the shipped file sets the field once";
        std::ofstream(file, std::ios::trunc) << doc.dump(2);

        const std::vector<engine::ContentError> errors = engine::ValidateContent(copy.root());
        bool named = false;
        for (const engine::ContentError& e : errors)
            named = named || (e.file.find(c.file) != std::string::npos &&
                              e.path.ends_with(std::string("/") + c.field) &&
                              e.message.find("a reference is required here") != std::string::npos);
        std::string report;
        for (const engine::ContentError& e : errors)
            report += e.ToString() + "\n";
        EXPECT_TRUE(named) << report;
    }
}

// Drops every component of type `type` from the scene's objects; how many were dropped.
int EraseComponents(engine::Json& j, const std::string& type) {
    int erased = 0;
    if (j.is_object() && j.contains("components") && j["components"].is_array()) {
        auto& list = j["components"];
        for (auto it = list.begin(); it != list.end();)
            if (it->is_object() && it->value("type", "") == type) {
                it = list.erase(it);
                ++erased;
            } else {
                ++it;
            }
    }
    if (j.is_structured())
        for (auto& child : j)
            erased += EraseComponents(child, type);
    return erased;
}

// The managers, the player root and the camera are found by lookup, not by reference: a scene
// without one must be refused at load too.
TEST(RequiredReferencesTest, ASceneWithoutAManagerIsRefusedNamingIt) {
    RegisterGameTypes();
    engine::RegisterAnimTypes();
    for (const char* type : {"GameManager", "PlayerController", "UIController", "CameraFollower"}) {
        SCOPED_TRACE(type);
        ContentCopy copy;
        ASSERT_FALSE(copy.root().empty()) << "BRIDGEWOOD_CONTENT names the content folder";
        const fs::path file = copy.root() / "scene.json";
        engine::Json doc;
        std::ifstream(file) >> doc;
        // References to it from other components break as well; the missing type must be named.
        ASSERT_EQ(EraseComponents(doc, type), 1);
        std::ofstream(file, std::ios::trunc) << doc.dump(2);
        const std::vector<engine::ContentError> errors = engine::ValidateContent(copy.root());
        bool named = false;
        for (const engine::ContentError& e : errors)
            named =
                named || (e.file == "scene.json" && e.path == "/objects" &&
                          e.message == std::string("the scene needs a ") + type + " and has none");
        std::string report;
        for (const engine::ContentError& e : errors)
            report += e.ToString() + "\n";
        EXPECT_TRUE(named) << report;
    }
}

}  // namespace
}  // namespace Quorvel::testing
