#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "engine/core/MonoBehaviour.hpp"
#include "engine/core/Ref.hpp"
#include "engine/core/reflect/ReflectFwd.hpp"
#include "engine/physics/Collider.hpp"
#include "game/player/AbstractInputController.hpp"
#include "game/player/AutoplayPlanner.hpp"

namespace Quorvel {

class AxeCollectibleController;
class GravityController;
class LevelEnvironment;
class MultiplierController;
class PlayerMovement;
class TreeController;
class WaterHoleController;

// Which line the autoplayer looks for.
enum class AutoplayLine {
    // The most wood to the finish, axes counted as the wood they become there.
    Best,
    // Clear of every tree it can keep clear of: it chops only what stands across the whole track.
    NoChop,
    // The most axes to the finish: it chops only what the water makes it chop.
    Hoard,
};

// A person's limits in following the line: the line is seen `reactionDelay` seconds late, the
// finger drags the character sideways at most `maxSideSpeed` units per second (0: no limit), and
// each time the line asks for a move to one side, with chance `misjudgeChance` the finger first
// goes the other way for `misjudgeTime` seconds. The draws follow `seed` alone, so the level's
// own random draws are the same whoever plays it.
struct AutoplayPerson {
    float reactionDelay = 0.0f;
    float maxSideSpeed = 0.0f;
    float misjudgeChance = 0.0f;
    float misjudgeTime = 0.0f;
    std::uint32_t seed = 1;
};

// Stands in for the player the way a good player drags: it looks ahead along the loaded level at
// the axe pickups, the trees and the water, and steers for a line that carries enough axes for the
// trees it runs into and enough wood for the water, with as much as it can for the finish. It
// only steers: like the random source it taps once when woken and then moves, and everything it
// reads comes from the level's own objects.
class AutoplayInputController : public AbstractInputController {
public:
    static void Reflect(engine::TypeBuilder<AutoplayInputController>& t);

    const AutoplayPlanner::Plan& CurrentPlan() const { return _plan; }
    void SetLine(AutoplayLine line) { _line = line; }
    // Follows the line as `person` would; the default person follows it exactly.
    void SetPerson(const AutoplayPerson& person);

    void Awake() override;
    void Update() override;

private:
    void ReadLevel(LevelEnvironment* level);
    void Replan();
    void Steer();
    // Where the person heads for, given where the line is: seen late, and now and then the
    // wrong way first.
    float PersonTarget(float lineX, float x);
    // Past the finish line: the x to head for to run into the next gate of the bonus run.
    float GateTargetX(const engine::Vector3& position) const;
    // How far forward the hop of a character out of wood carries it before it is back at the
    // height it left.
    float HopReach() const;

    // Far enough to plan to the finish line of any level: axes kept for a tree far ahead are
    // worth more than wood that is spent on the next water.
    float _lookAhead = 400.0f;
    float _maxX = 1.5f;
    int _laneCount = 9;
    float _halfWidth = 0.45f;
    // How near the character's middle must run to a pickup's box to be sure of taking it.
    float _pickupReach = 0.2f;
    // Drag per unit of distance to the target lane, and the most in one frame.
    float _steerGain = 0.5f;
    float _maxDrag = 2.0f;
    // How far ahead along the track the line is read when steering for it.
    float _steerLead = 0.6f;
    // Seconds between two plans.
    float _replanInterval = 0.1f;

    engine::Ref<PlayerMovement> _movement;
    engine::Ref<GravityController> _gravity;
    engine::Ref<engine::Collider> _chopperVolume;
    // How far ahead of the body's middle the chopper's volume reaches.
    float _chopperReach = 0.0f;
    engine::Ref<LevelEnvironment> _level;
    // What the loaded level holds, read once per level; pieces and pickups that go drop out.
    std::vector<engine::Ref<TreeController>> _trees;
    // How many pieces one chop of each tree throws.
    std::vector<int> _thrown;
    std::vector<engine::Ref<AxeCollectibleController>> _pickups;
    std::vector<engine::Ref<WaterHoleController>> _water;
    std::vector<engine::Ref<MultiplierController>> _gates;
    std::vector<float> _groundStarts;
    float _finishZ = 1e9f;
    int _finishNeed = 0;
    std::vector<AutoplayObstacle> _obstacles;
    AutoplayPlanner _planner;
    AutoplayPlanner::Plan _plan;
    float _sinceReplan = 0.0f;
    engine::Vector3 _pointer;

    AutoplayLine _line = AutoplayLine::Best;
    AutoplayPerson _person;
    std::mt19937 _personRandom{1};
    // The line's x as seen on recent frames, oldest first from `_seenHead`, for the reaction
    // delay; sized once for the delay.
    std::vector<float> _seen;
    size_t _seenHead = 0;
    size_t _seenCount = 0;
    // The move the person is making: its side (-1, 0, 1), and how long a misjudged one has left.
    int _moveSide = 0;
    float _misjudgeLeft = 0.0f;
};

}  // namespace Quorvel
