#pragma once

#include <filesystem>
#include <functional>

#include "engine/core/WindowHost.hpp"

namespace engine {

class Engine;

// Loads a content folder again into a running engine. Its files are read once, into a private
// copy, and the copy is checked in a scratch engine first: with any error the running content
// stays untouched and every error is returned (file, JSON path, what was expected). Only sound
// content replaces what runs: `beforeUnload` runs (to drop what holds pointers into the old
// scene, such as delayed calls), every scene object, template and asset goes, and the new scene
// is loaded and woken from the copy that was checked, so files changing on the disk meanwhile
// cannot leave the game with nothing. Not from inside a frame.
ContentReloadResult ReloadContent(Engine& engine, const std::filesystem::path& dir,
                                  const std::function<void()>& beforeUnload = {});

}  // namespace engine
