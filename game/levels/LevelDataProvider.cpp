#include "game/levels/LevelDataProvider.hpp"

#include "engine/core/reflect/Registry.hpp"

#include <algorithm>
#include <string>

#include "engine/core/GameObject.hpp"
#include "engine/core/math/Random.hpp"
#include "engine/platform/Debug.hpp"

namespace Quorvel {

void LevelDataProvider::Reflect(engine::TypeBuilder<LevelDataProvider>& t) {
    t.Field("_levelData", &LevelDataProvider::_levelData).NonEmpty();
    t.Field("_repeateStartingLevelIndex", &LevelDataProvider::_repeateStartingLevelIndex).Min(0);
    t.Field("_fixedLevelIndex", &LevelDataProvider::_fixedLevelIndex).Min(-1);
}

LevelData LevelDataProvider::GetLevelData(int index, bool hasFailed) {
    const int count = static_cast<int>(_levelData.size());
    if (count == 0) {
        engine::Debug::LogError("LevelDataProvider on '" + gameObject()->name() +
                                "' lists no level templates");
        return {};
    }
    if (_fixedLevelIndex >= 0 && _fixedLevelIndex < count)
        return _levelData[static_cast<size_t>(_fixedLevelIndex)];
    // Position 0 does not count as a previous choice here, so a retry on it draws afresh.
    if (hasFailed && _previousRandomIndex > 0 && _previousRandomIndex < count)
        return _levelData[static_cast<size_t>(_previousRandomIndex)];
    index = std::max(index, 0);
    if (index < count) {
        _previousRandomIndex = index;
        return _levelData[static_cast<size_t>(index)];
    }
    _previousRandomIndex = DrawRandomIndex(count);
    return _levelData[static_cast<size_t>(_previousRandomIndex)];
}

int LevelDataProvider::DrawRandomIndex(int count) const {
    // A starting position past the end would leave nothing to draw from: use the last entry.
    const int first = std::clamp(_repeateStartingLevelIndex, 0, count - 1);
    // With one candidate the redraw below could never find a different entry.
    if (count - first == 1)
        return first;
    int draw = engine::Random::Range(first, count);
    while (draw == _previousRandomIndex)
        draw = engine::Random::Range(first, count);
    return draw;
}

}  // namespace Quorvel
