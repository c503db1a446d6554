#pragma once

#include <memory>
#include <string>

#include "engine/core/WindowHost.hpp"

namespace app {

// The window of a windowed run, not yet open; null, with the reason in `error`, in a build that
// has none.
std::unique_ptr<engine::WindowHost> MakeWindow(std::string& error);

}  // namespace app
