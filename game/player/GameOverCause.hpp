#pragma once

namespace Quorvel {

// How the last level was lost, for the game-over popup to say.
enum class GameOverCause {
    None,       // nothing was lost yet in this level
    BrokeHand,  // three blows in a row with no axe left
    Sank,       // the wood ran out over the water
};

}  // namespace Quorvel
