#include "app/Host.hpp"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <chrono>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>

#include "app/GameHooks.hpp"
#include "app/RunReport.hpp"
#include "app/Window.hpp"
#include "engine/content/ContentLoader.hpp"
#include "engine/content/ContentReload.hpp"
#include "engine/core/Engine.hpp"
#include "engine/core/FileRead.hpp"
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
#include "engine/platform/PointerRecorder.hpp"
#include "engine/platform/SdlRumbleHaptics.hpp"
#include "engine/render/Capture.hpp"
#include "engine/tween/Tween.hpp"

namespace app {

namespace fs = std::filesystem;

// Uses Linux's link to the running executable, so the answer does not depend on the folder the
// program was started from. The current folder is only the fallback when the link cannot be read.
fs::path ProgramDir() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::current_path(ec) : exe.parent_path();
}

// A folder named in the options wins and is returned unchecked, so a wrong one shows up as a load
// error instead of being replaced by another. Next comes the folder beside the program, then the
// source tree if the build recorded it.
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

// Lists every error found rather than stopping at the first. Errors go to the error stream and the
// success line to standard output.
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

constexpr const char* kNoDisplayHint =
    "With no display, run it with --headless (for example: --headless --frames 600 --input "
    "random), or set SDL_VIDEODRIVER=offscreen to draw off screen on purpose.\n";

// A run started with --level is a try of that level: it reads the saved preferences but keeps
// every change in memory, so the player's saved progress and settings stay as they were.
std::shared_ptr<engine::PreferencesStore> PreferencesForRun(const HostOptions& options,
                                                            const fs::path& file) {
    if (!options.level)
        return std::make_shared<engine::FilePreferences>(file);
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    engine::PreferencesParseResult saved = engine::ParsePreferences(text.str());
    if (in && !saved.ok)
        std::cerr << "bridgewood: " << file.string() << ": " << saved.error
                  << "; this run starts from no saved preferences and leaves the file as it is\n";
    return std::make_shared<engine::MemoryPreferences>(saved.ok ? std::move(saved.entries)
                                                                : engine::PreferenceMap{});
}

// Where --screenshot will write, tried before the first frame so that a run of thousands of
// frames does not end on a picture it could never write. The file is made and removed again
// (an existing one is left untouched), since only the system knows whether the folder takes it.
bool CheckScreenshotPath(const std::string& path, std::string& error) {
    std::error_code ec;
    const fs::path file(path);
    const fs::path parent = file.parent_path();
    if (!parent.empty() && !fs::is_directory(parent, ec)) {
        fs::create_directories(parent, ec);
        if (ec) {
            error = "cannot create the folder " + parent.string() + ": " + ec.message();
            return false;
        }
    }
    if (fs::is_directory(file, ec)) {
        error = "cannot write " + path + ": it is a folder";
        return false;
    }
    const bool existed = fs::exists(file, ec);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        const int openErrno = errno;
        const fs::path folder = parent.empty() ? fs::path(".") : parent;
        // A folder such as /proc exists yet refuses new files with "No such file or directory".
        if (openErrno == ENOENT && fs::is_directory(folder, ec))
            error = "cannot write " + path + ": the folder " + folder.string() +
                    " does not take new files";
        else
            error = "cannot write " + path + ": " + std::strerror(openErrno);
        return false;
    }
    ::close(fd);
    if (!existed)
        fs::remove(file, ec);
    return true;
}

// Preferences, analytics and the log file live in the data dir.
bool SetUpDataDir(const HostOptions& options) {
    const fs::path dir = options.dataDir ? fs::path(*options.dataDir) : engine::DefaultDataDir();
    if (!engine::EnsureDirectory(dir)) {
        std::cerr << "bridgewood: cannot use the data folder " << dir.string() << "\n";
        return false;
    }
    engine::SetDataDir(dir);
    engine::Debug::SetLogFile(engine::LogFilePath(dir));
    engine::PlayerPrefs::SetStore(PreferencesForRun(options, engine::PreferencesFile(dir)));
    engine::Analytics::SetBackend(
        std::make_shared<engine::JsonLinesAnalytics>(engine::AnalyticsFile(dir)));
    return true;
}

// Hours of recorded pointer events; a larger file is not a script.
constexpr std::uintmax_t kMaxInputScriptBytes = 16 * 1024 * 1024;

bool SetUpInput(const HostOptions& options, engine::Engine& engine, uint32_t seed) {
    if (options.input == "script") {
        std::string text;
        std::string error;
        if (!engine::ReadRegularFile(options.inputScript, kMaxInputScriptBytes, text, error)) {
            std::cerr << "bridgewood: cannot read the input script " << options.inputScript
                      << ": it " << error << "\n";
            return false;
        }
        std::vector<engine::ScriptedPointerSource::Step> steps;
        if (!engine::ScriptedPointerSource::Parse(text, steps, error)) {
            std::cerr << "bridgewood: " << options.inputScript << ": " << error << "\n";
            return false;
        }
        engine.SetPointerSource(std::make_shared<engine::ScriptedPointerSource>(std::move(steps)));
    } else if (options.input == "random") {
        if (const std::string missing = SetRandomInput(engine, seed); !missing.empty()) {
            std::cerr << "bridgewood: --input random cannot play: " << missing << "\n";
            return false;
        }
    } else if (options.input == "autoplay") {
        if (const std::string missing = SetAutoplayInput(engine); !missing.empty()) {
            std::cerr << "bridgewood: --input autoplay cannot play: " << missing << "\n";
            return false;
        }
    }
    return true;
}

// F5 in the window. Tweens and delayed calls hold pointers into the old scene, so they go first.
engine::ContentReloadResult ReloadFromDisk(engine::Engine& engine, const fs::path& dir) {
    engine::ContentReloadResult result =
        engine::ReloadContent(engine, dir, [] { engine::tween::KillAll(); });
    // Failures are logged as warnings and also returned, so the window that asked for the reload
    // gets them too.
    if (result.errors.empty()) {
        engine::Debug::Log("Content reload: " + result.status);
    } else {
        engine::Debug::LogWarning("Content reload: " + result.status);
        for (const std::string& e : result.errors)
            engine::Debug::LogWarning(e);
    }
    return result;
}

// Wraps the run's pointer source so every event it gives is written to `path`.
bool StartRecording(engine::Engine& engine, const std::string& path) {
    auto out = std::make_unique<std::ofstream>(path, std::ios::binary | std::ios::trunc);
    // Checked before the source is swapped, so a file that cannot be opened leaves the engine's
    // input as it was.
    if (!*out) {
        std::cerr << "bridgewood: cannot write the recording " << path << "\n";
        return false;
    }
    // The recorder takes over the file and wraps the source in use at this moment. It must
    // therefore come after SetUpInput, which would otherwise replace the recorder.
    engine.SetPointerSource(std::make_shared<engine::RecordingPointerSource>(
        engine.sharedPointerSource(), std::move(out)));
    return true;
}

// Loads the content and wakes the scene; false (errors printed) when the content is bad.
bool LoadContent(engine::Engine& engine, const fs::path& dir) {
    engine::ContentLoader loader(engine);
    loader.SetSceneRequired(true);
    // The whole content is checked before LoadScene, so no object wakes from content with errors.
    if (!loader.Load(dir)) {
        std::cerr << loader.ErrorReport() << "bridgewood: the content in " << dir.string()
                  << " has errors (see above); run with --validate to check it\n";
        return false;
    }
    loader.LoadScene();
    return true;
}

// Steps a fixed time as fast as the machine allows, so 600 frames are always ten seconds of game
// time. It runs the full count even if a level ends earlier.
int RunHeadless(const HostOptions& options, engine::Engine& engine, RunReport& report) {
    const int frames = options.frames.value_or(kDefaultHeadlessFrames);
    constexpr float kDt = 1.0f / 60.0f;
    for (int i = 0; i < frames; ++i)
        engine.Frame(kDt);
    // The totals are read from live game objects, so this has to come before Quit.
    CollectTotals(engine, report);
    report.Summary(frames);
    engine.Quit();
    return 0;
}

// Off-screen drivers draw where nobody sees; SDL falls back to one when there is no display.
bool IsHiddenVideoDriver(const char* driver) {
    // SDL returns null when no video driver is running; that counts as not hidden.
    const std::string name = driver ? driver : "";
    return name == "offscreen" || name == "dummy";
}

// A hidden driver is used only when SDL_VIDEODRIVER asks for it by name.
bool HiddenDriverAskedFor(const char* driver) {
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    // A search within the text, because SDL accepts a list: with x11,offscreen the offscreen
    // driver counts as asked for.
    return asked && driver && std::string(asked).find(driver) != std::string::npos;
}

int RunWindowed(const HostOptions& options, engine::Engine& engine, engine::WindowHost& window,
                RunReport& report) {
    using Clock = std::chrono::steady_clock;
    constexpr float kFixedDt = 1.0f / 60.0f;
    // Pictures and scripted runs step fixed game time, so a loaded machine draws the same frames.
    // A recorded run too, so that its replay meets every event in the same frame.
    const bool fixedStep =
        options.screenshot.has_value() || options.input == "script" || !options.record.empty();
    // Without --frames a screenshot run ends once its picture is written; 0 runs until closed.
    const int lastFrame =
        options.frames.value_or(options.screenshot ? options.screenshotFrame() : 0);
    int frame = 0;
    bool shotTaken = false;
    Clock::time_point last = Clock::now();
    float dt = kFixedDt;
    int code = 0;
    while (window.PollEvents()) {
        const Clock::time_point start = Clock::now();
        if (frame > 0 && !fixedStep)
            dt = std::chrono::duration<float>(start - last).count();
        last = start;
        engine.Frame(dt);
        window.Present();
        ++frame;
        if (options.screenshot && !shotTaken && frame == options.screenshotFrame()) {
            shotTaken = true;
            std::string error;
            if (!window.SaveScreenshot(*options.screenshot, error)) {
                std::cerr << "bridgewood: --screenshot: " << error << "\n";
                code = 1;
                break;
            }
        }
        if (lastFrame > 0 && frame >= lastFrame)
            break;
        // A picture's frames step fixed game time, so waiting for the wall clock would only
        // make the run longer: they go as fast as the machine draws them.
        const int fps = engine.time().targetFrameRate;
        if (fps > 0 && !options.screenshot)
            std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(
                                                      std::chrono::duration<double>(1.0 / fps)));
    }
    if (options.screenshot && !shotTaken) {
        std::cerr << "bridgewood: the window was closed before frame " << options.screenshotFrame()
                  << "; no screenshot was written\n";
        code = 1;
    }
    CollectTotals(engine, report);
    report.Summary(frame);
    engine.Quit();
    return code;
}

}  // namespace

int RunCommand(const HostOptions& options) {
    if (options.screenshot && options.screenshot->empty()) {
        std::cerr << "bridgewood: --screenshot: cannot write the picture: the file name is "
                     "empty\n";
        return 1;
    }
    if (std::string error; options.screenshot && !CheckScreenshotPath(*options.screenshot, error)) {
        std::cerr << "bridgewood: --screenshot: " << error << "\n";
        return 1;
    }
    const uint32_t seed = options.seed.value_or(kDefaultSeed);
    engine::Random::InitState(seed);
    if (!SetUpDataDir(options))
        return 1;

    engine::Engine engine;
    std::unique_ptr<engine::WindowHost> window;
    if (!options.headless) {
        std::string error;
        window = MakeWindow(error);
        engine::WindowOptions windowOptions;
        windowOptions.title = WindowTitle();
        if (!window || !window->Open(engine, windowOptions, error)) {
            std::cerr << "bridgewood: cannot open the window: " << error << "\n" << kNoDisplayHint;
            return 1;
        }
        const char* driver = SDL_GetCurrentVideoDriver();
        if (IsHiddenVideoDriver(driver) && !HiddenDriverAskedFor(driver)) {
            window->Close();
            std::cerr << "bridgewood: there is no display: SDL fell back to its '" << driver
                      << "' video driver, which shows nothing\n"
                      << kNoDisplayHint;
            return 1;
        }
        engine::Haptics::SetBackend(std::make_shared<engine::SdlRumbleHaptics>());
        // The game's own screenshots name relative files; they land in the data dir, whatever
        // folder the program was started from. --screenshot FILE is an ordinary path.
        engine::ScreenCapture::SetBackend(
            [host = window.get()](const std::string& path, std::string& captureError) {
                const fs::path file(path);
                const fs::path where =
                    file.is_relative() && !path.empty() ? engine::DataDir() / file : file;
                return host->SaveScreenshot(where.string(), captureError);
            });
    }
    auto finish = [&](int code) {
        if (window)
            window->Close();
        return code;
    };

    if (options.level)
        StartAtLevel(*options.level);
    if (!LoadContent(engine, ResolveContentDir(options)))
        return finish(1);
    if (!SetUpInput(options, engine, seed))
        return finish(1);
    if (!options.record.empty() && !StartRecording(engine, options.record))
        return finish(1);
    if (window) {
        const fs::path contentDir = ResolveContentDir(options);
        window->SetContentReload(
            [&engine, contentDir] { return ReloadFromDisk(engine, contentDir); });
        if (options.devView)
            window->OpenDevView(*options.devView);
    }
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
