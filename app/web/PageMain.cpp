// The game in a browser page: the same engine, game and content as the desktop, on the page's
// canvas through SDL's Emscripten video (WebGL 2), driven by the browser's frames. What differs
// from the desktop host lives here: the page's query for the flags, the data folder kept in
// IndexedDB, the phone's vibration for haptics, and the browser console for every line.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/EngineModules.hpp"
#include "app/GameHooks.hpp"
#include "app/RunReport.hpp"
#include "app/web/PageQuery.hpp"
#include "app/web/WebPlatform.hpp"
#include "engine/content/ContentLoader.hpp"
#include "engine/core/Engine.hpp"
#include "engine/core/math/Random.hpp"
#include "engine/platform/Analytics.hpp"
#include "engine/platform/Clock.hpp"
#include "engine/platform/DataDir.hpp"
#include "engine/platform/DateTime.hpp"
#include "engine/platform/Debug.hpp"
#include "engine/platform/FilePreferences.hpp"
#include "engine/platform/Haptics.hpp"
#include "engine/platform/PlayerPrefs.hpp"
#include "engine/render/SdlWindowHost.hpp"

// The page's side of these is in page-pre.js and index.html. Their bodies are JavaScript, which
// the formatter would take for C++.
// clang-format off
EM_JS(char*, bw_page_query, (), { return allocateUTF8(location.search); });
// Browsers refuse (and complain of) a vibration before the player has touched the page.
EM_JS(void, bw_vibrate, (int milliseconds), {
    if (typeof navigator.vibrate != 'function')
        return;
    if (navigator.userActivation && !navigator.userActivation.hasBeenActive)
        return;
    navigator.vibrate(milliseconds);
});
EM_JS(void, bw_write_back, (), { Module['bridgewoodWriteBack'](); });
EM_JS(void, bw_console, (int level, const char* text), {
    const line = UTF8ToString(text);
    if (level >= 2)
        console.error(line);
    else if (level == 1)
        console.warn(line);
    else
        console.log(line);
});
EM_JS(void, bw_page_state, (const char* state, const char* message),
      { Module['bridgewoodState'](UTF8ToString(state), UTF8ToString(message)); });

// clang-format on

namespace {

constexpr const char* kDataDir = "/data";
constexpr const char* kContentDir = "/content";

void Console(int level, const std::string& text) {
    bw_console(level, text.c_str());
}

// The analytics SDK's stand-in on the web: each record is one console line, as the desktop
// writes it to its file.
class ConsoleAnalytics final : public engine::AnalyticsSdk {
public:
    void GameStarted(const std::string& levelName) override {
        Write({{"event", "game_started"}, {"level", levelName}});
    }
    void GameFinished(bool completed, int score, const std::string& levelName) override {
        Write({{"event", "game_finished"},
               {"level", levelName},
               {"completed", completed},
               {"score", score}});
    }

private:
    static void Write(nlohmann::json record) {
        record["timestamp"] = engine::FormatIso(engine::LocalTime::Now());
        Console(0, "analytics " +
                       record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    }
};

struct Page {
    engine::Engine engine;
    engine::render::SdlWindowHost window{nullptr};
    std::unique_ptr<app::RunReport> report;
    double lastMs = 0;
    bool hidden = false;
};

Page* gPage = nullptr;

void Frame() {
    Page& page = *gPage;
    page.window.PollEvents();
    const double now = emscripten_get_now();
    const float dt = static_cast<float>((now - page.lastMs) / 1000.0);
    page.lastMs = now;
    // A hidden tab gets no frames in most browsers; one that still sends some does not move.
    if (page.hidden)
        return;
    page.engine.Frame(dt);
    page.window.Present();
}

// Hidden, the game's clock stops; shown again, it goes on from where it was, not by the time
// spent away.
EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* event, void*) {
    gPage->hidden = event->hidden;
    gPage->lastMs = emscripten_get_now();
    return EM_FALSE;
}

void SetUpPlatform() {
    engine::Debug::SetQuiet(true);
    engine::Debug::SetSink([](engine::LogLevel level, const std::string& message) {
        Console(level == engine::LogLevel::Error     ? 2
                : level == engine::LogLevel::Warning ? 1
                                                     : 0,
                message);
    });
    engine::SetDataDir(kDataDir);
    engine::PlayerPrefs::SetStore(std::make_shared<app::WriteBackPreferences>(
        std::make_shared<engine::FilePreferences>(engine::PreferencesFile(kDataDir)),
        [] { bw_write_back(); }));
    engine::Analytics::SetBackend(std::make_shared<ConsoleAnalytics>());
    engine::Haptics::SetBackend(
        std::make_shared<app::VibrationHaptics>([](int ms) { bw_vibrate(ms); }));
}

}  // namespace

int main() {
    app::RegisterEngineTypes();
    app::RegisterGame();
    SetUpPlatform();

    std::vector<std::string> errors;
    char* query = bw_page_query();
    const app::PageOptions options = app::ParsePageQuery(query, app::MaxStartLevel(), errors);
    std::free(query);
    for (const std::string& e : errors)
        Console(2, e);
    engine::Random::InitState(options.seed.value_or(1));
    if (options.level)
        app::StartAtLevel(*options.level);

    gPage = new Page;  // lives as long as the page
    Page& page = *gPage;
    std::string error;
    engine::WindowOptions windowOptions;
    windowOptions.title = app::WindowTitle();
    if (!page.window.Open(page.engine, windowOptions, error)) {
        bw_page_state("failed", ("The game cannot draw in this browser: " + error).c_str());
        return 1;
    }
    engine::ContentLoader loader(page.engine);
    loader.SetSceneRequired(true);
    if (!loader.Load(kContentDir)) {
        Console(2, loader.ErrorReport());
        bw_page_state("failed", "The game's content has errors; see the console.");
        return 1;
    }
    loader.LoadScene();
    if (options.input == "random") {
        if (const std::string missing = app::SetRandomInput(page.engine, options.seed.value_or(1));
            !missing.empty())
            Console(2, "bridgewood: ?input=random cannot play: " + missing);
    } else if (options.input == "autoplay") {
        if (const std::string missing = app::SetAutoplayInput(page.engine); !missing.empty())
            Console(2, "bridgewood: ?input=autoplay cannot play: " + missing);
    }
    page.report = std::make_unique<app::RunReport>(page.engine, std::cout);
    app::AttachReporter(page.engine, *page.report);

    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, OnVisibility);
    bw_page_state("playing", "");
    page.lastMs = emscripten_get_now();
    // The browser calls Frame once per display refresh; main returns and the page lives on.
    emscripten_set_main_loop(Frame, 0, EM_FALSE);
    return 0;
}
