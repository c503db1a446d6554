/*
 * Pins down how FloatRange settles its bounds, maps values to and from them, and draws random
 * values. A range built in code raises an upper bound that is too low, while one read from JSON
 * keeps its bounds as written.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "SpineFixture.hpp"
#include "engine/core/math/Random.hpp"
#include "game/core/FloatRange.hpp"

namespace Quorvel::testing {
namespace {

TEST(FloatRangeTest, BuiltInCodeTheUpperBoundIsNeverBelowTheLower) {
    struct Case {
        FloatRange range;
        float min, max, avg;
    };
    // The average uses the bounds after that correction, so (5, 2) gives 5 and not 3.5.
    const Case cases[] = {
        {FloatRange(3.0f), 3.0f, 3.0f, 3.0f},
        {FloatRange(1.0f, 5.0f), 1.0f, 5.0f, 3.0f},
        {FloatRange(5.0f, 2.0f), 5.0f, 5.0f, 5.0f},
        {FloatRange(-4.0f, -1.0f), -4.0f, -1.0f, -2.5f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(c.range.Min(), c.min);
        EXPECT_FLOAT_EQ(c.range.Max(), c.max);
        EXPECT_FLOAT_EQ(c.range.Avg(), c.avg);
    }
}

TEST(FloatRangeTest, LerpAndInverseLerpStayWithinTheRange) {
    const FloatRange r(2.0f, 6.0f);
    struct Case {
        float t, lerp;
    };
    // A t of 0.25 gives 2 + 0.25 * 4 = 3, and a t outside 0 to 1 is held at the nearer bound.
    for (const Case c : {Case{0.0f, 2.0f}, Case{0.25f, 3.0f}, Case{1.0f, 6.0f}, Case{-1.0f, 2.0f},
                         Case{3.0f, 6.0f}})
        EXPECT_FLOAT_EQ(r.Lerp(c.t), c.lerp) << "t " << c.t;
    struct Inverse {
        float value, t;
    };
    for (const Inverse c :
         {Inverse{2.0f, 0.0f}, Inverse{5.0f, 0.75f}, Inverse{0.0f, 0.0f}, Inverse{9.0f, 1.0f}})
        EXPECT_FLOAT_EQ(r.InverseLerp(c.value), c.t) << "value " << c.value;
    // A range of zero width has nothing to divide by, so the answer is 0 even for a value above
    // it.
    EXPECT_FLOAT_EQ(FloatRange(4.0f).InverseLerp(4.0f), 0.0f) << "a range of one value";
    EXPECT_FLOAT_EQ(FloatRange(4.0f).InverseLerp(7.0f), 0.0f);
}

TEST(FloatRangeTest, RandomValuesFallBetweenTheBounds) {
    engine::Random::InitState(7);
    const FloatRange r(0.5f, 2.0f);
    // Each extreme starts at the opposite bound, so the draws have to pull it across. About 27 of
    // the 2000 draws should fall within 0.02 of either end, and the fixed seed makes the run
    // repeatable.
    float lowest = 2.0f, highest = 0.5f;
    for (int i = 0; i < 2000; ++i) {
        const float v = r.RandomValueInRange();
        ASSERT_GE(v, 0.5f);
        ASSERT_LE(v, 2.0f);
        lowest = std::min(lowest, v);
        highest = std::max(highest, v);
    }
    EXPECT_LT(lowest, 0.52f);
    EXPECT_GT(highest, 1.98f);
    EXPECT_FLOAT_EQ(FloatRange(1.5f).RandomValueInRange(), 1.5f);
}

TEST(FloatRangeTest, AuthoredBoundsAreTakenAsTheyAre) {
    FloatRange r;
    FieldAuthoring ctx({});
    ASSERT_TRUE(engine::FieldCodec<FloatRange>::Read(engine::Json::parse(R"({"min": 5, "max": 2})"),
                                                     r, ctx));
    EXPECT_FLOAT_EQ(r.Min(), 5.0f);
    EXPECT_FLOAT_EQ(r.Max(), 2.0f);
}

}  // namespace
}  // namespace Quorvel::testing
