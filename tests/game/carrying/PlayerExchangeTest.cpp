#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CarryingFixture.hpp"

namespace Quorvel::testing {
namespace {

// The player root with everything the character carries: the finish-line exchange and the
// moments that clear the stacks.
class PlayerExchangeTest : public CarryingTest {
protected:
    void Carry(int axes, int wood) {
        for (int i = 0; i < axes; ++i)
            carrying_.axes->CollectAxe(Pickup());
        carrying_.wood->AddExtraWoods(wood);
        StepSeconds(0.6f);
    }
    bool Frozen() const {
        return (scene_.body->constraints() & engine::RigidbodyConstraints::FreezePosition) ==
               engine::RigidbodyConstraints::FreezePosition;
    }
    bool Steerable() const { return scene_.movement->enabled(); }
};

// Every axe in the column becomes four wood, one piece every 0.05 s, with the upgrade particle
// after each; the hand axe is not exchanged. The character holds still until BonusStarted,
// which comes 2 s after the last piece.
TEST_F(PlayerExchangeTest, TheFinishLineTurnsEveryCarriedAxeIntoFourWood) {
    for (const int axes : {0, 3}) {
        SCOPED_TRACE(std::to_string(axes) + " axes on the back");
        Relaunch();
        Carrying& k = BuildCarrying();
        StartPlay();
        Carry(axes, 2);
        ASSERT_EQ(scene_.score->AxeCount(), axes + 1);

        struct Sample {
            float t;
            int wood;
            int axes;
        };
        std::vector<Sample> changes;
        std::vector<float> particles;
        float callbackAt = -1.0f;
        float bonusStartedAt = -1.0f;
        float t = 0.0f;
        auto watch = scene_.game->GameStateChangedEvent.Subscribe([&](GameState g) {
            if (g == GameState::BonusStarted)
                bonusStartedAt = t;
        });
        const engine::Vector3 held = scene_.body->position();
        bool movedOrSteered = false;

        scene_.player->OnReachedFinishLine([&] { callbackAt = t; });
        EXPECT_EQ(State(), GameState::Bonus);
        changes.push_back({0.0f, scene_.score->WoodCount(), scene_.score->AxeCount()});
        bool wasPlaying = false;
        while (t < 3.5f) {
            Step();
            t += Frame;
            if (scene_.score->WoodCount() != changes.back().wood ||
                scene_.score->AxeCount() != changes.back().axes)
                changes.push_back({t, scene_.score->WoodCount(), scene_.score->AxeCount()});
            if (k.upgrade->isPlaying() && !wasPlaying)
                particles.push_back(t);
            wasPlaying = k.upgrade->isPlaying();
            if (bonusStartedAt < 0.0f &&
                (Steerable() || !Frozen() ||
                 !engine::Vector3::Approximately(scene_.body->position(), held)))
                movedOrSteered = true;
        }

        EXPECT_FALSE(movedOrSteered) << "frozen with input off through the exchange and pauses";
        EXPECT_TRUE(Steerable());
        EXPECT_FALSE(Frozen());
        EXPECT_EQ(scene_.score->WoodCount(), 2 + 4 * axes);
        EXPECT_EQ(k.wood->CollectedWoodCount(), 2 + 4 * axes);
        EXPECT_EQ(scene_.score->AxeCount(), 1) << "the hand keeps its axe";
        EXPECT_EQ(k.axes->CollectedCount(), 0);
        EXPECT_EQ(particles.size(), static_cast<size_t>(axes));

        // The first axe goes and its first piece comes at once; then one piece every 0.05 s.
        int woodSteps = 0;
        for (size_t i = 1; i < changes.size(); ++i) {
            if (changes[i].wood == changes[i - 1].wood)
                continue;
            EXPECT_EQ(changes[i].wood, changes[i - 1].wood + 1);
            ++woodSteps;
        }
        if (axes > 0) {
            EXPECT_EQ(changes[0].wood, 3) << "the first piece is added within the call";
            EXPECT_EQ(changes[0].axes, axes);
            for (size_t i = 2; i < changes.size(); ++i)
                EXPECT_NEAR(changes[i].t - changes[i - 1].t, 0.05f, 1.5f * Frame);
        }
        EXPECT_EQ(woodSteps, axes > 0 ? 4 * axes - 1 : 0);

        const float exchange = 0.2f * static_cast<float>(axes);
        EXPECT_NEAR(callbackAt, exchange + 1.0f, 3 * Frame);
        EXPECT_NEAR(bonusStartedAt, exchange + 2.0f, 4 * Frame);
    }
}

// Losing by the hand, winning and a level load all leave the character with nothing on its back
// and the one axe in its hand.
TEST_F(PlayerExchangeTest, TheStacksEmptyWhenTheLevelEndsOrReloads) {
    struct Case {
        const char* name;
        std::function<void(SpineScene&)> call;
    };
    const Case cases[] = {
        {"broken hand", [](SpineScene& s) { s.player->OnBrokeHand(); }},
        {"level up", [](SpineScene& s) { s.player->OnLevelUp(); }},
        {"level load", [](SpineScene& s) { s.levels->LoadLevel(0, true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Relaunch();
        Carrying& k = BuildCarrying();
        StartPlay();
        Carry(2, 7);
        ASSERT_EQ(HudWood(), 7);
        ASSERT_EQ(HudAxes(), 3);
        c.call(scene_);
        EXPECT_EQ(k.wood->CollectedWoodCount(), 0);
        EXPECT_EQ(k.axes->CollectedCount(), 0);
        EXPECT_EQ(HudWood(), 0);
        EXPECT_EQ(HudAxes(), 1);
        Step();
        EXPECT_EQ(k.woodBag->childCount(), 2) << "only the idle display pieces";
        EXPECT_EQ(k.axeBag->childCount(), 2) << "only the idle display axes";
    }
}

// The report of a broken hand comes a second after the carried items went.
TEST_F(PlayerExchangeTest, ABrokenHandReportsGameOverASecondAfterTheStacksWent) {
    Carrying& k = BuildCarrying();
    StartPlay();
    Carry(1, 4);
    int reports = 0;
    int woodAtReport = -1;
    auto sub = scene_.player->GameOverEvent.Subscribe([&] {
        ++reports;
        woodAtReport = k.wood->CollectedWoodCount();
    });
    scene_.player->OnBrokeHand();
    StepSeconds(0.95f);
    EXPECT_EQ(reports, 0);
    StepSeconds(0.1f);
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(woodAtReport, 0);
}

}  // namespace
}  // namespace Quorvel::testing
