// The whole game on the shipped level with the most trees (the longest of those), played
// headless at 60 frames a second by the game's random player, as `--input random` plays it: its
// touches cost what a player's do, where the autoplayer's look-ahead would be counted as the
// game's own work.
//
// Prints the level load (content read and checked, scene woken, level built), the mean frame
// over the play frames with each phase of the frame, the heap allocations of a steady frame (one
// in which the game makes or removes no object), and the cost of a frame on a copy of the level
// with four times its objects (three more copies of everything beside the track) over the cost
// on the level itself.
//
// The play frames are those of one run of the level, from its start (after the load, the waiting
// screen and the first touch) until it ends or 25 s have passed. A run that ends in time is
// followed by a restart (the popup, the level built again, the next run's start): that is a load,
// timed and printed on its own line for both levels rather than mixed into the frame.

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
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
using Clock = std::chrono::steady_clock;

namespace {

constexpr float kDt = 1.0f / 60.0f;
constexpr int kWarmFrames = 60;      // the waiting screen, the first touch, the run's start
constexpr int kPlayFrames = 1500;    // 25 s of play at most
constexpr int kRestartFrames = 600;  // for the next run to start, at most
constexpr int kScale = 4;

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

// The listed level with the most trees; of those, the one with the most objects.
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
        if (best.index < 0 || trees > best.trees || (trees == best.trees && objects > best.objects))
            best = {listed[i], static_cast<int>(i), trees, objects};
    }
    return best;
}

// A copy of the content whose chosen level holds its objects `scale` times: the extra copies
// stand beside the track, 40 units apart, where the run never goes.
fs::path ScaledContent(const fs::path& content, const std::string& level, int scale) {
    const fs::path dir = fs::temp_directory_path() / "bridgewood-bench-scaled-content";
    fs::remove_all(dir);
    fs::copy(content, dir, fs::copy_options::recursive);
    const fs::path file = dir / "levels" / (level + ".json");
    Json j = ReadJson(file);
    const Json original = j.value("children", Json::array());
    for (int k = 1; k < scale; ++k) {
        Json copy = {{"name", "Copy" + std::to_string(k)},
                     {"transform", {{"position", {40.0 * k, 0, 0}}}},
                     {"children", original}};
        j["children"].push_back(copy);
    }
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
    const Clock::time_point loadStart = Clock::now();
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
    run.loadMs = std::chrono::duration<double, std::milli>(Clock::now() - loadStart).count();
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
        const Clock::time_point start = Clock::now();
        engine.Frame(kDt);
        total += std::chrono::duration<double, std::micro>(Clock::now() - start).count();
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
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < kRestartFrames && afterStart < kWarmFrames; ++i) {
            engine.Frame(kDt);
            ++run.restartFrames;
            if (afterStart >= 0 || report.started() > started)
                ++afterStart;
        }
        run.restartMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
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

    const Run base = Play(content, level.index);
    if (!base.ok)
        return 1;
    const fs::path scaledDir = ScaledContent(content, level.name, kScale);
    const Run scaled = Play(scaledDir, level.index);
    fs::remove_all(scaledDir);
    if (!scaled.ok)
        return 1;

    auto printPlay = [](const char* prefix, const Run& run) {
        std::printf("%splay frames: %d of %d%s%s\n", prefix, run.playFrames, kPlayFrames,
                    run.ended.empty() ? "" : ", until the run ", run.ended.c_str());
    };
    auto printRestart = [](const char* prefix, const Run& run) {
        if (run.restartMs >= 0)
            std::printf("%slevel restart: %.2f ms (%d frames, until %d after the next start)\n",
                        prefix, run.restartMs, run.restartFrames, kWarmFrames);
    };
    std::printf("objects in play: %zu, scaled copy: %zu\n", base.objects, scaled.objects);
    std::printf("level load: %.2f ms\n", base.loadMs);
    printPlay("", base);
    std::printf("game frame: %.2f us\n", base.frameUs);
    for (size_t p = 0; p < engine::FrameTimings::kPhaseCount; ++p)
        std::printf("  %-14s %8.2f us\n", engine::FrameTimings::kNames[p], base.phaseUs[p]);
    std::printf("steady frames: %d of %d\n", base.steadyFrames, base.playFrames);
    bench::PrintAllocationsPerFrame(base.steadyAllocations, base.steadyFrames);
    printRestart("", base);
    std::printf("scaled level load: %.2f ms\n", scaled.loadMs);
    printPlay("scaled ", scaled);
    std::printf("scaled level frame: %.2f us\n", scaled.frameUs);
    for (size_t p = 0; p < engine::FrameTimings::kPhaseCount; ++p)
        std::printf("  %-14s %8.2f us\n", engine::FrameTimings::kNames[p], scaled.phaseUs[p]);
    printRestart("scaled ", scaled);
    if (scaled.playFrames != base.playFrames)
        std::printf("note: the two runs differ (%d and %d play frames)\n", base.playFrames,
                    scaled.playFrames);
    std::printf("scaled level cost ratio: %.3f\n", scaled.frameUs / base.frameUs);
    return 0;
}
