/*
 * Implements the tween and sequence handles and the functions that create tweens. A handle holds a
 * weak pointer to a TweenWorld plus an index and a generation; the state itself lives in the
 * world's records. Nearly every call goes through With, which resolves the handle and does nothing
 * when the tween is gone. Creation goes through Make, which asks the current world for a record
 * and fills in accessors, end value and options, while the sequence calls link existing records as
 * timed children. Advancing them over time is the world's work.
 */
#include "engine/tween/Tween.hpp"

#include <algorithm>

#include "engine/core/Log.hpp"
#include "engine/core/Transform.hpp"
#include "engine/tween/TweenSystem.hpp"

namespace engine::tween {

using Record = TweenWorld::Record;
using Value = TweenWorld::Value;

// Returns null when the world is gone or has no record for this index and generation. The pointer
// belongs to the world, so the caller must hold on to `keep` for as long as it uses the record.
TweenWorld::Record* TweenWorld::Resolve(const Tween& tween, std::shared_ptr<TweenWorld>& keep) {
    keep = tween.world_.lock();
    return keep ? keep->Get(tween.index_, tween.gen_) : nullptr;
}

namespace {

// Runs `f(world, record)` when the handle names a live tween.
template <class F>
void With(const Tween& t, F&& f) {
    // Holds the world until `f` returns, even if something `f` does drops the last other reference
    // to it.
    std::shared_ptr<TweenWorld> world;
    if (Record* r = TweenWorld::Resolve(t, world))
        f(*world, *r);
}

// Loops and delay may change only while this holds: once a tween has started or sits inside a
// sequence, SetLoops and SetDelay leave it as it is, without a warning.
bool BeforeStart(const Record& r) {
    return !r.started && r.parent == TweenWorld::kNone;
}

}  // namespace

// Has no BeforeStart check, so the curve can also be replaced on a running or nested tween.
Tween& Tween::SetEase(Ease ease) {
    With(*this, [&](TweenWorld&, Record& r) { r.ease = ease; });
    return *this;
}

Tween& Tween::SetLoops(int loops, LoopType type) {
    With(*this, [&](TweenWorld&, Record& r) {
        if (!BeforeStart(r))
            return;
        // Any negative count becomes -1, the endless marker, and 0 becomes 1; 3 stays 3.
        r.loops = loops < 0 ? -1 : std::max(1, loops);
        r.loopType = type;
    });
    return *this;
}

Tween& Tween::SetDelay(float seconds) {
    With(*this, [&](TweenWorld&, Record& r) {
        if (!BeforeStart(r))
            return;
        // `delay` keeps the full length and `delayLeft` what remains of it, so both have to be set
        // together. Negative delays become 0.
        r.delay = r.delayLeft = std::max(0.0f, seconds);
    });
    return *this;
}

Tween& Tween::SetAutoKill(bool autoKill) {
    With(*this, [&](TweenWorld&, Record& r) { r.autoKill = autoKill; });
    return *this;
}

// Writes both settings. Because of the default argument, SetUpdate(UpdateType::Manual) after
// SetUpdate(true) turns ignoring the time scale off again.
Tween& Tween::SetUpdate(UpdateType type, bool ignoreTimeScale) {
    With(*this, [&](TweenWorld&, Record& r) {
        r.updateType = type;
        r.ignoreTimeScale = ignoreTimeScale;
    });
    return *this;
}

Tween& Tween::SetUpdate(bool ignoreTimeScale) {
    With(*this, [&](TweenWorld&, Record& r) { r.ignoreTimeScale = ignoreTimeScale; });
    return *this;
}

// Converts to the Object base before the address becomes untyped. KillTweensOf does the same, so
// the two addresses compare equal even if Object is not at the start of the derived class.
Tween& Tween::SetTarget(const Object* target) {
    return SetTarget(static_cast<const void*>(target));
}

Tween& Tween::SetTarget(const void* target) {
    With(*this, [&](TweenWorld&, Record& r) { r.target = target; });
    return *this;
}

// A second call replaces the earlier callback rather than adding to it; the same goes for OnUpdate
// and OnComplete.
Tween& Tween::OnStart(TweenCallback callback) {
    With(*this, [&](TweenWorld&, Record& r) { r.onStart = std::move(callback); });
    return *this;
}

Tween& Tween::OnUpdate(TweenCallback callback) {
    With(*this, [&](TweenWorld&, Record& r) { r.onUpdate = std::move(callback); });
    return *this;
}

Tween& Tween::OnComplete(TweenCallback callback) {
    With(*this, [&](TweenWorld&, Record& r) { r.onComplete = std::move(callback); });
    return *this;
}

// Only raises the flag. It does not clear `complete`, so IsPlaying stays false for a finished
// tween; Restart is the call that runs it again.
void Tween::Play() {
    With(*this, [](TweenWorld&, Record& r) { r.playing = true; });
}

void Tween::Pause() {
    With(*this, [](TweenWorld&, Record& r) { r.playing = false; });
}

// The world's methods take a bare index, which is meaningful only because With has just matched
// the generation. Calling them without that step could hit another tween that reuses the slot.
void Tween::Restart() {
    With(*this, [&](TweenWorld& w, Record&) { w.Restart(index_); });
}

void Tween::Complete() {
    With(*this, [&](TweenWorld& w, Record&) { w.Complete(index_); });
}

void Tween::Kill(bool complete) {
    With(*this, [&](TweenWorld& w, Record&) { w.Kill(index_, complete); });
}

namespace {

// Shared end of the ChangeValues overloads. `accepts` checks the record's value type before
// anything is touched, so a mismatch leaves the tween running as it was and logs a warning, while
// a dead handle is ignored silently. `from` and `to` point to four doubles whatever the type.
void Change(Tween& t, uint32_t index, bool (*accepts)(Value), const double* from, const double* to,
            float duration) {
    With(t, [&](TweenWorld& w, Record& r) {
        if (!accepts(r.value)) {
            CoreLog(LogLevel::Warning, "tween: ChangeValues with values of another type ignored");
            return;
        }
        w.ChangeValues(index, from, to, duration);
    });
}

}  // namespace

// Widens to the double overload, which accepts float and double tweens alike, so either overload
// works on either kind.
void Tween::ChangeValues(float start, float end, float duration) {
    ChangeValues(static_cast<double>(start), static_cast<double>(end), duration);
}

void Tween::ChangeValues(double start, double end, float duration) {
    // The slots not listed are zero.
    const double from[4] = {start};
    const double to[4] = {end};
    Change(
        *this, index_, [](Value v) { return v == Value::Float || v == Value::Double; }, from, to,
        duration);
}

void Tween::ChangeValues(const Vector3& start, const Vector3& end, float duration) {
    const double from[4] = {start.x, start.y, start.z};
    const double to[4] = {end.x, end.y, end.z};
    // For a rotation tween the three numbers are Euler angles and are passed on unconverted,
    // unlike in RotateTo, which stores a quaternion.
    Change(
        *this, index_, [](Value v) { return v == Value::Vector || v == Value::Rotation; }, from, to,
        duration);
}

void Tween::ChangeValues(const Color& start, const Color& end, float duration) {
    const double from[4] = {start.r, start.g, start.b, start.a};
    const double to[4] = {end.r, end.g, end.b, end.a};
    Change(
        *this, index_, [](Value v) { return v == Value::Color; }, from, to, duration);
}

bool Tween::IsActive() const {
    std::shared_ptr<TweenWorld> world;
    return TweenWorld::Resolve(*this, world) != nullptr;
}

// A dead handle never reaches the lambda, so the initial false is the answer; the other queries
// give their defaults in the same way.
bool Tween::IsPlaying() const {
    bool playing = false;
    With(*this, [&](TweenWorld&, Record& r) { playing = r.playing && !r.complete; });
    return playing;
}

bool Tween::IsComplete() const {
    bool complete = false;
    With(*this, [&](TweenWorld&, Record& r) { complete = r.complete; });
    return complete;
}

// Worked out in double like the record's times and narrowed only on return.
float Tween::Duration(bool includeLoops) const {
    double d = 0.0;
    With(*this,
         [&](TweenWorld& w, Record& r) { d = includeLoops ? w.TotalDuration(r) : r.duration; });
    return static_cast<float>(d);
}

float Tween::Elapsed() const {
    double e = 0.0;
    With(*this, [&](TweenWorld&, Record& r) { e = r.position; });
    return static_cast<float>(e);
}

// Sequences.

namespace {

// Adds `tween` to the sequence `s` at a time chosen from the sequence's record.
template <class When>
void AddTo(Sequence& s, const Tween& tween, When when) {
    // Resolves the sequence first, then the tween. The worlds must be the same because AddChild
    // gets only indices, and an index from another world would name an unrelated record here.
    // `when` reads the record before AddChild changes it, so it sees the timeline as it was.
    With(s, [&](TweenWorld& w, Record& r) {
        std::shared_ptr<TweenWorld> tweenWorld;
        if (!TweenWorld::Resolve(tween, tweenWorld) || tweenWorld.get() != &w ||
            !w.AddChild(TweenWorld::IndexOf(s), when(r), TweenWorld::IndexOf(tween), nullptr))
            CoreLog(LogLevel::Warning,
                    "tween: a sequence takes only fresh tweens of its own engine, before it plays");
    });
}

template <class When>
void AddCallbackTo(Sequence& s, TweenCallback callback, When when) {
    // A callback is a child without a tween: kNone stands in for the index and the callback is
    // handed over in its place.
    With(s, [&](TweenWorld& w, Record& r) {
        if (!w.AddChild(TweenWorld::IndexOf(s), when(r), TweenWorld::kNone, std::move(callback)))
            CoreLog(LogLevel::Warning, "tween: a sequence cannot change once it plays");
    });
}

}  // namespace

Sequence& Sequence::Append(const Tween& tween) {
    // The current duration is the end of the timeline, so appending tweens of 1 and 2 seconds puts
    // them at 0 and 1.
    AddTo(*this, tween, [](const Record& r) { return r.duration; });
    return *this;
}

Sequence& Sequence::Join(const Tween& tween) {
    // Uses the start of the latest insertion, not its end: after appending tweens of 1 and 2
    // seconds, a joined one starts at 1, beside the second.
    AddTo(*this, tween, [](const Record& r) { return r.lastInsert; });
    return *this;
}

Sequence& Sequence::Insert(float time, const Tween& tween) {
    // The time counts from the start of the sequence, whatever has been added before.
    AddTo(*this, tween, [time](const Record&) { return static_cast<double>(time); });
    return *this;
}

Sequence& Sequence::AppendCallback(TweenCallback callback) {
    AddCallbackTo(*this, std::move(callback), [](const Record& r) { return r.duration; });
    return *this;
}

Sequence& Sequence::InsertCallback(float time, TweenCallback callback) {
    AddCallbackTo(*this, std::move(callback),
                  [time](const Record&) { return static_cast<double>(time); });
    return *this;
}

Sequence& Sequence::AppendInterval(float seconds) {
    With(*this, [&](TweenWorld& w, Record&) { w.AppendInterval(index_, seconds); });
    return *this;
}

Sequence& Sequence::PrependInterval(float seconds) {
    With(*this, [&](TweenWorld& w, Record&) { w.PrependInterval(index_, seconds); });
    return *this;
}

// Construction.

namespace {

// Creates the record and lets `fill` complete it at once. The callers' lambdas capture their
// parameters by reference and move from them, which works only because `fill` has finished before
// Make returns.
template <class Fill>
Tween Make(Value value, float duration, Fill fill) {
    Tween t = CurrentWorld().CreateTweener(value, duration);
    std::shared_ptr<TweenWorld> keep;
    // Dereferenced without a check since the handle was made just above; `keep` holds the world
    // meanwhile.
    fill(*TweenWorld::Resolve(t, keep));
    return t;
}

// Leaves the fourth slot untouched, as a vector has no use for it.
void SetVector(double* out, const Vector3& v) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

void SetRotation(double* out, const Quaternion& q) {
    out[0] = q.x;
    out[1] = q.y;
    out[2] = q.z;
    out[3] = q.w;
}

// The handle is a copy, but it names the same record, so the target is set on the tween itself.
// The accessors of the transform tweens capture a raw pointer, and having the transform as target
// is what ends the tween when the transform is destroyed.
Tween Targeted(Tween t, const Transform* transform) {
    t.SetTarget(transform);
    return t;
}

}  // namespace

namespace detail {

Tween MakeValueTween(std::function<float()> getter, std::function<void(float)> setter, float end,
                     float duration) {
    // Only the end value is stored here. The start is read through the getter when the tween first
    // advances, so changes made until then count.
    return Make(Value::Float, duration, [&](Record& r) {
        r.getFloat = std::move(getter);
        r.setFloat = std::move(setter);
        r.to[0] = end;
    });
}

Tween MakeValueTween(std::function<double()> getter, std::function<void(double)> setter, double end,
                     float duration) {
    return Make(Value::Double, duration, [&](Record& r) {
        r.getDouble = std::move(getter);
        r.setDouble = std::move(setter);
        r.to[0] = end;
    });
}

Tween MakeValueTween(std::function<Vector3()> getter, std::function<void(Vector3)> setter,
                     const Vector3& end, float duration) {
    return Make(Value::Vector, duration, [&](Record& r) {
        r.getVector = std::move(getter);
        r.setVector = std::move(setter);
        SetVector(r.to, end);
    });
}

Tween MakeValueTween(std::function<Color()> getter, std::function<void(Color)> setter,
                     const Color& end, float duration) {
    return Make(Value::Color, duration, [&](Record& r) {
        r.getColor = std::move(getter);
        r.setColor = std::move(setter);
        r.to[0] = end.r;
        r.to[1] = end.g;
        r.to[2] = end.b;
        r.to[3] = end.a;
    });
}

}  // namespace detail

Sequence NewSequence() {
    return CurrentWorld().CreateSequence();
}

Tween DOMove(Transform* t, const Vector3& end, float duration) {
    return Targeted(
        To([t] { return t->position(); }, [t](Vector3 p) { t->SetPosition(p); }, end, duration), t);
}

Tween DOLocalMove(Transform* t, const Vector3& end, float duration) {
    return Targeted(To([t] { return t->localPosition(); },
                       [t](Vector3 p) { t->SetLocalPosition(p); }, end, duration),
                    t);
}

namespace {

// One axis of the world or local position; the other axes follow whatever else moves them.
float& Axis(Vector3& v, int axis) {
    // Returns a reference into `v`, so the setter in MoveAxis can write through it. Any axis other
    // than 0 and 1 means z.
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

Tween MoveAxis(Transform* t, int axis, bool local, float end, float duration) {
    return Targeted(To(
                        [t, axis, local] {
                            Vector3 p = local ? t->localPosition() : t->position();
                            return Axis(p, axis);
                        },
                        [t, axis, local](float value) {
                            // Reads the position again on every write and replaces one component:
                            // (1, 2, 3) with axis 1 and value 5 becomes (1, 5, 3). A position
                            // remembered from the start would undo what a second tween does on
                            // another axis.
                            Vector3 p = local ? t->localPosition() : t->position();
                            Axis(p, axis) = value;
                            if (local)
                                t->SetLocalPosition(p);
                            else
                                t->SetPosition(p);
                        },
                        end, duration),
                    t);
}

// Fills the record directly because To does not take quaternions.
Tween RotateTo(Transform* t, bool local, const Vector3& endEuler, float duration) {
    Tween tween = Make(Value::Rotation, duration, [&](Record& r) {
        if (local) {
            r.getRotation = [t] { return t->localRotation(); };
            r.setRotation = [t](Quaternion q) { t->SetLocalRotation(q); };
        } else {
            r.getRotation = [t] { return t->rotation(); };
            r.setRotation = [t](Quaternion q) { t->SetRotation(q); };
        }
        // The angles become an orientation right here, so whole turns are lost: an end of 360
        // degrees is the same orientation as 0 and does not produce a spin.
        SetRotation(r.to, Quaternion::Euler(endEuler));
    });
    return Targeted(tween, t);
}

}  // namespace

Tween DOMoveX(Transform* t, float end, float duration) {
    return MoveAxis(t, 0, false, end, duration);
}
Tween DOMoveY(Transform* t, float end, float duration) {
    return MoveAxis(t, 1, false, end, duration);
}
Tween DOMoveZ(Transform* t, float end, float duration) {
    return MoveAxis(t, 2, false, end, duration);
}
Tween DOLocalMoveX(Transform* t, float end, float duration) {
    return MoveAxis(t, 0, true, end, duration);
}
Tween DOLocalMoveY(Transform* t, float end, float duration) {
    return MoveAxis(t, 1, true, end, duration);
}
Tween DOLocalMoveZ(Transform* t, float end, float duration) {
    return MoveAxis(t, 2, true, end, duration);
}

Tween DORotate(Transform* t, const Vector3& endEuler, float duration) {
    return RotateTo(t, false, endEuler, duration);
}

Tween DOLocalRotate(Transform* t, const Vector3& endEuler, float duration) {
    return RotateTo(t, true, endEuler, duration);
}

Tween DOScale(Transform* t, const Vector3& end, float duration) {
    return Targeted(
        To([t] { return t->localScale(); }, [t](Vector3 s) { t->SetLocalScale(s); }, end, duration),
        t);
}

Tween DOScale(Transform* t, float end, float duration) {
    return DOScale(t, Vector3(end, end, end), duration);
}

// A tween without a value whose duration is the wait, so Elapsed counts the waiting time. The
// callback occupies the OnComplete slot: setting OnComplete on the returned handle replaces it,
// and Complete or Kill(true) runs it early.
Tween DelayedCall(float delay, TweenCallback callback, bool ignoreTimeScale) {
    return Make(Value::None, delay, [&](Record& r) {
        r.ease = Ease::Linear;
        r.ignoreTimeScale = ignoreTimeScale;
        r.onComplete = std::move(callback);
    });
}

int KillTweensOf(const Object* target, bool complete) {
    return KillTweensOf(static_cast<const void*>(target), complete);
}

// Searches the current engine's world only; tweens that belong to another engine keep running.
int KillTweensOf(const void* target, bool complete) {
    return CurrentWorld().KillTweensOf(target, complete);
}

int KillAll(bool complete) {
    return CurrentWorld().KillAll(complete);
}

// Passes both time steps on, since each tween's ignoreTimeScale setting decides which one applies
// to it.
void ManualUpdate(float dt, float unscaledDt) {
    CurrentWorld().Advance(UpdateType::Manual, dt, unscaledDt);
}

int ActiveTweenCount() {
    return CurrentWorld().ActiveCount();
}

}  // namespace engine::tween
