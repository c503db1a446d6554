#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

namespace app {

// The host's command line. Flags belong to the host, never to the game logic.
struct HostOptions {
    bool headless = false;
    std::optional<int> frames;  // headless default: kDefaultHeadlessFrames; windowed: until closed
    std::string input;          // "", "random" or "script"
    std::string inputScript;    // the script file for "script"
    std::optional<uint32_t> seed;
    std::optional<std::string> dataDir;  // unset = the platform's per-user folder
    std::string contentDir;              // "" = beside the program, else the source tree's
    bool validate = false;
    bool balance = false;
    std::optional<std::string> screenshot;
    std::optional<int> atFrame;  // unset = kDefaultScreenshotFrame
    std::optional<int> level;
    std::string record;                  // the file --record writes the run's pointer events to
    std::optional<std::string> devView;  // windowed: open the development view on this object

    int screenshotFrame() const { return atFrame.value_or(kDefaultScreenshotFrame); }
    static constexpr int kDefaultScreenshotFrame = 60;
};

inline constexpr int kDefaultHeadlessFrames = 600;
inline constexpr uint32_t kDefaultSeed = 1;
// Usage errors exit with this code; every other failure exits 1.
inline constexpr int kUsageError = 2;

// Fills `out` from the command line. `maxLevel` is the highest level index the game can start
// from. Returns -1 to go on, else the exit code: 0 after --help, kUsageError after a usage error,
// which has been printed to `err` as one line naming the flag, the value and what is accepted.
int ParseOptions(int argc, const char* const* argv, int maxLevel, HostOptions& out,
                 std::ostream& help, std::ostream& err);

}  // namespace app
