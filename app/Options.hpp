#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace app {

// The host's command line. Flags belong to the host, never to the game logic.
struct HostOptions {
    bool headless = false;
    std::optional<int> frames;  // headless default: kDefaultHeadlessFrames; windowed: until closed
    std::string input;          // "", "random" or "script"
    std::string inputScript;    // the script file for "script"
    std::optional<uint32_t> seed;
    std::string dataDir;     // "" = the platform's per-user folder
    std::string contentDir;  // "" = beside the program, else the source tree's
    bool validate = false;
    std::string screenshot;
    int atFrame = 60;
    std::optional<int> level;
};

inline constexpr int kDefaultHeadlessFrames = 600;
inline constexpr uint32_t kDefaultSeed = 1;

// Fills `out` from the command line. Returns -1 to go on, else the exit code (0 after --help,
// non-zero after a usage error, which has been printed).
int ParseOptions(int argc, char** argv, HostOptions& out);

}  // namespace app
