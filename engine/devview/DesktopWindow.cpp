/*
 * Builds the SDL window host and passes it a newly made development view to own.
 */
#include "engine/devview/DesktopWindow.hpp"

#include "engine/devview/DevView.hpp"
#include "engine/render/SdlWindowHost.hpp"

namespace engine::devview {

std::unique_ptr<WindowHost> CreateDesktopWindow() {
    return std::make_unique<render::SdlWindowHost>(std::make_unique<DevView>());
}

}  // namespace engine::devview
