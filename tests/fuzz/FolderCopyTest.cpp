/*
 * Copies a folder tree over and over while a timer interrupts the process, then checks that no
 * round failed and that the last copy matches the source. The match covers relative paths and file
 * sizes, not file contents.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "fuzz/FolderCopy.hpp"

namespace {

namespace fs = std::filesystem;

std::map<std::string, uintmax_t> Listing(const fs::path& root) {
    std::map<std::string, uintmax_t> files;
    for (const auto& e : fs::recursive_directory_iterator(root))
        files[e.path().lexically_relative(root).string()] = e.is_regular_file() ? e.file_size() : 0;
    return files;
}

void OnAlarm(int) {}

// A timer that keeps firing without SA_RESTART, as libFuzzer's does, so that slow calls return
// EINTR; put back as it was at the end.
class SignalStorm {
public:
    SignalStorm() {
        struct sigaction action {};
        // SIGALRM ends the process by default, so even a handler that does nothing is needed to
        // turn it into a mere interruption.
        action.sa_handler = OnAlarm;
        sigemptyset(&action.sa_mask);
        sigaction(SIGALRM, &action, &previous_);
        itimerval every{};
        every.it_interval.tv_usec = 50;
        every.it_value.tv_usec = 50;
        setitimer(ITIMER_REAL, &every, nullptr);
    }
    ~SignalStorm() {
        itimerval off{};
        // The timer stops before the old handler returns, or a late signal could meet the default
        // action and end the process.
        setitimer(ITIMER_REAL, &off, nullptr);
        sigaction(SIGALRM, &previous_, nullptr);
    }

private:
    struct sigaction previous_ {};
};

TEST(FolderCopy, ATimerSignalDuringTheCopyNeverFailsIt) {
    const fs::path shipped = std::getenv("BRIDGEWOOD_CONTENT");
    const fs::path scratch =
        fs::temp_directory_path() / ("bridgewood-folder-copy-" + std::to_string(::getpid()));
    const auto expected = Listing(shipped);
    ASSERT_GT(expected.size(), 10u);
    int failed = 0;
    {
        // The storm ends with this block, so the final listing and clean-up run without its
        // interruptions.
        SignalStorm storm;
        for (int i = 0; i < 60; ++i) {
            std::error_code ec;
            if (!fuzz::RemoveFolder(scratch, ec) || !fuzz::CopyFolder(shipped, scratch, ec))
                ++failed;
        }
    }
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(Listing(scratch), expected);
    fs::remove_all(scratch);
}

}  // namespace
