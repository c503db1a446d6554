#pragma once

#include <vector>

#include "engine/core/MonoBehaviour.hpp"
#include "engine/core/Ref.hpp"
#include "engine/core/Transform.hpp"
#include "engine/core/reflect/ReflectFwd.hpp"
#include "engine/physics/Rigidbody.hpp"

namespace Quorvel {

// Makes the two stacks on the character's back lag and wobble when its sideways speed changes.
// Each level of the column is a spring-damper on the items' local y; the wood and the axe at one
// level share one velocity and one offset, and the bottom level never moves.
class BagController : public engine::MonoBehaviour {
public:
    static void Reflect(engine::TypeBuilder<BagController>& t);

    void Awake() override;
    void Update() override;

    void AddWoodInBag(engine::Transform* wood);
    void AddAxeInBag(engine::Transform* axe);
    void RemoveWoodFromBag();
    void RemoveAxeFromBag();
    void Reset();

private:
    using ItemList = std::vector<engine::Ref<engine::Transform>>;

    engine::Ref<engine::Transform> _bag;
    engine::Ref<engine::Rigidbody> _rigidbody;
    ItemList _woodsInBag;
    ItemList _axesInBag;
    // Never shortened by a removal, so items stacked again at a level inherit its motion.
    std::vector<float> _itemVelocities;
    float prevVelocityX = 0.0f;
};

}  // namespace Quorvel
