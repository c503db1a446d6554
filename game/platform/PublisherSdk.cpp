/*
 * Passes level starts and finishes unchanged to the engine's analytics, keeping no record that
 * pairs a finish with its start.
 */
#include "game/platform/PublisherSdk.hpp"

#include "engine/platform/Analytics.hpp"

namespace Quorvel {

void PublisherSdk::GameStarted(const std::string& levelName) {
    engine::Analytics::GameStarted(levelName);
}

void PublisherSdk::GameFinished(bool levelComplete, int score, const std::string& levelName) {
    engine::Analytics::GameFinished(levelComplete, score, levelName);
}

}  // namespace Quorvel
