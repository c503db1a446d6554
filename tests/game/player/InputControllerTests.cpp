/*
 * Feeds simulated pointer touches and clock steps to the two input controllers and checks the
 * taps, moves and releases they raise, by order, frame and position. A recorder subscribes to a
 * controller's three events and logs what arrives; the tests then compare the log's letters and
 * positions with what the touch should produce. Subscribing has to come before the event of
 * interest, which is why the random controller is built inactive and switched on only after the
 * recorder listens. Tests that care only about later events clear the log first. The last fixture
 * checks the helper that tells whether a touch is over the UI.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Authoring.hpp"
#include "EngineFixture.hpp"
#include "engine/core/Camera.hpp"
#include "engine/core/Time.hpp"
#include "engine/core/math/Mathf.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Graphic.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/UISystem.hpp"
#include "game/player/InputHelper.hpp"
#include "game/player/MouseInputController.hpp"
#include "game/player/PointerHelper.hpp"
#include "game/player/RandomInputController.hpp"

namespace {

using engine::Vector3;

// Everything an input controller raised, in order, with the frame it came in.
struct Recorded {
    char kind;  // 'T'ap, 'M'ove, 'R'elease
    int frame;
    Vector3 position;
};

class InputRecorder {
public:
    // The handlers capture this, so the recorder has to stay at the same address for as long as it
    // is subscribed.
    void Listen(Quorvel::AbstractInputController& c) {
        subs_.push_back(c.MouseTapEvent.Subscribe([this](Vector3 p) { Add('T', p); }));
        subs_.push_back(c.MouseMoveEvent.Subscribe([this](Vector3 p) { Add('M', p); }));
        subs_.push_back(c.MouseReleaseEvent.Subscribe([this](Vector3 p) { Add('R', p); }));
    }
    // One letter per event, frames separated by nothing: "T" then "M" is "TM".
    std::string Kinds() const {
        std::string s;
        for (const auto& r : events)
            s += r.kind;
        return s;
    }
    std::vector<Recorded> events;

private:
    // The frame is read at the moment the event is delivered, so an event raised during the third
    // step is logged with the frame count of that step.
    void Add(char kind, Vector3 p) { events.push_back({kind, engine::Time::frameCount(), p}); }
    std::vector<engine::Subscription> subs_;
};

class MouseInputTest : public engine::testing::EngineFixture {
protected:
    void SetUp() override {
        auto* cam = Make("Main Camera");
        cam->SetTag("MainCamera");
        // The camera stands away from the world origin and is tilted and turned. An expected x of
        // 0 at mid-screen can therefore only come from a position measured relative to the view,
        // not from a world point.
        cam->transform()->SetPosition({3.0f, 6.0f, -10.0f});
        cam->transform()->SetEulerAngles({25.0f, 10.0f, 0.0f});
        camera = cam->AddComponent<engine::Camera>();
        input = Make("Input")->AddComponent<Quorvel::MouseInputController>();
        recorder.Listen(*input);
    }
    // Half the width of the view on the plane 20 units in front of the camera.
    float HalfWidthAt20() const {
        // At a distance d the view is d * tan(half the vertical angle) high from centre to edge,
        // and the aspect ratio turns that height into a width. With a 60 degree view and an aspect
        // of 2 this gives 20 * 0.577 * 2, about 23.1.
        return 20.0f * std::tan(camera->fieldOfView * 0.5f * engine::Mathf::Deg2Rad) *
               camera->aspect();
    }

    engine::Camera* camera = nullptr;
    Quorvel::MouseInputController* input = nullptr;
    InputRecorder recorder;
};

TEST_F(MouseInputTest, StartsReportingAndRaisesNothingWithoutATouch) {
    EXPECT_TRUE(input->IsInputEnabled());
    Step(5);
    EXPECT_EQ(recorder.Kinds(), "");
}

TEST_F(MouseInputTest, TouchIsOneTapThenAMoveEveryHeldFrameThenOneRelease) {
    PointerDown(0.7f, 0.5f);
    Step(4);  // held still for three more frames
    PointerMove(0.2f, 0.5f);
    Step(1);
    PointerUp(0.2f, 0.5f);
    Step(3);
    // Exactly one event falls in each frame: the tap in frame 1, three still moves in frames 2 to
    // 4, the moved pointer in frame 5 and the release in frame 6. The final loop relies on this
    // when it expects event i in frame i + 1.
    ASSERT_EQ(recorder.Kinds(), "TMMMMR");
    // Held still, every move repeats the tap's position.
    for (int i = 1; i <= 3; ++i)
        EXPECT_FLOAT_EQ(recorder.events[i].position.x, recorder.events[0].position.x);
    EXPECT_GT(recorder.events[0].position.x, 0.0f);
    EXPECT_LT(recorder.events[4].position.x, 0.0f);
    EXPECT_FLOAT_EQ(recorder.events[5].position.x, recorder.events[4].position.x);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(recorder.events[i].frame, i + 1);
}

TEST_F(MouseInputTest, InputOffRaisesAReleaseEveryFrameTouchOrNot) {
    input->SetIsInputEnabled(false);
    Step(3);
    PointerDown(0.9f, 0.5f);
    Step(2);
    PointerUp(0.9f, 0.5f);
    Step(1);
    // Three frames without a touch, two with one held and one after it is lifted make six
    // releases. The press itself leaves no tap behind.
    EXPECT_EQ(recorder.Kinds(), "RRRRRR");
}

TEST_F(MouseInputTest, InputBackOnDuringAHeldTouchMovesWithoutANewTap) {
    PointerDown(0.5f, 0.5f);
    Step(1);
    input->SetIsInputEnabled(false);
    PointerMove(0.8f, 0.5f);
    Step(2);
    input->SetIsInputEnabled(true);
    Step(1);
    // The press happened in frame 1, so when input returns in frame 4 the touch is already held
    // and counts as a move. The two releases come from the frames with input off.
    ASSERT_EQ(recorder.Kinds(), "TRRM");
    // The release while off already carried the pointer's latest position.
    EXPECT_FLOAT_EQ(recorder.events[2].position.x, recorder.events[3].position.x);
}

TEST_F(MouseInputTest, PositionIsTheOffsetFromTheViewCentreSymmetricAboutIt) {
    const float half = HalfWidthAt20();
    struct Case {
        float screenX;
        float expected;
    };
    // Screen x runs from 0 to 1 with the centre at 0.5, so 0.75 is halfway to the right edge and
    // gives half of the half width. The pointer height of 0.3 must not show up in the result,
    // whose y and z stay 0.
    const Case cases[] = {{0.5f, 0.0f}, {0.0f, -half}, {1.0f, half}, {0.75f, half * 0.5f}};
    for (const Case& c : cases) {
        // Each case needs an empty log, since the checks read event 0, and a lifted pointer, since
        // only a fresh press gives a tap.
        recorder.events.clear();
        PointerDown(c.screenX, 0.3f);
        Step(1);
        PointerUp(c.screenX, 0.3f);
        Step(1);
        ASSERT_EQ(recorder.Kinds(), "TR") << c.screenX;
        EXPECT_NEAR(recorder.events[0].position.x, c.expected, 1e-3f) << c.screenX;
        EXPECT_EQ(recorder.events[0].position.y, 0.0f);
        EXPECT_EQ(recorder.events[0].position.z, 0.0f);
    }
}

TEST_F(MouseInputTest, ResetTurnsInputOffAndForcedReleaseReportsThePointer) {
    input->Reset();
    EXPECT_FALSE(input->IsInputEnabled());
    // No step follows, so the release has to be raised inside the call itself, and it has to work
    // although Reset has just turned input off.
    input->ForcedRelease();
    EXPECT_EQ(recorder.Kinds(), "R");
}

TEST_F(MouseInputTest, FindsACameraEnabledAfterTheController) {
    // With the only camera disabled, a lookup made while the component is being added finds
    // nothing. The tap below is placed correctly only if the controller looks for the camera again
    // later.
    camera->SetEnabled(false);
    auto* late = Make("Late")->AddComponent<Quorvel::MouseInputController>();
    InputRecorder lateRecorder;
    lateRecorder.Listen(*late);
    camera->SetEnabled(true);
    PointerDown(1.0f, 0.5f);
    Step(1);
    ASSERT_EQ(lateRecorder.Kinds(), "T");
    EXPECT_NEAR(lateRecorder.events[0].position.x, HalfWidthAt20(), 1e-3f);
}

TEST_F(MouseInputTest, PlaneIntersectionLiesAtThePlanesHeight) {
    auto* plane = Make("Plane");
    plane->transform()->SetPosition({0.0f, -1.5f, 4.0f});
    PointerDown(0.3f, 0.2f);
    Step(1);
    const Vector3 hit = Quorvel::InputHelper::GetPlaneYIntersection(*camera, *plane->transform());
    EXPECT_NEAR(hit.y, -1.5f, 1e-4f);
    // And it lies on the pointer's ray.
    const engine::Ray ray = camera->ScreenPointToRay(engine::Input::mousePosition());
    // The dot product of two unit vectors is 1 only when they point the same way. A hit on the
    // same line but behind the camera would give -1.
    const Vector3 along = (hit - ray.origin).normalized();
    EXPECT_NEAR(Vector3::Dot(along, ray.direction), 1.0f, 1e-4f);
}

class RandomInputTest : public engine::testing::EngineFixture {
protected:
    // Built inactive so the test listens before the controller's creation step sends its tap.
    Quorvel::RandomInputController* MakeRandom(Vector3 position, const std::string& fields) {
        auto* go = Make("Random");
        go->SetActive(false);
        // The position has to be set before activation, because the creation tap reports it.
        go->transform()->SetPosition(position);
        auto* c = go->AddComponent<Quorvel::RandomInputController>();
        bridgewood_test::Author(*c, "RandomInputController", fields);
        recorder.Listen(*c);
        go->SetActive(true);
        return c;
    }
    InputRecorder recorder;
};

TEST_F(RandomInputTest, CreationTapsAtItsPositionThenMovesFiveAhead) {
    MakeRandom({1.0f, 0.0f, 2.0f}, R"({"_maxWalkAwayArea": 100})");
    // Both events arrive on activation, before any step. The move lies 5 further along z than the
    // tap, from 2 to 7.
    ASSERT_EQ(recorder.Kinds(), "TM");
    EXPECT_EQ(recorder.events[0].position, Vector3(1.0f, 0.0f, 2.0f));
    EXPECT_EQ(recorder.events[1].position, Vector3(1.0f, 0.0f, 7.0f));
}

TEST_F(RandomInputTest, FirstChangeComesOnTheSecondStepWithNoInitialDelay) {
    MakeRandom({}, R"({"_maxWalkAwayArea": 100, "_inidialDelay": 0})");
    recorder.events.clear();
    Step(1);
    EXPECT_EQ(recorder.Kinds(), "");
    Step(1);
    ASSERT_EQ(recorder.Kinds(), "M");
    EXPECT_EQ(recorder.events[0].frame, 2);
    // The direction is left open; only the length of 5 and the flat y are fixed.
    EXPECT_NEAR(recorder.events[0].position.magnitude(), 5.0f, 1e-4f);
    EXPECT_EQ(recorder.events[0].position.y, 0.0f);
}

TEST_F(RandomInputTest, ChangesComeEveryHalfToTwoSecondsAndIgnoreTheInputSwitch) {
    auto* c = MakeRandom({}, R"({"_maxWalkAwayArea": 100, "_inidialDelay": 0.26})");
    c->SetIsInputEnabled(false);
    recorder.events.clear();
    const float dt = 1.0f / 60.0f;
    // This is 1800 frames, or 30 seconds. The first change comes in frame 17, and the widest gap
    // allowed below is 122 frames, which fits 14 times into the remaining 1783, so at least 15
    // moves must appear.
    Step(60 * 30, dt);
    ASSERT_GE(recorder.events.size(), 15u);
    EXPECT_EQ(recorder.Kinds(), std::string(recorder.events.size(), 'M'));
    // The first change waits out the initial delay (more than 0.26 s of elapsed time).
    EXPECT_EQ(recorder.events[0].frame, 17);
    for (size_t i = 1; i < recorder.events.size(); ++i) {
        const float gap =
            static_cast<float>(recorder.events[i].frame - recorder.events[i - 1].frame) * dt;
        EXPECT_GE(gap, 0.5f);
        // The wait can only end on a frame boundary, so the upper limit has two frames of slack
        // over the 2 seconds.
        EXPECT_LE(gap, 2.0f + 2.0f * dt);
        EXPECT_NEAR(recorder.events[i].position.magnitude(), 5.0f, 1e-4f);
    }
}

TEST_F(RandomInputTest, BeyondTheWalkAwayRadiusItTurnsBackToTheOrigin) {
    // Ten units out with a radius of 1: the direction is the negated position, which cancels the
    // first point exactly (a zero sum stays zero), then leads straight back toward the origin.
    MakeRandom({10.0f, 0.0f, 0.0f}, R"({"_maxWalkAwayArea": 1})");
    recorder.events.clear();
    Step(2);
    Step(200);
    ASSERT_GE(recorder.events.size(), 2u);
    EXPECT_EQ(recorder.events[0].position, Vector3::zero());
    EXPECT_NEAR(recorder.events[1].position.x, -5.0f, 1e-4f);
    EXPECT_NEAR(recorder.events[1].position.z, 0.0f, 1e-4f);
}

// A full-screen panel under the pointer: only a touch that is down counts as over it.
class PointerHelperTest : public engine::testing::EngineFixture {};

TEST_F(PointerHelperTest, OnlyATouchThatIsDownIsReportedOverTheUI) {
    auto* canvasObject = Make("Canvas");
    canvasObject->AddComponent<engine::ui::RectTransform>();
    canvasObject->AddComponent<engine::ui::Canvas>();
    auto* panel = Make("Panel", canvasObject->transform());
    auto* rect = panel->AddComponent<engine::ui::RectTransform>();
    // Anchors at opposite corners with a zero size delta stretch the panel over the whole canvas,
    // so the screen centre is on it.
    rect->SetAnchorMin({0.0f, 0.0f});
    rect->SetAnchorMax({1.0f, 1.0f});
    rect->SetSizeDelta({0.0f, 0.0f});
    panel->AddComponent<engine::ui::Image>();

    PointerMove(0.5f, 0.5f);
    Step(1);
    // The UI already sees the pointer over the panel here, so the false on the next line comes
    // from the missing touch and not from a badly laid out panel.
    ASSERT_TRUE(engine::ui::IsPointerOverUI());
    EXPECT_FALSE(Quorvel::PointerHelper::IsPointerOverUIObject()) << "no touch down";
    PointerDown(0.5f, 0.5f);
    Step(1);
    EXPECT_TRUE(Quorvel::PointerHelper::IsPointerOverUIObject()) << "the touch goes down";
    Step(1);
    EXPECT_TRUE(Quorvel::PointerHelper::IsPointerOverUIObject()) << "held";
    PointerUp(0.5f, 0.5f);
    Step(1);
    EXPECT_FALSE(Quorvel::PointerHelper::IsPointerOverUIObject()) << "released";
    // The pointer stays where it was and goes down again, so only the hidden panel can account for
    // the result being false.
    panel->SetActive(false);
    PointerDown(0.5f, 0.5f);
    Step(1);
    EXPECT_FALSE(Quorvel::PointerHelper::IsPointerOverUIObject()) << "nothing under the touch";
}

}  // namespace
