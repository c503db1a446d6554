#include "game/carrying/CollectibleRotationManager.hpp"

#include "engine/core/reflect/Registry.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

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
    // A model taken off and given back before the next frame spins again.
    DropRemoved();
    _collectibles.push_back({0.0f, engine::Ref<engine::Transform>(newCollectible)});
    // Room for every model to be taken off in one frame, made while the level loads, so that
    // collecting a pickup in play allocates nothing.
    if (_removed.capacity() < _collectibles.capacity())
        _removed.reserve(_collectibles.capacity());
    _reorder = true;
}

void CollectibleRotationManager::RemoveCollectible(engine::Transform* collectibleToRemove) {
    // Taken off the list when it is next looked at, together with the others of the frame: a
    // level torn down removes every pickup at once, and a search of the list for each would cost
    // the square of the level's size.
    if (collectibleToRemove)
        _removed.push_back(collectibleToRemove);
}

void CollectibleRotationManager::DropRemoved() {
    if (_removed.empty())
        return;
    std::sort(_removed.begin(), _removed.end());
    // Keeps the order of the rest.
    std::erase_if(_collectibles, [this](const Collectible& c) {
        return std::binary_search(_removed.begin(), _removed.end(), c.transform.identity());
    });
    _removed.clear();
}

void CollectibleRotationManager::Reorder() {
    _reorder = false;
    // Dead entries must go first, since the loop below dereferences each one.
    std::erase_if(_collectibles, [](const Collectible& c) { return !c.transform; });
    for (Collectible& c : _collectibles)
        c.z = c.transform->position().z;
    std::sort(_collectibles.begin(), _collectibles.end(),
              [](const Collectible& a, const Collectible& b) { return a.z < b.z; });
}

void CollectibleRotationManager::Update() {
    engine::Transform* camera = _cameraTransform.get();
    if (!camera)
        return;
    DropRemoved();
    if (_reorder)
        Reorder();
    const engine::Vector3 cameraPosition = camera->position();
    const engine::Vector3 step = _rotationSpeed * engine::Time::deltaTime();
    // Nothing farther along the track than the spin distance can be nearer than it; the margin
    // keeps rounding from leaving out one at the very edge.
    const float reach = std::sqrt(SpinDistanceSquared) + 0.01f;
    auto first =
        std::lower_bound(_collectibles.begin(), _collectibles.end(), cameraPosition.z - reach,
                         [](const Collectible& c, float z) { return c.z < z; });
    for (auto it = first; it != _collectibles.end() && it->z <= cameraPosition.z + reach; ++it) {
        engine::Transform* t = it->transform.get();
        // A model that went with its level without being removed is let go at the next order.
        if (!t) {
            _reorder = true;
            continue;
        }
        if ((t->position() - cameraPosition).sqrMagnitude() < SpinDistanceSquared)
            t->Rotate(step, engine::Space::Self);
    }
}

}  // namespace Quorvel
