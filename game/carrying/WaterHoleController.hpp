#pragma once

#include "engine/core/MonoBehaviour.hpp"
#include "engine/core/reflect/ReflectFwd.hpp"
#include "engine/physics/Collider.hpp"

namespace Quorvel {

// The trigger volume over a water hole. It hands the character's entry, every physics step spent
// inside and its exit to the bridge builder on the character's object (the parent of the collider
// tagged "Player"); every other collider is ignored.
class WaterHoleController : public engine::MonoBehaviour {
public:
    static void Reflect(engine::TypeBuilder<WaterHoleController>& t);

    void OnTriggerEnter(engine::Collider* other) override;
    void OnTriggerStay(engine::Collider* other) override;
    void OnTriggerExit(engine::Collider* other) override;
};

}  // namespace Quorvel
