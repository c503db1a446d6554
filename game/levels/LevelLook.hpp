#pragma once

#include <vector>

#include "engine/core/Asset.hpp"
#include "engine/core/Color.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Ref.hpp"
#include "engine/core/reflect/Registry.hpp"
#include "engine/fx/Material.hpp"

namespace Quorvel {

// One material's colour in a look.
struct MaterialColor {
    engine::Ref<engine::Material> material;
    engine::Color color = engine::Color::white();

    static void Reflect(engine::RecordBuilder<MaterialColor>& r);
};

// How a range of levels looks, authored as a data asset: the sky, the colours of shared materials
// (the ground, the water, the track) and scenery repeated along both sides of the track. The
// levels themselves stay as they are; the look is laid over whichever level of the range loads.
class LevelLook : public engine::Asset {
public:
    static void Reflect(engine::TypeBuilder<LevelLook>& t);

    // The level numbers the look is for, as the player counts them (the first level is 1); a
    // last level of 0 leaves the range open, for the levels repeated past the end of the list.
    int firstLevel = 1;
    int lastLevel = 0;
    engine::Color skyColor{0.56f, 0.83f, 0.96f, 1.0f};
    std::vector<MaterialColor> materialColors;
    // A template of decoration without colliders, laid end to end every `sceneryLength` units
    // from behind the start to `sceneryBeyondFinish` units past the finish line.
    engine::Ref<engine::GameObject> scenery;
    float sceneryLength = 40.0f;
    float sceneryBeyondFinish = 80.0f;

    bool Covers(int levelNumber) const {
        return levelNumber >= firstLevel && (lastLevel == 0 || levelNumber <= lastLevel);
    }
};

}  // namespace Quorvel
