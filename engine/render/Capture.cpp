/*
 * Routes screenshots and clipboard text to backends installed at run time, all held in one shared
 * CaptureState. Without a backend, a screenshot reports an error and the clipboard uses a string
 * in memory.
 */
#include "engine/render/Capture.hpp"

#include "engine/core/reflect/Registry.hpp"

namespace engine {
namespace {

struct CaptureState {
    ScreenCapture::Backend screenshot;
    Clipboard::Backend clipboard;
    std::string memoryClipboard;
};
CaptureState& State() {
    // Built on first use, so a backend can be set even during another file's static
    // initialisation.
    static CaptureState state;
    return state;
}

}  // namespace

bool ScreenCapture::CaptureScreenshot(const std::string& path, std::string& error) {
    if (!State().screenshot) {
        error = "no window to take a screenshot of (" + path + " not written)";
        return false;
    }
    return State().screenshot(path, error);
}

void ScreenCapture::SetBackend(Backend backend) {
    State().screenshot = std::move(backend);
}

void Clipboard::SetText(const std::string& text) {
    if (State().clipboard.set)
        State().clipboard.set(text);
    else
        State().memoryClipboard = text;
}

std::string Clipboard::GetText() {
    if (State().clipboard.get)
        return State().clipboard.get();
    return State().memoryClipboard;
}

void Clipboard::SetBackend(Backend backend) {
    // Half a backend counts as none; otherwise text could be set in one place and read from the
    // other.
    if (!backend.set || !backend.get)
        backend = {};
    State().clipboard = std::move(backend);
}

void RegisterRenderTypes() {
    Registry::Instance().Register<WaterSurface>("WaterSurface");
}

}  // namespace engine
