#pragma once

#include <string>

namespace engine::testing {

// An X display for window tests: the one DISPLAY names, else an Xvfb started for this process
// (it picks a free display number itself) and stopped when the process ends. Software GL is
// asked for so the tests draw the same on every machine.
class XDisplay {
public:
    static XDisplay& Get();
    bool available() const { return available_; }
    // Why there is no display (for the skip message).
    const std::string& reason() const { return reason_; }
    ~XDisplay();

private:
    XDisplay();
    bool available_ = false;
    std::string reason_;
    int xvfbPid_ = -1;
};

}  // namespace engine::testing

// Skips the test, with the reason, when no display can be had.
#define REQUIRE_DISPLAY()                                                                    \
    do {                                                                                     \
        if (!::engine::testing::XDisplay::Get().available())                                 \
            GTEST_SKIP() << "no X display: " << ::engine::testing::XDisplay::Get().reason(); \
    } while (0)
