#include <memory>

#include "engine/devview/DevView.hpp"
#include "engine/render/SdlWindowHost.hpp"

// The entry point the host looks up after loading the window module.
extern "C" __attribute__((visibility("default"))) engine::WindowHost*
bridgewood_create_window_host() {
    return new engine::render::SdlWindowHost(std::make_unique<engine::devview::DevView>());
}
