#pragma once

#include "engine/core/GameObject.hpp"
#include "engine/core/MonoBehaviour.hpp"
#include "engine/core/Ref.hpp"
#include "engine/core/reflect/ReflectFwd.hpp"
#include "engine/fx/Material.hpp"
#include "engine/fx/Renderer.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/physics/Rigidbody.hpp"

namespace Quorvel {

class BushModelController;
struct BushData;

// The bush on top of a tree. It rests on the column; once the column under it is gone it falls,
// and on landing on the ground it sinks into it and removes the whole tree.
class BushController : public engine::MonoBehaviour {
public:
    static constexpr const char* GroundTag = "Ground";

    static void Reflect(engine::TypeBuilder<BushController>& t);

    bool IsChopped() const { return _chopped; }

    void Initialize(const BushData& bushData);
    // Wakes the body: a sleeping bush would float once its support is gone.
    void Refresh();
    void SetTransparency(bool isTransparent);

    void OnCollisionEnter(const engine::Collision& collision) override;

private:
    engine::Ref<engine::GameObject> _tree;
    engine::Ref<BushModelController> _bushModelController;
    engine::Ref<engine::Rigidbody> _rigidbody;
    engine::Ref<engine::Collider> _collider;
    engine::Ref<engine::Collider> _wallCollider;
    engine::Ref<engine::Renderer> _renderer;
    engine::Ref<engine::Material> _transparent;
    engine::Ref<engine::Material> _solid;
    // How far the bush sinks after landing.
    float _moveOffsetOnFall = 2.5f;
    bool _chopped = false;
    bool _destroyed = false;
};

}  // namespace Quorvel
