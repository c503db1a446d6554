#pragma once

#include "engine/core/GameObject.hpp"
#include "engine/core/MonoBehaviour.hpp"
#include "engine/core/Ref.hpp"
#include "engine/core/Transform.hpp"
#include "engine/core/reflect/ReflectFwd.hpp"
#include "engine/fx/Mesh.hpp"
#include "engine/fx/Renderer.hpp"
#include "engine/physics/Collider.hpp"

namespace Quorvel {

class CollectibleRotationManager;

// An axe pickup on the track. Its model spins while the camera is near; once collected the model
// takes the shorter shape of a carried axe and leaves the pickup, which goes.
class AxeCollectibleController : public engine::MonoBehaviour {
public:
    static void Reflect(engine::TypeBuilder<AxeCollectibleController>& t);

    // Hands the model over to `bagParent` and removes the pickup; returns the model.
    engine::Transform* Collect(engine::Transform* bagParent);
    void ChangeToShorterAxe();

    void Start() override;
    void OnDestroy() override;

private:
    engine::Ref<engine::Transform> _axe;
    engine::Ref<engine::MeshFilter> _meshFilter;
    engine::Ref<engine::Mesh> _shorterAxe;
    engine::Ref<engine::Behaviour> _rotator;
    engine::Ref<engine::Collider> _collider;
    engine::Ref<engine::GameObject> _fresnel;
    engine::Ref<CollectibleRotationManager> _rotationManager;
    bool _isCollected = false;
};

}  // namespace Quorvel
