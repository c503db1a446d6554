#pragma once

#include "engine/core/MonoBehaviour.hpp"
#include "engine/core/Ref.hpp"
#include "engine/core/reflect/ReflectFwd.hpp"

namespace Quorvel {

class AxeViewController;

// Puts the default axe in the character's hand when the character is created.
class PlayerUpgradeController : public engine::MonoBehaviour {
public:
    static void Reflect(engine::TypeBuilder<PlayerUpgradeController>& t);

    void Awake() override;

private:
    engine::Ref<AxeViewController> _axeViewController;
};

}  // namespace Quorvel
