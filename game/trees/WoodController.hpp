#pragma once

#include "engine/core/Event.hpp"
#include "engine/core/MonoBehaviour.hpp"
#include "engine/core/Ref.hpp"
#include "engine/core/Routine.hpp"
#include "engine/core/math/Vector3.hpp"
#include "engine/core/reflect/ReflectFwd.hpp"
#include "engine/fx/Material.hpp"
#include "engine/fx/Renderer.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/physics/Rigidbody.hpp"

namespace Quorvel {

class TreeController;

// One wood piece. On its tree it is a solid block tagged "Wood" that the chopper finds; chopped,
// it is flung away, becomes collectable ("ChoppedWood") a quarter of a second later and removes
// itself 5 s after that unless the wood collector has taken it.
class WoodController : public engine::MonoBehaviour {
public:
    static constexpr const char* WoodTag = "Wood";
    static constexpr const char* ChoppedWoodTag = "ChoppedWood";

    static void Reflect(engine::TypeBuilder<WoodController>& t);

    // Raised with the throw direction when the piece is chopped.
    engine::Event<engine::Vector3> ChoppedEvent;
    // Raised when the wood collector takes the piece.
    engine::Event<WoodController*> CollectedEvent;

    int ChoppedValue() const { return _choppedValue; }
    void SetChoppedValue(int value) { _choppedValue = value; }
    // The tree the piece was built for; none for the extra pieces thrown by a chop.
    Quorvel::TreeController* TreeController() const { return _treeController.get(); }
    bool IsChopped() const { return _isChopped; }
    bool IsCollected() const { return !_collider || !_collider->enabled(); }
    engine::Collider* Collider() const { return _collider.get(); }
    bool IsTransparent() const { return _isTransparent; }

    void Initialize(const engine::Vector3& localPos, Quorvel::TreeController* parentController);
    // Throws the piece along the unit vector `direction`; a piece already chopped stays as it is.
    void Chop(const engine::Vector3& direction);
    // Hands the piece over to the wood collector: no more self-destruction, no more physics.
    void Collect();
    void SetTransparency(bool isTransparent);

    void Awake() override;

private:
    static constexpr const char* ChoppingWoodTag = "ChoppingWood";
    static constexpr const char* Untagged = "Untagged";

    engine::Routine SetupChoppedWood();

    engine::Ref<engine::Rigidbody> _rigidbody;
    engine::Ref<engine::Renderer> _renderer;
    engine::Ref<engine::Material> _solid;
    engine::Ref<engine::Material> _transparent;
    engine::Ref<engine::Collider> _collider;
    // Size of the push and of the spin a chop gives.
    float _impulse = 5.0f;
    engine::Ref<Quorvel::TreeController> _treeController;
    engine::WaitForSeconds _chopWoodDelay{0.25f};
    engine::WaitForSeconds _destroyWoodDelay{5.0f};
    int _choppedWoodLayer = 0;
    int _choppingWoodLayer = 0;
    int _choppedValue = 0;
    bool _isChopped = false;
    bool _isTransparent = false;
};

}  // namespace Quorvel
