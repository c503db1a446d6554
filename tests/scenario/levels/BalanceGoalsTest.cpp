#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "../host/HostRun.hpp"

namespace {

using host_testing::HostTest;

// A rate cell, "k/n (p%)".
struct Rate {
    int k = 0;
    int n = 0;
};

// One row of the balance report, as a script reads it.
struct Row {
    std::string level;
    double seconds = 0.0;
    double bonusSeconds = 0.0;
    std::string autoplayer, noChop, hoard;
    Rate low, middle, high, random;
};

// A line's or the autoplayer's cell: "completed x7" or "failed (hand|track water|bonus water)".
bool IsResult(const std::string& cell) {
    return std::regex_match(
        cell, std::regex(R"(completed x\d+|failed \((hand|track water|bonus water)\))"));
}

// The gate of a "completed xG" cell, or -1 for a failed run.
int Gate(const std::string& cell) {
    std::smatch m;
    if (!std::regex_match(cell, m, std::regex(R"(completed x(\d+))")))
        return -1;
    return std::stoi(m[1].str());
}

std::string Trim(const std::string& s) {
    const size_t a = s.find_first_not_of(' ');
    const size_t b = s.find_last_not_of(' ');
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

std::vector<std::string> Cells(const std::string& line) {
    std::vector<std::string> cells;
    std::stringstream s(line.substr(1));
    std::string cell;
    while (std::getline(s, cell, '|'))
        cells.push_back(Trim(cell));
    return cells;
}

bool ParseRate(const std::string& cell, Rate& rate) {
    std::smatch m;
    if (!std::regex_match(cell, m, std::regex(R"((\d+)/(\d+) \(\d+%\))")))
        return false;
    rate = {std::stoi(m[1].str()), std::stoi(m[2].str())};
    return true;
}

const char* const kColumns[] = {
    "Level",  "Seconds", "Bonus seconds", "Autoplayer", "No-chop line", "Hoard line", "Low",
    "Middle", "High",    "Random",        "Hand",       "Track water",  "Bonus water"};

class BalanceGoalsTest : public HostTest {
protected:
    // Runs the report over the shipped content and reads its rows and its line of causes.
    void ReadReport() {
        // The report runs its plays in parallel; the test suite runs beside it.
        const host_testing::Result r =
            Run("--balance --content " + Quote(content_), "BRIDGEWOOD_JOBS=6");
        ASSERT_EQ(r.code, 0) << r.err;
        std::stringstream s(r.out);
        std::string line;
        bool header = false;
        while (std::getline(s, line)) {
            if (line.rfind("| Level |", 0) == 0) {
                const std::vector<std::string> cells = Cells(line);
                ASSERT_EQ(cells.size(), std::size(kColumns)) << line;
                for (size_t i = 0; i < cells.size(); ++i)
                    EXPECT_EQ(cells[i], kColumns[i]);
                header = true;
                continue;
            }
            std::smatch m;
            if (std::regex_search(line, m,
                                  std::regex(R"(all levels: (\d+); hand (\d+)/\d+ \(\d+%\), track )"
                                             R"(water (\d+)/\d+ \(\d+%\), bonus water (\d+)/)"))) {
                failures_ = std::stoi(m[1].str());
                for (int c = 0; c < 3; ++c)
                    causes_[c] = std::stoi(m[c + 2].str());
                continue;
            }
            if (line.size() < 3 || line[0] != '|' ||
                !std::isdigit(static_cast<unsigned char>(line[2])))
                continue;
            const std::vector<std::string> cells = Cells(line);
            ASSERT_EQ(cells.size(), std::size(kColumns)) << line;
            Row row;
            row.level = cells[0];
            row.seconds = std::stod(cells[1]);
            row.bonusSeconds = std::stod(cells[2]);
            row.autoplayer = cells[3];
            row.noChop = cells[4];
            row.hoard = cells[5];
            for (const std::string& cell : {row.autoplayer, row.noChop, row.hoard})
                EXPECT_TRUE(IsResult(cell)) << line;
            ASSERT_TRUE(ParseRate(cells[6], row.low)) << line;
            ASSERT_TRUE(ParseRate(cells[7], row.middle)) << line;
            ASSERT_TRUE(ParseRate(cells[8], row.high)) << line;
            ASSERT_TRUE(ParseRate(cells[9], row.random)) << line;
            rows_.push_back(row);
        }
        ASSERT_TRUE(header) << r.out;
        ASSERT_GE(rows_.size(), 12u) << r.out;
        report_ = r.out;
    }

    std::vector<Row> rows_;
    int failures_ = -1;
    int causes_[3] = {0, 0, 0};
    std::string report_;
};

// The shipped levels ask for what the game is about, read from the figures of the balance report:
// every level needs wood, so the line that chops nothing sinks; from level 3 on the line that chops
// well ends higher than the one that keeps its axes; every way to lose happens to the people who
// play them; and each level takes 30 to 60 seconds with the bonus at most a quarter of it.
TEST_F(BalanceGoalsTest, LevelsNeedWoodPayForChoppingLoseInEveryWayAndKeepTheirPace) {
    ASSERT_FALSE(content_.empty()) << "BRIDGEWOOD_CONTENT names the shipped content folder";
    ReadReport();
    if (HasFatalFailure())
        return;
    SCOPED_TRACE(report_);
    for (size_t i = 0; i < rows_.size(); ++i) {
        const Row& r = rows_[i];
        const std::string level = "level " + r.level + ": ";
        EXPECT_EQ(r.autoplayer.rfind("completed", 0), 0u) << level << "the autoplayer wins";
        EXPECT_EQ(Gate(r.noChop), -1)
            << level << "wood is needed: the line that chops no tree completes";
        if (i >= 2) {
            EXPECT_GT(Gate(r.autoplayer), Gate(r.hoard))
                << level << "chopping pays: the autoplayer reaches " << r.autoplayer
                << ", the hoard line " << r.hoard;
        }
        EXPECT_GE(r.seconds, 30.0) << level << "pace: at least 30 s from load to result";
        EXPECT_LE(r.seconds, 60.0) << level << "pace: at most 60 s from load to result";
        EXPECT_LE(r.bonusSeconds, 0.25 * r.seconds)
            << level << "pace: the bonus stage is at most a quarter of the level";
    }

    ASSERT_GT(failures_, 0) << "the modelled players never fail";
    const char* const causes[] = {"a broken hand", "sinking on the track", "sinking in the bonus"};
    for (int c = 0; c < 3; ++c)
        EXPECT_GE(causes_[c] * 100, 15 * failures_)
            << "ways to lose: " << causes[c] << " is " << causes_[c] << " of " << failures_
            << " failures";
}

}  // namespace
