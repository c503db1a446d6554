#include "game/carrying/CollectibleRotationManager.hpp"

#include "engine/core/reflect/Registry.hpp"

#include "engine/core/Time.hpp"
#include "game/player/CameraFollower.hpp"

namespace Quorvel {

void CollectibleRotationManager::Reflect(engine::TypeBuilder<CollectibleRotationManager>& t) {
    t.Field("_rotationSpeed", &CollectibleRotationManager::_rotationSpeed);
}

void CollectibleRotationManager::Start() {
    _cameraFollower = CameraFollower::Instance();
    if (_cameraFollower)
        _cameraTransform = _cameraFollower->transform();
}

void CollectibleRotationManager::AddCollectible(engine::Transform* newCollectible) {
    _collectibleTransforms.emplace_back(newCollectible);
}

void CollectibleRotationManager::RemoveCollectible(engine::Transform* collectibleToRemove) {
    if (!collectibleToRemove)
        return;
    for (size_t i = 0; i < _collectibleTransforms.size(); ++i) {
        if (_collectibleTransforms[i].identity() == collectibleToRemove) {
            _collectibleTransforms[i] = _collectibleTransforms.back();
            _collectibleTransforms.pop_back();
            return;
        }
    }
}

void CollectibleRotationManager::Update() {
    engine::Transform* camera = _cameraTransform.get();
    if (!camera)
        return;
    const engine::Vector3 cameraPosition = camera->position();
    const engine::Vector3 step = _rotationSpeed * engine::Time::deltaTime();
    for (size_t i = 0; i < _collectibleTransforms.size();) {
        engine::Transform* t = _collectibleTransforms[i].get();
        // A model that went with its level without being removed is let go here.
        if (!t) {
            _collectibleTransforms[i] = _collectibleTransforms.back();
            _collectibleTransforms.pop_back();
            continue;
        }
        if ((t->position() - cameraPosition).sqrMagnitude() < SpinDistanceSquared)
            t->Rotate(step, engine::Space::Self);
        ++i;
    }
}

}  // namespace Quorvel
