/*
 * Checks how a level index becomes an entry of the provider's list. An index within the list gives
 * that entry, one past it a random entry from the repeat start on, and a fixed index overrides
 * both. The provider remembers its last choice to avoid repeats and to replay it on a retry, so
 * the order of picks matters within a test. Provider has to run before Pick.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "SpineFixture.hpp"
#include "engine/content/ContentLoader.hpp"
#include "engine/platform/Debug.hpp"

namespace Quorvel::testing {
namespace {

// A provider with `count` level templates named L0, L1...; entries are told apart by name.
class LevelSelectionTest : public SpineTest {
protected:
    // Each call makes a new provider and points provider_ at it, so calling again within a test
    // starts with no remembered choice.
    LevelDataProvider& Provider(int count, int repeatFrom = 0, int fixed = -1) {
        provider_ = Make("Levels")->AddComponent<LevelDataProvider>();
        for (int i = 0; i < count; ++i) {
            engine::GameObject* t = MakeLevelTemplate("L" + std::to_string(i), 10.0f);
            provider_->_levelData.push_back({t->GetComponent<LevelEnvironment>()});
        }
        provider_->_repeateStartingLevelIndex = repeatFrom;
        provider_->_fixedLevelIndex = fixed;
        return *provider_;
    }
    // Gives the number in the template's name, so "L3" becomes 3, or -1 when no level came back. A
    // pick can change the remembered choice, so repeated calls are not independent.
    int Pick(int index, bool hasFailed = false) {
        LevelData d = provider_->GetLevelData(index, hasFailed);
        if (!d.levelEnvironment)
            return -1;
        return std::stoi(d.levelEnvironment->gameObject()->name().substr(1));
    }

    LevelDataProvider* provider_ = nullptr;
};

TEST_F(LevelSelectionTest, TheListPlaysInOrderThenRandomFromTheRepeatStartNeverTwiceInARow) {
    Provider(10, 3);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(Pick(i), i);
    // The last entry played in order counts as the previous choice, so the first random draw may
    // not be 9 either.
    int previous = 9;
    std::set<int> seen;
    // With 390 draws over the seven entries 3 to 9, missing one by chance is next to impossible.
    for (int i = 10; i < 400; ++i) {
        const int p = Pick(i);
        EXPECT_GE(p, 3);
        EXPECT_LE(p, 9);
        EXPECT_NE(p, previous) << "level index " << i;
        seen.insert(p);
        previous = p;
    }
    EXPECT_EQ(seen.size(), 7u) << "every entry from the repeat start on is drawn";
}

TEST_F(LevelSelectionTest, ARetryReplaysTheLastChoiceUnlessItWasPositionZero) {
    Provider(5, 1);
    // Index 7 is past the five entries, so this is a draw from 1 to 4. It can never be 0, the one
    // position a retry does not replay.
    const int drawn = Pick(7);
    EXPECT_EQ(Pick(7, true), drawn);
    // Asked twice, because a retry must not use up the choice it replays.
    EXPECT_EQ(Pick(7, true), drawn);

    // Position 0 does not count as a previous choice: a retry there is a fresh draw, never 0.
    Provider(5, 0);
    for (int i = 0; i < 50; ++i) {
        // Set on every round, since each pick overwrites it. Fifty rounds give a wrong 0 many
        // chances to turn up.
        provider_->_previousRandomIndex = 0;
        EXPECT_NE(Pick(7, true), 0);
    }
    // In list order a retry is the same entry anyway.
    EXPECT_EQ(Pick(2), 2);
    EXPECT_EQ(Pick(2, true), 2);
}

TEST_F(LevelSelectionTest, ARelaunchPastTheListDrawsAfresh) {
    Provider(4, 1);
    // The choice is not carried over from an earlier run, so the first draw has nothing to avoid
    // and its result becomes the new previous choice.
    EXPECT_EQ(provider_->_previousRandomIndex, LevelDataProvider::NoPreviousIndex);
    const int p = Pick(9, false);
    EXPECT_GE(p, 1);
    EXPECT_EQ(provider_->_previousRandomIndex, p);
}

TEST_F(LevelSelectionTest, AFixedLevelIndexWithinTheListPlaysThatEntryAlways) {
    struct Case {
        int fixed;
        int index;
        bool failed;
        int expected;
    };
    const Case cases[] = {
        {2, 0, false, 2},  {2, 4, true, 2},
        {2, 30, false, 2}, {7, 1, false, 1},  // past the list: as if off
        {-1, 3, false, 3},
    };
    for (const Case& c : cases) {
        Provider(5, 0, c.fixed);
        EXPECT_EQ(Pick(c.index, c.failed), c.expected)
            << "fixed " << c.fixed << " index " << c.index;
        if (c.fixed == 2) {
            // A fixed entry is not remembered, so it does not affect the draws once it is switched
            // off.
            EXPECT_EQ(provider_->_previousRandomIndex, LevelDataProvider::NoPreviousIndex);
        }
    }
}

TEST_F(LevelSelectionTest, ASingleCandidateIsPlayedAgainInsteadOfRedrawingForever) {
    // Three entries with the repeat start at 2 leave only entry 2 to draw from. Index 2 has just
    // played it, so leaving out the previous choice would leave nothing.
    Provider(3, 2);
    EXPECT_EQ(Pick(2), 2);
    EXPECT_EQ(Pick(3), 2);
    EXPECT_EQ(Pick(4), 2);
}

TEST_F(LevelSelectionTest, OddAuthoredValuesNeverIndexOutsideTheList) {
    // A repeat start past the end leaves only the last entry; a negative index counts as 0.
    Provider(3, 8);
    // The start of 8 is held to the last position, 2, and the second pick gives it again as the
    // only candidate.
    EXPECT_EQ(Pick(5), 2);
    EXPECT_EQ(Pick(6), 2);
    EXPECT_EQ(Pick(-3), 0);
}

TEST_F(LevelSelectionTest, AnEmptyListGivesNoLevelAndAnError) {
    Provider(0);
    engine::LogCapture log;
    // An empty list has no last entry to fall back on, so the result has no level and the caller
    // must check for that.
    EXPECT_EQ(Pick(0), -1);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "lists no level templates"));
}

TEST_F(LevelSelectionTest, ContentRefusesAFixedIndexBelowMinusOneAndANegativeRepeatStart) {
    engine::ContentLoader loader(engine());
    EXPECT_EQ(loader.LoadTemplateFromString(R"({"name": "P", "components": [{"type":
        "LevelDataProvider", "_fixedLevelIndex": -3, "_repeateStartingLevelIndex": -1}]})",
                                            "templates/P.json"),
              nullptr);
    // The load fails as a whole, but both fields are named, so checking goes on after the first
    // bad value.
    const std::string report = loader.ErrorReport();
    EXPECT_NE(report.find("_fixedLevelIndex"), std::string::npos) << report;
    EXPECT_NE(report.find("_repeateStartingLevelIndex"), std::string::npos) << report;
}

}  // namespace
}  // namespace Quorvel::testing
