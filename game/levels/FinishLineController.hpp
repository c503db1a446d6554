#pragma once

#include "engine/core/MonoBehaviour.hpp"
#include "engine/core/Ref.hpp"
#include "engine/core/reflect/ReflectFwd.hpp"
#include "engine/physics/Collider.hpp"

namespace Quorvel {

class LevelEnvironment;
class PlayerController;

// The finish line's trigger: the character crossing it starts the exchange of axes for wood and,
// after that, the level's bonus stage. It fires once per loaded level.
class FinishLineController : public engine::MonoBehaviour {
public:
    static void Reflect(engine::TypeBuilder<FinishLineController>& t);

    static constexpr const char* PlayerTag = "Player";

    void Start() override;
    void OnTriggerEnter(engine::Collider* other) override;

    engine::Ref<LevelEnvironment> _levelEnvironment;
    engine::Ref<engine::Collider> _collider;

private:
    engine::Ref<PlayerController> _playerController;
};

}  // namespace Quorvel
