#pragma once

#include <vector>

#include "engine/core/MonoBehaviour.hpp"
#include "engine/core/reflect/ReflectFwd.hpp"
#include "game/levels/LevelData.hpp"

namespace Quorvel {

// Chooses the level template to play for a level index: the list in order, then random entries
// from a starting position on, never the same one twice in a row.
class LevelDataProvider : public engine::MonoBehaviour {
public:
    static void Reflect(engine::TypeBuilder<LevelDataProvider>& t);

    // An empty entry when the list is empty.
    LevelData GetLevelData(int index, bool hasFailed);

    std::vector<LevelData> _levelData;
    int _repeateStartingLevelIndex = 0;
    int _fixedLevelIndex = -1;
    int _previousRandomIndex = NoPreviousIndex;

    static constexpr int NoPreviousIndex = -5;

private:
    int DrawRandomIndex(int count) const;
};

}  // namespace Quorvel
