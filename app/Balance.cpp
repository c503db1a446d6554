/*
 * Plays every level many times without a window and prints how the plays ended as a Markdown
 * table. BalanceCommand loads the content once to count the levels, lists the runs and hands them
 * to PlayAll, which forks a process for each. The child plays its run with PlayOnce and sends the
 * Outcome as text through a pipe; the parent reads it back with Decode and stores it at the run's
 * own index. Runs and outcomes therefore stay parallel, and the table is built from them only if
 * no play reported an error.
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

// The step of every frame, which also turns frame counts into seconds: the limit below is 10800
// frames, or 180 s.
constexpr float kDt = 1.0f / 60.0f;
// A level that has not ended after this long never will.
constexpr int kMaxFrames = 60 * 180;
// Every player that draws plays each level once per seed, on the same seeds.
constexpr int kSeeds = 16;

// Who plays: the autoplayer on its best line, the lines that chop nothing or hoard axes, people
// of three skills following the best line, and the random player.
enum class Player { Autoplay, NoChop, Hoard, Low, Middle, High, Random };

struct Run {
    int level = 0;
    Player player = Player::Autoplay;
    uint32_t seed = 1;
};

struct Outcome {
    LevelFacts level;
    PlayFacts play;
    std::string error;
};

// A person's limits at each skill: how late they see the line, how fast their finger drags the
// character sideways, and how often a move to one side starts the wrong way, and for how long.
AutoplayStyle StyleOf(Player player, uint32_t seed) {
    AutoplayStyle style;
    style.seed = seed;
    switch (player) {
        case Player::NoChop:
            style.line = AutoplayStyle::Line::NoChop;
            break;
        case Player::Hoard:
            style.line = AutoplayStyle::Line::Hoard;
            break;
        case Player::Low:
            style.reactionDelay = 0.35f;
            style.maxSideSpeed = 3.0f;
            style.misjudgeChance = 0.15f;
            style.misjudgeTime = 0.35f;
            break;
        case Player::Middle:
            style.reactionDelay = 0.25f;
            style.maxSideSpeed = 4.0f;
            style.misjudgeChance = 0.08f;
            style.misjudgeTime = 0.3f;
            break;
        case Player::High:
            style.reactionDelay = 0.15f;
            style.maxSideSpeed = 6.0f;
            style.misjudgeChance = 0.03f;
            style.misjudgeTime = 0.25f;
            break;
        // Autoplay is the default style itself, and PlayOnce asks for no style for Random.
        case Player::Autoplay:
        case Player::Random:
            break;
    }
    return style;
}

// One play of one level from a fresh start, in memory: nothing is saved.
Outcome PlayOnce(const fs::path& content, const Run& run) {
    Outcome outcome;
    engine::Random::InitState(run.seed);
    // The new memory store must be in place before StartAtLevel, which writes the level into it,
    // and both must come before the scene loads.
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
    const std::string missing = run.player == Player::Random
                                    ? SetRandomInput(engine, run.seed)
                                    : SetAutoplayInput(engine, StyleOf(run.player, run.seed));
    if (!missing.empty()) {
        outcome.error = missing;
        return outcome;
    }
    // Made after the scene is loaded, since the probe subscribes to the level manager it finds
    // then, and before the first frame, so that no result is missed.
    BalanceProbe probe(engine);
    for (int frame = 0; frame < kMaxFrames && !probe.Facts().ended; ++frame) {
        engine.Frame(kDt);
        probe.Watch();
        // Taken once, on the first frame that shows a level, so later changes to the level do not
        // alter the facts.
        if (outcome.level.name.empty())
            outcome.level = probe.Level();
    }
    outcome.play = probe.Facts();
    engine.Quit();
    return outcome;
}

// The text is one line of facts in a fixed order, then the error if there is one; Decode must read
// the same fields in the same order. An empty name is sent as "-", since >> cannot read an empty
// field.
std::string Encode(const Outcome& o) {
    std::ostringstream s;
    s << o.level.trees << ' ' << o.level.axes << ' ' << o.level.holes << ' ' << o.play.ended << ' '
      << o.play.completed << ' ' << o.play.sank << ' ' << o.play.sankInBonus << ' ' << o.play.gate
      << ' ' << o.play.startFrame << ' ' << o.play.finishFrame << ' ' << o.play.woodAtFinish << ' '
      << o.play.loadFrame << ' ' << o.play.resultFrame << ' '
      << (o.level.name.empty() ? "-" : o.level.name) << '\n'
      << o.error;
    return s.str();
}

Outcome Decode(const std::string& text) {
    Outcome o;
    std::istringstream s(text);
    s >> o.level.trees >> o.level.axes >> o.level.holes >> o.play.ended >> o.play.completed >>
        o.play.sank >> o.play.sankInBonus >> o.play.gate >> o.play.startFrame >>
        o.play.finishFrame >> o.play.woodAtFinish >> o.play.loadFrame >> o.play.resultFrame >>
        o.level.name;
    if (!s)
        o.error = "a play ended without its result";
    std::string rest;
    // The first getline drops what is left of the facts' line; the second takes all the rest as
    // the error, line breaks included.
    std::getline(s, rest);
    std::getline(s, rest, '\0');
    if (!rest.empty())
        o.error = rest;
    return o;
}

// Each play runs in a process of its own (the engine is one per process), several at a time.
std::vector<Outcome> PlayAll(const fs::path& content, const std::vector<Run>& runs, int jobs) {
    // Needs jobs to be at least 1, or no child would start and the loop below would never end.
    // Every slot exists from the start, so plays may finish in any order.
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
        // Read to the end before waiting: a child whose text did not fit the pipe would block in
        // write and never exit.
        while ((n = read(c.fd, buffer, sizeof buffer)) > 0)
            text.append(buffer, static_cast<size_t>(n));
        close(c.fd);
        int status = 0;
        waitpid(c.pid, &status, 0);
        outcomes[c.index] = Decode(text);
        // A crash or a non-zero exit replaces whatever Decode made of the text.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            outcomes[c.index].error =
                "the play of level " + std::to_string(runs[c.index].level) + " did not end cleanly";
    };
    while (next < runs.size() || !children.empty()) {
        while (next < runs.size() && static_cast<int>(children.size()) < jobs) {
            int fds[2];
            if (pipe(fds) != 0) {
                outcomes[next++].error = "cannot start a play";
                continue;
            }
            // The child gets a copy of any unflushed output and could print it a second time.
            std::cout.flush();
            const pid_t pid = fork();
            if (pid == 0) {
                close(fds[0]);
                const std::string text = Encode(PlayOnce(content, runs[next]));
                const char* p = text.data();
                size_t left = text.size();
                // write may take only part of the text, so each turn goes on from where the last
                // one stopped.
                while (left > 0) {
                    const ssize_t n = write(fds[1], p, left);
                    if (n <= 0)
                        break;
                    p += n;
                    left -= static_cast<size_t>(n);
                }
                close(fds[1]);
                // Leaves at once: returning would run the parent's loop in the child, and a plain
                // exit would run the static destructors copied from the parent.
                _exit(0);
            }
            // The parent must close its write end before the next fork. While any copy is open,
            // here or in a later child, the read in reap would not reach the end.
            close(fds[1]);
            if (pid < 0) {
                close(fds[0]);
                outcomes[next++].error = "cannot start a play";
                continue;
            }
            children.push_back({pid, fds[0], next++});
        }
        if (!children.empty()) {
            // Waits for the oldest child even if a younger one is done; that frees one slot, which
            // the next turn of the outer loop fills.
            reap(children.front());
            children.erase(children.begin());
        }
    }
    return outcomes;
}

std::string Seconds(int frames) {
    std::ostringstream s;
    s << std::fixed << std::setprecision(1) << frames * kDt;
    return s.str();
}

// The first three values index the cause counts in BalanceCommand, so None must stay last and be
// skipped before indexing.
enum class Cause { Hand, TrackWater, BonusWater, None };

Cause CauseOf(const PlayFacts& p) {
    // A play that ran out of frames has no cause: it counts neither as a failure nor as a
    // completion.
    if (!p.ended || p.completed)
        return Cause::None;
    if (!p.sank)
        return Cause::Hand;
    return p.sankInBonus ? Cause::BonusWater : Cause::TrackWater;
}

// "completed x8", "failed (track water)": how one play ended.
std::string Result(const PlayFacts& p) {
    if (!p.ended)
        return "no end in " + Seconds(kMaxFrames) + " s";
    if (p.completed)
        return "completed x" + std::to_string(p.gate);
    switch (CauseOf(p)) {
        case Cause::Hand:
            return "failed (hand)";
        case Cause::TrackWater:
            return "failed (track water)";
        default:
            return "failed (bonus water)";
    }
}

// "k/n (p%)", or "-" when there is nothing to count.
std::string Share(int k, int n) {
    if (n <= 0)
        return "-";
    // Adding n / 2 rounds to the nearest percent: 3 of 16 gives (300 + 8) / 16 = 19, where plain
    // division gives 18.
    return std::to_string(k) + "/" + std::to_string(n) + " (" +
           std::to_string((100 * k + n / 2) / n) + "%)";
}

int Jobs() {
    if (const char* env = std::getenv("BRIDGEWOOD_JOBS")) {
        // atoi gives 0 for text that is not a number, so such a value falls through to the
        // processor count. That may be 0 when unknown, hence the floor of 1 that PlayAll needs.
        const int n = std::atoi(env);
        if (n > 0)
            return n;
    }
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

// The plays of one level, in the order the runs list them.
struct LevelPlays {
    // These point into the outcomes vector, which must outlive them and not grow. Each level has
    // one run of each of these three, so none is null when the table is printed.
    const Outcome* autoplay = nullptr;
    const Outcome* noChop = nullptr;
    const Outcome* hoard = nullptr;
    // Low, Middle and High, in that order.
    std::vector<const Outcome*> skills[3];
    std::vector<const Outcome*> random;
};

}  // namespace

int BalanceCommand(const HostOptions& options, std::ostream& out) {
    const fs::path content = ResolveContentDir(options);
    // The level list comes from the content itself.
    int levelCount = 0;
    {
        // This engine must be gone before PlayAll forks, since each child makes its own; the block
        // ends its life. The store is in memory here too, so counting the levels saves nothing.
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
        runs.push_back({level, Player::Autoplay, firstSeed});
        runs.push_back({level, Player::NoChop, firstSeed});
        runs.push_back({level, Player::Hoard, firstSeed});
        // With 16 seeds a level has 3 + 4 * 16 = 67 runs. Starting from seed 1, each of these four
        // players gets seeds 1 to 16.
        for (Player player : {Player::Low, Player::Middle, Player::High, Player::Random})
            for (int i = 0; i < kSeeds; ++i)
                runs.push_back({level, player, firstSeed + static_cast<uint32_t>(i)});
    }
    const std::vector<Outcome> outcomes = PlayAll(content, runs, Jobs());
    // One failed play cancels the report before any of it is printed, so no share is taken over
    // missing plays.
    for (const Outcome& o : outcomes)
        if (!o.error.empty()) {
            std::cerr << "bridgewood: --balance: " << o.error << "\n";
            return 1;
        }
    std::vector<LevelPlays> levels(static_cast<size_t>(levelCount));
    for (size_t i = 0; i < runs.size(); ++i) {
        LevelPlays& l = levels[static_cast<size_t>(runs[i].level)];
        const Outcome* o = &outcomes[i];
        switch (runs[i].player) {
            case Player::Autoplay:
                l.autoplay = o;
                break;
            case Player::NoChop:
                l.noChop = o;
                break;
            case Player::Hoard:
                l.hoard = o;
                break;
            case Player::Low:
                l.skills[0].push_back(o);
                break;
            case Player::Middle:
                l.skills[1].push_back(o);
                break;
            case Player::High:
                l.skills[2].push_back(o);
                break;
            case Player::Random:
                l.random.push_back(o);
                break;
        }
    }

    auto completions = [](const std::vector<const Outcome*>& plays) {
        int k = 0;
        // completed adds 0 or 1; a play that ran out of frames still counts in the total.
        for (const Outcome* o : plays)
            k += o->play.completed;
        return Share(k, static_cast<int>(plays.size()));
    };
    out << "| Level | Seconds | Bonus seconds | Autoplayer | No-chop line | Hoard line | Low | "
           "Middle "
           "| High | Random | Hand | Track water | Bonus water |\n"
        << "|---|---:|---:|---|---|---|---:|---:|---:|---:|---:|---:|---:|\n";
    int allFailures = 0;
    int allCauses[3] = {0, 0, 0};
    for (int level = 0; level < levelCount; ++level) {
        const LevelPlays& l = levels[static_cast<size_t>(level)];
        const PlayFacts& p = l.autoplay->play;
        int failures = 0;
        int causes[3] = {0, 0, 0};
        // Only the three skills feed the cause columns; the random player and the three single
        // plays do not.
        for (const auto& skill : l.skills)
            for (const Outcome* o : skill) {
                const Cause c = CauseOf(o->play);
                if (c == Cause::None)
                    continue;
                ++failures;
                ++causes[static_cast<int>(c)];
            }
        allFailures += failures;
        for (int c = 0; c < 3; ++c)
            allCauses[c] += causes[c];
        // A frame still at -1 was never noted and prints a dash. With the load at frame 1, the
        // finish at 1501 and the result at 1801, the row shows 30.0 seconds, 5.0 of them bonus.
        const bool timed = p.loadFrame >= 0 && p.resultFrame >= 0;
        out << "| " << level + 1 << " " << l.autoplay->level.name << " | "
            << (timed ? Seconds(p.resultFrame - p.loadFrame) : "-") << " | "
            << (timed && p.finishFrame >= 0 ? Seconds(p.resultFrame - p.finishFrame) : "-") << " | "
            << Result(p) << " | " << Result(l.noChop->play) << " | " << Result(l.hoard->play)
            << " | " << completions(l.skills[0]) << " | " << completions(l.skills[1]) << " | "
            << completions(l.skills[2]) << " | " << completions(l.random) << " | "
            << Share(causes[0], failures) << " | " << Share(causes[1], failures) << " | "
            << Share(causes[2], failures) << " |\n";
    }
    out << "\nFailures of the modelled players on all levels: " << allFailures << "; hand "
        << Share(allCauses[0], allFailures) << ", track water " << Share(allCauses[1], allFailures)
        << ", bonus water " << Share(allCauses[2], allFailures) << "\n"
        << std::flush;
    return 0;
}

}  // namespace app
