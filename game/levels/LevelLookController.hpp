#pragma once

#include <vector>

#include "engine/core/Camera.hpp"
#include "engine/core/Color.hpp"
#include "engine/core/MonoBehaviour.hpp"
#include "engine/core/Ref.hpp"
#include "engine/core/reflect/ReflectFwd.hpp"
#include "engine/fx/Material.hpp"
#include "game/levels/LevelLook.hpp"

namespace Quorvel {

class LevelEnvironment;
class LevelManager;

// Gives each loaded level the look of its range: the first of `_looks` that covers the level's
// number colours the sky and the shared materials and lays its scenery into the level, which
// takes the scenery with it when it is unloaded. A level no look covers gets the authored colours.
class LevelLookController : public engine::MonoBehaviour {
public:
    static void Reflect(engine::TypeBuilder<LevelLookController>& t);

    // However long a level is, no more copies of a look's scenery than this are laid into it.
    static constexpr int MaxSceneryCopies = 64;

    void Start() override;
    void Update() override;

    // The look given to the level with this number (1 for the first level), or none.
    const LevelLook* LookFor(int levelNumber) const;

    std::vector<engine::Ref<LevelLook>> _looks;
    engine::Ref<engine::Camera> _camera;

private:
    struct AuthoredColor {
        engine::Ref<engine::Material> material;
        engine::Color color;
    };
    void Apply(const LevelLook* look, LevelEnvironment& level);
    void RestoreAuthoredColors();

    engine::Ref<LevelManager> _levelManager;
    engine::Ref<LevelEnvironment> _lookedLevel;
    std::vector<AuthoredColor> _authoredColors;
    engine::Color _authoredSky;
};

}  // namespace Quorvel
