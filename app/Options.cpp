#include "app/Options.hpp"

#include <CLI/CLI.hpp>
#include <vector>

namespace app {

int ParseOptions(int argc, char** argv, HostOptions& out) {
    CLI::App cli{"Bridgewood: chop trees, carry the wood, bridge the water."};
    cli.add_flag("--headless", out.headless, "Run without a window or GL, at a fixed 1/60 s step");
    int frames = 0;
    auto* framesOpt =
        cli.add_option("--frames", frames,
                       "Frames to run (headless default: 600; windowed: until closed)")
            ->check(CLI::PositiveNumber);
    std::vector<std::string> input;
    cli.add_option("--input", input, "random | script FILE: where pointer input comes from")
        ->expected(1, 2);
    uint32_t seed = 0;
    auto* seedOpt = cli.add_option("--seed", seed, "Seed of the random generator (default 1)");
    cli.add_option("--data-dir", out.dataDir,
                   "Folder for preferences, analytics, the log and screenshots");
    cli.add_option("--content", out.contentDir, "Content folder to load");
    cli.add_flag("--validate", out.validate, "Check all content, print every error and exit");
    auto* shotOpt = cli.add_option("--screenshot", out.screenshot, "Write a PNG of one frame");
    cli.add_option("--at-frame", out.atFrame, "The frame --screenshot captures (default 60)")
        ->check(CLI::PositiveNumber)
        ->needs(shotOpt);
    int level = 0;
    auto* levelOpt = cli.add_option("--level", level, "Start from this level index, as if saved")
                         ->check(CLI::NonNegativeNumber);
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return cli.exit(e);
    }
    if (*framesOpt)
        out.frames = frames;
    if (*seedOpt)
        out.seed = seed;
    if (*levelOpt)
        out.level = level;
    if (!input.empty()) {
        if (input[0] == "random" && input.size() == 1) {
            out.input = "random";
        } else if (input[0] == "script" && input.size() == 2) {
            out.input = "script";
            out.inputScript = input[1];
        } else {
            std::cerr << "--input: expected 'random' or 'script FILE'\n";
            return 2;
        }
    }
    return -1;
}

}  // namespace app
