/*
 * Decides at intervals whether a wall of trees is in the camera's way and passes each change on to
 * the trees. Start fixes the wall plane and subscribes to the destruction of the listed trees;
 * Update casts the camera-to-player ray against that plane and hands the result to the state
 * setter, which drops repeats. A destroyed tree reports itself and is taken out of the list.
 */
#include "game/trees/TreeWallTransparencyController.hpp"

#include "engine/core/reflect/Registry.hpp"

#include "engine/core/Time.hpp"
#include "engine/core/Transform.hpp"
#include "engine/render/DebugDraw.hpp"
#include "game/core/GameManager.hpp"
#include "game/trees/TreeController.hpp"

namespace Quorvel {

namespace {
// The wall is tested on one frame in this many.
constexpr int FramesBetweenTests = 16;
// The plane stands this far behind the wall's origin along its own axis.
constexpr float PlaneOffset = 1.1f;
}  // namespace

void TreeWallTransparencyController::Reflect(
    engine::TypeBuilder<TreeWallTransparencyController>& t) {
    t.Field("_trees", &TreeWallTransparencyController::_trees);
    t.Field("_isTransparent", &TreeWallTransparencyController::_isTransparent).ReadOnly();
}

void TreeWallTransparencyController::Start() {
    _gameManager = GameManager::Instance();
    const engine::Vector3 forward = transform()->forward();
    // Computed once, so a wall moved after Start would still be tested where it stood.
    _wallPlane = engine::Plane(forward, transform()->position() - forward * PlaneOffset);
    _treeSubscriptions.clear();
    for (const auto& tree : _trees) {
        if (!tree)
            continue;
        _treeSubscriptions.push_back(tree->DestroyEvent.Subscribe(
            [this](TreeController* destroyed) { OnDestroyTree(destroyed); }));
    }
}

void TreeWallTransparencyController::Update() {
    // The test runs on frames 0, 16, 32 and so on, so a change can show up to 15 frames late.
    if (engine::Time::frameCount() % FramesBetweenTests != 0 || !_gameManager)
        return;
    const engine::Ray ray = _gameManager->CameraToPlayerRay();
    // The signed distance along the ray, behind the camera included; a ray parallel to the wall
    // meets it at 0.
    float t = 0.0f;
    _wallPlane.Raycast(ray, t);
    SetTransparencyState(t * t < _gameManager->CameraToPlayerDistance());
}

void TreeWallTransparencyController::SetTransparencyState(bool isTransparent) {
    if (isTransparent == _isTransparent)
        return;
    _isTransparent = isTransparent;
    for (const auto& tree : _trees)
        if (tree)
            tree->SetTransparencyState(isTransparent);
}

void TreeWallTransparencyController::OnDestroyTree(TreeController* destroyedTree) {
    for (size_t i = 0; i < _trees.size();) {
        if (_trees[i].identity() == destroyedTree) {
            // The last entry moves into the gap and the index stays, so the moved entry is tested
            // too; a tree listed twice goes completely.
            _trees[i] = _trees.back();
            _trees.pop_back();
        } else {
            ++i;
        }
    }
}

void TreeWallTransparencyController::OnDrawGizmosSelected() {
    engine::Gizmos::color = engine::Color(0, 0, 1, 0.5f);
    engine::Gizmos::DrawCube(transform()->position(), engine::Vector3(10, 10, 0.1f));
}

}  // namespace Quorvel
