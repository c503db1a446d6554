/*
 * Runs the game on a private copy of the shipped content, damages files in that copy and reloads
 * them under the running game. SetUp makes the copy and loads the scene, and ReloadContent later
 * reads the same folder. A refused reload has to leave the running scene as it was, which the
 * tests see from the engine's object count; an accepted one has to bring a new scene that waits
 * for a touch. Preferences, haptics and analytics are set through static calls, so the fixture
 * installs in-memory ones and takes them out again.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "EngineFixture.hpp"
#include "engine/anim/AnimatorSystem.hpp"
#include "engine/content/ContentLoader.hpp"
#include "engine/content/ContentReload.hpp"
#include "engine/platform/Analytics.hpp"
#include "engine/platform/Haptics.hpp"
#include "engine/platform/PlayerPrefs.hpp"
#include "engine/platform/Preferences.hpp"
#include "engine/tween/Tween.hpp"
#include "game/GameTypes.hpp"
#include "game/core/GameManager.hpp"
#include "game/presentation/VibrationManager.hpp"

namespace Quorvel {
namespace {

namespace fs = std::filesystem;

// The shipped content copied to a folder of the test's own, so it can be broken and mended while
// the game runs on it.
class ReloadTest : public engine::testing::EngineFixture {
protected:
    // The types are registered here because SetUp, which runs after the constructor, already loads
    // content that names them.
    ReloadTest() {
        RegisterGameTypes();
        engine::RegisterAnimTypes();
        engine::PlayerPrefs::SetStore(std::make_shared<engine::MemoryPreferences>());
        engine::Haptics::SetBackend(std::make_shared<engine::RecordingHaptics>());
        engine::Analytics::SetBackend(std::make_shared<engine::RecordingAnalytics>());
        VibrationManager::ClearFrameFlag();
    }
    ~ReloadTest() override {
        // The engine goes first, so whatever its objects do while they are destroyed still meets
        // the stores and backends set in the constructor.
        engine_.reset();
        engine::PlayerPrefs::SetStore(nullptr);
        engine::Haptics::SetBackend(nullptr);
        engine::Analytics::SetBackend(nullptr);
        // With an error code a failed removal is ignored instead of throwing out of the
        // destructor. The folder name is empty when SetUp stopped before making one.
        std::error_code ec;
        if (!dir_.empty())
            fs::remove_all(dir_, ec);
    }

    void SetUp() override {
        const char* shipped = std::getenv("BRIDGEWOOD_CONTENT");
        ASSERT_NE(shipped, nullptr) << "BRIDGEWOOD_CONTENT names the content folder";
        std::string pattern = (fs::temp_directory_path() / "bridgewood-reload-XXXXXX").string();
        // mkdtemp replaces the X's in the string itself, so pattern holds the real folder name
        // afterwards. The member is set only once the folder exists.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        fs::copy(shipped, dir_, fs::copy_options::recursive);
        engine::ContentLoader loader(engine());
        // A failed assertion returns from SetUp, so the scene is created only from content that
        // loaded.
        ASSERT_TRUE(loader.Load(dir_)) << loader.ErrorReport();
        loader.LoadScene();
    }

    // Press and release get a frame each, so the game sees the finger down before it goes up.
    void Touch() {
        PointerDown(0.5f, 0.4f);
        Step();
        PointerUp(0.5f, 0.4f);
        Step();
    }
    std::string Read(const fs::path& file) {
        std::ifstream in(dir_ / file, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void Write(const fs::path& file, const std::string& text) {
        std::ofstream(dir_ / file, std::ios::binary | std::ios::trunc) << text;
    }
    // The callback runs just before the old scene goes; killing the tweens there keeps them from
    // running on against objects that are about to disappear.
    engine::ContentReloadResult Reload() {
        return engine::ReloadContent(engine(), dir_, [] { engine::tween::KillAll(); });
    }

    fs::path dir_;
};

TEST_F(ReloadTest, BrokenContentIsListedAndTheRunningGameGoesOn) {
    Step(40);
    Touch();
    GameManager* game = GameManager::Instance();
    ASSERT_NE(game, nullptr);
    ASSERT_EQ(game->CurrentGameState(), GameState::Started);
    const size_t objects = engine().objectCount();

    const std::string good = Read("levels/Level01.json");
    nlohmann::json level = nlohmann::json::parse(good);
    // Two different kinds of damage in one reload: a value of the wrong type in a file that still
    // parses, and a file cut off in the middle. Both must be listed, so checking may not stop at
    // the first.
    level["transform"]["position"] = "far";
    Write("levels/Level01.json", level.dump(2));
    Write("templates/Broken.json", "{\"name\": \"Broken\", ");

    const engine::ContentReloadResult broken = Reload();
    ASSERT_GE(broken.errors.size(), 2u) << broken.status;
    bool levelError = false, syntaxError = false;
    for (const std::string& e : broken.errors) {
        // A result of 0 means the message begins with the file name. The flags gather over the
        // whole list, so the order of the errors does not matter.
        levelError |= e.find("levels/Level01.json: /transform/position: expected") == 0;
        syntaxError |= e.find("templates/Broken.json") == 0;
    }
    EXPECT_TRUE(levelError) << broken.errors[0];
    EXPECT_TRUE(syntaxError);
    EXPECT_NE(broken.status.find("the running content stays"), std::string::npos);

    // Nothing was touched: the same game plays on.
    EXPECT_EQ(GameManager::Instance(), game);
    EXPECT_EQ(engine().objectCount(), objects);
    Step(60);
    EXPECT_EQ(game->CurrentGameState(), GameState::Started);

    // Mended, the new content replaces the old and the game waits for a touch again.
    Write("levels/Level01.json", good);
    fs::remove(dir_ / "templates/Broken.json");
    // The Ref turns false once its object is destroyed, which the raw pointer cannot show; after
    // the reload, game must not be used any more.
    engine::Ref<GameManager> old = game;
    const engine::ContentReloadResult mended = Reload();
    EXPECT_TRUE(mended.errors.empty()) << mended.errors.front();
    EXPECT_FALSE(old) << "the old scene is gone";
    GameManager* fresh = GameManager::Instance();
    ASSERT_NE(fresh, nullptr);
    Step(40);
    EXPECT_EQ(fresh->CurrentGameState(), GameState::Waiting);
    Touch();
    EXPECT_EQ(fresh->CurrentGameState(), GameState::Started);
    Step(120);
}

// What was checked is what is loaded: files broken on the disk after the check (here at the last
// moment before the old scene goes) neither stop the reload nor leave the game with nothing, and
// a file that is not a file is an error like any other.
TEST_F(ReloadTest, TheContentCheckedIsTheContentLoadedWhateverChangesMeanwhile) {
    Step(5);
    // The callback comes after the check, so the files broken in it can only do harm if the loader
    // reads the disk a second time.
    const engine::ContentReloadResult result = engine::ReloadContent(engine(), dir_, [this] {
        engine::tween::KillAll();
        Write("levels/Level01.json", "{\"name\": ");
        fs::remove(dir_ / "scene.json");
    });
    EXPECT_TRUE(result.errors.empty()) << result.status << "\n" << result.errors.front();
    ASSERT_NE(GameManager::Instance(), nullptr);
    Step(40);
    EXPECT_EQ(GameManager::Instance()->CurrentGameState(), GameState::Waiting);

    // The callback above removed scene.json, so the name is free for mkfifo, which fails on an
    // existing path. Opening a pipe that has no writer would block, so it has to be refused
    // without being read.
    ASSERT_EQ(mkfifo((dir_ / "scene.json").c_str(), 0600), 0);
    const size_t objects = engine().objectCount();
    const engine::ContentReloadResult refused = Reload();
    bool pipe = false;
    for (const std::string& e : refused.errors)
        pipe |= e.starts_with("scene.json: is a pipe");
    EXPECT_TRUE(pipe) << refused.status;
    EXPECT_EQ(engine().objectCount(), objects);
}

}  // namespace
}  // namespace Quorvel
