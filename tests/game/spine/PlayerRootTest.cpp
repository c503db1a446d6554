/*
 * Follows the character through the finish-line exchange, the end of a level and a reset, and
 * checks when it can be steered, when its body is frozen and when the root raises its reports. The
 * scenes are built with movement, because these tests read the body's constraints and the movement
 * component. Some reports arrive a second after the call and others within it, so the tests check
 * on both sides of each moment.
 */
#include <gtest/gtest.h>

#include <string>

#include "SpineFixture.hpp"
#include "engine/content/ContentLoader.hpp"
#include "engine/core/Time.hpp"

namespace Quorvel::testing {
namespace {

// The player root with the character's body and movement: what the character may do at the
// moments the root coordinates.
class PlayerRootTest : public SpineTest {
protected:
    // The time scale is global. Restoring it here works even when an assertion ends a test early,
    // so no later test runs slowed.
    ~PlayerRootTest() override { engine::Time::SetTimeScale(1.0f); }

    // Frozen and Steerable read the body and the movement of the built scene, so tests that use
    // them start from here.
    SpineScene& BuildCharacter() {
        SceneOptions o;
        o.withMovement = true;
        return Build(o);
    }
    bool Frozen() const {
        // Compared with the whole mask, so a body held only in part does not count as frozen.
        return (scene_.body->constraints() & engine::RigidbodyConstraints::FreezePosition) ==
               engine::RigidbodyConstraints::FreezePosition;
    }
    bool Steerable() const { return scene_.movement->enabled(); }
};

TEST_F(PlayerRootTest, TheExchangeHoldsTheCharacterStillUntilBonusStarted) {
    SpineScene& s = BuildCharacter();
    StartPlay();
    ASSERT_TRUE(Steerable()) << "the first touch turns the input on";
    ASSERT_FALSE(Frozen());

    int callbacks = 0;
    s.player->OnReachedFinishLine([&] { ++callbacks; });
    EXPECT_EQ(State(), GameState::Bonus);
    EXPECT_FALSE(Steerable());
    EXPECT_TRUE(Frozen());
    // Taken while frozen and compared after almost two seconds, so a drift that the constraint
    // flags would not show is caught.
    const engine::Vector3 held = s.body->position();

    StepSeconds(1.05f);
    EXPECT_EQ(callbacks, 1);
    // 1.05 s and 0.9 s make 1.95 s, just short of the two pauses. The next 0.1 s brings it to 2.05
    // s.
    StepSeconds(0.9f);
    EXPECT_EQ(State(), GameState::Bonus) << "the second pause lasts a full second";
    EXPECT_FALSE(Steerable());
    EXPECT_TRUE(Frozen());
    EXPECT_TRUE(engine::Vector3::Approximately(s.body->position(), held));

    StepSeconds(0.1f);
    EXPECT_EQ(State(), GameState::BonusStarted);
    EXPECT_TRUE(Steerable());
    EXPECT_FALSE(Frozen());
    EXPECT_EQ(callbacks, 1);
}

// Losing by the hand and winning are reported a second later on time that ignores the time
// scale; the character stops taking input at once.
TEST_F(PlayerRootTest, EndOfLevelReportsComeOneUnscaledSecondLater) {
    struct Case {
        const char* name;
        void (PlayerController::*call)();
        engine::Event<> PlayerController::*report;
        // A win changes the state within the call, while a broken hand leaves it at Started until
        // the report.
        GameState stateAtOnce;
        float timeScale;
    };
    const Case cases[] = {
        {"broken hand", &PlayerController::OnBrokeHand, &PlayerController::GameOverEvent,
         GameState::Started, 1.0f},
        {"broken hand, slowed", &PlayerController::OnBrokeHand, &PlayerController::GameOverEvent,
         GameState::Started, 0.25f},
        {"level up", &PlayerController::OnLevelUp, &PlayerController::LevelFinishedEvent,
         GameState::Completed, 1.0f},
        {"level up, slowed", &PlayerController::OnLevelUp, &PlayerController::LevelFinishedEvent,
         GameState::Completed, 0.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set back before the relaunch so that each case reaches Started at normal speed. The
        // slowdown is applied only once play is running.
        engine::Time::SetTimeScale(1.0f);
        Relaunch();
        SpineScene& s = BuildCharacter();
        StartPlay();
        int reports = 0;
        auto sub = (s.player->*c.report).Subscribe([&] { ++reports; });
        engine::Time::SetTimeScale(c.timeScale);

        (s.player->*c.call)();
        EXPECT_EQ(State(), c.stateAtOnce);
        EXPECT_FALSE(Steerable());
        // On scaled time the slowed cases would need four seconds, so a report by 1.05 s shows
        // that the scale is ignored.
        StepSeconds(0.95f);
        EXPECT_EQ(reports, 0);
        StepSeconds(0.1f);
        EXPECT_EQ(reports, 1);
        // Another second passes to show that the report does not repeat.
        StepSeconds(1.0f);
        EXPECT_EQ(reports, 1);
    }
}

TEST_F(PlayerRootTest, SinkingReportsGameOverWithinTheCall) {
    SpineScene& s = BuildCharacter();
    StartPlay();
    int reports = 0;
    auto sub = s.player->GameOverEvent.Subscribe([&] { ++reports; });
    s.player->OnGetSink();
    // No frame has been stepped since the call, unlike with the broken hand.
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(State(), GameState::Failed);
    StepSeconds(2.0f);
    EXPECT_EQ(reports, 1);
}

// A level load puts the character back at its start, but what the root has already scheduled
// still happens.
TEST_F(PlayerRootTest, AResetMovesTheCharacterBackAndLeavesPendingReportsAndTheExchange) {
    SpineScene& s = BuildCharacter();
    StartPlay();
    StepSeconds(0.5f);
    // The character has to be away from its start, or the reset below would have nothing to undo.
    ASSERT_GT(s.player->transform()->position().z, 1.0f) << "the character runs";

    int reports = 0;
    auto sub = s.player->GameOverEvent.Subscribe([&] { ++reports; });
    s.player->OnBrokeHand();
    // Both are now pending: the game over is due after one second and the end of the exchange
    // after two.
    s.player->OnReachedFinishLine(nullptr);
    s.levels->LoadLevel(0, true);
    EXPECT_TRUE(
        engine::Vector3::Approximately(s.player->transform()->position(), engine::Vector3::zero()));
    // The body is checked as well as the transform, because one left at the old place could pull
    // the character back on the next physics step.
    EXPECT_TRUE(engine::Vector3::Approximately(s.body->position(), engine::Vector3::zero()));

    std::vector<GameState> states;
    // Subscribed after the exchange has begun, so its first change to Bonus is not in the list.
    auto watch = s.game->GameStateChangedEvent.Subscribe([&](GameState g) { states.push_back(g); });
    StepSeconds(2.1f);
    EXPECT_EQ(reports, 1);
    // The late failure does not cancel the exchange, so the state ends at BonusStarted even though
    // the level was lost and loaded again.
    EXPECT_EQ(states, (std::vector<GameState>{GameState::Failed, GameState::BonusStarted}));
}

TEST_F(PlayerRootTest, AfterAFailureTheInputStaysOffUntilTheNextTouch) {
    SpineScene& s = BuildCharacter();
    StartPlay();
    s.player->OnBrokeHand();
    StepSeconds(1.1f);
    ASSERT_EQ(State(), GameState::Failed);
    s.ui->OnReplayBtnClick();
    // The replay only makes the game wait for a touch. The input comes back with the change to
    // Started, not with the new level.
    Step(10);
    EXPECT_FALSE(Steerable());
    Hold();
    Step();
    EXPECT_EQ(State(), GameState::Started);
    EXPECT_TRUE(Steerable());
}

TEST_F(PlayerRootTest, TheUpgradeParticleIsAnAuthoredReference) {
    engine::ContentLoader loader(engine());
    // The reference names a child object and the component type on it. The loader gives null when
    // a template has an error, so a result shows that the field is accepted and the reference
    // resolves.
    engine::GameObject* character = loader.LoadTemplateFromString(R"({"name": "Character",
        "components": [{"type": "PlayerController",
                        "_upgradeParticle": "UpgradeParticle:ParticleSystem"}],
        "children": [{"name": "UpgradeParticle",
                      "components": [{"type": "ParticleSystem", "playOnAwake": false}]},
                     {"name": "Collider", "components": [{"type": "CapsuleCollider"}]}]})",
                                                                  "templates/Character.json");
    EXPECT_NE(character, nullptr) << loader.ErrorReport();
}

}  // namespace
}  // namespace Quorvel::testing
