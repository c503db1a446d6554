#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "EngineFixture.hpp"
#include "engine/anim/Animator.hpp"
#include "engine/anim/AnimatorSystem.hpp"
#include "engine/content/ContentLoader.hpp"
#include "engine/core/Camera.hpp"
#include "engine/core/reflect/Registry.hpp"
#include "engine/platform/Analytics.hpp"
#include "engine/platform/Haptics.hpp"
#include "engine/platform/PlayerPrefs.hpp"
#include "engine/platform/Preferences.hpp"
#include "game/GameTypes.hpp"
#include "game/carrying/BagController.hpp"
#include "game/carrying/ScoreManager.hpp"
#include "game/carrying/WoodPlacer.hpp"
#include "game/core/GameManager.hpp"
#include "game/levels/LevelDataProvider.hpp"
#include "game/levels/LevelManager.hpp"
#include "game/player/MouseInputController.hpp"
#include "game/player/PlayerAnimController.hpp"
#include "game/player/PlayerController.hpp"
#include "game/player/PlayerMovement.hpp"
#include "game/player/RandomInputController.hpp"
#include "game/presentation/VibrationManager.hpp"

namespace {

using Quorvel::GameState;

// The shipped scene and levels, played from launch: the character as authored, steered by the
// player's finger or by its random source.
class ShippedCharacterTest : public engine::testing::EngineFixture {
protected:
    // The preference store and the two back ends are set through static calls and outlive a single
    // engine, so they are replaced before a scene exists. The recording back ends stand in for the
    // device's own.
    ShippedCharacterTest() {
        Quorvel::RegisterGameTypes();
        engine::PlayerPrefs::SetStore(prefs_);
        engine::Haptics::SetBackend(std::make_shared<engine::RecordingHaptics>());
        engine::Analytics::SetBackend(std::make_shared<engine::RecordingAnalytics>());
        Quorvel::VibrationManager::ClearFrameFlag();
    }
    // The order matters. The loader was built on the engine, so it goes first; the engine goes
    // next, while the test's store and back ends are still installed for whatever objects do as
    // they are destroyed. Only then are the statics set to null, so that the next test does not
    // inherit them.
    ~ShippedCharacterTest() override {
        loader_.reset();
        engine_.reset();
        engine::PlayerPrefs::SetStore(nullptr);
        engine::Haptics::SetBackend(nullptr);
        engine::Analytics::SetBackend(nullptr);
    }

    // The level index must be in the preferences before LoadScene, because that is the only way
    // the choice of level reaches the game. The pointers are looked up after the scene is built
    // and checked for null, so a content change that drops one of these objects fails here with a
    // clear message.
    void Load(int levelIndex) {
        prefs_->SetInt(Quorvel::LevelManager::CurrentLevelKey, levelIndex);
        const char* dir = std::getenv("BRIDGEWOOD_CONTENT");
        ASSERT_NE(dir, nullptr) << "BRIDGEWOOD_CONTENT names the content folder";
        loader_ = std::make_unique<engine::ContentLoader>(engine());
        ASSERT_TRUE(loader_->Load(dir)) << loader_->ErrorReport();
        loader_->LoadScene();
        game = Quorvel::GameManager::Instance();
        player = Quorvel::PlayerController::Instance();
        movement = engine().FindObjectOfType<Quorvel::PlayerMovement>();
        ASSERT_NE(game, nullptr);
        ASSERT_NE(player, nullptr);
        ASSERT_NE(movement, nullptr);
        body = player->GetComponent<engine::Rigidbody>();
        ASSERT_NE(body, nullptr);
        animator = player->GetComponentInChildren<engine::Animator>();
        ASSERT_NE(animator, nullptr);
        camera = engine::Camera::main();
        ASSERT_NE(camera, nullptr);
    }
    // As automated play does: the random source steers instead of the pointer.
    void UseRandomInput() {
        // The pointer component is disabled and the movement redirected before the random source's
        // object is switched on. All of it happens between two frames, so the two sources do not
        // steer in the same one.
        auto* random = engine().FindObjectOfType<Quorvel::RandomInputController>(true);
        ASSERT_NE(random, nullptr);
        engine().FindObjectOfType<Quorvel::MouseInputController>()->SetEnabled(false);
        movement->SetInputController(random);
        random->gameObject()->SetActive(true);
    }
    // Trees and water come with their own components; a level that has them needs more than
    // steering to reach its finish line.
    bool LevelHasTreesOrWater() const {
        // With no current level the answer is false, the same as for a level without trees or
        // water, so ask only after frames have run.
        engine::Transform* level = Quorvel::LevelManager::Instance()->CurrentLevelTransform();
        return level && HasTreeOrWater(level);
    }
    // Walks the subtree depth first and stops at the first match. Components are matched by their
    // registered type name, and one without a registry entry is skipped.
    static bool HasTreeOrWater(engine::Transform* t) {
        for (const auto& c : t->gameObject()->components()) {
            const engine::TypeInfo* info = engine::Registry::Instance().FindFor(*c);
            if (info && (info->name == "TreeController" || info->name == "WaterHoleController"))
                return true;
        }
        for (engine::Transform* child : t->children())
            if (HasTreeOrWater(child))
                return true;
        return false;
    }
    // Runs 33 frames in all. Press and release each get a frame of their own, and the finger is up
    // again at the end, so a test can begin its own drag from a fresh touch.
    void StartPlay() {
        Step(31);
        PointerDown(0.5f, 0.4f);
        Step(1);
        PointerUp(0.5f, 0.4f);
        Step(1);
        ASSERT_EQ(game->CurrentGameState(), GameState::Started);
    }

    // Shared with PlayerPrefs but also held here, so Load can write to it directly and it survives
    // a change of engine.
    std::shared_ptr<engine::MemoryPreferences> prefs_ =
        std::make_shared<engine::MemoryPreferences>();
    // Refers to the engine it was built with, so reset it before replacing engine_.
    std::unique_ptr<engine::ContentLoader> loader_;
    // This pointer and those below do not own their objects. They are valid until the engine is
    // replaced, and Load refreshes them.
    Quorvel::GameManager* game = nullptr;
    Quorvel::PlayerController* player = nullptr;
    Quorvel::PlayerMovement* movement = nullptr;
    engine::Rigidbody* body = nullptr;
    engine::Animator* animator = nullptr;
    engine::Camera* camera = nullptr;
};

TEST_F(ShippedCharacterTest, ItStandsOnTheGroundUntilTheFirstTouch) {
    Load(0);
    const engine::Vector3 start = body->position();
    // No touch is sent. Height may settle by up to 0.05, while z must hold to 0.001, which shows
    // that the run has not begun.
    Step(30);
    EXPECT_EQ(game->CurrentGameState(), GameState::Waiting);
    EXPECT_NEAR(body->position().z, start.z, 1e-3f);
    EXPECT_NEAR(body->position().y, start.y, 0.05f);
}

// Out of wood over water the character hops. The world's pull and its own both act on its body,
// so the hop stays low enough for the camera to keep it in view: about 3 units up, and back at
// the height it left about 5.6 units further on.
TEST_F(ShippedCharacterTest, TheHopOutOfWoodRisesAboutThreeAndCarriesAboutFiveAndAHalf) {
    Load(0);
    StartPlay();
    auto* placer = player->GetComponent<Quorvel::WoodPlacer>();
    ASSERT_NE(placer, nullptr);
    ASSERT_EQ(Quorvel::ScoreManager::Instance()->WoodCount(), 0);
    const engine::Vector3 from = body->position();
    placer->StartPlacingWood();
    ASSERT_TRUE(placer->IsFalling());
    float peak = from.y;
    int steps = 0;
    while (placer->IsFalling() && steps++ < 300) {
        Step(1);
        peak = std::max(peak, body->position().y);
    }
    ASSERT_FALSE(placer->IsFalling()) << "it never came down";
    EXPECT_NEAR(peak - from.y, 3.1f, 0.25f);
    EXPECT_NEAR(body->position().z - from.z, 5.6f, 0.5f);
}

TEST_F(ShippedCharacterTest, TheFingersDragSteersItAndTheCameraFollowsTheRun) {
    Load(0);
    StartPlay();
    const float cameraZ = camera->transform()->position().z;
    // A slow drag to the right across most of the screen, then held.
    PointerDown(0.5f, 0.4f);
    Step(1);
    // Sixty moves of 0.006 take the finger from 0.5 to 0.86 of the screen width.
    for (int i = 1; i <= 60; ++i) {
        PointerMove(0.5f + 0.006f * static_cast<float>(i), 0.4f);
        Step(1);
    }
    Step(30);
    // The lower bound proves that the drag steered the body; the upper one is the side limit of
    // 1.6 with a little tolerance.
    EXPECT_GT(body->position().x, 0.5f);
    EXPECT_LE(body->position().x, 1.6f + 1e-3f);
    EXPECT_TRUE(movement->IsGrounded());
    EXPECT_EQ(animator->GetCurrentStateName(0), "Run");
    EXPECT_GT(camera->transform()->position().z, cameraZ + 3.0f);
    PointerUp(0.8f, 0.4f);
    Step(1);
}

TEST_F(ShippedCharacterTest, AChopSwingShowsOnItsLayerAndRelaysItsImpactAndEnd) {
    Load(0);
    Step(2);
    auto* anim = player->GetComponent<Quorvel::PlayerAnimController>();
    ASSERT_NE(anim, nullptr);
    const int chopLayer = animator->GetLayerIndex("Chop");
    ASSERT_GE(chopLayer, 0);
    int impacts = 0;
    int ends = 0;
    auto s1 = anim->StartChoppingEvent.Subscribe([&] { ++impacts; });
    auto s2 = anim->FinishChoppingEvent.Subscribe([&] { ++ends; });
    // The layer weight jumps to 1 within the call, before a frame runs. At 0.2 s the swing is
    // still playing; by 1.2 s it must have ended, with each event raised exactly once and the
    // weight back at 0.
    anim->PlayChoppingTree();
    EXPECT_EQ(animator->GetLayerWeight(chopLayer), 1.0f);
    StepSeconds(0.2f);
    EXPECT_EQ(animator->GetCurrentStateName(chopLayer), "Chop");
    StepSeconds(1.0f);
    EXPECT_EQ(impacts, 1);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(animator->GetLayerWeight(chopLayer), 0.0f);
}

// Both stacks rise from the character's back, and their sway throws them sideways.
TEST_F(ShippedCharacterTest, TheStacksRiseOnTheBackAndSwaySideways) {
    Load(0);
    Step(2);  // past the level load, which empties the bag
    auto* bag = player->GetComponent<Quorvel::BagController>();
    ASSERT_NE(bag, nullptr);
    const engine::Vector3 root = player->transform()->position();
    for (const char* name : {"WoodBag", "AxeBag"}) {
        SCOPED_TRACE(name);
        engine::Transform* parent = player->transform()->Find(name);
        ASSERT_NE(parent, nullptr);
        std::vector<engine::Transform*> items;
        // Empties the bag so that the second stack does not start on top of the first.
        bag->Reset();
        for (int level = 0; level < 4; ++level) {
            // Where the collectors put an item of this level.
            auto* item = Make("Item", parent)->transform();
            // Items are spaced along the parent's local x, yet the checks below expect the spacing
            // in world y: level 3 sits at local x 0.6 and must come out 0.6 above the bottom item.
            // The authored rotation of the bag object makes that turn, so changing it breaks this
            // test.
            item->SetLocalPosition({static_cast<float>(level) * 0.2f, 0.0f, 0.0f});
            items.push_back(item);
            if (std::string(name) == "WoodBag")
                bag->AddWoodInBag(item);
            else
                bag->AddAxeInBag(item);
        }
        const engine::Vector3 bottom = items[0]->position();
        EXPECT_LT(bottom.z, root.z - 0.2f) << "behind the character";
        EXPECT_LT(std::fabs(bottom.x - root.x), 0.3f);
        EXPECT_GT(bottom.y, root.y + 0.7f);
        for (int level = 1; level < 4; ++level) {
            const engine::Vector3 d = items[level]->position() - bottom;
            EXPECT_NEAR(d.y, 0.2f * static_cast<float>(level), 1e-4f) << "level " << level;
            EXPECT_NEAR(d.x, 0.0f, 1e-4f);
            EXPECT_NEAR(d.z, 0.0f, 1e-4f);
        }
        // A sudden sideways speed makes the top lag along x only.
        body->SetVelocity({0.0f, 0.0f, 0.0f});
        // One frame at rest gives the baseline. Comparing the top item with the bottom one cancels
        // the body's own travel, and subtracting the baseline leaves just the sway. Its direction
        // is not checked, only that it lies along x.
        Step(1);
        const engine::Vector3 top = items[3]->position() - items[0]->position();
        body->SetVelocity({1.0f, 0.0f, 0.0f});
        Step(1);
        const engine::Vector3 moved = items[3]->position() - items[0]->position() - top;
        EXPECT_GT(std::fabs(moved.x), 1e-5f);
        EXPECT_NEAR(moved.y, 0.0f, 1e-6f);
        EXPECT_NEAR(moved.z, 0.0f, 1e-6f);
    }
}

TEST_F(ShippedCharacterTest, RandomSteeringReachesEveryFinishLineWithinTheTrack) {
    // This first load serves only to count the levels.
    Load(0);
    const int levelCount = static_cast<int>(
        engine().FindObjectOfType<Quorvel::LevelDataProvider>()->_levelData.size());
    ASSERT_GT(levelCount, 0);
    for (int level = 0; level < levelCount; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        // A fresh launch per level, as if that level had been saved.
        loader_.reset();
        // The new engine knows nothing of the fixture's pointer, so it must be attached again
        // before StartPlay can tap. The tap starts the level even though UseRandomInput has
        // disabled the mouse component.
        engine_ = std::make_unique<engine::Engine>();
        engine_->SetPointerSource(pointer_);
        Load(level);
        UseRandomInput();
        StartPlay();
        // The level is in place once the first frames have run.
        if (LevelHasTreesOrWater())
            continue;  // it needs chopping or bridging, not only steering
        bool steered = false;
        // The cap of 3600 frames turns a level that is never finished into a failure of the Bonus
        // check below instead of an endless loop.
        for (int frame = 0; frame < 60 * 60 && game->CurrentGameState() == GameState::Started;
             ++frame) {
            Step(1);
            ASSERT_LE(std::fabs(body->position().x), 1.6f + 1e-3f) << "frame " << frame;
            // Latches once the body has been more than 0.3 from the centre. Without it, a run
            // straight down the middle would pass.
            steered = steered || std::fabs(body->position().x) > 0.3f;
        }
        EXPECT_EQ(game->CurrentGameState(), GameState::Bonus);
        EXPECT_TRUE(steered);
        // At the finish line it stands frozen with input off until the bonus stage starts.
        EXPECT_FALSE(movement->enabled());
        EXPECT_TRUE(
            engine::HasAny(body->constraints(), engine::RigidbodyConstraints::FreezePosition));
        // No input is sent here: the bonus stage must begin by itself within 2.5 s and switch
        // movement back on.
        StepSeconds(2.5f);
        EXPECT_EQ(game->CurrentGameState(), GameState::BonusStarted);
        EXPECT_TRUE(movement->enabled());
    }
}

}  // namespace
