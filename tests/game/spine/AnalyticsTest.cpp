/*
 * Plays levels through the spine scene and compares the complete list of analytics records with
 * the expected one, then launches the retention check on chosen dates and reads what it logs. The
 * record tests drive the player directly and take the scene, the records and the stored
 * preferences from the base fixture. The retention tests put a fixed clock in place of the real
 * one and set it before each relaunch. The first-run date kept in the preferences is what links
 * one launch to the next.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SpineFixture.hpp"
#include "engine/platform/Debug.hpp"
#include "engine/platform/Locale.hpp"
#include "game/analytics/RetentionAnalytics.hpp"

namespace Quorvel::testing {
namespace {

using Kind = engine::AnalyticsRecord::Kind;

class AnalyticsTest : public SpineTest {
protected:
    static engine::AnalyticsRecord Started(const std::string& level) {
        return {Kind::GameStarted, level, false, 0};
    }
    static engine::AnalyticsRecord Finished(bool completed, const std::string& level) {
        return {Kind::GameFinished, level, completed, 0};
    }
};

// A win is reported under the number after the one the level started with, here start 0 and finish
// 1, whereas a failure keeps the starting number. Comparing the whole list also rules out extra or
// repeated records.
TEST_F(AnalyticsTest, CompletingTheFirstLevelReportsLevel0StartedAndLevel1Finished) {
    SpineScene& s = Build();
    StartPlay();
    s.player->OnLevelUp();
    StepSeconds(1.1f);
    EXPECT_EQ(analytics_->Records(), (std::vector<engine::AnalyticsRecord>{
                                         Started("Level_0"), Finished(true, "Level_1")}));
}

TEST_F(AnalyticsTest, FailingTheThirdLevelReportsLevel2NotCompleted) {
    // The index counts from 0, so 2 is the third level. It is stored before Build so that the
    // scene starts from it.
    prefs_->SetInt("CurrentLevel", 2);
    SpineScene& s = Build();
    StartPlay();
    s.player->OnGetSink();
    EXPECT_EQ(analytics_->Records(), (std::vector<engine::AnalyticsRecord>{
                                         Started("Level_2"), Finished(false, "Level_2")}));
}

TEST_F(AnalyticsTest, WithoutAHandlerTheGameRunsUnchanged) {
    SceneOptions o;
    o.withAnalytics = false;
    SpineScene& s = Build(o);
    StartPlay();
    s.player->OnGetSink();
    EXPECT_EQ(State(), GameState::Failed);
    EXPECT_TRUE(analytics_->Records().empty());
}

TEST_F(AnalyticsTest, TheHandlerBringsItsOwnRelayAndARelayWithoutLevelManagerSaysSo) {
    // The capture opens before the component is added, so it covers the error that the relay logs
    // by the end of its first step.
    engine::LogCapture log;
    engine::GameObject* o = Make("Analytics");
    o->AddComponent<PublisherAnalyticsHandler>();
    ASSERT_NE(o->GetComponent<AnalyticsManager>(), nullptr);
    Step();
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "has no level manager set"));
}

// First launch on 5 March at 22:00; later launches on the dates of each case.
class RetentionTest : public SpineTest {
protected:
    // Acts out one start of the game on a given date and returns its info messages. The capture
    // opens after the relaunch, so only what is logged from the component's creation through its
    // first frame counts.
    std::vector<std::string> Launch(const engine::LocalDateTime& now) {
        clock_->Set(now);
        Relaunch();
        engine::LogCapture log;
        Make("Retention")->AddComponent<RetentionAnalytics>();
        Step();
        return log.Messages(engine::LogLevel::Info);
    }

    std::shared_ptr<engine::FixedClock> clock_ =
        std::make_shared<engine::FixedClock>(engine::LocalDateTime{2026, 3, 5, 22, 0, 0});
};

TEST_F(RetentionTest, TheFirstSecondFourthAndEighthCalendarDaysAreLogged) {
    engine::LocalTime::SetClock(clock_);
    const engine::LocalDateTime first{2026, 3, 5, 22, 0, 0};
    EXPECT_TRUE(Launch(first).empty()) << "the first launch logs nothing";
    const std::string stored = prefs_->GetString("FirstRunDate");
    EXPECT_EQ(engine::ParseRegional(stored, engine::UserLocale()), first);

    struct Case {
        engine::LocalDateTime now;
        std::vector<std::string> logged;
    };
    // The cases are out of date order, with 12 March before 7 March, so a result has to follow
    // from the stored date and not from the launch before it. 6 March at 09:00 is only 11 hours
    // after the first launch and already counts as day 1.
    const Case cases[] = {
        {{2026, 3, 6, 9, 0, 0}, {"Day 1 Retention"}},
        {{2026, 3, 8, 21, 0, 0}, {"Day 3 Retention"}},  // 2 days 23 hours
        {{2026, 3, 8, 23, 0, 0}, {"Day 3 Retention"}},  // 3 days 1 hour: still fewer than 4
        {{2026, 3, 12, 10, 0, 0}, {"Day 7 Retention"}},
        {{2026, 3, 7, 9, 0, 0}, {}},
        {{2026, 4, 6, 22, 0, 0}, {}},  // the 6th again, a month on
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Launch(c.now), c.logged) << c.now;
        EXPECT_EQ(prefs_->GetString("FirstRunDate"), stored) << "written once";
    }
}

TEST_F(RetentionTest, AnEmptyDateIsAFirstLaunchAndAnUnreadableOneSkipsTheCheck) {
    engine::LocalTime::SetClock(clock_);
    prefs_->SetString("FirstRunDate", "");
    Launch({2026, 3, 5, 22, 0, 0});
    EXPECT_FALSE(prefs_->GetString("FirstRunDate").empty());

    prefs_->SetString("FirstRunDate", "not a date");
    engine::LogCapture log;
    // These are the steps of Launch written out, because Launch hands back info messages only and
    // this case needs the warning too.
    clock_->Set({2026, 3, 6, 9, 0, 0});
    Relaunch();
    Make("Retention")->AddComponent<RetentionAnalytics>();
    Step();
    EXPECT_TRUE(log.Messages(engine::LogLevel::Info).empty());
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "FirstRunDate"));
    EXPECT_EQ(prefs_->GetString("FirstRunDate"), "not a date");
}

}  // namespace
}  // namespace Quorvel::testing
