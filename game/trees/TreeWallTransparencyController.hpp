#pragma once

#include <vector>

#include "engine/core/Event.hpp"
#include "engine/core/MonoBehaviour.hpp"
#include "engine/core/Ref.hpp"
#include "engine/core/math/Geometry.hpp"
#include "engine/core/reflect/ReflectFwd.hpp"

namespace Quorvel {

class GameManager;
class TreeController;

// A wall of trees across the track. When the wall stands between the camera and the character
// its trees turn see-through, and solid again once it no longer does.
class TreeWallTransparencyController : public engine::MonoBehaviour {
public:
    static void Reflect(engine::TypeBuilder<TreeWallTransparencyController>& t);

    bool IsTransparent() const { return _isTransparent; }
    const std::vector<engine::Ref<TreeController>>& Trees() const { return _trees; }

    // Applies the state to every tree, only when it differs from the last one applied.
    void SetTransparencyState(bool isTransparent);

    void Start() override;
    void Update() override;
    void OnDrawGizmosSelected() override;

private:
    void OnDestroyTree(TreeController* destroyedTree);

    std::vector<engine::Ref<TreeController>> _trees;
    engine::Ref<GameManager> _gameManager;
    engine::Plane _wallPlane;
    bool _isTransparent = false;
    std::vector<engine::Subscription> _treeSubscriptions;
};

}  // namespace Quorvel
