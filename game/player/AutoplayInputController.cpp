#include "game/player/AutoplayInputController.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.hpp"
#include "engine/core/Time.hpp"
#include "engine/core/Transform.hpp"
#include "engine/core/reflect/Registry.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/physics/Physics.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "game/carrying/AxeCollectibleController.hpp"
#include "game/carrying/BonusLevelChunkController.hpp"
#include "game/carrying/MultiplierController.hpp"
#include "game/carrying/ScoreManager.hpp"
#include "game/carrying/WaterHoleController.hpp"
#include "game/carrying/WoodPlacer.hpp"
#include "game/levels/FinishLineController.hpp"
#include "game/levels/LevelEnvironment.hpp"
#include "game/levels/LevelManager.hpp"
#include "game/player/GravityController.hpp"
#include "game/player/PlayerMovement.hpp"
#include "game/trees/BushController.hpp"
#include "game/trees/Chopper.hpp"
#include "game/trees/TreeController.hpp"
#include "game/trees/TreeUtils.hpp"
#include "game/trees/WoodController.hpp"

namespace Quorvel {

namespace {

// The box a component's object takes on the ground: its collider's bounds, or a small square
// around its position when it has none (or the collider is off).
bool GroundBox(const engine::Component* c, float fallbackHalf, AutoplayObstacle& o) {
    if (!c)
        return false;
    const engine::Collider* collider = c->GetComponent<engine::Collider>();
    if (collider && collider->enabled()) {
        const engine::Bounds b = collider->bounds();
        o.xMin = b.center.x - b.extents.x, o.xMax = b.center.x + b.extents.x;
        o.zMin = b.center.z - b.extents.z, o.zMax = b.center.z + b.extents.z;
        return true;
    }
    const engine::Vector3 p = c->transform()->position();
    o.xMin = p.x - fallbackHalf, o.xMax = p.x + fallbackHalf;
    o.zMin = p.z - fallbackHalf, o.zMax = p.z + fallbackHalf;
    return true;
}

// A hop must come down this far onto the far bank: short of its edge the character slides down
// the bank's face and sinks.
constexpr float kLandingMargin = 0.4f;
// Planks of the bridge come one every this much travel.
constexpr float kPlankSpacing = 0.25f;
// How far past a gate's middle the character is through it.
constexpr float kGatePassed = 1.0f;
// Wood beyond the bare need at the finish, for the steps lost between the line and the water.
constexpr int kFinishSpare = 4;
// The line asks for a move to one side once it runs this far from the character.
constexpr float kMoveDistance = 0.5f;
// Frames of the reaction delay are kept at up to this rate.
constexpr float kSeenRate = 120.0f;

}  // namespace

float AutoplayInputController::HopReach() const {
    // Both pulls act on a falling character: its own and, when its body takes it, the world's.
    float gravity = _gravity ? _gravity->Gravity() : 9.81f;
    if (_movement)
        if (auto* body = _movement->GetComponent<engine::Rigidbody>(); body && body->useGravity())
            gravity -= engine::Physics::gravity().y;
    if (!_movement || !(gravity > 0.0f))
        return 0.0f;
    return _movement->ForwardSpeed() * 2.0f * WoodPlacer::HopSpeed / gravity;
}

void AutoplayInputController::Reflect(engine::TypeBuilder<AutoplayInputController>& t) {
    t.Field("_lookAhead", &AutoplayInputController::_lookAhead).Min(1.0f);
    t.Field("_maxX", &AutoplayInputController::_maxX).Min(0.0f);
    t.Field("_laneCount", &AutoplayInputController::_laneCount).Min(1);
    t.Field("_halfWidth", &AutoplayInputController::_halfWidth).Min(0.0f);
    t.Field("_steerGain", &AutoplayInputController::_steerGain).Min(0.0f);
    t.Field("_steerLead", &AutoplayInputController::_steerLead).Min(0.0f);
    t.Field("_pickupReach", &AutoplayInputController::_pickupReach).Min(0.0f);
    t.Field("_maxDrag", &AutoplayInputController::_maxDrag).Min(0.0f);
    t.Field("_replanInterval", &AutoplayInputController::_replanInterval).Min(0.0f);
}

void AutoplayInputController::Awake() {
    _movement = engine::FindObjectOfType<PlayerMovement>();
    if (auto* chopper = engine::FindObjectOfType<Chopper>())
        _chopperVolume = chopper->GetComponent<engine::Collider>();
    _gravity = engine::FindObjectOfType<GravityController>();
    // The same first touch as the random source: a tap, then a move straight ahead, which leaves
    // the steering at rest.
    _pointer = transform()->position();
    OnTap(_pointer);
    OnMove(_pointer);
}

void AutoplayInputController::ReadLevel(LevelEnvironment* level) {
    _level = level;
    _trees.clear();
    _thrown.clear();
    _pickups.clear();
    _water.clear();
    _gates.clear();
    _groundStarts.clear();
    _finishZ = 1e9f;
    if (!level)
        return;
    engine::GameObject* root = level->gameObject();
    for (TreeController* tree : root->GetComponentsInChildren<TreeController>()) {
        _trees.emplace_back(tree);
        // Every piece a chop throws is one wood in the bag, whatever value it carries.
        _thrown.push_back(
            static_cast<int>(TreeUtils::GetWoodCutCountValues(tree->WoodCountPerChop()).size()));
    }
    for (AxeCollectibleController* pickup :
         root->GetComponentsInChildren<AxeCollectibleController>())
        _pickups.emplace_back(pickup);
    for (WaterHoleController* water : root->GetComponentsInChildren<WaterHoleController>())
        _water.emplace_back(water);
    // Where each stretch of ground begins, to find the bank beyond each water.
    for (engine::Collider* collider : root->GetComponentsInChildren<engine::Collider>())
        if (!collider->isTrigger() && collider->gameObject()->CompareTag(BushController::GroundTag))
            _groundStarts.push_back(collider->bounds().center.z - collider->bounds().extents.z);
    if (auto* finish = root->GetComponentInChildren<FinishLineController>())
        _finishZ = finish->transform()->position().z;
    // Past the finish the bonus bridge must reach its first gate before the wood runs out.
    _finishNeed = 0;
    if (auto* bonus = root->GetComponentInChildren<BonusLevelChunkController>()) {
        for (const auto& gate : bonus->_multipliers)
            _gates.push_back(gate);
        if (!bonus->_multipliers.empty() && bonus->_multipliers.front()) {
            const float gateZ = bonus->_multipliers.front()->transform()->position().z;
            const float bridge = std::max(0.0f, gateZ - _finishZ);
            _finishNeed = static_cast<int>(std::ceil(bridge / kPlankSpacing)) + kFinishSpare;
        }
    }
}

void AutoplayInputController::Replan() {
    const engine::Vector3 p = _movement->transform()->position();
    // The chopper's volume reaches out in front of the body: a tree is met, and a swing at it
    // starts, when that touches the tree. Measured while it is on (it is off during a swing).
    if (engine::Collider* volume = _chopperVolume.get(); volume && volume->enabled()) {
        const engine::Bounds b = volume->bounds();
        _chopperReach = std::max(0.0f, b.center.z + b.extents.z - p.z);
    }
    _obstacles.clear();
    for (size_t t = 0; t < _trees.size(); ++t) {
        TreeController* tree = _trees[t].get();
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
        o.zMin -= _chopperReach;
        o.pieces = static_cast<int>(tree->Woods().size());
        o.wood = o.pieces * _thrown[t];
        _obstacles.push_back(o);
    }
    for (const auto& ref : _pickups) {
        AutoplayObstacle o;
        o.kind = AutoplayObstacle::Kind::Axe;
        if (GroundBox(ref.get(), 0.4f, o))
            _obstacles.push_back(o);
    }
    // Out of wood over water the character hops and clears whatever is left of the water within
    // the hop's reach; only the stretch before that has to be bridged.
    const float hop = HopReach();
    for (const auto& ref : _water) {
        AutoplayObstacle o;
        o.kind = AutoplayObstacle::Kind::Water;
        if (!GroundBox(ref.get(), 0.5f, o) || !(o.zMin < _finishZ))
            continue;
        // The far bank is the ground that starts after the water does; without one, the end of
        // the water's volume.
        float bank = o.zMax;
        bool found = false;
        for (float start : _groundStarts)
            if (start > o.zMin && (!found || start < bank))
                bank = start, found = true;
        o.bridgeEnd = bank + kLandingMargin - hop;
        _obstacles.push_back(o);
    }

    AutoplaySettings settings;
    settings.lookAhead = _lookAhead;
    settings.maxX = _maxX;
    settings.laneCount = _laneCount;
    settings.halfWidth = _halfWidth;
    settings.pickupReach = _pickupReach;
    settings.endZ = _finishZ;
    settings.finishNeed = _finishNeed;
    settings.chopTrees = _line != AutoplayLine::NoChop;
    settings.hoardAxes = _line == AutoplayLine::Hoard;
    AutoplayState state;
    state.x = p.x;
    state.z = p.z;
    if (ScoreManager* score = ScoreManager::Instance()) {
        state.axes = score->AxeCount();
        state.wood = score->WoodCount();
    }
    _planner.SetSettings(settings);
    _plan = _planner.Choose(state, _obstacles);
}

float AutoplayInputController::GateTargetX(const engine::Vector3& position) const {
    const float speed = _movement ? _movement->ForwardSpeed() : 0.0f;
    for (const auto& ref : _gates) {
        MultiplierController* gate = ref.get();
        if (!gate || !gate->gameObject()->activeInHierarchy())
            continue;
        const engine::Vector3 at = gate->transform()->position();
        // Kept as the target until the character is through it.
        if (at.z + kGatePassed < position.z)
            continue;
        if (!gate->enabled() || !gate->ShouldMove() || !(speed > 0.0f))
            return at.x;
        // Where the sliding gate will be when the character gets there.
        const float local = gate->transform()->localPosition().x;
        const float t = std::max(0.0f, at.z - position.z) / speed;
        return at.x - local +
               AutoplayPlanner::SlideAt(local, gate->Speed(), MultiplierController::SlideLimit, t);
    }
    return position.x;
}

void AutoplayInputController::SetPerson(const AutoplayPerson& person) {
    _person = person;
    _personRandom.seed(person.seed);
    const float delay = std::max(0.0f, person.reactionDelay);
    _seen.assign(static_cast<size_t>(std::ceil(delay * kSeenRate)) + 2, 0.0f);
    _seenHead = 0;
    _seenCount = 0;
    _moveSide = 0;
    _misjudgeLeft = 0.0f;
}

float AutoplayInputController::PersonTarget(float lineX, float x) {
    // What was seen `reactionDelay` ago is what the finger acts on now: one sample a frame, the
    // oldest dropped once the buffer spans the delay.
    float seen = lineX;
    if (_person.reactionDelay > 0.0f && !_seen.empty()) {
        const float dt = std::max(1e-4f, engine::Time::deltaTime());
        const size_t span = std::min(
            _seen.size(), static_cast<size_t>(std::lround(_person.reactionDelay / dt)) + 1);
        _seen[(_seenHead + _seenCount) % _seen.size()] = lineX;
        if (_seenCount < _seen.size())
            ++_seenCount;
        else
            _seenHead = (_seenHead + 1) % _seen.size();
        while (_seenCount > span) {
            _seenHead = (_seenHead + 1) % _seen.size();
            --_seenCount;
        }
        seen = _seen[_seenHead];
    }
    // A new move to one side: now and then the finger goes the other way first.
    const float offset = seen - x;
    const int side = offset > kMoveDistance ? 1 : offset < -kMoveDistance ? -1 : 0;
    if (side != 0 && side != _moveSide && _person.misjudgeChance > 0.0f) {
        std::uniform_real_distribution<float> draw(0.0f, 1.0f);
        if (draw(_personRandom) < _person.misjudgeChance)
            _misjudgeLeft = _person.misjudgeTime;
    }
    if (side != 0 || std::fabs(offset) < 0.5f * kMoveDistance)
        _moveSide = side;
    if (_misjudgeLeft > 0.0f) {
        _misjudgeLeft -= engine::Time::deltaTime();
        return x - offset;
    }
    return seen;
}

void AutoplayInputController::Steer() {
    const engine::Vector3 p = _movement->transform()->position();
    // The character answers a drag a moment late: steer for where the line will be by then.
    // Past the finish line, for the gates.
    float target = p.z > _finishZ ? GateTargetX(p) : _plan.XAt(p.z + _steerLead);
    target = PersonTarget(target, p.x);
    float drag = std::clamp((target - p.x) * _steerGain, -_maxDrag, _maxDrag);
    // A finger drags at a bounded speed: the character's sideways speed is the frame's drag
    // times the movement's horizontal speed.
    if (_person.maxSideSpeed > 0.0f && _movement->HorizontalSpeed() > 0.0f) {
        const float most = _person.maxSideSpeed / _movement->HorizontalSpeed();
        drag = std::clamp(drag, -most, most);
    }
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
