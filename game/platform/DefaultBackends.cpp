/*
 * Hands the engine its haptics and analytics backends, with only the haptics one depending on
 * withDevices.
 */
#include "game/platform/DefaultBackends.hpp"

#include <memory>

#include "engine/platform/Analytics.hpp"
#include "engine/platform/DataDir.hpp"
#include "engine/platform/Haptics.hpp"
#include "engine/platform/JsonLinesAnalytics.hpp"
#include "engine/platform/SdlRumbleHaptics.hpp"

namespace Quorvel {

void InstallDefaultBackends(const std::filesystem::path& dataDir, bool withDevices) {
    // Both branches set a backend, so the choice is explicit even without devices.
    if (withDevices)
        engine::Haptics::SetBackend(std::make_shared<engine::SdlRumbleHaptics>());
    else
        engine::Haptics::SetBackend(std::make_shared<engine::NullHaptics>());
    // Outside the branch, so a run without devices records analytics too.
    engine::Analytics::SetBackend(
        std::make_shared<engine::JsonLinesAnalytics>(engine::AnalyticsFile(dataDir)));
}

}  // namespace Quorvel
