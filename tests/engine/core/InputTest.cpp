/*
 * Feeds small scripts to ScriptedPointerSource::Parse and checks both outcomes. A good script
 * becomes timed steps, which a source then hands out through Poll as pointer events once their
 * times have passed. A bad one is refused with a message that names the line at fault.
 */
#include <gtest/gtest.h>

#include "engine/core/Input.hpp"

using namespace engine;

TEST(ScriptedPointer, ParsesAndReplaysInScreenPixels) {
    std::vector<ScriptedPointerSource::Step> steps;
    std::string error;
    ASSERT_TRUE(ScriptedPointerSource::Parse(
        "# touch at 1 s\n1.0 down 0.5 0.25\n\n1.5 move 0.75 0.25\n2 up 0.75 0.25\n", steps, error))
        << error;
    // The comment line and the blank line add no steps, so five lines of text leave three.
    ASSERT_EQ(steps.size(), 3u);
    ScriptedPointerSource src(steps);
    std::vector<PointerEvent> out;
    src.Poll(0.99, 100, 200, out);
    EXPECT_TRUE(out.empty());
    // One call that jumps from 0.99 to 1.6 delivers both steps it passed, at 1.0 and 1.5, in
    // script order. Script positions are fractions of the screen: 0.5 of 100 gives x = 50 and 0.25
    // of 200 gives y = 50. The step at 2 is still waiting, so the source is not finished.
    src.Poll(1.6, 100, 200, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].type, PointerEvent::Type::Down);
    EXPECT_FLOAT_EQ(out[0].x, 50.0f);
    EXPECT_FLOAT_EQ(out[0].y, 50.0f);
    EXPECT_FLOAT_EQ(out[1].x, 75.0f);
    EXPECT_FALSE(src.finished());
}

TEST(ScriptedPointer, RefusesMalformedLinesNamingThem) {
    // Each second text is a fragment to be found anywhere in the message.
    const std::pair<std::string, std::string> cases[] = {
        {"1 down 0.5", "line 1"},
        {"0 down 0 0\n1 tap 0 0", "line 2: unknown event 'tap'"},
        {"1 down 0 0\n0.5 up 0 0", "line 2: times must be"},
        {"1 down 1.5 0", "line 1: x and y must be in 0-1"},
        {"1 down 0 0 extra", "line 1: unexpected 'extra'"},
        {"-1 down 0 0", "line 1: times"},
        {"0 down 0 0\ninf up 0 0", "line 2: the time 'inf' is not a finite number"},
        {"nan down 0 0", "line 1: the time 'nan' is not a finite number"},
        {"1e400 down 0 0", "line 1: the time '1e400' is not a finite number"},
        {"soon down 0 0", "line 1: the time 'soon' is not a finite number"},
        {"1 down 0.5 nan", "line 1: x and y must be in 0-1"},
        {"1 down half 0", "line 1: x and y must be numbers"},
        // What a message quotes can be seen, and is a line's worth at most.
        {std::string("1 do\0wn 0 0", 11), "line 1: unknown event 'do\\x00wn'"},
        {"1 down 0 0 " + std::string(1'000'000, 'x'), "unexpected 'xxxxxxxxxx"},
    };
    for (const auto& [text, expected] : cases) {
        std::vector<ScriptedPointerSource::Step> steps;
        std::string error;
        EXPECT_FALSE(ScriptedPointerSource::Parse(text, steps, error)) << text.substr(0, 80);
        EXPECT_NE(error.find(expected), std::string::npos) << error.substr(0, 200);
        EXPECT_LT(error.size(), 200u) << error.substr(0, 200);
    }
}
