#pragma once

#include <memory>

#include "engine/core/WindowHost.hpp"

namespace engine::devview {

// The desktop window, its renderer and SDL input, with the development view over it (F1).
std::unique_ptr<WindowHost> CreateDesktopWindow();

}  // namespace engine::devview
