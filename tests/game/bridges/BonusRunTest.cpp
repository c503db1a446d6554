#include <gtest/gtest.h>

#include <cmath>

#include "BridgeFixture.hpp"

namespace Quorvel::testing {
namespace {

using engine::Vector3;

// Straight to the finish line and on over the bonus water, whose gates the test stops on the
// centre line so the character, which does not steer, runs through each of them.
class BonusRunTest : public BridgeTest {
protected:
    static constexpr float FinishZ = 6.0f;
    static constexpr float BonusStartZ = FinishZ + 2.0f;

    void BuildBonus(std::vector<float> gateZs) {
        BridgeLevel lv;
        lv.holeLength = 0.0f;
        lv.finishZ = FinishZ;
        lv.gateZs = std::move(gateZs);
        BuildBridgeScene(lv);
    }
    // Plays up to the bonus run with `wood`, then lines the gates up once they all slide.
    void PlayToBonus(int wood) {
        Play(wood);
        ASSERT_TRUE(RunUntil([&] { return State() == GameState::BonusStarted; }, 6));
        RunFor(0.35f);
        for (MultiplierController* g : Gates()) {
            ASSERT_TRUE(g->ShouldMove());
            g->StopMovement();
            Vector3 p = g->transform()->localPosition();
            p.x = 0.0f;
            g->transform()->SetLocalPosition(p);
        }
    }
};

TEST_F(BonusRunTest, OnAGateNoPlankIsLaidAndLeavingItWithWoodLaysOneAtOnce) {
    BuildBonus({5.0f, 12.0f});
    PlayToBonus(100);
    ASSERT_TRUE(RunUntil([&] { return placer->IsOnMultiplier(); }, 4));
    EXPECT_EQ(placer->Multiplier(), Gates()[0]->transform());
    const int planks = Planks();
    const int wood = WoodCount();
    int stepsOnGate = 0;
    while (placer->IsOnMultiplier() && stepsOnGate < 100) {
        EXPECT_EQ(Planks(), planks);
        EXPECT_EQ(WoodCount(), wood);
        EXPECT_FLOAT_EQ(Y(), 0.0f);  // held up while on the gate as on the bridge
        Frame();
        ++stepsOnGate;
    }
    EXPECT_GT(stepsOnGate, 5);
    EXPECT_EQ(Planks(), planks + 1);
    EXPECT_EQ(WoodCount(), wood - 1);
    EXPECT_TRUE(placer->HasPlacedWood());
    // The gate it passed stays the one it would end on.
    EXPECT_EQ(placer->Multiplier(), Gates()[0]->transform());
}

struct GateEndCase {
    const char* name;
    bool nextGateInTheFall;
    int endGate;  // 1-based
};

TEST_F(BonusRunTest, OutOfWoodPastGateThreeItEndsThereUnlessTheFallCarriesItIntoTheNext) {
    for (const GateEndCase c : {GateEndCase{"next gate far ahead", false, 3},
                                GateEndCase{"next gate in the fall", true, 4}}) {
        SCOPED_TRACE(c.name);
        Relaunch();
        prefs_->DeleteKey(LevelManager::CurrentLevelKey);
        BuildBonus({4.0f, 8.0f, 12.0f, 60.0f});
        int attached = 0, finished = 0;
        auto a = scene_.player->AttachToLastMultiplierEvent.Subscribe([&] { ++attached; });
        auto f = scene_.player->LevelFinishedEvent.Subscribe([&] { ++finished; });
        PlayToBonus(200);
        const std::vector<MultiplierController*> gates = Gates();

        ASSERT_TRUE(RunUntil(
            [&] {
                return placer->Multiplier() == gates[2]->transform() && !placer->IsOnMultiplier();
            },
            6));
        scene_.score->ConsumeWood(WoodCount());
        ASSERT_TRUE(RunUntil([&] { return placer->IsFalling(); }, 1));
        if (c.nextGateInTheFall) {
            // The hop comes down through y = -0.5 about 11.4 units further on.
            const float fallZ = scene_.body->position().z;
            Vector3 p = gates[3]->transform()->localPosition();
            p.z = fallZ + 11.9f - BonusStartZ;
            gates[3]->transform()->SetLocalPosition(p);
        }
        ASSERT_TRUE(RunUntil([&] { return placer->IsFinishedBonusLevel(); }, 4));
        EXPECT_EQ(attached, 1);
        MultiplierController* end = gates[static_cast<size_t>(c.endGate - 1)];
        EXPECT_EQ(placer->Multiplier(), end->transform());
        EXPECT_FALSE(placer->HasSinked());
        EXPECT_FALSE(scene_.movement->enabled());
        EXPECT_TRUE(scene_.body->isKinematic());
        // The stage ends: every gate is stopped.
        for (MultiplierController* g : gates)
            EXPECT_FALSE(g->enabled());

        // Lifted onto the gate and turned to face the camera, then the level is won.
        RunFor(0.75f);
        EXPECT_EQ(State(), GameState::Completed);
        const Vector3 rest = end->transform()->position() + Vector3{0.0f, 2.0f, 0.0f};
        const Vector3 at = scene_.player->transform()->position();
        EXPECT_NEAR(at.x, rest.x, 1e-3f);
        EXPECT_NEAR(at.y, rest.y, 1e-3f);
        EXPECT_NEAR(at.z, rest.z, 1e-3f);
        EXPECT_NEAR(scene_.player->transform()->eulerAngles().y, 180.0f, 0.1f);
        EXPECT_EQ(finished, 0);
        RunFor(1.05f);
        EXPECT_EQ(finished, 1);
        EXPECT_EQ(prefs_->GetInt(LevelManager::CurrentLevelKey, 0), 1);
    }
}

// A won run leaves the character standing in the gate it ended on. Loading the next level puts it
// back at the start, out of that gate: leaving it then is no bridge to go on with, and the new
// level starts with the character on the ground, not hopping off the top of the screen.
TEST_F(BonusRunTest, TheLevelAfterAWinStartsWithTheCharacterStandingAtItsStart) {
    BuildBonus({4.0f, 8.0f, 12.0f, 60.0f});
    PlayToBonus(200);
    const std::vector<MultiplierController*> gates = Gates();
    ASSERT_TRUE(RunUntil(
        [&] { return placer->Multiplier() == gates[2]->transform() && !placer->IsOnMultiplier(); },
        6));
    scene_.score->ConsumeWood(WoodCount());
    ASSERT_TRUE(RunUntil([&] { return State() == GameState::Completed; }, 4));
    RunFor(1.1f);
    ASSERT_TRUE(placer->IsOnMultiplier());  // lifted into the gate it ended on

    scene_.levels->LoadLevel(0, false);
    for (int i = 0; i < 100; ++i) {
        Frame();
        ASSERT_NEAR(Y(), 0.0f, 0.05f) << "step " << i;
        ASSERT_FALSE(placer->IsFalling()) << "step " << i;
        ASSERT_FALSE(placer->HasPlacedWood()) << "step " << i;
    }
}

TEST_F(BonusRunTest, BonusPlanksStayWithTheLevelAndACharacterThatNeverReachedAGateSinks) {
    BuildBonus({70.0f});
    PlayToBonus(20);
    ASSERT_TRUE(RunUntil([&] { return Planks() > 0; }, 3));
    engine::Transform* level = scene_.levels->CurrentLevelTransform();
    engine::Ref<engine::GameObject> first(engine().FindGameObjectsWithTag(PlankTag)[0]);
    EXPECT_EQ(first->transform()->parent(), level);

    ASSERT_TRUE(RunUntil([&] { return placer->HasSinked(); }, 8));
    EXPECT_FALSE(placer->IsFinishedBonusLevel());
    RunFor(1.1f);
    EXPECT_EQ(State(), GameState::Failed);
    RunFor(5.0f);
    EXPECT_TRUE(first);
    EXPECT_EQ(Planks(), 20);

    scene_.levels->LoadLevel(0, true);
    Frame();
    EXPECT_FALSE(first);
    EXPECT_EQ(Planks(), 0);
}

// A character that sank short of every gate has lost; a gate it drops into on its way down (the
// gates come down from above) must not end the run on it as well, or the level is both won and
// lost.
TEST_F(BonusRunTest, ACharacterThatHasSunkIsNotCaughtByAGateItFallsInto) {
    BuildBonus({70.0f});
    PlayToBonus(20);
    ASSERT_TRUE(RunUntil([&] { return placer->HasSinked(); }, 8));
    ASSERT_FALSE(Gates().empty());
    placer->SetMultiplier(Gates().front()->transform());
    placer->SetIsOnMultiplier(true);
    RunFor(1.5f);
    EXPECT_FALSE(placer->IsFinishedBonusLevel());
    EXPECT_EQ(State(), GameState::Failed);
}

}  // namespace
}  // namespace Quorvel::testing
