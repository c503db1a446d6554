/*
 * Moves the player and the game state about and checks where the follow camera ends up, how it
 * gets there, and what freezing and resetting do to it. An expected position is the player's
 * position plus a marker's offset on the axes the state follows. All tests but the one on the
 * static smoothing function disable the game component and set the states by hand. The last test
 * runs its own copy of the rotation and its velocity beside the camera and compares the two after
 * each frame.
 */
#include <gtest/gtest.h>

#include <string>

#include "SpineFixture.hpp"
#include "engine/core/Time.hpp"
#include "engine/core/math/Mathf.hpp"

namespace Quorvel::testing {
namespace {

// The scene's markers, with the player at the origin at load: starting (0, 5, -8) turned 30
// degrees down, bonus (0, 8, -12) at 40, bonus end (3, 3, -6) at (20, 330, 0).
class CameraFollowerTest : public SpineTest {
protected:
    // Runs one frame with the player still at the origin, the place from which the expected
    // framings are measured.
    void SetUp() override {
        Build();
        Step();
    }
    engine::Transform* Cam() const { return scene_.camera->transform(); }
    engine::Transform* Player() const { return scene_.player->transform(); }
    // Waits long enough for a glide to end within the tolerance of Near, so callers can compare
    // with the goal and not with a point on the way. The freeze test uses the same wait to show
    // that nothing moves.
    void Settle(GameState state) {
        scene_.game->SetCurrentGameState(state);
        StepSeconds(4.0f);
    }
    static bool Near(const engine::Vector3& a, const engine::Vector3& b, float eps = 0.01f) {
        return engine::Vector3::Distance(a, b) < eps;
    }
    static bool SameRotation(const engine::Quaternion& a, const engine::Quaternion& b) {
        return engine::Quaternion::Angle(a, b) < 0.5f;
    }
};

TEST_F(CameraFollowerTest, EachStateGlidesToItsFraming) {
    // The state can still be set on the disabled component, and the camera still reacts to it.
    scene_.game->SetEnabled(false);
    Player()->SetPosition({1.5f, 0.5f, 20.0f});
    struct Case {
        GameState state;
        engine::Vector3 position;
        engine::Transform* marker;
    };
    // With the player at (1.5, 0.5, 20), Started gives z = 20 - 8 = 12 and leaves x and y at 0 and
    // 5. Waiting adds the offset (3, 3, -6) on each axis and gives (4.5, 3.5, 14).
    const Case cases[] = {
        // The run and the bonus follow z only, from the player's x and y at scene load.
        {GameState::Started, {0.0f, 5.0f, 12.0f}, scene_.startingMarker},
        {GameState::Bonus, {0.0f, 8.0f, 8.0f}, scene_.bonusMarker},
        {GameState::BonusStarted, {0.0f, 8.0f, 8.0f}, scene_.bonusMarker},
        // Before play and after the win the camera follows in all three axes.
        {GameState::Waiting, {4.5f, 3.5f, 14.0f}, scene_.bonusEndMarker},
        {GameState::Completed, {4.5f, 3.5f, 14.0f}, scene_.bonusEndMarker},
    };
    // The cases share one scene, so each glide begins at the framing before it. Bonus and
    // BonusStarted have the same goal, so the second of them shows that the camera stays there.
    for (const Case& c : cases) {
        Settle(c.state);
        EXPECT_TRUE(Near(Cam()->position(), c.position))
            << GameStateName(c.state) << " at " << Cam()->position().x << ", "
            << Cam()->position().y << ", " << Cam()->position().z;
        EXPECT_TRUE(SameRotation(Cam()->rotation(), c.marker->rotation()))
            << GameStateName(c.state);
    }
}

TEST_F(CameraFollowerTest, FailedHoldsStillAndKeepsTheVelocities) {
    scene_.game->SetEnabled(false);
    scene_.game->SetCurrentGameState(GameState::Started);
    Player()->SetPosition({0.0f, 0.0f, 30.0f});
    // Five frames leave the camera in mid-glide. The assertion on the speed matters, since keeping
    // a velocity of zero would prove nothing.
    Step(5);
    const engine::Vector3 velocity = scene_.camera->PositionVelocity();
    ASSERT_GT(velocity.magnitude(), 0.0f);
    scene_.game->SetCurrentGameState(GameState::Failed);
    const engine::Vector3 held = Cam()->position();
    Step(30);
    EXPECT_TRUE(Near(Cam()->position(), held, 1e-5f));
    EXPECT_TRUE(Near(scene_.camera->PositionVelocity(), velocity, 1e-5f));
    // Failed keeps the velocity as it was, and it is Reset that clears it.
    scene_.camera->Reset();
    EXPECT_TRUE(Near(scene_.camera->PositionVelocity(), engine::Vector3::zero(), 1e-6f));
}

TEST_F(CameraFollowerTest, StopMovementFreezesItUntilReset) {
    scene_.game->SetEnabled(false);
    scene_.camera->StopMovement();
    const engine::Vector3 held = Cam()->position();
    Player()->SetPosition({0.0f, 0.0f, 40.0f});
    // Following would bring the camera to z = 40 - 8 = 32 in this time, far from where it is held.
    Settle(GameState::Started);
    EXPECT_TRUE(Near(Cam()->position(), held, 1e-5f));
    scene_.camera->Reset();
    EXPECT_TRUE(Near(Cam()->position(), {0.0f, 5.0f, 32.0f})) << "snapped behind the player";
    EXPECT_TRUE(scene_.camera->enabled());
    // The new goal is z = 42. Ten frames need not reach it, so the test asks only for clear
    // progress from 32.
    Player()->SetPosition({0.0f, 0.0f, 50.0f});
    Step(10);
    EXPECT_GT(Cam()->position().z, 33.0f) << "following again";
}

TEST_F(CameraFollowerTest, ResetSnapsToTheStartPoseWithTheSceneRotationAndStillVelocities) {
    scene_.game->SetEnabled(false);
    Player()->SetPosition({2.0f, 0.0f, 15.0f});
    // Waiting frames the player from the bonus end marker, so both position and rotation are
    // moving when Reset is called. Reset must drop that framing and use the starting offset: (2,
    // 0, 15) + (0, 5, -8) = (2, 5, 7).
    scene_.game->SetCurrentGameState(GameState::Waiting);
    Step(5);
    ASSERT_GT(scene_.camera->PositionVelocity().magnitude(), 0.0f);
    ASSERT_GT(scene_.camera->RotationVelocity().magnitude(), 0.0f);
    scene_.camera->Reset();
    // All three axes behind the player, turned as the camera stood when the scene loaded, not
    // as any marker is turned.
    EXPECT_TRUE(Near(Cam()->position(), {2.0f, 5.0f, 7.0f}));
    EXPECT_TRUE(SameRotation(Cam()->rotation(), engine::Quaternion::identity()));
    EXPECT_TRUE(Near(scene_.camera->PositionVelocity(), engine::Vector3::zero(), 1e-6f));
    EXPECT_TRUE(Near(scene_.camera->RotationVelocity(), engine::Vector3::zero(), 1e-6f));
}

TEST_F(CameraFollowerTest, AFrameTimeOfZeroLeavesTheCameraWhereItIs) {
    scene_.game->SetEnabled(false);
    scene_.game->SetCurrentGameState(GameState::Started);
    Player()->SetPosition({0.0f, 0.0f, 30.0f});
    // Normal frames set the camera moving first, so that it stands still because no time passes
    // and not because it was at rest. A position that became NaN would fail too, as its distance
    // is not below the tolerance.
    Step(3);
    const engine::Vector3 p = Cam()->position();
    Step(5, 0.0f);
    EXPECT_TRUE(Near(Cam()->position(), p, 1e-6f));
}

TEST_F(CameraFollowerTest, AReachedGoalIsHeldWithoutSwingingPast) {
    scene_.game->SetEnabled(false);
    scene_.game->SetCurrentGameState(GameState::Started);
    Player()->SetPosition({0.0f, 0.0f, 10.0f});
    // The camera starts at z = -8 and its goal is 10 - 8 = 2. Each frame must stay at or below the
    // goal and must not fall back, with small tolerances for rounding. The check after the loop
    // makes sure that it arrives.
    float previous = Cam()->position().z;
    for (int i = 0; i < 300; ++i) {
        Step();
        const float z = Cam()->position().z;
        EXPECT_LE(z, 2.0f + 1e-4f) << "frame " << i;
        EXPECT_GE(z, previous - 1e-5f);
        previous = z;
    }
    EXPECT_NEAR(Cam()->position().z, 2.0f, 1e-3f);
}

TEST_F(CameraFollowerTest, AnAngleTurnsTheShortWayRound) {
    Step();  // a frame time for the smoothing to read
    engine::Vector3 velocity;
    const engine::Quaternion from = engine::Quaternion::Euler(0.0f, 0.0f, 0.0f);
    const engine::Quaternion to = engine::Quaternion::Euler(0.0f, 350.0f, 0.0f);
    // From 0 to 350 degrees the short way is 10 degrees backwards, so the velocity is negative.
    // One step lands just under 360, whereas the long way would give a small positive angle.
    const engine::Quaternion step = CameraFollower::SmoothDampQuaternion(from, to, velocity, 0.3f);
    EXPECT_LT(velocity.y, 0.0f);
    const float y = step.eulerAngles().y;
    EXPECT_GT(y, 350.0f);
    EXPECT_LT(y, 360.0f);
}

TEST_F(CameraFollowerTest, TheTurnFollowsEachAngleSmoothedOnItsOwnFrameAfterFrame) {
    // The camera's turn, frame by frame through every framing, a reset, a freeze and a turn
    // made by someone else, against the angles smoothed from the rotation it stands at.
    scene_.game->SetEnabled(false);
    Player()->SetPosition({1.0f, 0.0f, 12.0f});
    // These two values are carried forward by the test alone. They are read back from the camera
    // only where a reset or an outside turn breaks the motion, so drift would show.
    engine::Quaternion expected = Cam()->rotation();
    engine::Vector3 velocity = scene_.camera->RotationVelocity();
    auto goalOf = [&](GameState state) -> engine::Transform* {
        switch (state) {
            case GameState::Started:
                return scene_.startingMarker;
            case GameState::Bonus:
            case GameState::BonusStarted:
                return scene_.bonusMarker;
            default:
                return scene_.bonusEndMarker;
        }
    };
    struct Leg {
        GameState state;
        int frames;
        const char* before;  // what happens first: "", "reset", "freeze", "turn"
    };
    // The legs run in order, and each takes over the rotation and velocity of the one before
    // unless its event changes them. That covers a change of goal in mid-turn as well as starts
    // from rest.
    const Leg legs[] = {
        {GameState::Started, 40, ""},         {GameState::Bonus, 25, ""},
        {GameState::Waiting, 30, "turn"},     {GameState::Started, 20, "reset"},
        {GameState::Completed, 15, "freeze"}, {GameState::BonusStarted, 30, "reset"},
    };
    for (const Leg& leg : legs) {
        const std::string before = leg.before;
        if (before == "reset") {
            scene_.camera->Reset();
            expected = Cam()->rotation();
            velocity = engine::Vector3::zero();
        } else if (before == "freeze") {
            scene_.camera->StopMovement();
        } else if (before == "turn") {
            // Only the rotation is taken over here. The velocity stays, because turning the
            // transform from outside does not touch the speed the camera keeps for itself.
            Cam()->SetRotation(engine::Quaternion::Euler(10.0f, 45.0f, 5.0f));
            expected = Cam()->rotation();
        }
        scene_.game->SetCurrentGameState(leg.state);
        for (int f = 0; f < leg.frames; ++f) {
            Step();
            // StopMovement disables the camera, so in the frozen leg the expected values must
            // stand still as well.
            if (scene_.camera->enabled())
                expected = CameraFollower::SmoothDampQuaternion(
                    expected, goalOf(leg.state)->rotation(), velocity, 0.3f);
            // A failure ends the test at once, since every later frame builds on this one and
            // would only repeat the error.
            ASSERT_LT(engine::Quaternion::Angle(Cam()->rotation(), expected), 0.01f)
                << GameStateName(leg.state) << " frame " << f;
            ASSERT_TRUE(Near(scene_.camera->RotationVelocity(), velocity, 0.01f))
                << GameStateName(leg.state) << " frame " << f;
        }
        if (before == "freeze") {
            scene_.camera->Reset();
            expected = Cam()->rotation();
            velocity = engine::Vector3::zero();
        }
    }
}

}  // namespace
}  // namespace Quorvel::testing
