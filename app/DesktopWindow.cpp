/*
 * Makes the host's window with the engine's desktop window factory, leaving the error string
 * untouched.
 */
#include "engine/devview/DesktopWindow.hpp"
#include "app/Window.hpp"

namespace app {

std::unique_ptr<engine::WindowHost> MakeWindow(std::string&) {
    return engine::devview::CreateDesktopWindow();
}

}  // namespace app
