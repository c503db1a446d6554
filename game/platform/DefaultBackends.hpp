#pragma once

#include <filesystem>

namespace Quorvel {

// The backends a desktop run uses behind the haptics and analytics doors: game-controller rumble
// (nothing when no controller is connected, and nothing at all when `withDevices` is off, as in a
// headless run) and the analytics stand-in appending JSON lines to the data dir.
void InstallDefaultBackends(const std::filesystem::path& dataDir, bool withDevices);

}  // namespace Quorvel
