#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "BridgeFixture.hpp"
#include "engine/core/Time.hpp"

namespace Quorvel::testing {
namespace {

using engine::RigidbodyConstraints;
using engine::Vector3;

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class WoodPlacerTest : public BridgeTest {};

// With 11 units per second up and the character's gravity of 9.81, the hop peaks about 6.2 up.
constexpr float HopPeak = 11.0f * 11.0f / (2.0f * 9.81f);

struct WaterEntryCase {
    int wood;
    int planks;
};

TEST_F(WoodPlacerTest, OutOfWoodOverWaterItHopsOnceFallsSinksAndLosesTheLevelASecondLater) {
    // With no wood the fall begins on entry and the plank checks are skipped; with 3, three planks
    // come first and the fourth one due starts the fall.
    for (const WaterEntryCase c : {WaterEntryCase{0, 0}, WaterEntryCase{3, 3}}) {
        SCOPED_TRACE("entering with " + std::to_string(c.wood) + " wood");
        Relaunch();
        BuildBridgeScene();
        int failed = 0;
        auto sub = scene_.levels->LevelFailedEvent.Subscribe([&](int) { ++failed; });
        Play(c.wood);

        // Either state ends the wait, because a character without wood falls without having placed
        // any.
        ASSERT_TRUE(RunUntil([&] { return placer->HasPlacedWood() || placer->IsFalling(); }, 3));
        if (c.wood > 0) {
            // The first plank goes down at once, one spacing ahead of the marker.
            ASSERT_EQ(Planks(), 1);
            const Vector3 plank =
                engine().FindGameObjectsWithTag(PlankTag)[0]->transform()->position();
            const Vector3 m = marker->position();
            EXPECT_NEAR(plank.x, m.x, 1e-4f);
            EXPECT_NEAR(plank.y, -0.05f, 1e-4f);
            EXPECT_NEAR(plank.z, m.z + 0.25f, 1e-4f);
            EXPECT_EQ(WoodCount(), c.wood - 1);
            EXPECT_TRUE(HeightLocked());
            EXPECT_FLOAT_EQ(Y(), 0.0f);
            EXPECT_FALSE(gravity->enabled());
            // Every plank costs one wood; the next one due with none left starts the fall.
            EXPECT_EQ(StackedPieces(), c.wood - 1);
            // Wood only changes form here: planks laid plus wood left stay at 3 on each frame.
            // This holds because the short bridge is finished long before its first plank is five
            // seconds old.
            while (!placer->IsFalling()) {
                EXPECT_EQ(Planks() + WoodCount(), c.wood);
                EXPECT_EQ(Planks() + StackedPieces(), c.wood);
                EXPECT_FLOAT_EQ(Y(), 0.0f);
                Frame();
            }
        }
        EXPECT_TRUE(placer->IsFalling());
        EXPECT_EQ(Planks(), c.planks);
        EXPECT_EQ(WoodCount(), 0);
        EXPECT_FALSE(HeightLocked());
        EXPECT_TRUE(gravity->enabled());

        // The peak is followed from the start of the fall. The loop is capped at 400 frames, 8 s,
        // and the assertion after it tells sinking apart from running out of frames.
        float peak = Y();
        for (int i = 0; i < 400 && !placer->HasSinked(); ++i) {
            Frame();
            peak = std::max(peak, Y());
        }
        ASSERT_TRUE(placer->HasSinked());
        EXPECT_NEAR(peak, HopPeak, 0.7f);  // one hop, not two
        EXPECT_LT(Y(), WoodPlacer::SinkHeight);
        EXPECT_FALSE(scene_.movement->enabled());
        EXPECT_TRUE(HasAny(scene_.body->constraints(), RigidbodyConstraints::FreezePositionX));

        // The two runs end 0.9 s and 1.1 s after sinking, on either side of the one second delay.
        // The counter must then be exactly 1, so a repeated failure event would show as well.
        RunFor(0.9f);
        EXPECT_EQ(failed, 0);
        EXPECT_NE(State(), GameState::Failed);
        RunFor(0.2f);
        EXPECT_EQ(failed, 1);
        EXPECT_EQ(State(), GameState::Failed);
        EXPECT_TRUE(HasAny(scene_.body->constraints(), RigidbodyConstraints::FreezePosition));
    }
}

// Out of wood over water, the character splashes once where it breaks the surface on its way
// down, not on the hop up, and the splash stays there on the water while the character sinks.
TEST_F(WoodPlacerTest, AFallIntoTheWaterSplashesOnceWhereItBreaksTheSurface) {
    BuildBridgeScene();
    engine::GameObject* splashObject = Make("Splash");
    auto* splash = splashObject->AddComponent<engine::ParticleSystem>();
    splash->bursts.push_back({0.0f, 10});
    placer->_splashParticle = splash;
    Play(0);
    int plays = 0;
    float bodyYAtSplash = 0.0f;
    Vector3 bodyAtSplash;
    bool wasPlaying = false;
    for (int i = 0; i < 400 && !placer->HasSinked(); ++i) {
        Frame();
        if (splash->isPlaying() && !wasPlaying) {
            ++plays;
            bodyAtSplash = scene_.body->position();
            bodyYAtSplash = bodyAtSplash.y;
            EXPECT_LT(scene_.body->velocity().y, 0.0f) << "on the way down";
        }
        wasPlaying = splash->isPlaying();
    }
    ASSERT_TRUE(placer->HasSinked());
    RunFor(1.5f);
    EXPECT_EQ(plays, 1);
    EXPECT_LT(bodyYAtSplash, placer->_waterSurfaceHeight);
    EXPECT_GT(bodyYAtSplash, placer->_waterSurfaceHeight - 1.0f) << "just under the surface";
    const Vector3 at = splashObject->transform()->position();
    EXPECT_FLOAT_EQ(at.y, placer->_waterSurfaceHeight);
    EXPECT_NEAR(at.x, bodyAtSplash.x, 1e-3f);
    EXPECT_NEAR(at.z, bodyAtSplash.z, 0.5f);
}

// A hole whose water starts while the ground probe still sees the bank: the hop leaves the
// ground with the bank still under the probe, and that must not count as landing (nor may the
// first steps over the water measure travel from where some earlier bridge began). One hop, one
// fall, sunk about two and a half seconds after the entry.
TEST_F(WoodPlacerTest, EnteringWaterWithTheBankStillUnderTheProbeHopsOnlyOnce) {
    BridgeLevel lv;
    lv.holeTriggerInset = -0.6f;
    BuildBridgeScene(lv);
    Play(0);
    ASSERT_TRUE(RunUntil([&] { return placer->IsFalling(); }, 3));
    EXPECT_LT(scene_.body->position().z, lv.holeZ);  // still over the bank
    const float entered = engine::Time::time();
    float peak = Y();
    float fastestRise = scene_.body->velocity().y;
    while (!placer->HasSinked() && engine::Time::time() - entered < 8.0f) {
        Frame();
        peak = std::max(peak, Y());
        fastestRise = std::max(fastestRise, scene_.body->velocity().y);
    }
    EXPECT_LE(fastestRise, WoodPlacer::HopSpeed + 0.01f);
    EXPECT_NEAR(peak, HopPeak, 0.7f);
    ASSERT_TRUE(placer->HasSinked());
    EXPECT_NEAR(engine::Time::time() - entered, 2.5f, 0.4f);
}

TEST_F(WoodPlacerTest, PlanksOnNormalWaterVanishFiveSecondsAfterTheyWereLaid) {
    BuildBridgeScene();
    Play(100);
    ASSERT_TRUE(RunUntil([&] { return Planks() == 1; }, 3));
    engine::GameObject* first = engine().FindGameObjectsWithTag(PlankTag)[0];
    // The reference turns false once the plank is destroyed, where the plain pointer could no
    // longer be used.
    engine::Ref<engine::GameObject> firstRef(first);
    RunFor(4.9f);
    EXPECT_TRUE(firstRef);
    RunFor(0.2f);
    EXPECT_FALSE(firstRef);
    // Those laid later are still there, and the count stays bounded by five seconds of travel.
    EXPECT_GT(Planks(), 0);
    // 5 s at 5 units per second with a plank every 0.25 gives 100, and 2 are allowed for the
    // edges.
    EXPECT_LE(Planks(), static_cast<int>(5.0f * 5.0f / 0.25f) + 2);
}

TEST_F(WoodPlacerTest, TheWalkingHapticTicksEveryPointOneFiveSecondsOfBridgeNotEveryPlank) {
    BuildBridgeScene();
    Play(200);
    ASSERT_TRUE(RunUntil([&] { return placer->HasPlacedWood(); }, 3));
    // Drops the haptics asked for so far, so that only those from the measured 3 s are counted.
    haptics_->Clear();
    const int planksBefore = Planks();
    // 150 steps of 0.02 s on the bridge: 3 s, so 20 ticks.
    Step(150, PhysicsDt);
    // 3 s of running is about 15 units, less than the 19.1 of water, so the whole measurement
    // takes place on the bridge.
    ASSERT_TRUE(placer->HasPlacedWood());
    const auto& requested = haptics_->Requested();
    const auto ticks =
        std::count(requested.begin(), requested.end(), engine::HapticPreset::RigidImpact);
    // The window need not start on a tick, so one of the 20 may fall outside it.
    EXPECT_GE(ticks, 19);
    EXPECT_LE(ticks, 20);
    // Many more planks than ticks were laid: the ticks do not follow the planks.
    EXPECT_GT(Planks() - planksBefore, 2 * ticks);
}

TEST_F(WoodPlacerTest, ThePlanksKeepPaceWithTheRunOnePerSpacingOfTravel) {
    BuildBridgeScene();
    Play(200);
    ASSERT_TRUE(RunUntil([&] { return placer->HasPlacedWood(); }, 3));
    const float z0 = scene_.body->position().z;
    // Planks laid are worked out from the wood spent, which does not drop when old planks vanish.
    // Two seconds cover about 10 units, or some 40 planks.
    const int wood0 = WoodCount();
    RunFor(2.0f);
    const float travelled = scene_.body->position().z - z0;
    const int laid = wood0 - WoodCount();
    EXPECT_NEAR(static_cast<float>(laid), travelled / placer->DistanceThreshold(), 2.0f);
    // The newest plank lies within a couple of spacings of the character.
    float furthest = -1e9f;
    for (engine::GameObject* p : engine().FindGameObjectsWithTag(PlankTag))
        furthest = std::max(furthest, p->transform()->position().z);
    EXPECT_NEAR(furthest, marker->position().z, 0.6f);
}

TEST_F(WoodPlacerTest, LeavingTheWaterWithWoodLeftLetsItRunOnTheGroundAgain) {
    BridgeLevel lv;
    // The trigger is then only 5.1 long and takes about 20 of the 100 wood, so bridging ends
    // because the water does, not for lack of wood.
    lv.holeLength = 6.0f;
    BuildBridgeScene(lv);
    Play(100);
    // This wait has to come first: the flag is also false before the water, and the next wait
    // would otherwise end at once.
    ASSERT_TRUE(RunUntil([&] { return placer->HasPlacedWood(); }, 3));
    ASSERT_TRUE(RunUntil([&] { return !placer->HasPlacedWood(); }, 3));
    EXPECT_FALSE(HeightLocked());
    EXPECT_TRUE(gravity->enabled());
    const int wood = WoodCount();
    RunFor(1.0f);
    // An unchanged count after a second on the ground shows that placing has stopped.
    EXPECT_EQ(WoodCount(), wood);
    EXPECT_NEAR(Y(), 0.0f, 0.05f);
    EXPECT_GT(scene_.body->position().z, lv.holeZ + lv.holeLength);
    EXPECT_FALSE(placer->IsFalling());
}

TEST_F(WoodPlacerTest, ResetClearsEveryFlagAndCancelsAPendingGameOver) {
    BuildBridgeScene();
    int failed = 0;
    auto sub = scene_.levels->LevelFailedEvent.Subscribe([&](int) { ++failed; });
    Play(0);
    ASSERT_TRUE(RunUntil([&] { return placer->HasSinked(); }, 6));
    placer->SetIsOnMultiplier(true);
    placer->SetMultiplier(marker);

    scene_.levels->LoadLevel(0, true);
    EXPECT_FALSE(placer->HasPlacedWood());
    EXPECT_FALSE(placer->IsFalling());
    EXPECT_FALSE(placer->HasJumped());
    EXPECT_FALSE(placer->HasSinked());
    EXPECT_FALSE(placer->IsOnMultiplier());
    EXPECT_FALSE(placer->IsFinishedBonusLevel());
    EXPECT_EQ(placer->Multiplier(), nullptr);
    EXPECT_TRUE(gravity->enabled());
    EXPECT_FALSE(HeightLocked());
    EXPECT_FALSE(HasAny(scene_.body->constraints(), RigidbodyConstraints::FreezePositionX));

    // Back at the start, it stands: nothing of the lost run makes it hop or fall.
    for (int i = 0; i < 100; ++i) {
        Frame();
        ASSERT_NEAR(Y(), 0.0f, 0.05f) << "step " << i;
        ASSERT_FALSE(placer->IsFalling()) << "step " << i;
    }
    EXPECT_EQ(failed, 0);
    EXPECT_NE(State(), GameState::Failed);
}

TEST_F(WoodPlacerTest, ASecondEntryWhileBridgingIsIgnored) {
    BuildBridgeScene();
    Play(50);
    ASSERT_TRUE(RunUntil([&] { return placer->HasPlacedWood(); }, 3));
    const int planks = Planks();
    const int wood = WoodCount();
    // Calls the entry directly and compares before any frame passes, so a change in either count
    // could only come from this call.
    placer->StartPlacingWood();
    EXPECT_EQ(Planks(), planks);
    EXPECT_EQ(WoodCount(), wood);
}

}  // namespace
}  // namespace Quorvel::testing
