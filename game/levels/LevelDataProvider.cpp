#include "game/levels/LevelDataProvider.hpp"

#include "engine/core/reflect/Registry.hpp"

#include <algorithm>
#include <cstdio>
#include <string>

#include "engine/core/GameObject.hpp"
#include "engine/core/math/Random.hpp"
#include "engine/platform/Debug.hpp"
#include "game/levels/LevelEnvironment.hpp"
#include "game/levels/LevelLoader.hpp"
#include "game/player/PlayerController.hpp"

namespace Quorvel {

namespace {

std::string ShortNumber(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
    return text;
}

// Each entry names a level the game can play: an empty one leaves nothing to load, frame after
// frame, and a finish line at or behind the character's start ends the run before it begins (or
// never lets it end). The level is placed as the loader places it, at the container's origin.
void CheckLevelsPlay(const LevelDataProvider& provider,
                     std::vector<engine::TypeInfo::CheckError>& errors) {
    engine::GameObject* top = provider.gameObject()->transform()->root()->gameObject();
    const auto* player = top->GetComponentInChildren<PlayerController>(true);
    const auto* loader = top->GetComponentInChildren<LevelLoader>(true);
    const engine::Transform* container = loader ? loader->_levelContainer.get() : nullptr;
    for (size_t i = 0; i < provider._levelData.size(); ++i) {
        const std::string path = "/_levelData/" + std::to_string(i) + "/levelEnvironment";
        const LevelEnvironment* level = provider._levelData[i].levelEnvironment.get();
        if (!level) {
            errors.push_back({path,
                              "a level template is required here (an empty entry has "
                              "nothing to play)"});
            continue;
        }
        // Without these, other errors say what is missing.
        const engine::Transform* finish = level->_finishLine.get();
        if (!finish || !player || !container)
            continue;
        const engine::Vector3 fromRoot = finish->position() - level->transform()->position();
        const float finishZ = container->TransformPoint(fromRoot).z;
        const float startZ = player->transform()->position().z;
        if (finishZ <= startZ)
            errors.push_back({path, "the finish line of '" + level->gameObject()->name() +
                                        "' stands at z = " + ShortNumber(finishZ) +
                                        ", not ahead of the character's start at z = " +
                                        ShortNumber(startZ) + ": the level cannot be played"});
    }
}

}  // namespace

void LevelDataProvider::Reflect(engine::TypeBuilder<LevelDataProvider>& t) {
    t.Field("_levelData", &LevelDataProvider::_levelData).NonEmpty();
    t.Check(CheckLevelsPlay);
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
