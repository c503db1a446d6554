/*
 * Checks the engine's math types against hand-worked values, round trips and, for Euler angles,
 * GLM's own matrix decomposition. Rotations are mostly compared by their effect or as quaternions,
 * because different Euler angles can describe the same rotation. Smoothing, interpolation, noise
 * and random functions are tested for bounds, repeatability and behaviour at degenerate input such
 * as a zero time step or equal ends. The last tests cover planes, bounds and hex colours.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#define GLM_ENABLE_EXPERIMENTAL
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/euler_angles.hpp>

#include "engine/core/Color.hpp"
#include "engine/core/math/Geometry.hpp"
#include "engine/core/math/Mathf.hpp"
#include "engine/core/math/Quaternion.hpp"
#include "engine/core/math/Random.hpp"

using namespace engine;

namespace {
// Compares each component with an absolute tolerance, so eps does not scale with the length of the
// vectors.
void ExpectVec(const Vector3& a, const Vector3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}
}  // namespace

TEST(Quaternion, TurningRightAboutYMakesForwardRight) {
    // These three lines pin the sign conventions: positive yaw turns right, positive pitch looks
    // down, and positive roll takes right to up.
    ExpectVec(Quaternion::Euler(0, 90, 0) * Vector3::forward(), Vector3::right());
    ExpectVec(Quaternion::Euler(90, 0, 0) * Vector3::forward(), Vector3::down());
    ExpectVec(Quaternion::Euler(0, 0, 90) * Vector3::right(), Vector3::up());
}

TEST(Quaternion, EulerAppliesZThenXThenY) {
    const Quaternion q = Quaternion::Euler(30, 40, 50);
    // In a quaternion product the rightmost factor acts first, so this applies Z by 50, then X by
    // 30, then Y by 40.
    const Quaternion manual = Quaternion::AngleAxis(40, Vector3::up()) *
                              Quaternion::AngleAxis(30, Vector3::right()) *
                              Quaternion::AngleAxis(50, Vector3::forward());
    EXPECT_TRUE(Quaternion::Approximately(q, manual));
}

TEST(Quaternion, EulerRoundTripReadsBackInZeroTo360) {
    const Vector3 cases[] = {{0, 0, 0},      {10, 20, 30},   {-10, -20, -30}, {80, 350, 5},
                             {270, 180, 90}, {45, 720, -45}, {0, -90, 0},     {359, 1, 181}};
    for (const Vector3& e : cases) {
        const Quaternion q = Quaternion::Euler(e);
        const Vector3 back = q.eulerAngles();
        for (float a : {back.x, back.y, back.z}) {
            EXPECT_GE(a, 0.0f);
            EXPECT_LT(a, 360.0f);
        }
        // Compares rotations, not angles: inputs such as 720 or a pitch of 270 read back as other
        // numbers that still give the same turn.
        EXPECT_TRUE(Quaternion::Approximately(Quaternion::Euler(back), q, 1e-5f))
            << "euler " << e << " read back as " << back;
    }
    ExpectVec(Quaternion::Euler(-10, -20, -30).eulerAngles(), {350, 340, 330}, 1e-2f);
}

TEST(Quaternion, EulerRoundTripAtGimbalLock) {
    // At a pitch of 90 or -90, yaw and roll turn about the same line, so only their combination
    // can be recovered. The angles may differ from 30 and 20 as long as the rotation is the same.
    for (float x : {90.0f, -90.0f}) {
        const Quaternion q = Quaternion::Euler(x, 30, 20);
        EXPECT_TRUE(Quaternion::Approximately(Quaternion::Euler(q.eulerAngles()), q, 1e-4f));
    }
}

// How far apart two angles in degrees are, the short way round.
static double AngleGap(double a, double b) {
    // For 359 and 1 the difference is 358, and the smaller of 358 and 360 - 358 is 2.
    const double d = std::fmod(std::fabs(a - b), 360.0);
    return std::min(d, 360.0 - d);
}

TEST(Quaternion, EulerReadBackMatchesTheMatrixDecompositionNearThePoles) {
    // Within a quarter degree of looking straight up or down, where a read-back that snaps the
    // pitch is off by the distance to the pole; and a spread of ordinary rotations.
    Random::InitState(7);
    double worst = 0.0;
    Vector3 worstEuler;
    for (int i = 0; i < 4000; ++i) {
        // Every second sample lies near a pole, alternating between the upper and lower one. The
        // offset can carry the pitch past it: 90.2 is the same rotation as 89.8 with yaw and roll
        // turned by 180, so the read-back is compared with the decomposition and not with the
        // input.
        const bool nearPole = i % 2 == 0;
        const float pitch = nearPole ? (i % 4 == 0 ? 90.0f : -90.0f) + Random::Range(-0.3f, 0.3f)
                                     : Random::Range(-90.0f, 90.0f);
        const Vector3 euler{pitch, Random::Range(-180.0f, 180.0f), Random::Range(-180.0f, 180.0f)};
        const Quaternion q = Quaternion::Euler(euler);
        // Normalised in double: a float quaternion's length is 1 only to a few 1e-8, and near
        // the pole yaw and roll are read from matrix entries of about that size.
        const glm::dmat4 m = glm::mat4_cast(glm::normalize(glm::dquat(q.w, q.x, q.y, q.z)));
        double yaw, pitchBack, roll;
        // The outputs follow the order in the function's name, Y, X, Z, so yaw comes before pitch.
        // They are in radians and may be negative, hence the conversion to degrees and AngleGap,
        // which ignores whole turns.
        glm::extractEulerAngleYXZ(m, yaw, pitchBack, roll);
        const Vector3 e = q.eulerAngles();
        const double gap =
            std::max({AngleGap(e.x, glm::degrees(pitchBack)), AngleGap(e.y, glm::degrees(yaw)),
                      AngleGap(e.z, glm::degrees(roll))});
        // Keeping only the worst sample lets one check after the loop report the input that caused
        // it, instead of up to 4000 failures.
        if (gap > worst) {
            worst = gap;
            worstEuler = euler;
        }
    }
    // Degrees: the float read-back's own rounding.
    EXPECT_LT(worst, 1e-4) << "worst at euler " << worstEuler;
}

TEST(Quaternion, EulerReadBackAtThePolesReproducesTheRotation) {
    for (float x : {90.0f, -90.0f})
        for (float y : {0.0f, 30.0f, -135.0f})
            for (float z : {0.0f, 20.0f, 170.0f}) {
                // Built in double so the pitch is the pole itself, not a float's step off it.
                const glm::dquat exact = glm::quat_cast(glm::eulerAngleYXZ(
                    glm::radians(double(y)), glm::radians(double(x)), glm::radians(double(z))));
                const Quaternion q{float(exact.x), float(exact.y), float(exact.z), float(exact.w)};
                const Vector3 back = q.eulerAngles();
                // The read-back lies in 0 to 360, so a pitch of -90 comes back as 270.
                EXPECT_NEAR(back.x, x > 0 ? 90.0f : 270.0f, 1e-4f);
                // Yaw and roll cannot be told apart here, so the check is that the three axes land
                // in the same places.
                for (const Vector3& v : {Vector3::forward(), Vector3::right(), Vector3::up()})
                    ExpectVec(Quaternion::Euler(back) * v, q * v, 1e-6f);
            }
}

TEST(Quaternion, LookRotationFacesTheDirection) {
    // Most of these are not unit vectors, so the result is compared with the normalised direction.
    // {0, 1, 0} is the special case that lies along Vector3::up().
    const Vector3 dirs[] = {{1, 0, 0}, {0, 0, -1}, {1, 1, 1}, {0, 1, 0}, {-3, 0.5f, 2}};
    for (const Vector3& d : dirs)
        ExpectVec(Quaternion::LookRotation(d) * Vector3::forward(), d.normalized());
}

TEST(Quaternion, InverseAndSlerp) {
    const Quaternion q = Quaternion::Euler(10, 70, -20);
    EXPECT_TRUE(Quaternion::Approximately(q * Quaternion::Inverse(q), Quaternion::identity()));
    const Quaternion half =
        Quaternion::Slerp(Quaternion::identity(), Quaternion::Euler(0, 90, 0), 0.5f);
    EXPECT_NEAR(half.eulerAngles().y, 45.0f, 1e-3f);
    EXPECT_NEAR(Quaternion::Angle(Quaternion::identity(), Quaternion::Euler(0, 90, 0)), 90.0f,
                1e-3f);
}

TEST(Mathf, SmoothDampNeverPassesTheGoal) {
    struct Case {
        // The second and third cases use a time step ten times the smoothing time, where a plain
        // spring step would shoot past the goal; the third also moves downwards.
        float from, to, smooth, dt;
    } cases[] = {
        {0, 10, 0.3f, 0.016f}, {0, 10, 0.05f, 0.5f}, {5, -5, 0.1f, 1.0f}, {0, 1, 1.0f, 0.02f}};
    for (const Case& c : cases) {
        float v = 0.0f, x = c.from;
        for (int i = 0; i < 500; ++i) {
            // v is passed by reference and carries the velocity from one call to the next, so it
            // must be kept through the whole run and reset for each case.
            x = Mathf::SmoothDamp(x, c.to, v, c.smooth, c.dt);
            if (c.to > c.from)
                ASSERT_LE(x, c.to);
            else
                ASSERT_GE(x, c.to);
        }
        EXPECT_NEAR(x, c.to, 1e-3f);
    }
}

TEST(Mathf, SmoothDampAtZeroFrameTimeChangesNothing) {
    float v = 2.5f;
    // Exact equality is meant: with no time passed, both position and velocity must come back
    // untouched. A velocity worked out as distance over time would divide by zero here.
    EXPECT_EQ(Mathf::SmoothDamp(3.0f, 10.0f, v, 0.2f, 0.0f), 3.0f);
    EXPECT_EQ(v, 2.5f);
    float av = -1.0f;
    EXPECT_EQ(Mathf::SmoothDampAngle(10.0f, 350.0f, av, 0.2f, 0.0f), 10.0f);
    EXPECT_EQ(av, -1.0f);
}

TEST(Mathf, SmoothDampAngleTakesTheShortWay) {
    float v = 0.0f, a = 10.0f;
    a = Mathf::SmoothDampAngle(a, 350.0f, v, 0.1f, 0.02f);
    EXPECT_LT(a, 10.0f);  // down through 0, not up through 180
    for (int i = 0; i < 300; ++i)
        a = Mathf::SmoothDampAngle(a, 350.0f, v, 0.1f, 0.02f);
    // Compared through DeltaAngle because going down from 10 may end near -10, which is the same
    // direction as 350.
    EXPECT_NEAR(Mathf::DeltaAngle(a, 350.0f), 0.0f, 1e-2f);
}

TEST(Mathf, LerpInverseLerpMoveTowards) {
    EXPECT_FLOAT_EQ(Mathf::Lerp(2, 4, 0.5f), 3.0f);
    // The fraction is clamped, so 2.0 counts as 1 and gives the upper end. InverseLerp likewise
    // turns 3.5 into 1, and equal ends give 0 instead of dividing by zero.
    EXPECT_FLOAT_EQ(Mathf::Lerp(2, 4, 2.0f), 4.0f);
    EXPECT_FLOAT_EQ(Mathf::InverseLerp(2, 4, 3), 0.5f);
    EXPECT_FLOAT_EQ(Mathf::InverseLerp(2, 4, 9), 1.0f);
    EXPECT_FLOAT_EQ(Mathf::InverseLerp(3, 3, 3), 0.0f);
    EXPECT_FLOAT_EQ(Mathf::MoveTowards(0, 10, 3), 3.0f);
    // A step that would pass the goal stops on it: 9 + 3 is 12, so the result is 10.
    EXPECT_FLOAT_EQ(Mathf::MoveTowards(9, 10, 3), 10.0f);
    EXPECT_FLOAT_EQ(Mathf::MoveTowards(0, -10, 3), -3.0f);
    ExpectVec(Vector3::MoveTowards({0, 0, 0}, {0, 0, 10}, 4), {0, 0, 4});
    ExpectVec(Vector3::MoveTowards({0, 0, 0}, {0, 0, 1}, 4), {0, 0, 1});
    EXPECT_NEAR(Mathf::DeltaAngle(350, 10), 20.0f, 1e-4f);
    EXPECT_NEAR(Mathf::DeltaAngle(10, 350), -20.0f, 1e-4f);
}

TEST(Mathf, PerlinNoiseIsAboutZeroToOneAndSmooth) {
    float lo = 1, hi = 0;
    for (int i = 0; i < 2000; ++i) {
        const float n = Mathf::PerlinNoise(i * 0.137f, i * 0.071f);
        lo = std::min(lo, n);
        hi = std::max(hi, n);
        // Moving the sample point by 0.001 may change the value by at most 0.02, which catches
        // jumps between neighbouring points.
        EXPECT_NEAR(n, Mathf::PerlinNoise(i * 0.137f + 0.001f, i * 0.071f), 0.02f);
    }
    EXPECT_GE(lo, 0.0f);
    EXPECT_LE(hi, 1.0f);
    // Guards against a function that stays in range merely by being almost constant.
    EXPECT_GT(hi - lo, 0.4f);
}

TEST(Random, SeededRangesAreRepeatableAndBounded) {
    Random::InitState(7);
    float a[5];
    for (float& v : a)
        v = Random::Range(-2.0f, 3.0f);
    // The same seed must replay exactly the same values, so they are compared without a tolerance.
    Random::InitState(7);
    for (float v : a)
        EXPECT_EQ(v, Random::Range(-2.0f, 3.0f));
    bool sawZero = false, sawTwo = false;
    for (int i = 0; i < 1000; ++i) {
        // The integer range leaves out its upper end, so only 0, 1 and 2 may come up. The two
        // flags make sure that both of the outer values do.
        const int n = Random::Range(0, 3);
        ASSERT_GE(n, 0);
        ASSERT_LT(n, 3);
        sawZero |= n == 0;
        sawTwo |= n == 2;
        ASSERT_LE(Random::insideUnitSphere().sqrMagnitude(), 1.0f);
        const float f = Random::Range(1.0f, 1.0f);
        ASSERT_EQ(f, 1.0f);
    }
    EXPECT_TRUE(sawZero && sawTwo);
    // Equal ends return that value, although a range without its upper end would hold nothing.
    EXPECT_EQ(Random::Range(5, 5), 5);
}

TEST(Geometry, PlaneRayAndBounds) {
    // Built from a normal and a point on the plane, so this is the level y = 1. A ray from y = 5
    // straight down meets it after 4; rays pointing away from it or running parallel miss.
    const Plane ground(Vector3::up(), Vector3{0, 1, 0});
    float enter = 0;
    ASSERT_TRUE(ground.Raycast(Ray({0, 5, 0}, {0, -1, 0}), enter));
    EXPECT_NEAR(enter, 4.0f, 1e-5f);
    EXPECT_FALSE(ground.Raycast(Ray({0, 5, 0}, {0, 1, 0}), enter));
    EXPECT_FALSE(ground.Raycast(Ray({0, 5, 0}, {1, 0, 0}), enter));

    // The second argument is the full size, not the half size: the box spans -1 to 1, and its
    // corner at 1 counts as inside.
    Bounds b({0, 0, 0}, {2, 2, 2});
    EXPECT_TRUE(b.Contains({1, 1, 1}));
    EXPECT_FALSE(b.Contains({1.1f, 0, 0}));
    b.Encapsulate(Vector3{3, 0, 0});
    ExpectVec(b.max(), {3, 1, 1});
    float d = 0;
    // Encapsulating x = 3 moved only the far side, so the near face is still at -1 and a ray from
    // -5 reaches it after 4.
    EXPECT_TRUE(b.IntersectRay(Ray({-5, 0, 0}, {1, 0, 0}), d));
    EXPECT_NEAR(d, 4.0f, 1e-5f);
}

TEST(Color, ParsesHex) {
    Color c;
    ASSERT_TRUE(Color::FromHex("#FF8000", c));
    // Hex 80 is 128, so the channel is 128/255 and not exactly one half. Without a fourth pair of
    // digits alpha is 1.
    EXPECT_NEAR(c.g, 128.0f / 255.0f, 1e-6f);
    EXPECT_EQ(c.a, 1.0f);
    ASSERT_TRUE(Color::FromHex("#00000080", c));
    EXPECT_NEAR(c.a, 128.0f / 255.0f, 1e-6f);
    // Among the refused forms are a missing '#', a wrong number of digits and letters that are not
    // hex.
    for (const char* bad : {"FF8000", "#FF80", "#GG0000", "", "#FF800000FF"})
        EXPECT_FALSE(Color::FromHex(bad, c)) << bad;
}
