#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Asset.hpp"
#include "engine/core/math/Quaternion.hpp"
#include "engine/core/math/Vector3.hpp"
#include "engine/core/reflect/ReflectFwd.hpp"

namespace engine {

// Hash of a parameter or state name, as the usual engine's Animator.StringToHash: stable across
// runs (FNV-1a, 32 bits).
int AnimatorStringToHash(std::string_view name);

enum class AnimatorParameterType { Bool, Trigger };

struct AnimatorParameter {
    std::string name;
    int hash = 0;
    AnimatorParameterType type = AnimatorParameterType::Bool;
    bool defaultValue = false;
};

template <class T>
struct Keyframe {
    float time = 0.0f;
    T value;
};

// The key-framed local pose of one bone in one clip. Either track may be empty.
struct BoneCurve {
    int bone = -1;  // index into AnimatorController::bones()
    std::vector<Keyframe<Quaternion>> rotation;
    std::vector<Keyframe<Vector3>> position;
};

// At `time` seconds into its clip, the handlers registered under `function` are called.
struct AnimationEvent {
    float time = 0.0f;
    std::string function;
};

enum class KeyInterpolation { Linear, Smooth };

struct AnimationClip {
    std::string name;
    float length = 1.0f;
    KeyInterpolation interpolation = KeyInterpolation::Smooth;
    std::vector<BoneCurve> curves;
    std::vector<AnimationEvent> events;  // sorted by time

    // The clip's local rotation and position of curve `c` at `time` (clamped to the keys).
    Quaternion SampleRotation(const BoneCurve& c, float time) const;
    Vector3 SamplePosition(const BoneCurve& c, float time) const;
};

struct AnimatorCondition {
    int parameter = -1;  // index into parameters()
    bool value = true;   // for bools; a trigger condition holds while the trigger is set
};

struct AnimatorTransition {
    int from = -1;  // state index, or -1 for any state
    int to = -1;
    std::vector<AnimatorCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 1.0f;             // normalised time of the source state
    float duration = 0.0f;             // seconds of cross-fade
    bool canTransitionToSelf = false;  // any-state transitions only
};

struct AnimatorState {
    std::string name;
    int hash = 0;
    int clip = -1;  // index into clips(), -1 = an empty state that leaves the pose alone
    float speed = 1.0f;
    bool loop = true;
};

struct AnimatorLayer {
    std::string name;
    float defaultWeight = 1.0f;
    int defaultState = 0;
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions;  // any-state ones and per state, authored order
};

// An animation controller asset: parameters, clips of named bones, and layers of state machines.
// Content (data/animation/*.json):
//   {"type": "AnimatorController", "name": "CharacterController",
//    "parameters": [{"name": "Chop", "type": "Bool", "default": false},
//                   {"name": "Run", "type": "Trigger"}],
//    "clips": [{"name": "Run", "length": 0.6, "interpolation": "Smooth",
//               "bones": {"Hips/LegL": {"rotation": [[0, [30, 0, 0]], [0.3, [-30, 0, 0]]],
//                                       "position": [[0, [0, 0, 0]]]}},
//               "events": [{"time": 0.15, "function": "OnStep"}]}],
//    "layers": [{"name": "Base", "weight": 1, "defaultState": "Idle",
//                "states": [{"name": "Idle", "clip": "Idle", "speed": 1, "loop": true}],
//                "transitions": [{"from": "Idle", "to": "Run", "conditions": [{"parameter":
//                                 "Run"}], "duration": 0.1},
//                                {"from": "Any", "to": "Death", "conditions": [...]},
//                                {"from": "Upgrade", "to": "Idle", "exitTime": 1}]}]}
// Bones are paths of child names from the animated object ("Hips/Spine/Head"); rotations are
// Euler degrees. A bool condition may carry "value": false. Every problem (unknown parameter,
// state or clip, keys out of order or outside the clip, a trigger compared with false...) is
// reported with its JSON path; a controller with errors is left empty.
class AnimatorController : public Asset {
public:
    AnimatorController() = default;

    const std::vector<AnimatorParameter>& parameters() const { return parameters_; }
    const std::vector<std::string>& bones() const { return bones_; }
    const std::vector<AnimationClip>& clips() const { return clips_; }
    const std::vector<AnimatorLayer>& layers() const { return layers_; }
    int FindParameter(int hash) const;
    int FindClip(std::string_view name) const;
    bool empty() const { return layers_.empty(); }

    void ReadJson(const JsonValue& value, ReadContext& ctx);

    // For code that builds a controller (tests, tools): bones are added on first use.
    int AddParameter(const std::string& name, AnimatorParameterType type,
                     bool defaultValue = false);
    int AddBone(const std::string& path);
    int AddClip(AnimationClip clip);
    int AddLayer(AnimatorLayer layer);
    AnimatorLayer& layer(int i) { return layers_.at(static_cast<size_t>(i)); }

private:
    void Clear();

    std::vector<AnimatorParameter> parameters_;
    std::vector<std::string> bones_;
    std::vector<AnimationClip> clips_;
    std::vector<AnimatorLayer> layers_;
};

}  // namespace engine
