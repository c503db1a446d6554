#pragma once

#include "engine/core/MonoBehaviour.hpp"
#include "engine/core/Ref.hpp"
#include "engine/core/reflect/ReflectFwd.hpp"
#include "engine/physics/Collider.hpp"

namespace Quorvel {

// Base of the character's parts that own a collider of their own (the chopper's and the wood
// collector's trigger volumes).
class PlayerComponent : public engine::MonoBehaviour {
public:
    // The part's collider switch. Named apart from the engine's own enabled query, which says
    // whether the component itself runs.
    bool IsColliderEnabled() const { return _collider && _collider->enabled(); }
    void SetColliderEnabled(bool value) {
        if (_collider)
            _collider->SetEnabled(value);
    }

protected:
    PlayerComponent() = default;

    // Derived parts call this from their own Reflect so the collider can be authored on them.
    template <class T>
    static void ReflectPlayerComponent(engine::TypeBuilder<T>& t) {
        t.Field("_collider", &PlayerComponent::_collider);
    }

    engine::Ref<engine::Collider> _collider;
};

}  // namespace Quorvel
