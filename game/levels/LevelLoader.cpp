#include "game/levels/LevelLoader.hpp"

#include "engine/core/reflect/Registry.hpp"

#include "engine/core/Engine.hpp"
#include "game/levels/LevelEnvironment.hpp"

namespace Quorvel {

void LevelLoader::Reflect(engine::TypeBuilder<LevelLoader>& t) {
    t.Field("_levelContainer", &LevelLoader::_levelContainer).Required();
}

LevelEnvironment* LevelLoader::LoadLevel(LevelEnvironment* levelEnvironment) {
    if (!levelEnvironment)
        return nullptr;
    engine::GameObject* copy = engine::Instantiate(levelEnvironment->gameObject());
    if (!copy)
        return nullptr;
    copy->transform()->SetParent(_levelContainer.get(), false);
    copy->transform()->SetLocalPosition(engine::Vector3::zero());
    return copy->GetComponent<LevelEnvironment>();
}

void LevelLoader::UnloadCurrentLevel() {
    // The old level lingers until the end of the frame; a second unload in the same frame must
    // remove the level loaded since, not the old one again.
    for (engine::Transform* child : _levelContainer->children()) {
        if (!child->gameObject()->IsDestroyPending()) {
            engine::Destroy(child->gameObject());
            return;
        }
    }
}

}  // namespace Quorvel
