#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimatorController.hpp"
#include "engine/core/Component.hpp"
#include "engine/core/Ref.hpp"
#include "engine/core/Transform.hpp"

namespace engine {

// What a layer is playing.
struct AnimatorStateInfo {
    int nameHash = 0;
    float normalizedTime = 0.0f;  // cycles since the state was entered (1 = one whole clip)
    float length = 0.0f;          // seconds of one cycle at speed 1
    bool loop = false;
    bool IsName(std::string_view name) const { return nameHash == AnimatorStringToHash(name); }
};

// Plays an AnimatorController on its object's bones. Advanced by AnimatorSystem in the animation
// phase of every frame (after the tweens, before LateUpdate) while enabled on an active object.
//
// Each frame, per layer: one transition may start (any-state transitions first, then those of the
// current state, in authored order; a transition needs all its conditions and, when it has one,
// its exit time; taking it consumes the triggers it tests), the states advance by dt times their
// speed, and cross-fades progress. Then the pose is written: layer 0 over the bones' rest pose
// (the pose they had when bound), each higher layer over what is below it, blended by its
// weight (layer 0 counts as 1), a bone left alone by a layer's state keeping the pose below. Last,
// the animation events crossed this frame are raised, layer by layer, in clip order: an event at
// time t of a clip fires once each time the playhead passes t, also when one frame passes several
// events or a loop's end, and whatever the layer's weight (the game waits for the end-of-chop event
// even when it has faded the chop layer out). An event at the very end of a looping clip fires as
// each loop ends.
//
// Events: a handler is registered by function name, with the component that owns it:
//     animator->AddEventHandler("HitTree", this, [this] { HitTree(); });
// It is called while its owner exists (a destroyed owner's handlers are dropped); several handlers
// of one name are called in registration order. An event with no handler is logged once.
//
// A trigger stays set until a transition consumes it or ResetTrigger clears it. Parameters unknown
// to the controller are logged once and otherwise ignored. Rebind() puts the bones back to their
// rest pose, finds them again, and returns every parameter, layer weight and state to its default.
//
// Content: {"type": "Animator", "controller": "asset:CharacterController", "speed": 1}.
class Animator : public Behaviour {
public:
    AnimatorController* controller() const { return controller_.get(); }
    // Binds the new controller at once (as Rebind does).
    void SetController(AnimatorController* c);

    static int StringToHash(std::string_view name) { return AnimatorStringToHash(name); }

    void SetBool(std::string_view name, bool value) { SetBool(StringToHash(name), value); }
    void SetBool(int id, bool value);
    bool GetBool(std::string_view name) const { return GetBool(StringToHash(name)); }
    bool GetBool(int id) const;
    void SetTrigger(std::string_view name) { SetTrigger(StringToHash(name)); }
    void SetTrigger(int id);
    void ResetTrigger(std::string_view name) { ResetTrigger(StringToHash(name)); }
    void ResetTrigger(int id);
    // Whether a trigger is set and not yet consumed.
    bool IsTriggerSet(int id) const { return GetBool(id); }

    int layerCount() const { return static_cast<int>(layers_.size()); }
    // -1 when there is no layer of that name. Answered from the controller, so also before this
    // animator's Awake has bound it.
    int GetLayerIndex(std::string_view layerName) const;
    std::string GetLayerName(int layer) const;
    // Clamped to 0-1; layer 0 always blends fully. An index out of range is ignored (reads 0).
    void SetLayerWeight(int layer, float weight);
    float GetLayerWeight(int layer) const;

    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
    // The state being faded to; nameHash 0 when not in a transition.
    AnimatorStateInfo GetNextAnimatorStateInfo(int layer) const;
    bool IsInTransition(int layer) const;
    // Name of the current state ("" for a bad layer), for tools and tests.
    const std::string& GetCurrentStateName(int layer) const;

    void Rebind();

    using EventHandler = std::function<void()>;
    void AddEventHandler(std::string_view function, const Component* owner, EventHandler handler);
    // Drops every handler of `owner`.
    void RemoveEventHandlers(const Component* owner);

    float speed = 1.0f;

    // Advances by dt seconds, poses the bones and raises the events crossed (AnimatorSystem).
    void Advance(float dt);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    static void Reflect(TypeBuilder<Animator>& t);

private:
    struct StatePlay {
        int state = -1;
        float time = 0.0f;  // seconds of clip time since entered (speed applied)
    };
    struct LayerPlay {
        StatePlay current;
        StatePlay next;  // state -1 when not in a transition
        float fade = 0.0f;
        float fadeDuration = 0.0f;
        float weight = 1.0f;
    };
    struct Handler {
        std::string function;
        Ref<Component> owner;
        EventHandler call;
    };
    struct PendingEvent {
        const AnimationEvent* event;
    };

    void Bind();
    void ResetState();
    void EvaluateTransitions(int layerIndex, LayerPlay& layer);
    bool ConditionsHold(const AnimatorTransition& t) const;
    void AdvanceState(const AnimatorLayer& def, StatePlay& play, float dt);
    void CollectEvents(const AnimationClip& clip, float from, float to, bool loop);
    void SamplePose(const AnimatorState& state, const StatePlay& play);
    void ApplyPose();
    void RaiseEvents();
    void WarnOnce(const std::string& message);
    void WarnParameter(int id, const char* kind);
    float NormalizedTime(const AnimatorLayer& def, const StatePlay& p) const;
    AnimatorStateInfo StateInfo(int layer, const StatePlay& p) const;

    Ref<AnimatorController> controller_;
    const AnimatorController* bound_ = nullptr;
    std::vector<bool> values_;  // per parameter: bool value or trigger set
    std::vector<LayerPlay> layers_;
    std::vector<Ref<Transform>> bones_;
    std::vector<Quaternion> restRotation_;
    std::vector<Vector3> restPosition_;
    // Pose scratch, sized once per bind.
    std::vector<Quaternion> poseRotation_, layerRotation_, sampleRotation_;
    std::vector<Vector3> posePosition_, layerPosition_, samplePosition_;
    std::vector<uint8_t> sampled_;
    std::vector<PendingEvent> pending_;
    std::vector<Handler> handlers_;
    std::vector<std::string> warned_;
    std::vector<int> warnedIds_;
    std::vector<const AnimationEvent*> unhandled_;  // of the bound controller, already logged
    bool raising_ = false;
};

}  // namespace engine
