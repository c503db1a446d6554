/*
 * Checks the static debugging and capture helpers: timed debug lines, gizmo shapes, screenshots
 * and the clipboard. They keep their state in statics shared by the whole program, so the tests
 * first set the mode they need and put it back afterwards.
 */
#include <gtest/gtest.h>

#include "engine/render/Capture.hpp"
#include "engine/render/DebugDraw.hpp"

namespace engine {
namespace {

// Turns capturing on for one scope. The destructor turns it off even when an ASSERT leaves the
// test early.
struct CapturingLines {
    CapturingLines() { DebugDraw::SetCapturing(true); }
    ~CapturingLines() { DebugDraw::SetCapturing(false); }
};

TEST(DebugDrawTest, KeepsNothingWithoutARenderer) {
    DebugDraw::SetCapturing(false);
    DebugDraw::Line({0, 0, 0}, {1, 0, 0}, Color::red(), 100.0f);
    EXPECT_TRUE(DebugDraw::Lines().empty());
}

TEST(DebugDrawTest, LinesLiveForTheirDuration) {
    CapturingLines capture;
    DebugDraw::Line({0, 0, 0}, {1, 0, 0}, Color::red());          // one frame
    DebugDraw::Line({0, 0, 0}, {0, 1, 0}, Color::green(), 0.5f);  // half a second
    DebugDraw::Ray({0, 0, 0}, {0, 0, 2}, Color::blue(), 100.0f);
    ASSERT_EQ(DebugDraw::Lines().size(), 3u);
    // A ray is kept as a line; from the origin its end b equals its direction.
    EXPECT_EQ(DebugDraw::Lines()[2].b, Vector3(0, 0, 2));

    DebugDraw::Advance(0.2f);  // the one-frame line was drawn once and goes
    ASSERT_EQ(DebugDraw::Lines().size(), 2u);
    EXPECT_EQ(DebugDraw::Lines()[0].color, Color::green());
    DebugDraw::Advance(0.2f);
    // At 0.4 s the half-second line still has 0.1 s left.
    EXPECT_EQ(DebugDraw::Lines().size(), 2u);
    DebugDraw::Advance(0.2f);  // 0.6 s in: the half-second line is gone
    ASSERT_EQ(DebugDraw::Lines().size(), 1u);
    EXPECT_EQ(DebugDraw::Lines()[0].color, Color::blue());

    // Turning capturing off drops what is stored, here the blue line with over 99 seconds to go.
    DebugDraw::SetCapturing(false);
    EXPECT_TRUE(DebugDraw::Lines().empty());
}

TEST(GizmosTest, CollectsShapesInTheCurrentColourOnlyWhileCollecting) {
    // Drawn before collecting starts, so it must not show up in the count of two below.
    Gizmos::DrawLine({0, 0, 0}, {1, 1, 1});
    Gizmos::BeginCollecting();
    EXPECT_TRUE(Gizmos::Shapes().empty());
    Gizmos::color = Color(0, 0, 1, 0.5f);
    Gizmos::DrawCube({1, 2, 3}, {10, 10, 0.1f});
    Gizmos::color = Color::yellow();
    Gizmos::DrawWireSphere({0, 0, 0}, 2.0f);
    Gizmos::EndCollecting();
    Gizmos::DrawLine({0, 0, 0}, {1, 1, 1});

    ASSERT_EQ(Gizmos::Shapes().size(), 2u);
    EXPECT_EQ(Gizmos::Shapes()[0].kind, GizmoShape::Kind::Cube);
    // The colour is taken when the shape is drawn: the cube stays blue although Gizmos::color
    // turned yellow afterwards.
    EXPECT_EQ(Gizmos::Shapes()[0].color, Color(0, 0, 1, 0.5f));
    EXPECT_EQ(Gizmos::Shapes()[0].b, Vector3(10, 10, 0.1f));
    EXPECT_EQ(Gizmos::Shapes()[1].kind, GizmoShape::Kind::WireSphere);
    // For a cube b holds the size; for a sphere its x holds the radius.
    EXPECT_EQ(Gizmos::Shapes()[1].b.x, 2.0f);

    // A new collection starts empty, in white.
    Gizmos::BeginCollecting();
    EXPECT_TRUE(Gizmos::Shapes().empty());
    EXPECT_EQ(Gizmos::color, Color::white());
    Gizmos::EndCollecting();
}

TEST(ScreenCaptureTest, FailsWithAMessageWithoutAWindow) {
    ScreenCapture::SetBackend(nullptr);
    std::string error;
    EXPECT_FALSE(ScreenCapture::CaptureScreenshot("ScreenShots/a_1080x1920.png", error));
    EXPECT_NE(error.find("ScreenShots/a_1080x1920.png"), std::string::npos) << error;
}

TEST(ClipboardTest, KeepsTextInMemoryUntilABackendIsSet) {
    Clipboard::SetBackend({});
    Clipboard::SetText("level 3 × 2");
    EXPECT_EQ(Clipboard::GetText(), "level 3 × 2");

    std::string system;
    // Both functions refer to the local string, so the backend has to be cleared before the test
    // returns.
    Clipboard::SetBackend({[&](const std::string& t) { system = t; }, [&] { return system; }});
    Clipboard::SetText("copied");
    EXPECT_EQ(system, "copied");
    EXPECT_EQ(Clipboard::GetText(), "copied");
    Clipboard::SetBackend({});
    // Text copied while the backend was set went only there, so the earlier text in memory is
    // still the old one.
    EXPECT_EQ(Clipboard::GetText(), "level 3 × 2");
}

}  // namespace
}  // namespace engine
