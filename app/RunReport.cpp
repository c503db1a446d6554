/*
 * Writes one line per game event, stamped with the engine's frame count, and keeps the totals that
 * Summary prints at the end. Each line is flushed at once, so a reader sees it while the run
 * continues.
 */
#include "app/RunReport.hpp"

namespace app {

void RunReport::State(const std::string& state) {
    // Other states are printed but not counted.
    if (state == "Started")
        ++started_;
    out_ << "frame " << engine_.time().frameCount << " state " << state << "\n" << std::flush;
}

void RunReport::LevelCompleted(int index) {
    ++completed_;
    out_ << "frame " << engine_.time().frameCount << " level " << index << " completed\n"
         << std::flush;
}

void RunReport::LevelFailed(int index) {
    ++failed_;
    out_ << "frame " << engine_.time().frameCount << " level " << index << " failed\n"
         << std::flush;
}

void RunReport::Summary(int frames) {
    out_ << "summary frames=" << frames << " started=" << started_ << " completed=" << completed_
         << " failed=" << failed_ << " wood=" << wood_ << " axes=" << axes_ << "\n"
         << std::flush;
}

}  // namespace app
