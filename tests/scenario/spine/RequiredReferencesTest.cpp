/*
 * Breaks a private copy of the shipped content in one way at a time and checks that
 * ValidateContent reports it under the right file and JSON path. Each case makes a ContentCopy,
 * reads one file as JSON, edits it with the helpers here, writes it back and validates the whole
 * folder. No game is run: the errors returned are the result. One edit may cause several errors,
 * so a test looks for the expected one among them and prints the full list when it is not there.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/anim/AnimatorSystem.hpp"
#include "engine/content/ContentLoader.hpp"
#include "engine/content/FieldCodec.hpp"
#include "game/GameTypes.hpp"

namespace Quorvel::testing {
namespace {

namespace fs = std::filesystem;

// A copy of the shipped content in a folder of its own, removed afterwards.
class ContentCopy {
public:
    // A constructor cannot use the fatal assertions, so on a missing variable or folder it leaves
    // the root empty and the tests check for that.
    ContentCopy() {
        const char* dir = std::getenv("BRIDGEWOOD_CONTENT");
        if (!dir)
            return;
        std::string pattern = (fs::temp_directory_path() / "bridgewood-required-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            return;
        // The content sits one level below the temporary folder, which is why the destructor
        // removes the parent of the root and not the root alone.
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
    // An object holds a key at most once, so this adds 0 or 1. It happens before the descent, so
    // anything inside the dropped member is gone with it and not counted.
    if (j.is_object())
        erased += static_cast<int>(j.erase(key));
    // Structured means object or array, so the walk also passes through lists such as children and
    // components; plain values end it.
    if (j.is_structured())
        for (auto& child : j)
            erased += EraseKey(child, key);
    return erased;
}

// One reference to leave out: the file that sets it, relative to the content root, and the field's
// name.
struct MissingReference {
    const char* file;
    const char* field;
};

// References the game reads without a check when it creates or first uses the component: content
// that leaves one out must be refused at load, naming the file and the field, not played.
TEST(RequiredReferencesTest, ContentLeavingOutAReferenceTheGameReadsIsRefusedNamingIt) {
    // The validator can only check components whose types are registered, so this comes before the
    // first validation.
    RegisterGameTypes();
    engine::RegisterAnimTypes();
    {
        // The untouched content must give no errors first; otherwise an error found below might
        // not come from the edit. The block's end removes this copy before the cases make their
        // own.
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
        // The temporary stream closes at the end of the statement, so the file is no longer open
        // for reading when it is truncated and rewritten below.
        std::ifstream(file) >> doc;
        // Exactly one: with none dropped the content would still be whole, and with two the error
        // could belong to either place.
        ASSERT_EQ(EraseKey(doc, c.field), 1) << "the shipped file sets the field once";
        std::ofstream(file, std::ios::trunc) << doc.dump(2);

        const std::vector<engine::ContentError> errors = engine::ValidateContent(copy.root());
        // File, path and message must match in the same error. The slash put before the field
        // makes the path end in exactly that name, so /components/1/_collider fits but a longer
        // name that merely ends in _collider does not.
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
        // The loop has no step of its own: erase returns the element after the removed one, and
        // only a kept element moves the iterator on. Stepping after an erase as well would skip
        // the second of two matching neighbours.
        for (auto it = list.begin(); it != list.end();)
            if (it->is_object() && it->value("type", "") == type) {
                it = list.erase(it);
                ++erased;
            } else {
                ++it;
            }
    }
    // The walk goes on after the list is thinned out, so components of objects nested below are
    // dropped and counted too.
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
    // Each type gets its own copy, so exactly one of them is missing at a time.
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
        // Compared whole, not by fragment: for GameManager the message must read "the scene needs
        // a GameManager and has none", so an error about a broken reference to it does not count.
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

// The first object named `name` anywhere in the document, or null.
engine::Json* FindObject(engine::Json& j, const std::string& name) {
    // The object itself is tried before anything below it, so an outer match wins over a nested
    // one. The pointer leads into the document passed in: edits through it change that document,
    // and it lasts only as long as the element stays where it is.
    if (j.is_object() && j.value("name", "") == name)
        return &j;
    if (j.is_structured())
        for (auto& child : j)
            if (engine::Json* found = FindObject(child, name))
                return found;
    return nullptr;
}

// The first component of `type` anywhere in the document, or null.
engine::Json* FindComponent(engine::Json& j, const std::string& type) {
    // The object's own components come before those of objects below it. Callers use the result
    // without a null check, so the type must be present in the file they edit.
    if (j.is_object() && j.contains("components") && j["components"].is_array())
        for (auto& c : j["components"])
            if (c.is_object() && c.value("type", "") == type)
                return &c;
    if (j.is_structured())
        for (auto& child : j)
            if (engine::Json* found = FindComponent(child, type))
                return found;
    return nullptr;
}

// Removes the first child with this name from the nearest list that has one. It reports nothing
// when there is no match, so a wrong name leaves the document unchanged and shows up only as a
// missing error in the test.
void RemoveChild(engine::Json& j, const std::string& name) {
    if (j.is_object() && j.contains("children") && j["children"].is_array()) {
        auto& children = j["children"];
        for (auto it = children.begin(); it != children.end(); ++it)
            if (it->is_object() && it->value("name", "") == name) {
                // Erasing invalidates the iterator, so the loop must end here. The return also
                // ends the search below this object, while branches beside it are still searched
                // by the caller's loop.
                children.erase(it);
                return;
            }
    }
    if (j.is_structured())
        for (auto& child : j)
            RemoveChild(child, name);
}

// One way to make the content unplayable, with the error it must lead to. An error matches when
// its file is equal, its path ends with pathEnd and its message contains fragment; an empty
// pathEnd accepts any path.
struct Unplayable {
    const char* what;
    const char* file;                         // the file edited
    std::function<void(engine::Json&)> edit;  // null: the file is removed
    // May differ from the file edited: emptying the FlyerText template is reported in scene.json,
    // at the field that refers to it.
    const char* errorFile;
    const char* pathEnd;  // the error's JSON path ends with this
    const char* fragment;
};

// Content that the game cannot play is refused by the validator, naming the file and the path,
// instead of passing and then failing once it runs.
TEST(RequiredReferencesTest, ContentTheGameCannotPlayIsRefusedNamingFileAndPath) {
    RegisterGameTypes();
    engine::RegisterAnimTypes();
    // The edits rely on how the shipped files are laid out, such as the level's first component
    // holding _finishLine or the scene's level list having a second entry. Changing that content
    // may mean changing the edits as well.
    const Unplayable cases[] = {
        {"no scene", "scene.json", nullptr, "scene.json", "", "no scene.json"},
        {"an empty level list", "scene.json",
         [](engine::Json& j) {
             (*FindComponent(j, "LevelDataProvider"))["_levelData"] = engine::Json::array();
         },
         "scene.json", "/_levelData", "at least one element"},
        {"a level without its finish line", "levels/Level01.json",
         [](engine::Json& j) { RemoveChild(j, "FinishLine"); }, "levels/Level01.json",
         "/components/0",
         "needs a FinishLineController (the finish line) on its object or below it"},
        {"a level without ground", "levels/Level01.json",
         [](engine::Json& j) {
             // Every stretch of track between the water holes.
             for (engine::Json& child : j["children"])
                 if (child.value("name", "").rfind("Ground", 0) == 0)
                     child["layer"] = "Default";
         },
         "levels/Level01.json", "/components/0", "needs ground (a collider) on the 'Ground' layer"},
        {"a flier without its text", "templates/FlyerText.json",
         [](engine::Json& j) { j["components"] = engine::Json::array(); }, "scene.json",
         "/_flyerTextPrefab", "'FlyerText' must hold a TextMesh"},
        {"a player without its collider", "scene.json",
         [](engine::Json& j) { RemoveChild(j, "PlayerCollider"); }, "scene.json", "",
         "a PlayerController needs a solid collider (not a trigger) on its object or below it"},
        {"a player that stands still", "scene.json",
         [](engine::Json& j) { (*FindComponent(j, "PlayerMovement"))["_forwardSpeed"] = 0; },
         "scene.json", "/_forwardSpeed", "must be above 0"},
        {"a flat ground", "levels/Level01.json",
         [](engine::Json& j) {
             (*FindObject(j, "Ground1"))["transform"]["scale"] = {1, 0, 1};
         },
         "levels/Level01.json", "/transform/scale", "each axis of a scale"},
        {"a level without its bonus stage", "levels/Level01.json",
         [](engine::Json& j) { j["components"][0].erase("_bonusLevelChunkController"); },
         "levels/Level01.json", "/_bonusLevelChunkController", "required"},
        {"a bonus stage without gates", "levels/Level01.json",
         [](engine::Json& j) {
             (*FindComponent(j, "BonusLevelChunkController"))["_multipliers"] =
                 engine::Json::array();
         },
         "levels/Level01.json", "/_multipliers", "at least one element"},
        {"a level entry without its template", "scene.json",
         [](engine::Json& j) {
             (*FindComponent(j, "LevelDataProvider"))["_levelData"][1]["levelEnvironment"] =
                 nullptr;
         },
         "scene.json", "/_levelData/1/levelEnvironment", "a level template is required here"},
        {"a finish line left empty", "levels/Level01.json",
         [](engine::Json& j) { j["components"][0]["_finishLine"] = nullptr; },
         "levels/Level01.json", "/_finishLine", "a reference is required here"},
        {"a finish line behind the start", "levels/Level01.json",
         [](engine::Json& j) { (*FindObject(j, "FinishLine"))["transform"]["position"][2] = -4; },
         "scene.json", "/_levelData/0/levelEnvironment",
         "the finish line of 'Level01' stands at z = -4, not ahead of the character's start at "
         "z = 0"},
        {"a finish line at the start", "levels/Level01.json",
         [](engine::Json& j) { (*FindObject(j, "FinishLine"))["transform"]["position"][2] = 0; },
         "scene.json", "/_levelData/0/levelEnvironment", "not ahead of the character's start"},
        {"a thousand trees in one place", "levels/Level01.json",
         [](engine::Json& j) {
             // With even one collider each, 1000 trees on one spot make 1000 * 999 / 2 = 499500
             // overlapping pairs, far over the limit of 20000; 201 would already be enough, with
             // 20100.
             for (int i = 0; i < 1000; ++i)
                 j["children"].push_back({{"instance", "Tree"},
                                          {"name", "Pile" + std::to_string(i)},
                                          {"transform", {{"position", {0, 0, 50}}}}});
         },
         "levels/Level01.json", "",
         "colliders overlap in more than 20000 pairs, more than the physics can hold"},
        {"water too shallow to sink in", "templates/WaterHole6.json",
         [](engine::Json& j) {
             // A box 2 high centred on 0 reaches from -1 to 1 in its object's space, so its bottom
             // stays well above -3. Both values are set because the depth depends on size and
             // centre together.
             j["components"][0]["size"][1] = 2;
             j["components"][0]["center"][1] = 0;
         },
         "templates/WaterHole6.json", "/components/1", "reaching below y = -3"},
    };
    // A new copy for each case keeps an edit from carrying over into the next one.
    for (const Unplayable& c : cases) {
        SCOPED_TRACE(c.what);
        ContentCopy copy;
        ASSERT_FALSE(copy.root().empty()) << "BRIDGEWOOD_CONTENT names the content folder";
        const fs::path file = copy.root() / c.file;
        // An entry given nullptr holds an empty function, which tests as false and must not be
        // called; its file is deleted instead.
        if (c.edit) {
            engine::Json doc;
            std::ifstream(file) >> doc;
            c.edit(doc);
            std::ofstream(file, std::ios::trunc) << doc.dump(2);
        } else {
            fs::remove(file);
        }
        const std::vector<engine::ContentError> errors = engine::ValidateContent(copy.root());
        bool named = false;
        std::string report;
        for (const engine::ContentError& e : errors) {
            // The three conditions must hold for one and the same error, so a right message under
            // the wrong file does not pass. Further errors caused by the same edit are allowed and
            // only go into the report.
            named = named || (e.file == c.errorFile && e.path.ends_with(c.pathEnd) &&
                              e.message.find(c.fragment) != std::string::npos);
            report += e.ToString() + "\n";
        }
        EXPECT_TRUE(named) << report;
    }
}

}  // namespace
}  // namespace Quorvel::testing
