// The whole game on the last shipped level (the game's fullest stretch of track), played
// headless at 60 frames a second by the game's random player, as `--input random` plays it: its
// touches cost what a player's do, where the autoplayer's look-ahead would be counted as the
// game's own work.
//
// The same level is also built 50 times as long, as an author would build a long level: the
// stretch before the finish line copied along the track one after another, the finish and the
// bonus after the last copy. A frame should cost what moves, not what is present, so the frame
// cost on the long level over the cost on the level itself stays small, and its load grows with
// its size and no faster.
//
// Prints the level load (content read and checked, scene woken, level built) and the load per
// 1000 objects of both levels, the frame over the play frames with each phase of the frame, the
// heap allocations of a steady frame (one in which the game makes or removes no object), the
// long level's frame cost over the level's own, and the long level's transition from one level
// to the next (the run's end, the level torn down and built again, the next run's start).
//
// The play frames are those of one run of the level, from its start (after the load, the waiting
// screen and the first touch) until it ends or 25 s have passed. All times are CPU time of this
// thread; each level is played several times, the plays of the two interleaved, and every figure
// is the median over its plays, so one stall on a shared machine moves no figure.

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/EngineModules.hpp"
#include "app/GameHooks.hpp"
#include "app/RunReport.hpp"
#include "bench/support/AllocationCounter.hpp"
#include "engine/content/ContentLoader.hpp"
#include "engine/core/Engine.hpp"
#include "engine/core/math/Random.hpp"
#include "engine/platform/Analytics.hpp"
#include "engine/platform/Haptics.hpp"
#include "engine/platform/PlayerPrefs.hpp"
#include "engine/platform/Preferences.hpp"

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

// This thread's CPU time, in microseconds; the steady clock where the host keeps no CPU clock.
double CpuMicros() {
    timespec t{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) != 0)
        return std::chrono::duration<double, std::micro>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) * 1e-3;
}

}  // namespace

namespace {

constexpr float kDt = 1.0f / 60.0f;
constexpr int kWarmFrames = 60;      // the waiting screen, the first touch, the run's start
constexpr int kPlayFrames = 1500;    // 25 s of play at most
constexpr int kRestartFrames = 600;  // for the next run to start, at most
constexpr int kScale = 50;
constexpr int kPlays = 3;  // of each level, interleaved

Json ReadJson(const fs::path& file) {
    std::ifstream in(file);
    return Json::parse(in);
}

int CountInstances(const Json& object, const std::string& name) {
    int n = object.value("instance", std::string()) == name ? 1 : 0;
    if (object.contains("children"))
        for (const Json& c : object["children"])
            n += CountInstances(c, name);
    return n;
}

int CountObjects(const Json& object) {
    int n = 1;
    if (object.contains("children"))
        for (const Json& c : object["children"])
            n += CountObjects(c);
    return n;
}

struct Choice {
    std::string name;  // the level's root (its template name)
    int index = -1;    // in the level list
    int trees = 0;
    int objects = 0;
};

// The last listed level that is there.
Choice ChooseLevel(const fs::path& content) {
    std::vector<std::string> listed;
    const Json scene = ReadJson(content / "scene.json");
    std::function<void(const Json&)> find = [&](const Json& j) {
        if (j.is_object()) {
            if (j.contains("levelEnvironment") && j["levelEnvironment"].is_string()) {
                std::string ref = j["levelEnvironment"].get<std::string>();
                listed.push_back(ref.substr(ref.find(':') + 1));
            }
            for (const auto& [k, v] : j.items())
                find(v);
        } else if (j.is_array()) {
            for (const Json& v : j)
                find(v);
        }
    };
    find(scene);
    Choice best;
    for (size_t i = 0; i < listed.size(); ++i) {
        const fs::path file = content / "levels" / (listed[i] + ".json");
        if (!fs::exists(file))
            continue;
        const Json level = ReadJson(file);
        const int trees = CountInstances(level, "Tree");
        const int objects = CountObjects(level);
        best = {listed[i], static_cast<int>(i), trees, objects};
    }
    return best;
}

// A copy of the content whose chosen level is `scale` times as long: what stands before its finish
// line is copied along the track, each copy right after the one before, and the finish line and
// what comes after it move behind the last copy.
fs::path ScaledContent(const fs::path& content, const std::string& level, int scale) {
    const fs::path dir = fs::temp_directory_path() / "bridgewood-bench-scaled-content";
    fs::remove_all(dir);
    fs::copy(content, dir, fs::copy_options::recursive);
    const fs::path file = dir / "levels" / (level + ".json");
    Json j = ReadJson(file);
    auto z = [](const Json& object) {
        if (object.contains("transform") && object["transform"].contains("position"))
            return object["transform"]["position"][2].get<double>();
        return 0.0;
    };
    std::string finishName = "FinishLine";
    for (const Json& c : j.value("components", Json::array()))
        if (c.contains("_finishLine") && c["_finishLine"].is_string())
            finishName = c["_finishLine"].get<std::string>();
    double finish = 0;
    for (const Json& c : j.value("children", Json::array()))
        if (c.value("name", std::string()) == finishName)
            finish = z(c);
    if (finish <= 0) {
        std::fprintf(stderr, "bench_game: %s has no finish line to lengthen it by\n",
                     file.string().c_str());
        return {};
    }
    Json stretch = Json::array();
    Json after = Json::array();
    for (const Json& c : j["children"])
        (z(c) < finish ? stretch : after).push_back(c);
    Json children = stretch;
    for (int k = 1; k < scale; ++k)
        children.push_back({{"name", "Stretch" + std::to_string(k)},
                            {"transform", {{"position", {0, 0, finish * k}}}},
                            {"children", stretch}});
    for (Json c : after) {
        c["transform"]["position"][2] = z(c) + finish * (scale - 1);
        children.push_back(c);
    }
    j["children"] = children;
    std::ofstream(file) << j.dump(1);
    return dir;
}

struct Discard : std::streambuf {
    int overflow(int c) override { return c; }
};

struct Run {
    double loadMs = 0;
    double frameUs = 0;
    int playFrames = 0;
    std::string ended;      // how the run ended within the play frames, or empty
    double restartMs = -1;  // from the run's end until the next run has settled; -1 for none
    int restartFrames = 0;
    long long steadyAllocations = 0;
    int steadyFrames = 0;
    size_t objects = 0;
    size_t loadedObjects = 0;
    std::array<double, engine::FrameTimings::kPhaseCount> phaseUs{};  // mean per frame
    bool ok = false;
};

Run Play(const fs::path& content, int levelIndex) {
    Run run;
    engine::Random::InitState(1);
    engine::PlayerPrefs::SetStore(std::make_shared<engine::MemoryPreferences>());
    engine::Analytics::SetBackend(std::make_shared<engine::NullAnalytics>());
    engine::Haptics::SetBackend(std::make_shared<engine::NullHaptics>());
    app::StartAtLevel(levelIndex);

    engine::Engine engine;
    engine.SetFrameTimingsEnabled(true);  // the phases are printed
    const double loadStart = CpuMicros();
    {
        engine::ContentLoader loader(engine);
        loader.SetSceneRequired(true);
        if (!loader.Load(content)) {
            std::fprintf(stderr, "%s", loader.ErrorReport().c_str());
            return run;
        }
        loader.LoadScene();
    }
    engine.Frame(kDt);  // the level is built in the first frame's starts
    run.loadMs = (CpuMicros() - loadStart) / 1000.0;
    run.loadedObjects = engine.objectCount();
    // The same play on both levels, however many random draws building the level took.
    engine::Random::InitState(7);
    if (const std::string missing = app::SetRandomInput(engine, 1); !missing.empty()) {
        std::fprintf(stderr, "bench_game: cannot play: %s\n", missing.c_str());
        return run;
    }
    for (int i = 0; i < kWarmFrames; ++i)
        engine.Frame(kDt);
    run.objects = engine.objectCount();

    // The game's own events tell when the run ends and the next one starts; their lines go
    // nowhere (written, they would allocate in the frame they tell of).
    Discard discard;
    std::ostream events(&discard);
    app::RunReport report(engine, events);
    app::AttachReporter(engine, report);
    auto ends = [&report] { return report.completed() + report.failed(); };

    double total = 0;
    for (int i = 0; i < kPlayFrames && ends() == 0; ++i) {
        const size_t objectsBefore = engine.objectCount();
        const long long allocationsBefore = bench::AllocationCount();
        const double start = CpuMicros();
        engine.Frame(kDt);
        total += CpuMicros() - start;
        ++run.playFrames;
        const engine::FrameTimings& timings = engine.frameTimings();
        for (size_t p = 0; p < timings.microseconds.size(); ++p)
            run.phaseUs[p] += timings.microseconds[p];
        const long long allocations = bench::AllocationCount() - allocationsBefore;
        if (engine.objectCount() == objectsBefore) {
            run.steadyAllocations += allocations;
            ++run.steadyFrames;
        }
    }
    for (double& us : run.phaseUs)
        us /= run.playFrames;
    run.frameUs = total / run.playFrames;

    // A run that ended: the restart, until as many frames after the next start as the first
    // run was given after the load.
    if (ends() > 0) {
        run.ended = report.failed() > 0 ? "failed" : "completed";
        const int started = report.started();
        int afterStart = -1;
        const double start = CpuMicros();
        for (int i = 0; i < kRestartFrames && afterStart < kWarmFrames; ++i) {
            engine.Frame(kDt);
            ++run.restartFrames;
            if (afterStart >= 0 || report.started() > started)
                ++afterStart;
        }
        run.restartMs = (CpuMicros() - start) / 1000.0;
    }
    app::DetachReporter();
    run.ok = true;
    return run;
}

}  // namespace

int main() {
    app::RegisterEngineTypes();
    app::RegisterGame();
    const fs::path content = BRIDGEWOOD_BENCH_CONTENT_DIR;
    const Choice level = ChooseLevel(content);
    if (level.index < 0) {
        std::printf("bench_game: no level to play in %s\n", content.string().c_str());
        return 1;
    }
    std::printf("level: %s (index %d, %d trees, %d objects in its file)\n", level.name.c_str(),
                level.index, level.trees, level.objects);

    const fs::path scaledDir = ScaledContent(content, level.name, kScale);
    if (scaledDir.empty())
        return 1;
    // The plays of the two levels take turns, so that a slow spell of the machine falls on both.
    std::vector<Run> bases, scaleds;
    for (int i = 0; i < kPlays; ++i) {
        bases.push_back(Play(content, level.index));
        scaleds.push_back(Play(scaledDir, level.index));
        if (!bases.back().ok || !scaleds.back().ok) {
            fs::remove_all(scaledDir);
            return 1;
        }
    }
    fs::remove_all(scaledDir);
    // The play whose frame is the median stands for the level; each figure is its own median.
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? -1.0 : v[v.size() / 2];
    };
    auto figure = [&](const std::vector<Run>& runs, auto of) {
        std::vector<double> v;
        for (const Run& r : runs)
            if (of(r) >= 0)
                v.push_back(of(r));
        return median(v);
    };
    auto middle = [&](const std::vector<Run>& runs) {
        const double frame = figure(runs, [](const Run& r) { return r.frameUs; });
        for (const Run& r : runs)
            if (r.frameUs == frame)
                return r;
        return runs.front();
    };
    Run base = middle(bases);
    Run scaled = middle(scaleds);
    base.loadMs = figure(bases, [](const Run& r) { return r.loadMs; });
    scaled.loadMs = figure(scaleds, [](const Run& r) { return r.loadMs; });
    base.restartMs = figure(bases, [](const Run& r) { return r.restartMs; });
    scaled.restartMs = figure(scaleds, [](const Run& r) { return r.restartMs; });

    auto printPlay = [](const char* prefix, const Run& run) {
        std::printf("%splay frames: %d of %d%s%s\n", prefix, run.playFrames, kPlayFrames,
                    run.ended.empty() ? "" : ", until the run ", run.ended.c_str());
    };
    auto printRestart = [](const char* prefix, const Run& run) {
        if (run.restartMs >= 0)
            std::printf("%slevel restart: %.2f ms (%d frames, until %d after the next start)\n",
                        prefix, run.restartMs, run.restartFrames, kWarmFrames);
    };
    auto perThousand = [](const Run& run) {
        return run.loadedObjects > 0 ? run.loadMs * 1000.0 / static_cast<double>(run.loadedObjects)
                                     : 0.0;
    };
    std::printf("plays of each level: %d, interleaved; medians of CPU time\n", kPlays);
    std::printf("objects in play: %zu, %dx level: %zu\n", base.objects, kScale, scaled.objects);
    std::printf("level load: %.2f ms\n", base.loadMs);
    printPlay("", base);
    std::printf("game frame: %.2f us\n", base.frameUs);
    for (size_t p = 0; p < engine::FrameTimings::kPhaseCount; ++p)
        std::printf("  %-14s %8.2f us\n", engine::FrameTimings::kNames[p], base.phaseUs[p]);
    std::printf("steady frames: %d of %d\n", base.steadyFrames, base.playFrames);
    bench::PrintAllocationsPerFrame(base.steadyAllocations, base.steadyFrames);
    printRestart("", base);
    std::printf("scaled level load: %.2f ms\n", scaled.loadMs);
    std::printf("load per 1000 objects: %.3f ms (1x, %zu objects), %.3f ms (%dx, %zu objects)\n",
                perThousand(base), base.loadedObjects, perThousand(scaled), kScale,
                scaled.loadedObjects);
    printPlay("scaled ", scaled);
    std::printf("scaled level frame: %.2f us\n", scaled.frameUs);
    for (size_t p = 0; p < engine::FrameTimings::kPhaseCount; ++p)
        std::printf("  %-14s %8.2f us\n", engine::FrameTimings::kNames[p], scaled.phaseUs[p]);
    if (scaled.playFrames != base.playFrames)
        std::printf("note: the two runs differ (%d and %d play frames)\n", base.playFrames,
                    scaled.playFrames);
    std::printf("scaled level cost ratio: %.3f\n", scaled.frameUs / base.frameUs);
    if (scaled.restartMs >= 0)
        std::printf("scaled transition: %.2f ms (%d frames, until %d after the next start)\n",
                    scaled.restartMs, scaled.restartFrames, kWarmFrames);
    else
        std::printf(
            "scaled transition: unavailable (the %dx level's run did not end in %d frames)\n",
            kScale, kPlayFrames);
    return 0;
}
