/*
 * Plays a controller's layered state machines on an object's bones. Bind resolves the controller's
 * bone paths to transforms, records their rest pose and sizes arrays that share the controller's
 * indexes, so a bone, parameter or layer index means the same thing on both sides. Advance then
 * drives a frame: each layer may start a transition, its states move forward and queue the events
 * they cross, ApplyPose blends the layers from the bottom up, and RaiseEvents calls the handlers.
 * Parameter values are shared by the layers, so a trigger consumed by a lower layer is already
 * clear when a higher one is evaluated.
 */
#include "engine/anim/Animator.hpp"

#include <algorithm>
#include <cmath>

#include "engine/anim/AnimatorSystem.hpp"
#include "engine/core/Engine.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/reflect/Registry.hpp"

namespace engine {

namespace {

// Bits of sampled_: SamplePose sets them per bone for the tracks it wrote, and ApplyPose tests
// them to choose between the sampled value and the pose below.
constexpr uint8_t kRotation = 1;
constexpr uint8_t kPosition = 2;
// A frame longer than this many loops of a clip raises each event this many times at most.
constexpr int kMaxLoopsPerFrame = 8;

}  // namespace

// Rebind still sees the old bones_ and rest arrays here, so the old skeleton is put back before
// the new controller's bones are looked up.
void Animator::SetController(AnimatorController* c) {
    controller_ = c;
    Rebind();
}

void Animator::Awake() {
    Bind();
}

void Animator::OnEnable() {
    gameObject()->engine().GetOrAddSystem<AnimatorSystem>().Add(this);
}

// Uses GetSystem rather than GetOrAddSystem, so disabling never creates the system and does
// nothing when there is none.
void Animator::OnDisable() {
    if (AnimatorSystem* s = gameObject()->engine().GetSystem<AnimatorSystem>())
        s->Remove(this);
}

// Rebuilds everything derived from the controller. The current local transforms become the rest
// pose, so a caller that has already animated the bones must restore them first, as Rebind does.
// With no controller or no game object the lists stay empty, layerCount() is 0 and Advance returns
// early.
void Animator::Bind() {
    bound_ = controller_.get();
    // Holds pointers into the previous controller's clips, which mean nothing for the new one.
    unhandled_.clear();
    bones_.clear();
    restRotation_.clear();
    restPosition_.clear();
    values_.clear();
    layers_.clear();
    if (!bound_ || !gameObject())
        return;
    const auto& names = bound_->bones();
    for (const std::string& path : names) {
        Transform* t = transform()->Find(path);
        if (!t)
            WarnOnce("Animator on '" + gameObject()->name() + "': no bone at \"" + path + "\"");
        // A bone that is not found is still pushed, as null with an identity rest pose. Skipping
        // it would shift the later entries, and curve.bone would then index the wrong transform.
        bones_.push_back(t);
        restRotation_.push_back(t ? t->localRotation() : Quaternion::identity());
        restPosition_.push_back(t ? t->localPosition() : Vector3::zero());
    }
    const size_t n = names.size();
    poseRotation_.resize(n);
    layerRotation_.resize(n);
    sampleRotation_.resize(n);
    posePosition_.resize(n);
    layerPosition_.resize(n);
    samplePosition_.resize(n);
    sampled_.resize(n);
    // Reserves room for each event twice plus four, so 3 events give 10 slots and ordinary frames
    // do not allocate. A long frame that queues more makes the vector grow.
    size_t events = 0;
    for (const auto& c : bound_->clips())
        events += c.events.size();
    pending_.reserve(events * 2 + 4);
    ResetState();
}

// Values are pushed in parameter order, which lets the index from FindParameter address values_
// directly. A trigger starts unset whatever its defaultValue, and each layer starts its default
// state at time 0 with no fade running.
void Animator::ResetState() {
    values_.clear();
    for (const auto& p : bound_->parameters())
        values_.push_back(p.type == AnimatorParameterType::Bool && p.defaultValue);
    layers_.clear();
    for (const auto& l : bound_->layers()) {
        LayerPlay play;
        play.current.state = l.defaultState;
        play.weight = l.defaultWeight;
        layers_.push_back(play);
    }
}

// The rest pose must go back before Bind, which reads the bones again. In the other order a pose
// from the middle of an animation would be recorded as the new rest pose.
void Animator::Rebind() {
    for (size_t i = 0; i < bones_.size(); ++i)
        if (Transform* t = bones_[i].get()) {
            t->SetLocalRotation(restRotation_[i]);
            t->SetLocalPosition(restPosition_[i]);
        }
    Bind();
}

// Compares whole messages, and the list outlives a rebind, so a bone missing from the same path is
// not logged again by each Bind.
void Animator::WarnOnce(const std::string& message) {
    if (std::find(warned_.begin(), warned_.end(), message) != warned_.end())
        return;
    warned_.push_back(message);
    CoreLog(LogLevel::Warning, message);
}

// --- parameters ---------------------------------------------------------------------------

void Animator::WarnParameter(int id, const char* kind) {
    // Checked by hash first, so a caller setting an unknown parameter every frame builds no text.
    if (std::find(warnedIds_.begin(), warnedIds_.end(), id) != warnedIds_.end())
        return;
    // Recorded by hash alone, without the kind: an id first refused as a bool parameter is not
    // logged again when it is later refused as a trigger.
    warnedIds_.push_back(id);
    CoreLog(LogLevel::Warning,
            "Animator on '" + name() + "': no " + kind + " with hash " + std::to_string(id));
}

// While nothing is bound p is -1, so the call is logged as an unknown parameter and the value is
// dropped, not kept for a later Bind.
void Animator::SetBool(int id, bool value) {
    const int p = bound_ ? bound_->FindParameter(id) : -1;
    if (p < 0 || bound_->parameters()[static_cast<size_t>(p)].type != AnimatorParameterType::Bool) {
        WarnParameter(id, "bool parameter");
        return;
    }
    values_[static_cast<size_t>(p)] = value;
}

// Does not check the type, which is what lets IsTriggerSet use it for triggers. An unknown id
// reads false and logs nothing.
bool Animator::GetBool(int id) const {
    const int p = bound_ ? bound_->FindParameter(id) : -1;
    return p >= 0 && values_[static_cast<size_t>(p)];
}

// The trigger is a flag and not a count: setting it twice before a transition takes it still
// allows one transition.
void Animator::SetTrigger(int id) {
    const int p = bound_ ? bound_->FindParameter(id) : -1;
    if (p < 0 ||
        bound_->parameters()[static_cast<size_t>(p)].type != AnimatorParameterType::Trigger) {
        WarnParameter(id, "trigger");
        return;
    }
    values_[static_cast<size_t>(p)] = true;
}

void Animator::ResetTrigger(int id) {
    const int p = bound_ ? bound_->FindParameter(id) : -1;
    if (p < 0 ||
        bound_->parameters()[static_cast<size_t>(p)].type != AnimatorParameterType::Trigger) {
        WarnParameter(id, "trigger");
        return;
    }
    values_[static_cast<size_t>(p)] = false;
}

// --- layers and states --------------------------------------------------------------------

// Both read the controller asset rather than the bound copy of its layers: a component created
// before this animator (its parent's) asks for its layers in its own Awake, before ours has bound.
int Animator::GetLayerIndex(std::string_view layerName) const {
    const AnimatorController* c = controller_.get();
    if (!c)
        return -1;
    const auto& ls = c->layers();
    for (size_t i = 0; i < ls.size(); ++i)
        if (ls[i].name == layerName)
            return static_cast<int>(i);
    return -1;
}

std::string Animator::GetLayerName(int layer) const {
    const AnimatorController* c = controller_.get();
    if (!c || layer < 0 || static_cast<size_t>(layer) >= c->layers().size())
        return {};
    return c->layers()[static_cast<size_t>(layer)].name;
}

// The range check uses the bound layers, so a weight set before Bind is ignored, and ResetState
// later puts the default back.
void Animator::SetLayerWeight(int layer, float weight) {
    if (layer < 0 || layer >= layerCount())
        return;
    layers_[static_cast<size_t>(layer)].weight = std::clamp(weight, 0.0f, 1.0f);
}

float Animator::GetLayerWeight(int layer) const {
    if (layer < 0 || layer >= layerCount())
        return 0.0f;
    return layers_[static_cast<size_t>(layer)].weight;
}

// Not wrapped for looping states: 3 seconds into a 2 second clip gives 1.5, which is how an exit
// time can ask for more than one cycle. A state without a clip counts one second as a cycle. The
// play must hold a valid state, as p.state is used as an index unchecked.
float Animator::NormalizedTime(const AnimatorLayer& def, const StatePlay& p) const {
    const AnimatorState& s = def.states[static_cast<size_t>(p.state)];
    const float length = s.clip >= 0 ? bound_->clips()[static_cast<size_t>(s.clip)].length : 1.0f;
    return p.time / length;
}

AnimatorStateInfo Animator::StateInfo(int layer, const StatePlay& p) const {
    const AnimatorLayer& def = bound_->layers()[static_cast<size_t>(layer)];
    const AnimatorState& s = def.states[static_cast<size_t>(p.state)];
    AnimatorStateInfo info;
    info.nameHash = s.hash;
    info.normalizedTime = NormalizedTime(def, p);
    // A state without a clip reports length 0 here, although its normalizedTime was computed with
    // a cycle of 1 second.
    info.length = s.clip >= 0 ? bound_->clips()[static_cast<size_t>(s.clip)].length : 0.0f;
    info.loop = s.loop;
    return info;
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
    if (layer < 0 || layer >= layerCount())
        return {};
    return StateInfo(layer, layers_[static_cast<size_t>(layer)].current);
}

AnimatorStateInfo Animator::GetNextAnimatorStateInfo(int layer) const {
    // IsInTransition also does the range check, so a bad layer index returns the empty info too.
    if (!IsInTransition(layer))
        return {};
    return StateInfo(layer, layers_[static_cast<size_t>(layer)].next);
}

bool Animator::IsInTransition(int layer) const {
    return layer >= 0 && layer < layerCount() &&
           layers_[static_cast<size_t>(layer)].next.state >= 0;
}

const std::string& Animator::GetCurrentStateName(int layer) const {
    // Static because the function returns a reference, which must outlive the call.
    static const std::string none;
    if (layer < 0 || layer >= layerCount())
        return none;
    const AnimatorLayer& def = bound_->layers()[static_cast<size_t>(layer)];
    return def.states[static_cast<size_t>(layers_[static_cast<size_t>(layer)].current.state)].name;
}

// --- events -------------------------------------------------------------------------------

void Animator::AddEventHandler(std::string_view function, const Component* owner,
                               EventHandler handler) {
    // Nothing is checked for duplicates, so registering the same function twice gives two calls
    // per event.
    handlers_.push_back(
        {std::string(function), Ref<Component>(const_cast<Component*>(owner)), std::move(handler)});
}

void Animator::RemoveEventHandlers(const Component* owner) {
    if (raising_) {
        // Erasing now would shift the list under RaiseEvents and skip the handler after this
        // one; a handler without an owner is passed over and dropped once the events are out.
        for (Handler& h : handlers_)
            if (h.owner.identity() == owner)
                h.owner.reset();
        return;
    }
    std::erase_if(handlers_, [owner](const Handler& h) { return h.owner.identity() == owner; });
}

// Queues the events between two unwrapped clip times. The range includes its start and leaves out
// its end, so consecutive frames share a boundary without raising an event twice: with frames 0 to
// 0.1 and 0.1 to 0.2, an event at 0.1 belongs to the second.
void Animator::CollectEvents(const AnimationClip& clip, float from, float to, bool loop) {
    // A playhead that stood still crosses nothing; without this test a paused state would have no
    // span to walk but still reach the code below.
    if (clip.events.empty() || !(to > from))
        return;
    const float length = clip.length;
    if (!loop) {
        // The half-open range would miss an event at the clip's end, so the second test below
        // raises it in the frame that reaches the end. From then on from is at least length, and a
        // finished state raises nothing more.
        const float end = std::min(to, length);
        for (const AnimationEvent& e : clip.events)
            if ((e.time >= from && e.time < end) ||
                (e.time >= length && to >= length && from < length))
                pending_.push_back({&e});
        return;
    }
    // Walk the loops the frame covers: [from, end of cycle), then whole cycles, then [0, to).
    float a = from - std::floor(from / length) * length;
    float remaining = to - from;
    for (int loops = 0; loops < kMaxLoopsPerFrame && remaining > 0.0f; ++loops) {
        const float b = std::min(length, a + remaining);
        // An event at the very end fires as the playhead reaches the end of the loop.
        const bool wrapped = b >= length;
        for (const AnimationEvent& e : clip.events)
            if ((e.time >= a && e.time < b) || (wrapped && e.time >= length))
                pending_.push_back({&e});
        remaining -= b - a;
        a = 0.0f;
    }
}

// Runs the queue in order. While raising_ is set, RemoveEventHandlers only clears owners, so
// handler indexes stay valid during the loops.
void Animator::RaiseEvents() {
    raising_ = true;
    for (size_t i = 0; i < pending_.size(); ++i) {
        const std::string& fn = pending_[i].event->function;
        bool handled = false;
        // By index: a handler may register more handlers.
        for (size_t h = 0; h < handlers_.size(); ++h) {
            // An empty owner means either that the component is gone or that its handlers were
            // removed by an earlier call in this same run.
            if (handlers_[h].function != fn || !handlers_[h].owner)
                continue;
            handled = true;
            // Registering a handler can reallocate handlers_, which would destroy the function
            // object while it is running; the local copy stays alive.
            EventHandler call = handlers_[h].call;  // the list may change inside the call
            call();
        }
        const AnimationEvent* ev = pending_[i].event;
        // Looking up the event pointer first keeps an event that recurs without a handler from
        // building the message text each time.
        if (!handled && std::find(unhandled_.begin(), unhandled_.end(), ev) == unhandled_.end()) {
            unhandled_.push_back(ev);
            WarnOnce("Animator on '" + name() + "': animation event \"" + fn + "\" has no handler");
        }
    }
    raising_ = false;
    pending_.clear();
    // Drops the handlers whose owners were cleared during the loops, together with those whose
    // owners no longer exist.
    std::erase_if(handlers_, [](const Handler& h) { return !h.owner; });
}

// --- stepping -----------------------------------------------------------------------------

bool Animator::ConditionsHold(const AnimatorTransition& t) const {
    // An empty list holds, leaving a transition gated by its exit time alone.
    for (const AnimatorCondition& c : t.conditions)
        if (values_[static_cast<size_t>(c.parameter)] != c.value)
            return false;
    return true;
}

// Starts at most one transition: the first match in authored order, with the any-state ones tried
// before those of the current state.
void Animator::EvaluateTransitions(int layerIndex, LayerPlay& layer) {
    if (layer.next.state >= 0)
        return;  // a cross-fade runs to its end before the next transition
    const AnimatorLayer& def = bound_->layers()[static_cast<size_t>(layerIndex)];
    const AnimatorTransition* taken = nullptr;
    // Without the self test, a bool condition that stays true would restart the target state again
    // and again.
    for (const AnimatorTransition& t : def.transitions)
        if (t.from < 0 && (t.to != layer.current.state || t.canTransitionToSelf) &&
            ConditionsHold(t)) {
            taken = &t;
            break;
        }
    if (!taken) {
        // Compared without wrapping, so an exit time of 0.9 is also met at 1.2. A trigger set in a
        // later cycle is therefore taken at once and does not wait for the next 0.9.
        const float norm = NormalizedTime(def, layer.current);
        for (const AnimatorTransition& t : def.transitions)
            if (t.from == layer.current.state && (!t.hasExitTime || norm >= t.exitTime) &&
                ConditionsHold(t)) {
                taken = &t;
                break;
            }
    }
    if (!taken)
        return;
    // Bool parameters keep their value; triggers are cleared, so one set call cannot start a
    // second transition.
    for (const AnimatorCondition& c : taken->conditions)
        if (bound_->parameters()[static_cast<size_t>(c.parameter)].type ==
            AnimatorParameterType::Trigger)
            values_[static_cast<size_t>(c.parameter)] = false;
    // A fade is started only with a duration above 0, which ApplyPose relies on when it divides by
    // fadeDuration. With 0 the current state is replaced on the spot.
    if (taken->duration > 0.0f) {
        layer.next = {taken->to, 0.0f};
        layer.fade = 0.0f;
        layer.fadeDuration = taken->duration;
    } else {
        layer.current = {taken->to, 0.0f};
    }
}

// Time keeps growing past the clip's end, because NormalizedTime counts cycles from it. A negative
// state speed is treated as 0, so time never runs backward. A state without a clip still ages and
// can reach an exit time.
void Animator::AdvanceState(const AnimatorLayer& def, StatePlay& play, float dt) {
    const AnimatorState& s = def.states[static_cast<size_t>(play.state)];
    const float from = play.time;
    play.time += dt * std::max(0.0f, s.speed);
    if (s.clip >= 0)
        CollectEvents(bound_->clips()[static_cast<size_t>(s.clip)], from, play.time, s.loop);
}

// Fills scratch arrays that the next call overwrites, so ApplyPose must use one state's samples
// before sampling another. Clearing the flags first keeps bones of the previous state from showing
// through.
void Animator::SamplePose(const AnimatorState& state, const StatePlay& play) {
    std::fill(sampled_.begin(), sampled_.end(), uint8_t{0});
    if (state.clip < 0)
        return;
    const AnimationClip& clip = bound_->clips()[static_cast<size_t>(state.clip)];
    // A looping state wraps, so 5.5 seconds in a 2 second clip samples at 1.5; any other state
    // holds the clip's end.
    float t = play.time;
    if (state.loop)
        t -= std::floor(t / clip.length) * clip.length;
    else
        t = std::min(t, clip.length);
    for (const BoneCurve& c : clip.curves) {
        const auto b = static_cast<size_t>(c.bone);
        if (!c.rotation.empty()) {
            sampleRotation_[b] = clip.SampleRotation(c, t);
            sampled_[b] |= kRotation;
        }
        if (!c.position.empty()) {
            samplePosition_[b] = clip.SamplePosition(c, t);
            sampled_[b] |= kPosition;
        }
    }
}

// Builds the whole pose in scratch arrays and writes each found transform once at the end. Because
// it starts from the rest pose, a bone that no layer animates is written back to rest each frame,
// replacing changes made elsewhere.
void Animator::ApplyPose() {
    const size_t n = bones_.size();
    std::copy(restRotation_.begin(), restRotation_.end(), poseRotation_.begin());
    std::copy(restPosition_.begin(), restPosition_.end(), posePosition_.begin());
    const auto& defs = bound_->layers();
    for (size_t li = 0; li < layers_.size(); ++li) {
        const LayerPlay& layer = layers_[li];
        const float w = li == 0 ? 1.0f : layer.weight;
        if (w <= 0.0f)
            continue;
        const AnimatorLayer& def = defs[li];
        // The layer's own pose: its state's keys, the pose below for bones it leaves alone.
        SamplePose(def.states[static_cast<size_t>(layer.current.state)], layer.current);
        for (size_t b = 0; b < n; ++b) {
            layerRotation_[b] = (sampled_[b] & kRotation) ? sampleRotation_[b] : poseRotation_[b];
            layerPosition_[b] = (sampled_[b] & kPosition) ? samplePosition_[b] : posePosition_[b];
        }
        if (layer.next.state >= 0) {
            // 0.1 seconds into a 0.25 second fade gives f = 0.4, so the result is 40% of the way
            // to the next state.
            const float f = std::clamp(layer.fade / layer.fadeDuration, 0.0f, 1.0f);
            SamplePose(def.states[static_cast<size_t>(layer.next.state)], layer.next);
            for (size_t b = 0; b < n; ++b) {
                const Quaternion r =
                    (sampled_[b] & kRotation) ? sampleRotation_[b] : poseRotation_[b];
                // A bone the next state lacks falls back to the pose below this layer, not to the
                // current state's pose, so it fades out of the layer smoothly.
                const Vector3 p = (sampled_[b] & kPosition) ? samplePosition_[b] : posePosition_[b];
                layerRotation_[b] = Quaternion::Slerp(layerRotation_[b], r, f);
                layerPosition_[b] = Vector3::Lerp(layerPosition_[b], p, f);
            }
        }
        for (size_t b = 0; b < n; ++b) {
            // At full weight the layer replaces what is below, which needs no blend.
            if (w >= 1.0f) {
                poseRotation_[b] = layerRotation_[b];
                posePosition_[b] = layerPosition_[b];
            } else {
                poseRotation_[b] = Quaternion::Slerp(poseRotation_[b], layerRotation_[b], w);
                posePosition_[b] = Vector3::Lerp(posePosition_[b], layerPosition_[b], w);
            }
        }
    }
    for (size_t b = 0; b < n; ++b)
        if (Transform* t = bones_[b].get()) {
            t->SetLocalRotation(poseRotation_[b]);
            t->SetLocalPosition(posePosition_[b]);
        }
}

// Transitions are evaluated before time moves, so a state entered now already receives this
// frame's dt.
void Animator::Advance(float dt) {
    // Catches a controller that changed without SetController, for example through its reflected
    // field. This path calls Bind alone, so the bones' present pose becomes the rest pose.
    if (controller_.get() != bound_)
        Bind();
    if (!bound_ || layers_.empty())
        return;
    // The animator's speed scales clip time and cross-fades alike, while a state's own speed
    // affects just its clip time.
    dt *= std::max(0.0f, speed);
    pending_.clear();
    const auto& defs = bound_->layers();
    for (size_t li = 0; li < layers_.size(); ++li) {
        LayerPlay& layer = layers_[li];
        EvaluateTransitions(static_cast<int>(li), layer);
        AdvanceState(defs[li], layer.current, dt);
        if (layer.next.state >= 0) {
            // Both states of a fade advance and queue events, the outgoing one first.
            AdvanceState(defs[li], layer.next, dt);
            layer.fade += dt;
            if (layer.fade >= layer.fadeDuration) {
                // The new state keeps the time it gathered during the fade; starting it at 0 would
                // make the pose jump.
                layer.current = layer.next;
                layer.next = {};
            }
        }
    }
    // Posing comes first, so handlers see this frame's bones. A parameter they set is tested by
    // the next Advance.
    ApplyPose();
    RaiseEvents();
}

void Animator::Reflect(TypeBuilder<Animator>& t) {
    t.Field("controller", &Animator::controller_);
    // Code can write the public field directly, past this minimum, so Advance also floors speed at
    // 0.
    t.Field("speed", &Animator::speed).Min(0.0f);
}

}  // namespace engine
