#include "app/Host.hpp"

#include <dlfcn.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <thread>

#include "app/GameHooks.hpp"
#include "app/RunReport.hpp"
#include "engine/content/ContentLoader.hpp"
#include "engine/core/Engine.hpp"
#include "engine/core/Input.hpp"
#include "engine/core/WindowHost.hpp"
#include "engine/core/math/Random.hpp"
#include "engine/platform/Analytics.hpp"
#include "engine/platform/DataDir.hpp"
#include "engine/platform/Debug.hpp"
#include "engine/platform/FilePreferences.hpp"
#include "engine/platform/Haptics.hpp"
#include "engine/platform/JsonLinesAnalytics.hpp"
#include "engine/platform/PlayerPrefs.hpp"
#include "engine/platform/SdlRumbleHaptics.hpp"

namespace app {

namespace fs = std::filesystem;

fs::path ProgramDir() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::current_path(ec) : exe.parent_path();
}

fs::path ResolveContentDir(const HostOptions& options) {
    if (!options.contentDir.empty())
        return options.contentDir;
    std::error_code ec;
    const fs::path beside = ProgramDir() / "content";
    if (fs::is_directory(beside, ec))
        return beside;
#ifdef BRIDGEWOOD_SOURCE_CONTENT_DIR
    return BRIDGEWOOD_SOURCE_CONTENT_DIR;
#else
    return beside;
#endif
}

int ValidateCommand(const HostOptions& options) {
    const fs::path dir = ResolveContentDir(options);
    const std::vector<engine::ContentError> errors = engine::ValidateContent(dir);
    for (const auto& e : errors)
        std::cerr << e.ToString() << "\n";
    if (!errors.empty()) {
        std::cerr << errors.size() << (errors.size() == 1 ? " error" : " errors") << " in "
                  << dir.string() << "\n";
        return 1;
    }
    std::cout << "content is valid: " << dir.string() << "\n";
    return 0;
}

namespace {

// Preferences, analytics and the log file live in the data dir.
bool SetUpDataDir(const HostOptions& options) {
    const fs::path dir =
        options.dataDir.empty() ? engine::DefaultDataDir() : fs::path(options.dataDir);
    if (!engine::EnsureDirectory(dir)) {
        std::cerr << "bridgewood: cannot use the data folder " << dir.string() << "\n";
        return false;
    }
    engine::SetDataDir(dir);
    engine::Debug::SetLogFile(engine::LogFilePath(dir));
    engine::PlayerPrefs::SetStore(
        std::make_shared<engine::FilePreferences>(engine::PreferencesFile(dir)));
    engine::Analytics::SetBackend(
        std::make_shared<engine::JsonLinesAnalytics>(engine::AnalyticsFile(dir)));
    return true;
}

bool SetUpInput(const HostOptions& options, engine::Engine& engine, uint32_t seed) {
    if (options.input == "script") {
        std::ifstream in(options.inputScript, std::ios::binary);
        if (!in) {
            std::cerr << "bridgewood: cannot read the input script " << options.inputScript << "\n";
            return false;
        }
        std::ostringstream text;
        text << in.rdbuf();
        std::vector<engine::ScriptedPointerSource::Step> steps;
        std::string error;
        if (!engine::ScriptedPointerSource::Parse(text.str(), steps, error)) {
            std::cerr << "bridgewood: " << options.inputScript << ": " << error << "\n";
            return false;
        }
        engine.SetPointerSource(std::make_shared<engine::ScriptedPointerSource>(std::move(steps)));
    } else if (options.input == "random") {
        if (!SetRandomInput(engine, seed))
            std::cerr << "bridgewood: --input random needs the game's random player, which this "
                         "build does not have; running without input\n";
    }
    return true;
}

// Loads the content and wakes the scene; false (errors printed) when the content is bad.
bool LoadContent(engine::Engine& engine, const fs::path& dir) {
    engine::ContentLoader loader(engine);
    if (!loader.Load(dir)) {
        std::cerr << loader.ErrorReport() << "bridgewood: the content in " << dir.string()
                  << " has errors (see above); run with --validate to check it\n";
        return false;
    }
    if (!loader.hasScene())
        std::cerr << "bridgewood: no scene.json in " << dir.string()
                  << ": running an empty scene\n";
    loader.LoadScene();
    return true;
}

struct WindowModule {
    engine::WindowHost* host = nullptr;
    std::string error;
};

// The window, renderer and SDL input are a separate module so that headless runs need neither
// SDL video nor GL. It is looked for beside the program, then where the build put it.
WindowModule LoadWindowModule() {
    std::vector<fs::path> candidates = {ProgramDir() / "libbridgewood_window.so"};
#ifdef BRIDGEWOOD_WINDOW_MODULE
    candidates.emplace_back(BRIDGEWOOD_WINDOW_MODULE);
#endif
    WindowModule m;
    for (const fs::path& path : candidates) {
        std::error_code ec;
        if (!fs::exists(path, ec))
            continue;
        // Never closed: the engine keeps systems whose code lives in the module.
        void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!lib) {
            m.error = dlerror();
            continue;
        }
        auto create = reinterpret_cast<engine::CreateWindowHostFn>(
            dlsym(lib, engine::kCreateWindowHostSymbol));
        if (!create) {
            m.error = path.string() + " has no " + engine::kCreateWindowHostSymbol;
            continue;
        }
        m.host = create();
        if (m.host)
            return m;
        m.error = path.string() + " made no window host";
    }
    if (m.error.empty())
        m.error = "the window module (libbridgewood_window.so) is not built";
    return m;
}

int RunHeadless(const HostOptions& options, engine::Engine& engine, RunReport& report) {
    const int frames = options.frames.value_or(kDefaultHeadlessFrames);
    constexpr float kDt = 1.0f / 60.0f;
    for (int i = 0; i < frames; ++i)
        engine.Frame(kDt);
    CollectTotals(engine, report);
    report.Summary(frames);
    engine.Quit();
    return 0;
}

int RunWindowed(const HostOptions& options, engine::Engine& engine, engine::WindowHost& window,
                RunReport& report) {
    using Clock = std::chrono::steady_clock;
    int frame = 0;
    bool shotTaken = false;
    Clock::time_point last = Clock::now();
    float dt = 1.0f / 60.0f;
    int code = 0;
    while (window.PollEvents()) {
        const Clock::time_point start = Clock::now();
        if (frame > 0)
            dt = std::chrono::duration<float>(start - last).count();
        last = start;
        engine.Frame(dt);
        window.Present();
        ++frame;
        if (!options.screenshot.empty() && !shotTaken && frame == options.atFrame) {
            shotTaken = true;
            std::string error;
            if (!window.SaveScreenshot(options.screenshot, error)) {
                std::cerr << "bridgewood: screenshot failed: " << error << "\n";
                code = 1;
            }
        }
        if (options.frames && frame >= *options.frames)
            break;
        const int fps = engine.time().targetFrameRate;
        if (fps > 0)
            std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(
                                                      std::chrono::duration<double>(1.0 / fps)));
    }
    if (!options.screenshot.empty() && !shotTaken) {
        std::cerr << "bridgewood: the run ended before frame " << options.atFrame
                  << "; no screenshot was taken\n";
        code = 1;
    }
    CollectTotals(engine, report);
    report.Summary(frame);
    engine.Quit();
    return code;
}

}  // namespace

int RunCommand(const HostOptions& options) {
    if (options.headless && !options.screenshot.empty()) {
        std::cerr << "bridgewood: --screenshot needs the window (a headless run draws nothing)\n";
        return 2;
    }
    const uint32_t seed = options.seed.value_or(kDefaultSeed);
    engine::Random::InitState(seed);
    if (!SetUpDataDir(options))
        return 1;

    engine::Engine engine;
    std::unique_ptr<engine::WindowHost> window;
    if (!options.headless) {
        WindowModule module = LoadWindowModule();
        window.reset(module.host);
        std::string error = module.error;
        if (window && !window->Open(engine, engine::WindowOptions{}, error))
            window.reset();
        if (!window) {
            std::cerr << "bridgewood: cannot open the window: " << error
                      << "\nWith no display, run it with --headless (for example: --headless "
                         "--frames 600 --input random).\n";
            return 1;
        }
        engine::Haptics::SetBackend(std::make_shared<engine::SdlRumbleHaptics>());
    }
    auto finish = [&](int code) {
        if (window)
            window->Close();
        return code;
    };

    if (options.level && !StartAtLevel(*options.level))
        std::cerr << "bridgewood: --level needs the game's level manager, which this build does "
                     "not have; ignored\n";
    if (!LoadContent(engine, ResolveContentDir(options)))
        return finish(1);
    if (!SetUpInput(options, engine, seed))
        return finish(2);
    RunReport report(engine, std::cout);
    AttachReporter(engine, report);
    // Gone before the report, so nothing raised while the engine tears down reaches it.
    struct ReporterScope {
        ~ReporterScope() { DetachReporter(); }
    } reporterScope;
    if (!window)
        return RunHeadless(options, engine, report);
    return finish(RunWindowed(options, engine, *window, report));
}

}  // namespace app
