#include "app/Window.hpp"

namespace app {

// The host built for node draws nothing: it runs headless.
std::unique_ptr<engine::WindowHost> MakeWindow(std::string& error) {
    error = "this build of the program has no window";
    return nullptr;
}

}  // namespace app
