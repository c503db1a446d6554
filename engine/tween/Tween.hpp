#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>

#include "engine/core/Color.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/math/Quaternion.hpp"
#include "engine/core/math/Vector3.hpp"
#include "engine/tween/Ease.hpp"
#include "engine/tween/TweenCallback.hpp"

namespace engine {
class Transform;
}

namespace engine::tween {

enum class LoopType {
    Restart,      // every loop runs from the start value to the end value
    Yoyo,         // forth, then back, and so on
    Incremental,  // every loop continues from where the last one ended
};

enum class UpdateType {
    Normal,  // advanced in the engine's tween phase
    Manual,  // advanced only by ManualUpdate
};

class TweenWorld;

// A handle to a tween, a sequence or a delayed call. Handles are cheap to copy; once the tween is
// killed (by Kill, on completion with auto-kill, or when its target object is destroyed) every
// call on it does nothing and the handle reads as false, like a Ref to a destroyed object.
class Tween {
public:
    Tween() = default;

    // Settings, for chaining. Ease, loops and delay are meant to be set before the tween starts.
    Tween& SetEase(Ease ease);
    // loops: -1 runs forever; 0 counts as 1.
    Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
    Tween& SetDelay(float seconds);
    // On by default: a finished tween is killed. Off keeps it for Play, Restart and ChangeValues.
    Tween& SetAutoKill(bool autoKill);
    Tween& SetUpdate(UpdateType type, bool ignoreTimeScale = false);
    // true: advanced by unscaled time, so a time scale of 0 does not stop it.
    Tween& SetUpdate(bool ignoreTimeScale);
    // An engine object target kills the tween silently when the object is destroyed.
    Tween& SetTarget(const Object* target);
    Tween& SetTarget(const void* target);
    Tween& OnStart(TweenCallback callback);
    Tween& OnUpdate(TweenCallback callback);
    Tween& OnComplete(TweenCallback callback);

    void Play();
    void Pause();
    // Back to the start value and playing again (the delay runs again).
    void Restart();
    // Jumps to the end and completes (OnComplete runs). No effect on an endless tween.
    void Complete();
    // Stops without callbacks; with complete, jumps to the end and completes first.
    void Kill(bool complete = false);
    // New start, end and duration; the tween starts over from its beginning, playing. For a
    // tween that is not auto-killed this works after it has finished too.
    void ChangeValues(float start, float end, float duration);
    void ChangeValues(double start, double end, float duration);
    // Vectors, and Euler angles for rotation tweens.
    void ChangeValues(const Vector3& start, const Vector3& end, float duration);
    void ChangeValues(const Color& start, const Color& end, float duration);

    bool IsActive() const;
    // Active, not paused and not finished.
    bool IsPlaying() const;
    bool IsComplete() const;
    // One loop, or all loops (infinite for an endless tween); 0 for a dead handle.
    float Duration(bool includeLoops = true) const;
    // Time played since the start (after the delay), over all loops.
    float Elapsed() const;

    explicit operator bool() const { return IsActive(); }
    bool operator==(const Tween& o) const {
        return index_ == o.index_ && gen_ == o.gen_ && !world_.owner_before(o.world_) &&
               !o.world_.owner_before(world_);
    }

protected:
    friend class TweenWorld;
    friend class Sequence;
    Tween(std::weak_ptr<TweenWorld> world, uint32_t index, uint32_t gen)
        : world_(std::move(world)), index_(index), gen_(gen) {}

    std::weak_ptr<TweenWorld> world_;
    uint32_t index_ = 0;
    uint32_t gen_ = 0;
};

// A timeline of tweens and callbacks. Build it in the frame it is made; it starts playing in the
// next frame's tween phase. A nested tween reads its start value when the sequence reaches it.
class Sequence : public Tween {
public:
    Sequence() = default;

    // After everything so far.
    Sequence& Append(const Tween& tween);
    // At the same time as the last appended (or inserted) tween.
    Sequence& Join(const Tween& tween);
    Sequence& Insert(float time, const Tween& tween);
    Sequence& AppendCallback(TweenCallback callback);
    Sequence& InsertCallback(float time, TweenCallback callback);
    Sequence& AppendInterval(float seconds);
    // Moves everything so far later by `seconds`.
    Sequence& PrependInterval(float seconds);

    Sequence& SetEase(Ease ease) { return Chain(Tween::SetEase(ease)); }
    Sequence& SetLoops(int loops, LoopType type = LoopType::Restart) {
        return Chain(Tween::SetLoops(loops, type));
    }
    Sequence& SetDelay(float seconds) { return Chain(Tween::SetDelay(seconds)); }
    Sequence& SetAutoKill(bool autoKill) { return Chain(Tween::SetAutoKill(autoKill)); }
    Sequence& SetUpdate(UpdateType type, bool ignoreTimeScale = false) {
        return Chain(Tween::SetUpdate(type, ignoreTimeScale));
    }
    Sequence& SetUpdate(bool ignoreTimeScale) { return Chain(Tween::SetUpdate(ignoreTimeScale)); }
    Sequence& SetTarget(const Object* target) { return Chain(Tween::SetTarget(target)); }
    Sequence& SetTarget(const void* target) { return Chain(Tween::SetTarget(target)); }
    Sequence& OnStart(TweenCallback cb) { return Chain(Tween::OnStart(std::move(cb))); }
    Sequence& OnUpdate(TweenCallback cb) { return Chain(Tween::OnUpdate(std::move(cb))); }
    Sequence& OnComplete(TweenCallback cb) { return Chain(Tween::OnComplete(std::move(cb))); }

private:
    friend class TweenWorld;
    Sequence(std::weak_ptr<TweenWorld> world, uint32_t index, uint32_t gen)
        : Tween(std::move(world), index, gen) {}
    Sequence& Chain(Tween&) { return *this; }
};

namespace detail {
Tween MakeValueTween(std::function<float()> getter, std::function<void(float)> setter, float end,
                     float duration);
Tween MakeValueTween(std::function<double()> getter, std::function<void(double)> setter, double end,
                     float duration);
Tween MakeValueTween(std::function<Vector3()> getter, std::function<void(Vector3)> setter,
                     const Vector3& end, float duration);
Tween MakeValueTween(std::function<Color()> getter, std::function<void(Color)> setter,
                     const Color& end, float duration);
}  // namespace detail

// The tweens below belong to the current engine. Each reads its start value when it first
// advances, in the next tween phase.

// A float, double, Vector3 or Color from a getter and a setter.
template <class Getter, class Setter>
Tween To(Getter getter, Setter setter, std::decay_t<std::invoke_result_t<Getter&>> end,
         float duration) {
    using T = std::decay_t<std::invoke_result_t<Getter&>>;
    static_assert(std::is_same_v<T, float> || std::is_same_v<T, double> ||
                      std::is_same_v<T, Vector3> || std::is_same_v<T, Color>,
                  "To tweens a float, double, Vector3 or Color");
    return detail::MakeValueTween(std::function<T()>(std::move(getter)),
                                  std::function<void(T)>(std::move(setter)), end, duration);
}

Sequence NewSequence();

// Transform shortcuts; the transform is the tween's target.
Tween DOMove(Transform* transform, const Vector3& end, float duration);
Tween DOMoveX(Transform* transform, float end, float duration);
Tween DOMoveY(Transform* transform, float end, float duration);
Tween DOMoveZ(Transform* transform, float end, float duration);
Tween DOLocalMove(Transform* transform, const Vector3& end, float duration);
Tween DOLocalMoveX(Transform* transform, float end, float duration);
Tween DOLocalMoveY(Transform* transform, float end, float duration);
Tween DOLocalMoveZ(Transform* transform, float end, float duration);
// To Euler angles in degrees, the shortest way.
Tween DORotate(Transform* transform, const Vector3& endEuler, float duration);
Tween DOLocalRotate(Transform* transform, const Vector3& endEuler, float duration);
// Local scale.
Tween DOScale(Transform* transform, const Vector3& end, float duration);
Tween DOScale(Transform* transform, float end, float duration);

// The alpha of anything with color() and SetColor(Color), such as a text label.
template <class Label>
requires requires(Label& l, Color c) {
    { l.color() } -> std::convertible_to<Color>;
    l.SetColor(c);
}
Tween DOFade(Label* label, float endAlpha, float duration) {
    Tween t = To([label] { return static_cast<float>(Color(label->color()).a); },
                 [label](float a) {
                     Color c = label->color();
                     c.a = a;
                     label->SetColor(c);
                 },
                 endAlpha, duration);
    t.SetTarget(label);
    return t;
}

// The world y of anything with position() and MovePosition(Vector3), such as a rigid body: the
// body is moved through the physics step rather than teleported.
template <class Body>
requires requires(Body& b, Vector3 v) {
    { b.position() } -> std::convertible_to<Vector3>;
    b.MovePosition(v);
}
Tween DOMoveY(Body* body, float endY, float duration) {
    Tween t = To([body] { return static_cast<float>(Vector3(body->position()).y); },
                 [body](float y) {
                     Vector3 p = body->position();
                     p.y = y;
                     body->MovePosition(p);
                 },
                 endY, duration);
    t.SetTarget(body);
    return t;
}

// A callback after `delay` seconds; by default on unscaled time, so pausing the game's time
// does not hold it back.
Tween DelayedCall(float delay, TweenCallback callback, bool ignoreTimeScale = true);

// Kills every tween whose target is `target`, and every sequence holding one. Returns how many
// tweens and sequences were killed.
int KillTweensOf(const Object* target, bool complete = false);
int KillTweensOf(const void* target, bool complete = false);
int KillAll(bool complete = false);

// Advances the tweens of the manual update type; those that ignore the time scale take
// unscaledDt.
void ManualUpdate(float dt, float unscaledDt);

// Running tweens and sequences (nested ones not counted) of the current engine.
int ActiveTweenCount();

}  // namespace engine::tween
