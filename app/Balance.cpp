/*
 * Plays the content's levels without a window and tabulates the results. BalanceCommand first
 * loads the content once to count the levels, then queues one autoplayed run and several random
 * ones per level. PlayAll forks a child for each run; the child plays it in PlayOnce and sends the
 * Outcome back as text through a pipe, written by Encode and read by Decode. Results are stored by
 * run index, not by finishing order, and the table relies on that layout. One failed run stops the
 * command before it prints a row.
 */
#include "app/Balance.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iomanip>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/BalanceProbe.hpp"
#include "app/GameHooks.hpp"
#include "app/Host.hpp"
#include "engine/content/ContentLoader.hpp"
#include "engine/core/Engine.hpp"
#include "engine/core/math/Random.hpp"
#include "engine/platform/Analytics.hpp"
#include "engine/platform/PlayerPrefs.hpp"
#include "engine/platform/Preferences.hpp"

namespace app {

namespace {

namespace fs = std::filesystem;

constexpr float kDt = 1.0f / 60.0f;
// A level that has not ended after this long never will.
constexpr int kMaxFrames = 60 * 180;
// Random plays per level, and also the divisor of the completion rate in the table's last column.
constexpr int kRandomSeeds = 8;

enum class Steering { Autoplay, Random };

struct Run {
    int level = 0;
    Steering steering = Steering::Autoplay;
    uint32_t seed = 1;
};

// A non-empty error means the facts are not to be used. A play that merely ran out of frames is no
// error: it has ended false and an empty error.
struct Outcome {
    LevelFacts level;
    PlayFacts play;
    std::string error;
};

// One play of one level from a fresh start, in memory: nothing is saved.
Outcome PlayOnce(const fs::path& content, const Run& run) {
    Outcome outcome;
    engine::Random::InitState(run.seed);
    // The in-memory store has to be in place before StartAtLevel, which writes the level index
    // through PlayerPrefs for the scene to find when it loads.
    engine::PlayerPrefs::SetStore(std::make_shared<engine::MemoryPreferences>());
    engine::Analytics::SetBackend(std::make_shared<engine::NullAnalytics>());
    StartAtLevel(run.level);
    engine::Engine engine;
    engine::ContentLoader loader(engine);
    if (!loader.Load(content)) {
        outcome.error = "the content in " + content.string() + " has errors; run --validate";
        return outcome;
    }
    loader.LoadScene();
    // Both setters look up their input source among the scene's objects, so this must follow
    // LoadScene.
    const std::string missing = run.steering == Steering::Autoplay
                                    ? SetAutoplayInput(engine)
                                    : SetRandomInput(engine, run.seed);
    if (!missing.empty()) {
        outcome.error = missing;
        return outcome;
    }
    // The probe subscribes to the level manager in its constructor, so it is made after the scene
    // is loaded and before the first frame that could end the level.
    BalanceProbe probe(engine);
    for (int frame = 0; frame < kMaxFrames && !probe.Facts().ended; ++frame) {
        engine.Frame(kDt);
        probe.Watch();
        // The facts are kept from the first frame that shows a named level, so what play later
        // changes or loads does not alter the counts.
        if (outcome.level.name.empty())
            outcome.level = probe.Level();
    }
    outcome.play = probe.Facts();
    engine.Quit();
    return outcome;
}

// One line of space-separated numbers and the level name, then the error as the rest of the text.
// The name is never left empty: a reader using >> would skip the line break and take the first
// word of the error for it.
std::string Encode(const Outcome& o) {
    std::ostringstream s;
    s << o.level.trees << ' ' << o.level.axes << ' ' << o.level.holes << ' ' << o.play.ended << ' '
      << o.play.completed << ' ' << o.play.sank << ' ' << o.play.gate << ' ' << o.play.startFrame
      << ' ' << o.play.finishFrame << ' ' << o.play.woodAtFinish << ' '
      << (o.level.name.empty() ? "-" : o.level.name) << '\n'
      << o.error;
    return s.str();
}

Outcome Decode(const std::string& text) {
    Outcome o;
    std::istringstream s(text);
    s >> o.level.trees >> o.level.axes >> o.level.holes >> o.play.ended >> o.play.completed >>
        o.play.sank >> o.play.gate >> o.play.startFrame >> o.play.finishFrame >>
        o.play.woodAtFinish >> o.level.name;
    // A child that died early leaves too few fields, so the stream has failed. The reads below
    // then add nothing and this message stays.
    if (!s)
        o.error = "a play ended without its result";
    std::string rest;
    // The first getline finishes the line of fields; the second takes everything after it, so an
    // error of several lines arrives whole.
    std::getline(s, rest);
    std::getline(s, rest, '\0');
    if (!rest.empty())
        o.error = rest;
    return o;
}

// Each play runs in a process of its own (the engine is one per process), several at a time.
std::vector<Outcome> PlayAll(const fs::path& content, const std::vector<Run>& runs, int jobs) {
    std::vector<Outcome> outcomes(runs.size());
    struct Child {
        pid_t pid;
        int fd;
        size_t index;
    };
    std::vector<Child> children;
    size_t next = 0;
    auto reap = [&](const Child& c) {
        std::string text;
        char buffer[512];
        ssize_t n;
        // Reads until the child closes its end, and only then waits for it. Waiting first could
        // hang both sides, with the child blocked on a full pipe.
        while ((n = read(c.fd, buffer, sizeof buffer)) > 0)
            text.append(buffer, static_cast<size_t>(n));
        close(c.fd);
        int status = 0;
        waitpid(c.pid, &status, 0);
        outcomes[c.index] = Decode(text);
        // A bad exit or a signal overrides whatever was decoded, even if the text was complete.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            outcomes[c.index].error =
                "the play of level " + std::to_string(runs[c.index].level) + " did not end cleanly";
    };
    while (next < runs.size() || !children.empty()) {
        // Fills the free slots up to jobs, which must be at least 1 or no run would ever start. A
        // run that cannot start still uses up its index, so the loop moves on.
        while (next < runs.size() && static_cast<int>(children.size()) < jobs) {
            int fds[2];
            if (pipe(fds) != 0) {
                outcomes[next++].error = "cannot start a play";
                continue;
            }
            // Text still buffered here would be copied into the child by fork and could be printed
            // twice.
            std::cout.flush();
            const pid_t pid = fork();
            if (pid == 0) {
                close(fds[0]);
                const std::string text = Encode(PlayOnce(content, runs[next]));
                const char* p = text.data();
                size_t left = text.size();
                // A write may take only part of the text, so the rest is retried. If it fails, the
                // parent finds a short result and Decode reports it.
                while (left > 0) {
                    const ssize_t n = write(fds[1], p, left);
                    if (n <= 0)
                        break;
                    p += n;
                    left -= static_cast<size_t>(n);
                }
                close(fds[1]);
                // Leaves without running the exit handlers and static destructors copied from the
                // parent.
                _exit(0);
            }
            // The parent must drop its copy of the write end, otherwise the read in reap would
            // never see the end of the data.
            close(fds[1]);
            if (pid < 0) {
                close(fds[0]);
                outcomes[next++].error = "cannot start a play";
                continue;
            }
            children.push_back({pid, fds[0], next++});
        }
        if (!children.empty()) {
            // Waits for the oldest child even if a younger one is done; that one's result stays in
            // its pipe until its turn.
            reap(children.front());
            children.erase(children.begin());
        }
    }
    return outcomes;
}

std::string Seconds(int frames) {
    std::ostringstream s;
    // One decimal: 754 frames at 60 a second are 12.57 s and print as 12.6.
    s << std::fixed << std::setprecision(1) << frames * kDt;
    return s.str();
}

std::string AutoplayResult(const PlayFacts& p) {
    if (!p.ended)
        return "no end in " + Seconds(kMaxFrames) + " s";
    if (p.completed)
        return p.gate > 0 ? "completed on gate ×" + std::to_string(p.gate) : "completed";
    return p.sank ? "failed by sinking" : "failed by hand";
}

int Jobs() {
    if (const char* env = std::getenv("BRIDGEWOOD_JOBS")) {
        // Text that is not a number gives 0 and, like a negative count, falls through to the
        // processor count.
        const int n = std::atoi(env);
        if (n > 0)
            return n;
    }
    // hardware_concurrency may return 0 when it cannot tell, hence the floor of one job.
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

}  // namespace

int BalanceCommand(const HostOptions& options, std::ostream& out) {
    const fs::path content = ResolveContentDir(options);
    // The level list comes from the content itself.
    int levelCount = 0;
    {
        // This engine lives in a scope of its own so that it is gone before PlayAll forks children
        // that build theirs.
        engine::PlayerPrefs::SetStore(std::make_shared<engine::MemoryPreferences>());
        engine::Engine engine;
        engine::ContentLoader loader(engine);
        if (!loader.Load(content)) {
            std::cerr << loader.ErrorReport() << "bridgewood: the content in " << content.string()
                      << " has errors (see above); run with --validate to check it\n";
            return 1;
        }
        loader.LoadScene();
        levelCount = BalanceProbe(engine).LevelCount();
        engine.Quit();
    }
    if (levelCount == 0) {
        std::cerr << "bridgewood: --balance: the content lists no levels\n";
        return 1;
    }
    const uint32_t firstSeed = options.seed.value_or(1);
    std::vector<Run> runs;
    for (int level = 0; level < levelCount; ++level) {
        // Each level takes nine consecutive runs, the autoplayed one first. With the default seed
        // of 1 the random ones use seeds 1 to 8.
        runs.push_back({level, Steering::Autoplay, firstSeed});
        for (int i = 0; i < kRandomSeeds; ++i)
            runs.push_back({level, Steering::Random, firstSeed + static_cast<uint32_t>(i)});
    }
    const std::vector<Outcome> outcomes = PlayAll(content, runs, Jobs());
    for (const Outcome& o : outcomes)
        if (!o.error.empty()) {
            std::cerr << "bridgewood: --balance: " << o.error << "\n";
            return 1;
        }

    out << "| Level | Seconds to the finish | Trees | Axes on the track | Water holes | Autoplayer "
           "| Wood at the finish | Random completions |\n"
        << "|---|---:|---:|---:|---:|---|---:|---:|\n";
    // Must match the order in which the runs were queued: level index 2 has its autoplayed run at
    // 18 and its random ones at 19 to 26.
    const size_t perLevel = 1 + kRandomSeeds;
    for (int level = 0; level < levelCount; ++level) {
        const Outcome& autoplay = outcomes[static_cast<size_t>(level) * perLevel];
        int wins = 0;
        for (int i = 1; i <= kRandomSeeds; ++i)
            wins += outcomes[static_cast<size_t>(level) * perLevel + static_cast<size_t>(i)]
                        .play.completed;
        const PlayFacts& p = autoplay.play;
        // Levels are numbered from 1 here. A time or wood count that was never noted prints as a
        // dash, and the rate is rounded to the nearest percent: 3 wins of 8 give (300 + 4) / 8 =
        // 38.
        out << "| " << level + 1 << " " << autoplay.level.name << " | "
            << (p.finishFrame >= 0 && p.startFrame >= 0 ? Seconds(p.finishFrame - p.startFrame)
                                                        : "-")
            << " | " << autoplay.level.trees << " | " << autoplay.level.axes << " | "
            << autoplay.level.holes << " | " << AutoplayResult(p) << " | "
            << (p.woodAtFinish >= 0 ? std::to_string(p.woodAtFinish) : "-") << " | " << wins << "/"
            << kRandomSeeds << " (" << (100 * wins + kRandomSeeds / 2) / kRandomSeeds << "%) |\n";
    }
    out << std::flush;
    return 0;
}

}  // namespace app
