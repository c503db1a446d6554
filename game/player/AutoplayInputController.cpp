#include "game/player/AutoplayInputController.hpp"

#include <algorithm>

#include "engine/core/GameObject.hpp"
#include "engine/core/Time.hpp"
#include "engine/core/Transform.hpp"
#include "engine/core/reflect/Registry.hpp"
#include "engine/physics/Collider.hpp"
#include "game/carrying/AxeCollectibleController.hpp"
#include "game/carrying/ScoreManager.hpp"
#include "game/carrying/WaterHoleController.hpp"
#include "game/levels/FinishLineController.hpp"
#include "game/levels/LevelEnvironment.hpp"
#include "game/levels/LevelManager.hpp"
#include "game/player/PlayerMovement.hpp"
#include "game/trees/TreeController.hpp"
#include "game/trees/WoodController.hpp"

namespace Quorvel {

namespace {

// The box a component's object takes on the ground: its colliders' bounds, or a small square
// around its position when it has none.
bool GroundBox(const engine::Component* c, float fallbackHalf, AutoplayObstacle& o) {
    if (!c)
        return false;
    const std::vector<engine::Collider*> colliders =
        c->gameObject()->GetComponentsInChildren<engine::Collider>();
    bool any = false;
    for (const engine::Collider* collider : colliders) {
        if (!collider->enabled())
            continue;
        const engine::Bounds b = collider->bounds();
        const engine::Vector3 lo = b.center - b.extents;
        const engine::Vector3 hi = b.center + b.extents;
        if (!any) {
            o.xMin = lo.x, o.xMax = hi.x, o.zMin = lo.z, o.zMax = hi.z;
        } else {
            o.xMin = std::min(o.xMin, lo.x), o.xMax = std::max(o.xMax, hi.x);
            o.zMin = std::min(o.zMin, lo.z), o.zMax = std::max(o.zMax, hi.z);
        }
        any = true;
    }
    if (!any) {
        const engine::Vector3 p = c->transform()->position();
        o.xMin = p.x - fallbackHalf, o.xMax = p.x + fallbackHalf;
        o.zMin = p.z - fallbackHalf, o.zMax = p.z + fallbackHalf;
    }
    return true;
}

}  // namespace

void AutoplayInputController::Reflect(engine::TypeBuilder<AutoplayInputController>& t) {
    t.Field("_lookAhead", &AutoplayInputController::_lookAhead).Min(1.0f);
    t.Field("_maxX", &AutoplayInputController::_maxX).Min(0.0f);
    t.Field("_laneCount", &AutoplayInputController::_laneCount).Min(1);
    t.Field("_halfWidth", &AutoplayInputController::_halfWidth).Min(0.0f);
    t.Field("_steerGain", &AutoplayInputController::_steerGain).Min(0.0f);
    t.Field("_maxDrag", &AutoplayInputController::_maxDrag).Min(0.0f);
    t.Field("_replanInterval", &AutoplayInputController::_replanInterval).Min(0.0f);
}

void AutoplayInputController::Awake() {
    _movement = engine::FindObjectOfType<PlayerMovement>();
    // The same first touch as the random source: a tap, then a move straight ahead, which leaves
    // the steering at rest.
    _pointer = transform()->position();
    OnTap(_pointer);
    OnMove(_pointer);
}

void AutoplayInputController::ReadLevel(LevelEnvironment* level) {
    _level = level;
    _trees.clear();
    _pickups.clear();
    _water.clear();
    _finishZ = 1e9f;
    if (!level)
        return;
    engine::GameObject* root = level->gameObject();
    for (TreeController* tree : root->GetComponentsInChildren<TreeController>())
        _trees.emplace_back(tree);
    for (AxeCollectibleController* pickup :
         root->GetComponentsInChildren<AxeCollectibleController>())
        _pickups.emplace_back(pickup);
    for (WaterHoleController* water : root->GetComponentsInChildren<WaterHoleController>())
        _water.emplace_back(water);
    if (auto* finish = root->GetComponentInChildren<FinishLineController>())
        _finishZ = finish->transform()->position().z;
}

void AutoplayInputController::Replan() {
    _obstacles.clear();
    for (const auto& ref : _trees) {
        TreeController* tree = ref.get();
        if (!tree || !tree->WoodRemaining())
            continue;
        AutoplayObstacle o;
        o.kind = AutoplayObstacle::Kind::Tree;
        // The pieces still standing are what the character runs into.
        bool first = true;
        for (const auto& piece : tree->Woods()) {
            AutoplayObstacle box;
            if (!GroundBox(piece.get(), 0.4f, box))
                continue;
            if (first) {
                o.xMin = box.xMin, o.xMax = box.xMax, o.zMin = box.zMin, o.zMax = box.zMax;
                first = false;
            } else {
                o.xMin = std::min(o.xMin, box.xMin), o.xMax = std::max(o.xMax, box.xMax);
                o.zMin = std::min(o.zMin, box.zMin), o.zMax = std::max(o.zMax, box.zMax);
            }
        }
        if (first)
            continue;
        o.pieces = static_cast<int>(tree->Woods().size());
        o.wood = o.pieces * std::max(1, tree->WoodCountPerChop());
        _obstacles.push_back(o);
    }
    for (const auto& ref : _pickups) {
        AutoplayObstacle o;
        o.kind = AutoplayObstacle::Kind::Axe;
        if (GroundBox(ref.get(), 0.4f, o))
            _obstacles.push_back(o);
    }
    for (const auto& ref : _water) {
        AutoplayObstacle o;
        o.kind = AutoplayObstacle::Kind::Water;
        if (GroundBox(ref.get(), 0.5f, o) && o.zMin < _finishZ)
            _obstacles.push_back(o);
    }

    AutoplaySettings settings;
    settings.lookAhead = _lookAhead;
    settings.maxX = _maxX;
    settings.laneCount = _laneCount;
    settings.halfWidth = _halfWidth;
    settings.endZ = _finishZ;
    AutoplayState state;
    const engine::Vector3 p = _movement->transform()->position();
    state.x = p.x;
    state.z = p.z;
    if (ScoreManager* score = ScoreManager::Instance()) {
        state.axes = score->AxeCount();
        state.wood = score->WoodCount();
    }
    _plan = AutoplayPlanner(settings).Choose(state, _obstacles);
}

void AutoplayInputController::Steer() {
    const float x = _movement->transform()->position().x;
    const float drag = std::clamp((_plan.targetX - x) * _steerGain, -_maxDrag, _maxDrag);
    _pointer.x += drag;
    OnMove(_pointer);
}

void AutoplayInputController::Update() {
    if (!_movement)
        return;
    LevelManager* levels = LevelManager::Instance();
    LevelEnvironment* level = levels ? levels->CurrentLevelEnvironment() : nullptr;
    if (level != _level.get()) {
        ReadLevel(level);
        _sinceReplan = _replanInterval;
    }
    _sinceReplan += engine::Time::deltaTime();
    if (_sinceReplan >= _replanInterval) {
        _sinceReplan = 0.0f;
        Replan();
    }
    Steer();
}

}  // namespace Quorvel
