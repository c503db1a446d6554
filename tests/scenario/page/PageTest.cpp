/*
 * Checks three small pieces of the web build: turning a page's query string into options, writing
 * preferences back after a change, and turning haptic presets into vibration lengths. The parser
 * returns its options and puts its complaints into a vector the caller passes in, so the tests
 * look at both. The other two take a lambda, which here counts or records the calls, so their
 * effects show without a browser.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/web/PageQuery.hpp"
#include "app/web/WebPlatform.hpp"

namespace app {
namespace {

TEST(PageQueryTest, ReadsTheFlagsThePageTakes) {
    std::vector<std::string> errors;
    // The second argument is the highest level index accepted: with 1000, the test below has 1001
    // refused.
    const PageOptions o = ParsePageQuery("?input=autoplay&seed=42&level=3", 1000, errors);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(o.input, "autoplay");
    EXPECT_EQ(o.seed, 42u);
    EXPECT_EQ(o.level, 3);

    // With no parameters the seed and level stay unset rather than becoming 0, so a caller can
    // tell "not given" from a real 0.
    const PageOptions none = ParsePageQuery("", 1000, errors);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(none.input, "");
    EXPECT_FALSE(none.seed);
    EXPECT_FALSE(none.level);
}

// Each bad value is one line naming the parameter and what it takes, and leaves its default; the
// good values beside it still count.
TEST(PageQueryTest, ABadValueIsOneErrorAndTheDefault) {
    struct Case {
        const char* query;
        // Searched for inside the error, so a case may give only the part that matters to it.
        const char* message;
    };
    // 4294967296 is one above the largest 32-bit unsigned value and must be refused, not wrapped
    // round to 0.
    const Case cases[] = {
        {"?seed=abc&input=random",
         "bridgewood: ?seed: expected a whole number from 0 to 4294967295, got 'abc'; playing "
         "with the default"},
        {"?seed=4294967296&input=random", "?seed: expected a whole number"},
        {"?seed=-1&input=random", "got '-1'"},
        {"?seed=&input=random", "got ''"},
        {"?level=1001&input=random",
         "?level: expected a level index, a whole number from 0 to 1000, got '1001'"},
        {"?level=1.5&input=random", "got '1.5'"},
        {"?input=fast", "?input: expected 'random' or 'autoplay', got 'fast'"},
        {"?input=script%20x", "got 'script x'"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> errors;
        const PageOptions o = ParsePageQuery(c.query, 1000, errors);
        ASSERT_EQ(errors.size(), 1u) << c.query;
        EXPECT_NE(errors[0].find(c.message), std::string::npos) << errors[0];
        EXPECT_FALSE(o.seed) << c.query;
        EXPECT_FALSE(o.level) << c.query;
        // The cases with a bad seed or level carry a good input that must survive; in the last two
        // the input itself is bad and falls back to empty.
        if (std::string(c.query).find("input=random") != std::string::npos)
            EXPECT_EQ(o.input, "random") << c.query;
        else
            EXPECT_EQ(o.input, "") << c.query;
    }
}

TEST(PageQueryTest, DecodesValuesAndPassesOverOtherNames) {
    std::vector<std::string> errors;
    // No leading '?', an empty pair between the two '&', and escapes in a name as well as in
    // values: inp%75t is input, auto%70lay is autoplay and %32 is 2.
    const PageOptions o =
        ParsePageQuery("utm_source=x&&inp%75t=auto%70lay&level=%32&seed=7&seed=8&flag", 10, errors);
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(o.input, "autoplay");
    EXPECT_EQ(o.level, 2);
    EXPECT_EQ(o.seed, 8u);  // the last one given, as on a command line
    // A '%' without two hex digits is kept as it is, and so refused as a number.
    ParsePageQuery("?seed=1%2", 10, errors);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("got '1%2'"), std::string::npos) << errors[0];
}

TEST(WriteBackPreferencesTest, EveryChangeIsWrittenBackOnceItIsInTheStore) {
    auto memory = std::make_shared<engine::MemoryPreferences>();
    int writes = 0;
    bool storedFirst = true;
    WriteBackPreferences prefs(memory, [&] {
        ++writes;
        // CurrentLevel is the first key set, so it is missing here if the callback ever runs ahead
        // of the store. DeleteAll removes it too, which is why storedFirst is checked before that
        // call.
        storedFirst = storedFirst && memory->HasKey("CurrentLevel");
    });
    prefs.SetInt("CurrentLevel", 2);
    prefs.SetFloat("Volume", 0.5);
    prefs.SetString("FirstRunDate", "2027-01-03");
    prefs.DeleteKey("Volume");
    // Three sets and one delete: removing a key counts as a change like any other.
    EXPECT_EQ(writes, 4);
    EXPECT_TRUE(storedFirst);
    // Reads are the store's and write nothing.
    EXPECT_EQ(prefs.GetInt("CurrentLevel"), 2);
    EXPECT_EQ(prefs.GetString("FirstRunDate"), "2027-01-03");
    EXPECT_FALSE(prefs.HasKey("Volume"));
    EXPECT_EQ(writes, 4);
    prefs.DeleteAll();
    EXPECT_EQ(writes, 5);
    EXPECT_FALSE(memory->HasKey("CurrentLevel"));
}

TEST(VibrationHapticsTest, EachPulseVibratesForItsPresetsLengthWhileOn) {
    std::vector<int> vibrations;
    VibrationHaptics haptics([&](int ms) { vibrations.push_back(ms); });
    EXPECT_TRUE(haptics.IsActive());
    haptics.Play(engine::HapticPreset::LightImpact);
    haptics.Play(engine::HapticPreset::SoftImpact);
    ASSERT_EQ(vibrations.size(), 2u);
    EXPECT_GT(vibrations[0], 0);
    EXPECT_GT(vibrations[1], vibrations[0]);  // a soft pulse is the long round one
    // A pulse played while off is dropped, not kept for later: after switching on again the count
    // goes from 2 to 3, not to 4.
    haptics.SetActive(false);
    haptics.Play(engine::HapticPreset::RigidImpact);
    EXPECT_EQ(vibrations.size(), 2u);
    haptics.SetActive(true);
    haptics.Play(engine::HapticPreset::RigidImpact);
    EXPECT_EQ(vibrations.size(), 3u);
}

}  // namespace
}  // namespace app
