#pragma once

#include <string>

namespace Quorvel {

// The game's door to the publisher's analytics SDK: a game-started and a game-finished call.
// Nothing is read back and nothing the SDK does reaches the game.
class PublisherSdk {
public:
    static void GameStarted(const std::string& levelName);
    static void GameFinished(bool levelComplete, int score, const std::string& levelName);
};

}  // namespace Quorvel
