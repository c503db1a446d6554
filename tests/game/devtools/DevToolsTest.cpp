/*
 * Checks the development tools from the outside: command and field markers in the type registry,
 * screenshot names and timing, debug lines and gizmos, and small helpers for shuffling, blending
 * and the clipboard. Tests that need game objects use the DevToolsTest fixture, which registers
 * the game types, and they move time on with explicit steps. The rest call functions directly.
 * Some of the state involved is global, such as the screenshot backend, line capturing and the
 * random generators, so tests set it before use and reset the backend and the capturing
 * afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/content/FieldCodec.hpp"
#include "engine/core/Time.hpp"
#include "engine/core/Transform.hpp"
#include "engine/core/math/Random.hpp"
#include "engine/fx/MeshBuilder.hpp"
#include "engine/fx/Renderer.hpp"
#include "engine/platform/DataDir.hpp"
#include "engine/platform/Debug.hpp"
#include "engine/render/Capture.hpp"
#include "engine/render/DebugDraw.hpp"
#include "game/GameTypes.hpp"
#include "game/core/GameManager.hpp"
#include "game/devtools/BoundryDrower.hpp"
#include "game/devtools/CopyToClipboardExtension.hpp"
#include "game/devtools/DrawPath.hpp"
#include "game/devtools/ExposeMethodInEditorAttribute.hpp"
#include "game/devtools/FloatRangeSliderAttribute.hpp"
#include "game/devtools/ListUtility.hpp"
#include "game/devtools/MeshCombiner.hpp"
#include "game/devtools/QuadraticLerp.hpp"
#include "game/devtools/RaySphereIntersection.hpp"
#include "game/devtools/ReadonlyFieldAttribute.hpp"
#include "game/devtools/ScreenCapturer.hpp"
#include "game/levels/LevelManager.hpp"
#include "game/presentation/TweenManualUpdater.hpp"
#include "game/trees/ShakeableTransform.hpp"
#include "tests/support/EngineFixture.hpp"

namespace Quorvel {
namespace {

using engine::GameObject;
using engine::Vector3;

// Compares each axis on its own with an absolute tolerance, so a failure shows every axis that is
// off.
void ExpectNear(const Vector3& a, const Vector3& b, const std::string& what = "") {
    EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}

// Sets authored fields through the registry, as content does.
template <class T>
void Author(T& component, const std::string& json) {
    // Turns any read error into a test failure. References are refused outright, so the JSON given
    // here may hold plain values only.
    struct Context final : engine::ReadContext {
        void Error(const std::string& message) override { ADD_FAILURE() << message; }
        void PushPath(const std::string&) override {}
        void PopPath() override {}
        void DeferReference(const std::string& r, const char*,
                            std::function<bool(engine::Object*)>) override {
            ADD_FAILURE() << "no references here: " << r;
        }
    } ctx;
    // The lookup goes by the C++ type and its result is used unchecked, so T has to be registered
    // before this is called.
    engine::ReadFields(engine::Registry::Instance().Find(typeid(T))->fields, &component,
                       engine::Json::parse(json), ctx, "component");
}

// Registers the types in the constructor, before any test body looks one up by name or authors its
// fields.
class DevToolsTest : public engine::testing::EngineFixture {
protected:
    DevToolsTest() { RegisterGameTypes(); }
};

// Gives null both for an unknown type and for an unknown command, so callers can assert on a
// single result. The pointer leads into the registry's own list.
const engine::TypeInfo::Command* FindCommand(const char* type, const char* name) {
    const engine::TypeInfo* info = engine::Registry::Instance().Find(std::string(type));
    if (!info)
        return nullptr;
    for (const auto& c : info->commands)
        if (c.name == name)
            return &c;
    return nullptr;
}

TEST_F(DevToolsTest, MarkersReachTheRegistryTheDevelopmentViewReads) {
    // One expected command with its two flags. GetMeshRenderers is the only entry that expects
    // them set; the others guard against a flag turning up by accident.
    struct Exposed {
        const char* type;
        const char* command;
        bool valueChange;
        bool force;
    };
    const Exposed commands[] = {
        {"LevelManager", "LoadCurrentLevel", false, false},
        {"LevelManager", "LoadNextLevel", false, false},
        {"PlayerAnimController", "PlayChoppingTree", false, false},
        {"PlayerAnimController", "FinishChoppingTree", false, false},
        {"PlayerAnimController", "PlayRun", false, false},
        {"PlayerAnimController", "PlayIdle", false, false},
        {"PlayerAnimController", "PlayDeath", false, false},
        {"PlayerAnimController", "PlayHitHand", false, false},
        {"PlayerAnimController", "StopHitHand", false, false},
        {"PlayerAnimController", "PlayWin", false, false},
        {"ShakeableTransform", "AddSmallTrauma", false, false},
        {"ShakeableTransform", "AddMiddleTrauma", false, false},
        {"ShakeableTransform", "AddBigTrauma", false, false},
        {"BonusLevelChunkController", "Init", false, false},
        {"TextFlierManager", "Test", false, false},
        {"BoundryDrower", "Awake", false, false},
        {"BoundryDrower", "InitBounds", false, false},
        {"MeshCombiner", "Combine", false, false},
        {"MeshCombiner", "GetMeshRenderers", true, true},
    };
    for (const Exposed& e : commands) {
        const engine::TypeInfo::Command* c = FindCommand(e.type, e.command);
        ASSERT_NE(c, nullptr) << e.type << "." << e.command;
        EXPECT_EQ(c->isValueChange, e.valueChange) << e.command;
        EXPECT_EQ(c->forceExecuteInEditMode, e.force) << e.command;
    }
    const engine::FieldInfo* state =
        engine::Registry::Instance().Find("GameManager")->FindField("_currentGameState");
    ASSERT_NE(state, nullptr);
    // Markers are bits in one value, so masking checks this one and lets the field carry others as
    // well.
    EXPECT_TRUE(state->markers & engine::FieldInfo::ReadOnly);
    const engine::FieldInfo* interval =
        engine::Registry::Instance().Find("TweenManualUpdater")->FindField("_interval");
    ASSERT_NE(interval, nullptr);
    EXPECT_TRUE(interval->markers & engine::FieldInfo::Range);
    EXPECT_FLOAT_EQ(interval->rangeMin, 0.016f);
    EXPECT_FLOAT_EQ(interval->rangeMax, 5.0f);
}

// Each trauma button adds its own preset, as a blow calling it would.
TEST_F(DevToolsTest, TheShakeButtonsAddTheirPresetsTrauma) {
    const engine::TypeInfo* info = engine::Registry::Instance().Find("ShakeableTransform");
    ASSERT_NE(info, nullptr);
    const std::pair<const char*, float> presets[] = {
        {"AddSmallTrauma", 0.3f}, {"AddMiddleTrauma", 0.6f}, {"AddBigTrauma", 1.0f}};
    for (const auto& [name, trauma] : presets) {
        // Each preset gets a fresh object, because trauma adds up: 0.3 followed by 0.6 on the same
        // one would no longer read 0.6.
        auto* shake = Make(name)->AddComponent<ShakeableTransform>();
        // Switched off first, so that finding it enabled below proves the command itself started
        // it.
        shake->SetEnabled(false);
        const engine::TypeInfo::Command* c = FindCommand("ShakeableTransform", name);
        ASSERT_NE(c, nullptr) << name;
        // Runs the command through the registry instead of calling the method: self turns the
        // component into the pointer that invoke takes.
        c->invoke(info->self(shake));
        EXPECT_FLOAT_EQ(shake->Trauma(), trauma) << name;
        EXPECT_TRUE(shake->enabled()) << name << " starts the shake";
    }
}

TEST(MarkerTest, AttributesCarryTheirValuesIntoFieldsAndCommands) {
    // A maximum below the minimum is raised to it, not swapped with it: (5, 1) becomes 5 to 5, not
    // 1 to 5.
    constexpr FloatRangeSliderAttribute raised(5, 1);
    EXPECT_EQ(raised.Min(), 5.0f);
    EXPECT_EQ(raised.Max(), 5.0f);
    engine::FieldInfo f;
    FloatRangeSliderAttribute(0.5f, 2.0f).ApplyTo(f);
    EXPECT_TRUE(f.markers & engine::FieldInfo::RangePair);
    EXPECT_EQ(f.rangeMin, 0.5f);
    EXPECT_EQ(f.rangeMax, 2.0f);
    ReadonlyFieldAttribute().ApplyTo(f);
    EXPECT_TRUE(f.markers & engine::FieldInfo::ReadOnly);
    constexpr ExposeMethodInEditorAttribute both(true, true);
    // Checked while compiling, which also shows that the attribute works in constant expressions.
    static_assert(both.IsValueChange() && both.IsForceExecuteInEditMode());
    engine::TypeInfo::Command c;
    // The two flags differ here, so mixing up their order would show; with both true it would not.
    ExposeMethodInEditorAttribute(false, true).ApplyTo(c);
    EXPECT_FALSE(c.isValueChange);
    EXPECT_TRUE(c.forceExecuteInEditMode);
}

TEST(ScreenCapturerTest, NamesStayInsideTheScreenshotFolder) {
    struct Name {
        // A std::string and not a character pointer, so that a prefix can hold a zero byte in its
        // middle.
        std::string prefix;
        const char* expected;
    };
    // Letters, digits, '-' and '_' stay, and each other byte here becomes one '_'.
    // "../../etc/passwd" thus starts with six of them, for four dots and two slashes. The accented
    // letter is two bytes in UTF-8, so it gives two, and the third '_' is the separator before the
    // size. An empty prefix is allowed and leaves just that separator.
    const Name names[] = {
        {"p", "ScreenShots/p_1080x1920.png"},
        {"Level-3_end", "ScreenShots/Level-3_end_1080x1920.png"},
        {"", "ScreenShots/_1080x1920.png"},
        {"..", "ScreenShots/___1080x1920.png"},
        {"../../etc/passwd", "ScreenShots/______etc_passwd_1080x1920.png"},
        {"/tmp/x", "ScreenShots/_tmp_x_1080x1920.png"},
        {"a\\..\\b", "ScreenShots/a____b_1080x1920.png"},
        {"C:evil", "ScreenShots/C_evil_1080x1920.png"},
        {std::string("nul\0x", 5), "ScreenShots/nul_x_1080x1920.png"},
        {"caf\xc3\xa9", "ScreenShots/caf___1080x1920.png"},
    };
    for (const Name& n : names)
        EXPECT_EQ(ScreenCapturer::FileName(n.prefix, 1080, 1920), n.expected) << n.prefix;

    // Only the prefix is cut, to 64 characters; the size and the extension come on top and are
    // kept whole.
    const std::string longPrefix(300, 'a');
    EXPECT_EQ(ScreenCapturer::FileName(longPrefix, 1, 2),
              "ScreenShots/" + std::string(64, 'a') + "_1x2.png");

    // Normalizing works on the text alone and resolves any "..", so a prefix that climbed out of
    // the folder would show up as a different parent.
    const std::filesystem::path folder = (engine::DataDir() / "ScreenShots").lexically_normal();
    for (const Name& n : names) {
        const std::filesystem::path p = ScreenCapturer::FilePath(n.prefix, 1080, 1920);
        EXPECT_EQ(p.lexically_normal().parent_path(), folder) << n.prefix;
    }
}

TEST_F(DevToolsTest, ScreenCapturerShootsOnceAtTheEndOfTheFrame) {
    engine().SetScreenSize(1080, 1920);
    std::vector<std::string> written;
    int frameOfShot = 0;
    // Takes the place of a window: it records the path and the frame and reports success. It holds
    // references to locals of this test, so it must be unset before they go out of scope.
    engine::ScreenCapture::SetBackend([&](const std::string& path, std::string&) {
        written.push_back(path);
        frameOfShot = engine::Time::frameCount();
        return true;
    });
    auto* capturer = Make("Capturer")->AddComponent<ScreenCapturer>();
    capturer->prefix = "shot";
    // Setting the prefix alone must not trigger a shot, so two frames pass with nothing written.
    Step(2);
    EXPECT_TRUE(written.empty());
    capturer->shoot = true;
    Step(1);
    // The capturer clears the flag itself, which is what limits a request to one shot.
    EXPECT_FALSE(capturer->shoot);
    ASSERT_EQ(written.size(), 1u);
    // The counter has not moved on since the shot, so it was taken within the frame just stepped
    // and not put off to the next.
    EXPECT_EQ(frameOfShot, engine::Time::frameCount());
    EXPECT_EQ(std::filesystem::path(written[0]),
              engine::DataDir() / "ScreenShots" / "shot_1080x1920.png");
    Step(3);
    EXPECT_EQ(written.size(), 1u) << "one shot per setting";
    capturer->shoot = true;
    Step(1);
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[1], written[0]) << "the same prefix and size overwrite";

    // Without a window nothing is written, and the log says why.
    engine::ScreenCapture::SetBackend(nullptr);
    // Created before the step, so that it is listening when the warning is logged.
    engine::LogCapture log;
    capturer->shoot = true;
    Step(1);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "Screenshot not taken"));
}

TEST_F(DevToolsTest, DrawPathTracesTheMovesWithLongLivedLines) {
    engine::DebugDraw::SetCapturing(true);
    GameObject* o = Make("Mover");
    o->transform()->SetPosition({1, 0, 0});
    auto* path = o->AddComponent<DrawPath>();
    Author(*path, R"({"_drawNormal": true})");
    // Lets the component see its starting position, so that the next frame has a move to trace.
    Step(1);
    o->transform()->SetPosition({1, 0, 2});
    // Drops what the first frame may have drawn, leaving only the lines of the move to count.
    engine::DebugDraw::Clear();
    Step(1);
    const auto& lines = engine::DebugDraw::Lines();
    // One line for the trail and one for the up direction that _drawNormal asks for. The trail
    // runs from the new position back to the old one, and the second line goes one unit up from
    // the new position, from (1, 0, 2) to (1, 1, 2).
    ASSERT_EQ(lines.size(), 2u);
    ExpectNear(lines[0].a, {1, 0, 2}, "trail from here");
    ExpectNear(lines[0].b, {1, 0, 0}, "to where it was");
    EXPECT_EQ(lines[0].color, engine::Color::red());
    // Still the full duration: the frame that drew the line has taken nothing off it yet.
    EXPECT_FLOAT_EQ(lines[0].remaining, DrawPath::LineDuration);
    ExpectNear(lines[1].b, {1, 1, 2}, "up direction");
    EXPECT_EQ(lines[1].color, engine::Color::green());
    // Capturing is shared by the whole process, so it is switched off again for the tests that
    // follow.
    engine::DebugDraw::SetCapturing(false);
}

TEST(RaySphereIntersectionTest, RayParametersWhereItMeetsTheCircle) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Hit {
        Vector3 origin, direction;
        float cx, cy, r;
        // The far meeting point comes first and the near one second; a negative value lies behind
        // the origin.
        float t1, t2;
    };
    // The circle lies in the XY plane and z is ignored, but the result is a distance along the
    // whole unit-length ray. From x -5 a unit circle at the origin is left after 6 and entered
    // after 4. With direction (1, 0, 3), x advances only 1/sqrt(10) per unit, so the same two
    // points lie at 6 and 4 times sqrt(10).
    const Hit cases[] = {
        {{-5, 0, 0}, {1, 0, 0}, 0, 0, 1, 6, 4},      // through the middle
        {{0, 0, 0}, {0, 1, 0}, 0, 0, 2, 2, -2},      // from the centre
        {{-5, 1, 0}, {1, 0, 0}, 0, 0, 1, 5, 5},      // grazing
        {{-5, 3, 0}, {1, 0, 0}, 0, 0, 1, nan, nan},  // miss
        {{-5, 0, 9}, {1, 0, 3}, 0, 0, 1, 6.0f * std::sqrt(10.0f), 4.0f * std::sqrt(10.0f)},
        {{0, 0, -5}, {0, 0, 1}, 0, 0, 1, nan, nan},  // no direction in the plane
    };
    for (const Hit& h : cases) {
        const auto [t1, t2] = RaySphereIntersection::DetectIntersection(
            engine::Ray(h.origin, h.direction), h.cx, h.cy, h.r);
        // NaN compares unequal even to itself, so a miss needs its own branch, and both values
        // have to be NaN.
        if (std::isnan(h.t1)) {
            EXPECT_TRUE(std::isnan(t1) && std::isnan(t2)) << t1 << " " << t2;
        } else {
            EXPECT_NEAR(t1, h.t1, 1e-3f);
            EXPECT_NEAR(t2, h.t2, 1e-3f);
        }
    }
}

TEST_F(DevToolsTest, RaySphereGizmosMarkTheFirstMeetingPointOnTheCircle) {
    GameObject* o = Make("Ray");
    o->transform()->SetPosition({10, 0, 0});
    auto* ray = o->AddComponent<RaySphereIntersection>();
    ray->_center = {0, 0, 0};
    ray->_rayOrigin = {-5, 0, 0};
    ray->_rayDirection = {3, 0, 0};  // not unit length: the dot must still sit on the circle
    ray->_radius = 1;
    // Awake turns the offsets into world positions in place, so it has to run after the fields are
    // set: with the object at x 10, center 0 becomes 10 and origin -5 becomes 5. The direction is
    // no position and stays as it is.
    ray->Awake();  // the offsets are taken as authored, from the object's position
    ExpectNear(ray->_center, {10, 0, 0});
    ExpectNear(ray->_rayOrigin, {5, 0, 0});

    engine::Gizmos::BeginCollecting();
    ray->OnDrawGizmos();
    engine::Gizmos::EndCollecting();
    const auto& shapes = engine::Gizmos::Shapes();
    ASSERT_EQ(shapes.size(), 4u);
    EXPECT_EQ(shapes[0].kind, engine::GizmoShape::Kind::WireSphere);
    EXPECT_EQ(shapes[0].color, engine::Color::blue());
    EXPECT_EQ(shapes[1].kind, engine::GizmoShape::Kind::Sphere);
    EXPECT_EQ(shapes[1].color, engine::Color::yellow());
    EXPECT_EQ(shapes[2].kind, engine::GizmoShape::Kind::Line);
    // The line ends at the origin plus the direction as authored, 5 + 3 = 8, not at a unit length.
    ExpectNear(shapes[2].b, {8, 0, 0});
    EXPECT_EQ(shapes[3].color, engine::Color::green());
    // Uses the first, far distance: 5 + 6 = 11, where the near side would be 9. Scaling the
    // authored direction by that distance instead would land at 5 + 6 * 3 = 23.
    ExpectNear(shapes[3].a, {11, 0, 0}, "far side of the circle");

    // Already a world position, since Awake does not run again. At y 4 the ray passes well above
    // the circle of radius 1, so only the meeting point drops out and the other three shapes
    // remain.
    ray->_rayOrigin = {5, 4, 0};
    engine::Gizmos::BeginCollecting();
    ray->OnDrawGizmos();
    engine::Gizmos::EndCollecting();
    EXPECT_EQ(engine::Gizmos::Shapes().size(), 3u) << "a miss shows no meeting point";
}

TEST_F(DevToolsTest, BoundryDrowerOutlinesTheFrontOfItsRendererAndFollowsIt) {
    engine::MeshBuilder b;
    b.AddBox({2, 4, 6}, engine::PartPose(Vector3::zero()), engine::Color::white());
    auto* mesh = static_cast<engine::Mesh*>(engine().AddAsset(b.Build("Box")));
    GameObject* o = Make("Sign");
    o->transform()->SetPosition({1, 2, 3});
    o->AddComponent<engine::MeshFilter>()->SetSharedMesh(mesh);
    o->AddComponent<engine::MeshRenderer>();
    auto* drower = o->AddComponent<BoundryDrower>();
    // No frame has run since the component was added, so the bounds must be there from the start.
    // Extents are half sizes: a 2 x 4 x 6 box gives (1, 2, 3).
    ExpectNear(drower->targetBounds().center, {1, 2, 3});
    ExpectNear(drower->targetBounds().extents, {1, 2, 3});

    engine::Gizmos::BeginCollecting();
    drower->OnDrawGizmos();
    engine::Gizmos::EndCollecting();
    const auto& s = engine::Gizmos::Shapes();
    ASSERT_EQ(s.size(), 4u);
    // The box spans (0, 0, 0) to (2, 4, 6). A and C are those opposite corners, while B and D lie
    // at the center's depth, z 3, so the outline leans through the box instead of lying flat on
    // one face.
    const Vector3 A{0, 0, 0}, B{0, 4, 3}, C{2, 4, 6}, D{2, 0, 3};
    // The last line is expected from A to D and not from D to A; the endpoints are compared in
    // order.
    const std::pair<Vector3, Vector3> expected[] = {{A, B}, {B, C}, {C, D}, {A, D}};
    for (size_t i = 0; i < 4; ++i) {
        ExpectNear(s[i].a, expected[i].first, "line " + std::to_string(i));
        ExpectNear(s[i].b, expected[i].second, "line " + std::to_string(i));
        EXPECT_EQ(s[i].color, engine::Color::yellow());
    }

    o->transform()->SetPosition({5, 2, 3});
    // The bounds follow in the frame update, so the move shows only after a step.
    Step(1);
    ExpectNear(drower->targetBounds().center, {5, 2, 3});

    // Nothing to outline: no crash, the bounds stay where they were.
    auto* lone = Make("Lone")->AddComponent<BoundryDrower>();
    Step(1);
    ExpectNear(lone->targetBounds().extents, Vector3::zero());
}

TEST(QuadraticLerpTest, CornersAndClampedFactors) {
    // Only c leaves the plane of the others, so the z of a result shows how much weight c got.
    const Vector3 a{0, 0, 0}, b{4, 0, 0}, c{4, 2, 1}, d{0, 2, 0};
    struct UV {
        float u, v;
        Vector3 expected;
    };
    // The first factor goes from a to b and from d to c, the second from the first of those edges
    // to the other. In the middle each corner counts a quarter: (0 + 4 + 4 + 0) / 4 = 2, (0 + 0 +
    // 2 + 2) / 4 = 1 and 1 / 4 = 0.25. Factors are clamped to 0 to 1 before blending, so (-3, 7)
    // acts as (0, 1) and gives d.
    const UV cases[] = {
        {0, 0, a},
        {1, 0, b},
        {1, 1, c},
        {0, 1, d},
        {0.5f, 0, {2, 0, 0}},
        {0.5f, 0.5f, {2, 1, 0.25f}},
        {-3, 7, d},
        {2, -1, b},
        {9, 9, c},
    };
    for (const UV& k : cases)
        ExpectNear(QuadraticLerp::Lerp(a, b, c, d, k.u, k.v), k.expected,
                   std::to_string(k.u) + ", " + std::to_string(k.v));
}

TEST(ListUtilityTest, ShuffleDrawsOneNumberPerElementButTheFirst) {
    // Lists of zero and one element need no draw at all, which the loop below covers by not
    // running.
    for (const int n : {0, 1, 2, 5, 20}) {
        std::vector<int> list(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            list[static_cast<size_t>(i)] = i;
        ListUtility::InitState(77);
        ListUtility::Shuffle(list);
        // The value drawn after the shuffle tells how many draws it used: one too many or too few
        // would give a different number, and the wide range makes a chance match unlikely.
        const int next = ListUtility::Range(1 << 30);
        // The same seed with n - 1 draws made by hand lands on the same next value.
        ListUtility::InitState(77);
        std::vector<int> reference = {};
        for (int i = 0; i < n; ++i)
            reference.push_back(i);
        // Fills the list from the back: each draw picks one of the first m elements and swaps it
        // into place m - 1, which later draws leave alone. Five elements take four draws, with
        // limits 5, 4, 3 and 2. The pick may be the last place itself, which changes nothing.
        for (int m = n; m > 1; --m) {
            const int k = ListUtility::Range(m);
            std::swap(reference[static_cast<size_t>(k)], reference[static_cast<size_t>(m - 1)]);
        }
        EXPECT_EQ(ListUtility::Range(1 << 30), next) << n;
        EXPECT_EQ(list, reference) << n;
        // Sorting brings back 0 to n - 1 only if the shuffle neither lost nor doubled an element.
        std::vector<int> sorted = list;
        std::sort(sorted.begin(), sorted.end());
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(sorted[static_cast<size_t>(i)], i) << "a permutation";
    }
    // Seeded runs repeat.
    std::vector<std::string> x = {"a", "b", "c", "d", "e", "f"}, y = x;
    ListUtility::InitState(3);
    ListUtility::Shuffle(x);
    // The generator's state carries on between calls, so it is seeded again; otherwise the second
    // shuffle would go on from where the first stopped.
    ListUtility::InitState(3);
    ListUtility::Shuffle(y);
    EXPECT_EQ(x, y);
}

// The shuffle has a generator of its own: it shifts nothing the engine's seeded generator draws
// next, and the engine's seed does not decide it, the clock does.
TEST(ListUtilityTest, ShuffleKeepsToItsOwnClockSeededGenerator) {
    std::vector<int> list(20);
    for (size_t i = 0; i < list.size(); ++i)
        list[i] = static_cast<int>(i);
    engine::Random::InitState(5);
    // The first value after seed 5, against which each run below is compared.
    const float untouched = engine::Random::value();

    std::vector<std::vector<int>> shuffled;
    for (int run = 0; run < 2; ++run) {
        // The same engine seed in both runs: a shuffle drawing from that generator would shift the
        // value checked below and give the same order twice.
        engine::Random::InitState(5);
        // The two runs follow each other closely, so the clock has to be read finely enough to
        // give each a seed of its own.
        ListUtility::SeedFromClock();
        std::vector<int> copy = list;
        ListUtility::Shuffle(copy);
        EXPECT_EQ(engine::Random::value(), untouched) << "the engine's draws stay where they were";
        shuffled.push_back(copy);
    }
    // Two of the 20! orders alike would mean the same seed twice.
    EXPECT_NE(shuffled[0], shuffled[1]);
}

TEST(ClipboardTest, CopyPutsTheTextOnTheClipboard) {
    // Read back through the engine's clipboard, so the text has to arrive there unchanged.
    CopyToClipboardExtension::CopyToClipboard("Level_12 wood=40");
    EXPECT_EQ(engine::Clipboard::GetText(), "Level_12 wood=40");
}

}  // namespace
}  // namespace Quorvel
