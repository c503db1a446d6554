#pragma once

#include <functional>
#include <string>
#include <vector>

namespace engine {

class Engine;

struct WindowOptions {
    int width = 540;
    int height = 960;
    std::string title;  // the window's caption; the game names it
    bool devViewAvailable = true;
};

// What reloading the content from disk came to: a line for the log and every error found. With
// errors the running content stays.
struct ContentReloadResult {
    std::string status;
    std::vector<std::string> errors;
};
using ContentReload = std::function<ContentReloadResult()>;

// The desktop window, its GPU renderer, SDL input and the development view. The host makes one
// only for windowed runs, so a headless run opens neither SDL video nor GL. Rendering itself runs
// as an engine system inside Engine::Frame.
class WindowHost {
public:
    virtual ~WindowHost() = default;
    // Opens the window and GL context and plugs the renderer, UI drawing and SDL pointer input
    // into the engine; false with a message (no display, no GL 3.3) otherwise.
    virtual bool Open(Engine& engine, const WindowOptions& options, std::string& error) = 0;
    // Handles window events; false once the user closed the window.
    virtual bool PollEvents() = 0;
    // Shows the frame rendered by the last Engine::Frame.
    virtual void Present() = 0;
    // Writes the frame rendered by the last Engine::Frame as a PNG (folders created as needed).
    virtual bool SaveScreenshot(const std::string& path, std::string& error) = 0;
    virtual void Close() = 0;
    // What F5 runs; its outcome shows in the development view.
    virtual void SetContentReload(ContentReload reload) { (void)reload; }
    // Opens the development view with the object of that name selected ("" selects nothing).
    virtual void OpenDevView(const std::string& selectName) { (void)selectName; }
};

}  // namespace engine
