/*
 * Runs tweens and sequences from a pool of records, moving each root forward by frame time and
 * writing the eased values through setters. Advance steps the roots; StepRoot uses up the delay,
 * reads start values and calls Goto, which for a sequence works down through its children. User
 * callbacks can kill, restart or create tweens at nearly any step, so index and generation are
 * checked again after them, and a false result means the record is gone and the caller must stop.
 * Freed records stay intact until the outermost PassScope closes.
 */
#include "engine/tween/TweenSystem.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Engine.hpp"

namespace engine::tween {
namespace {

// Frame times summed in floats land a hair short of or past a duration; this much counts as
// arriving.
constexpr double kEps = 1e-6;

// Linear stays in double, so a sequence's timeline loses no precision on its way through; other
// curves go through float. Only the linear branch clamps here.
double EaseShare(Ease ease, double t) {
    return ease == Ease::Linear ? std::clamp(t, 0.0, 1.0)
                                : static_cast<double>(Evaluate(ease, static_cast<float>(t)));
}

}  // namespace

// Records killed while callbacks run are recycled only once the outermost pass is over, so a
// callback can never see its own record reused for another tween.
struct TweenWorld::PassScope {
    // Scopes nest: a callback in Advance may call Kill, which opens its own, and only the last one
    // to close flushes.
    explicit PassScope(TweenWorld& w) : world(w) { ++world.passDepth_; }
    ~PassScope() {
        if (--world.passDepth_ == 0)
            world.FlushFree();
    }
    PassScope(const PassScope&) = delete;
    PassScope& operator=(const PassScope&) = delete;
    TweenWorld& world;
};

// A stale handle fails on the generation, since Free raises it, even when the record is in use
// again.
TweenWorld::Record* TweenWorld::Get(uint32_t index, uint32_t gen) {
    if (index >= records_.size())
        return nullptr;
    Record& r = *records_[index];
    return r.alive && r.gen == gen ? &r : nullptr;
}

// A record taken here already has default fields, being either new or reset by FlushFree, so only
// the fields for being alive and its time of creation are set.
uint32_t TweenWorld::Allocate(Kind kind) {
    if (records_.empty()) {
        // The first tween makes room for as many as a busy moment of play runs at once (a
        // handful of pickups flying to the bag, each with its own sequence), so that later
        // ones find their records, and sequences room for their children, made already.
        constexpr uint32_t kFirstTweeners = 160;
        constexpr uint32_t kFirstSequences = 32;
        constexpr size_t kFirstChildren = 8;
        constexpr uint32_t kFirst = kFirstTweeners + kFirstSequences;
        records_.reserve(kFirst);
        roots_.reserve(2 * kFirst);
        free_.reserve(kFirst);
        freeSequences_.reserve(kFirst);
        pendingFree_.reserve(kFirst);
        for (uint32_t i = 0; i < kFirst; ++i)
            records_.push_back(std::make_unique<Record>());
        // Filled from the top down, because records are taken from the back: the first sequence
        // gets 160, the first tweener 0.
        for (uint32_t i = kFirst; i-- > kFirstTweeners;) {
            records_[i]->children.reserve(kFirstChildren);
            freeSequences_.push_back(i);
        }
        for (uint32_t i = kFirstTweeners; i-- > 0;)
            free_.push_back(i);
    }
    // A sequence takes a record that was a sequence, so it finds room for its children.
    std::vector<uint32_t>& same = kind == Kind::Sequence ? freeSequences_ : free_;
    // A spare record of the other kind is used before the pool grows.
    std::vector<uint32_t>& other = kind == Kind::Sequence ? free_ : freeSequences_;
    uint32_t index;
    if (!same.empty()) {
        index = same.back();
        same.pop_back();
    } else if (!other.empty()) {
        index = other.back();
        other.pop_back();
    } else {
        // Records sit behind unique_ptr, so growing the vector leaves them where they are. A
        // Record& held across a callback that creates tweens stays valid because of this.
        index = static_cast<uint32_t>(records_.size());
        records_.push_back(std::make_unique<Record>());
        // The lists of indices have room for every record, so freeing one never allocates.
        if (roots_.capacity() < 2 * records_.capacity()) {
            roots_.reserve(2 * records_.capacity());
            free_.reserve(records_.capacity());
            freeSequences_.reserve(records_.capacity());
            pendingFree_.reserve(records_.capacity());
        }
    }
    Record& r = *records_[index];
    r.alive = true;
    r.createdFrame = CurrentFrame();
    r.createdManualPass = manualPass_;
    return index;
}

Tween TweenWorld::Handle(uint32_t index) {
    return Tween(weak_from_this(), index, records_[index]->gen);
}

Tween TweenWorld::CreateTweener(Value value, double duration) {
    const uint32_t index = Allocate(Kind::Tweener);
    Record& r = *records_[index];
    r.kind = Kind::Tweener;
    r.value = value;
    // A negative duration counts as 0, which makes the tween finish on its first step.
    r.duration = std::max(0.0, duration);
    // Each tween starts as a root; AddChild turns it into a child later.
    roots_.push_back(index);
    return Handle(index);
}

Sequence TweenWorld::CreateSequence() {
    const uint32_t index = Allocate(Kind::Sequence);
    Record& r = *records_[index];
    r.kind = Kind::Sequence;
    // The record default would bend the whole timeline and shift the children's timing; they have
    // easings of their own.
    r.ease = Ease::Linear;
    roots_.push_back(index);
    return Sequence(weak_from_this(), index, r.gen);
}

// Handles go dead at once through the generation, while the fields stay readable for code still on
// the stack. Children die with their sequence. Call it inside a PassScope, whose end puts the
// records back in the pool.
void TweenWorld::Free(uint32_t index) {
    Record& r = *records_[index];
    // Keeps an index from entering pendingFree_ twice, which would later give one record to two
    // tweens.
    if (!r.alive)
        return;
    r.alive = false;
    ++r.gen;
    for (const Child& c : r.children)
        if (c.index != kNone)
            Free(c.index);
    pendingFree_.push_back(index);
    rootsDirty_ = true;
}

// Must not run while roots_ is being walked, as it shifts the entries. An index leaves roots_ here
// before its record can be handed out again; otherwise the new tween would be listed twice and
// step twice per pass.
void TweenWorld::FlushFree() {
    if (rootsDirty_) {
        std::erase_if(roots_, [this](uint32_t i) {
            const Record& r = *records_[i];
            return !r.alive || r.parent != kNone;
        });
        rootsDirty_ = false;
    }
    for (uint32_t index : pendingFree_) {
        Record& r = *records_[index];
        const uint32_t gen = r.gen;
        const Kind kind = r.kind;
        // The vector is set aside so that its capacity survives the reset below, which drops the
        // callbacks and their captures.
        std::vector<Child> children = std::move(r.children);
        children.clear();
        r = Record{};
        // Starting again from 1 would let old handles match the next tween in this record.
        r.gen = gen;
        r.children = std::move(children);
        (kind == Kind::Sequence ? freeSequences_ : free_).push_back(index);
    }
    pendingFree_.clear();
}

// Covers all loops but not the delay: 0.5 seconds with 3 loops gives 1.5. A loop count of 0 counts
// as 1.
double TweenWorld::TotalDuration(const Record& r) const {
    if (r.loops < 0)
        return std::numeric_limits<double>::infinity();
    return r.duration * std::max(1, r.loops);
}

void TweenWorld::Advance(UpdateType type, float dt, float unscaledDt) {
    PassScope scope(*this);
    if (type == UpdateType::Manual)
        ++manualPass_;
    const int frame = CurrentFrame();
    // Tweens made by callbacks during this pass land past `count` and wait for the next one.
    const size_t count = roots_.size();
    // Walked by index because callbacks may append to roots_ and reallocate it. Entries don't
    // shift, since the open scope holds back FlushFree.
    for (size_t i = 0; i < count; ++i) {
        const uint32_t index = roots_[i];
        const Record& r = *records_[index];
        if (!r.alive || r.parent != kNone || r.updateType != type)
            continue;
        if (!r.playing || r.complete)
            continue;
        // A normal tween made in frame 7 first moves in frame 8. For manual ones the pass number
        // takes the frame's place: one made between passes moves in the next pass, one made during
        // a pass waits for the one after.
        if (type == UpdateType::Normal ? r.createdFrame == frame
                                       : r.createdManualPass == manualPass_)
            continue;
        StepRoot(index, r.ignoreTimeScale ? unscaledDt : dt);
    }
}

void TweenWorld::StepRoot(uint32_t index, double dt) {
    Record& r = *records_[index];
    if (r.delayLeft > 0.0) {
        r.delayLeft -= dt;
        if (r.delayLeft > kEps)
            return;
        // Time left over from the delay goes to the tween: with 0.25 left and a step of 0.5, it
        // starts and moves 0.25.
        dt = std::max(0.0, -r.delayLeft);
        r.delayLeft = 0.0;
    }
    // Start values are read only after the delay, so they reflect what the target holds by then.
    if (!r.started && !StartValues(r, index))
        return;
    if (!Goto(index, r.position + dt))
        return;
    if (r.complete)
        FinishRoot(index);
}

// Reads `from` through the getter, once in the record's life: `started` is not cleared by Restart
// or Rewind, so later loops and restarts reuse the same start and don't call onStart again.
// Returns false if a callback killed the record.
bool TweenWorld::StartValues(Record& r, uint32_t index) {
    const uint32_t gen = r.gen;
    r.started = true;
    if (!r.explicitStart) {
        switch (r.value) {
            case Value::None:
                break;
            case Value::Float:
                if (r.getFloat)
                    r.from[0] = r.getFloat();
                break;
            case Value::Double:
                if (r.getDouble)
                    r.from[0] = r.getDouble();
                break;
            case Value::Vector:
                if (r.getVector) {
                    const Vector3 v = r.getVector();
                    r.from[0] = v.x;
                    r.from[1] = v.y;
                    r.from[2] = v.z;
                }
                break;
            case Value::Color:
                if (r.getColor) {
                    const engine::Color c = r.getColor();
                    r.from[0] = c.r;
                    r.from[1] = c.g;
                    r.from[2] = c.b;
                    r.from[3] = c.a;
                }
                break;
            case Value::Rotation:
                if (r.getRotation) {
                    const Quaternion q = r.getRotation();
                    r.from[0] = q.x;
                    r.from[1] = q.y;
                    r.from[2] = q.z;
                    r.from[3] = q.w;
                }
                break;
        }
    }
    if (r.onStart)
        r.onStart();
    return AliveAs(index, gen);
}

bool TweenWorld::Goto(uint32_t index, double position) {
    Record& r = *records_[index];
    return r.kind == Kind::Sequence ? GotoSequence(index, position)
                                    : GotoTweener(r, index, position);
}

void TweenWorld::Apply(Record& r, float eased, double increment) {
    // Incremental loops add whole distances: from 0 to 10, halfway through the third loop, e is
    // 2.5 and the value 25. In other loop types the increment is 0.
    const double e = eased + increment;
    auto at = [&](int k) { return r.from[k] + (r.to[k] - r.from[k]) * e; };
    auto atf = [&](int k) { return static_cast<float>(at(k)); };
    switch (r.value) {
        case Value::None:
            break;
        case Value::Float:
            if (r.setFloat)
                r.setFloat(atf(0));
            break;
        case Value::Double:
            if (r.setDouble)
                r.setDouble(at(0));
            break;
        case Value::Vector:
            if (r.setVector)
                r.setVector(Vector3(atf(0), atf(1), atf(2)));
            break;
        case Value::Color:
            if (r.setColor)
                r.setColor(engine::Color(atf(0), atf(1), atf(2), atf(3)));
            break;
        case Value::Rotation:
            if (r.setRotation) {
                // Rotations use `eased` alone, without the increment. From 1 on, the end rotation
                // is set directly, so the tween lands on it without slerp rounding.
                const Quaternion a(static_cast<float>(r.from[0]), static_cast<float>(r.from[1]),
                                   static_cast<float>(r.from[2]), static_cast<float>(r.from[3]));
                const Quaternion b(static_cast<float>(r.to[0]), static_cast<float>(r.to[1]),
                                   static_cast<float>(r.to[2]), static_cast<float>(r.to[3]));
                // Slerp takes the shorter arc, so 350 degrees to 10 turns 20 degrees.
                r.setRotation(eased >= 1.0f ? b : Quaternion::SlerpUnclamped(a, b, eased));
            }
            break;
    }
}

bool TweenWorld::GotoTweener(Record& r, uint32_t index, double position) {
    const uint32_t gen = r.gen;
    const double total = TotalDuration(r);
    // Close enough counts as finished, and the position snaps to the exact end, so the last value
    // written is not a hair short.
    const bool done = r.loops >= 0 && position >= total - kEps;
    if (done)
        position = total;
    position = std::max(0.0, position);
    r.position = position;

    double loop = 0.0;
    double share = 1.0;
    if (done) {
        // The end belongs to the last loop at full share. With duration 1 and 3 loops, dividing
        // position 3 would give loop 3 at share 0, a jump back to the start; this gives loop 2 at
        // share 1.
        loop = std::max(1, r.loops) - 1;
    } else if (r.duration > 0.0) {
        // With no duration there is nothing to divide by, and share stays 1, the end value.
        loop = std::floor(position / r.duration);
        share = (position - loop * r.duration) / r.duration;
    }
    // Odd loops run backwards: with duration 1, position 1.25 is loop 1 at share 0.25, so the
    // curve is read at 0.75.
    const bool backwards = r.loopType == LoopType::Yoyo && (static_cast<long long>(loop) & 1) != 0;
    const float eased = static_cast<float>(EaseShare(r.ease, backwards ? 1.0 - share : share));
    Apply(r, eased, r.loopType == LoopType::Incremental ? loop : 0.0);
    // Assigned both ways, so a child taken back by its sequence is no longer complete.
    r.complete = done;
    if (r.onUpdate) {
        r.onUpdate();
        if (!AliveAs(index, gen))
            return false;
    }
    return true;
}

bool TweenWorld::GotoSequence(uint32_t index, double position) {
    Record& s = *records_[index];
    const uint32_t gen = s.gen;
    const double length = s.duration;
    // A timeline of nothing but callbacks plays once, however many loops it was given.
    const int loops = length <= kEps ? 1 : s.loops;
    const bool endless = loops < 0;
    const double total = endless ? std::numeric_limits<double>::infinity() : length * loops;
    const bool done = !endless && position >= total - kEps;
    if (done)
        position = total;
    position = std::max(0.0, position);
    // Loops are only counted upwards below, so going back means replaying from the start.
    if (position < s.position - kEps) {
        // Played backwards by an enclosing sequence: start over and play up to `position`.
        Rewind(index);
        s.loop = 0;
        s.position = 0.0;
    }
    // Plays each loop passed to its end before entering the next, so a long step skips no
    // callback. With length 1 and 4 loops, a step from 0 to 2.5 renders loops 0 and 1 in full,
    // then loop 2 at 0.5. Zero length must not be endless here, or this would never stop.
    while (true) {
        const bool last = !endless && s.loop >= loops - 1;
        const double loopStart = s.loop * length;
        if (last || position < loopStart + length - kEps) {
            const double local = done ? length : std::clamp(position - loopStart, 0.0, length);
            if (!RenderSequence(index, local))
                return false;
            break;
        }
        if (!RenderSequence(index, length))
            return false;
        ++s.loop;
        // A yoyo loop goes on from where the last one ended and lets RenderSequence walk back;
        // other types put the children back at their start first.
        if (s.loopType != LoopType::Yoyo)
            Rewind(index);
    }
    s.position = position;
    s.complete = done;
    if (s.onUpdate) {
        s.onUpdate();
        if (!AliveAs(index, gen))
            return false;
    }
    return true;
}

// Turns time within the loop into a point on the timeline, through yoyo and ease, and moves the
// children there from the last point. The children vector can't change meanwhile, because AddChild
// refuses a started sequence.
bool TweenWorld::RenderSequence(uint32_t index, double local) {
    Record& s = *records_[index];
    const uint32_t gen = s.gen;
    const double length = s.duration;
    double share = length > 0.0 ? local / length : 1.0;
    if (s.loopType == LoopType::Yoyo && s.loop % 2 == 1)
        share = 1.0 - share;
    const double p = length * EaseShare(s.ease, share);
    // An unchanged point counts as forward, so callbacks at time 0 run on the first render.
    const bool forward = p >= s.timeline;
    s.timeline = p;
    const size_t count = s.children.size();
    if (forward) {
        // In timeline order: a tween ends, then a callback at that time runs, then the next tween
        // starts and reads its start value from what the earlier ones left.
        for (size_t i = 0; i < count; ++i) {
            Child& c = s.children[i];
            // Children are sorted by start, so the rest lie ahead too.
            if (p + kEps < c.start)
                break;
            if (c.index == kNone) {
                if (!c.fired) {
                    c.fired = true;
                    if (c.callback) {
                        c.callback();
                        if (!AliveAs(index, gen))
                            return false;
                    }
                }
                continue;
            }
            Record& k = *records_[c.index];
            if (!k.started && (!StartValues(k, c.index) || !AliveAs(index, gen)))
                return false;
            // Children already past are held at their end on each forward step: start 1 and span
            // 0.5 give 0.5 at p = 2. Where two write the same property, the later one wins.
            const double cp = std::clamp(p - c.start, 0.0, c.span);
            if (!Goto(c.index, cp) || !AliveAs(index, gen))
                return false;
            // Nested tweens report completion here, once per pass over their end; FinishRoot is
            // for roots. They are not freed, since later loops need them.
            if (!c.fired && cp >= c.span - kEps) {
                c.fired = true;
                if (k.onComplete) {
                    k.onComplete();
                    if (!AliveAs(index, gen))
                        return false;
                }
            }
        }
    } else {
        // Last to first, so where children share a property the earliest writes last and its value
        // stays. Children that now lie ahead are clamped to 0, their start.
        for (size_t i = count; i-- > 0;) {
            Child& c = s.children[i];
            if (c.index == kNone) {
                // Callbacks don't run on the way back; they are armed again for the next forward
                // pass.
                if (p + kEps < c.start)
                    c.fired = false;
                continue;
            }
            Record& k = *records_[c.index];
            // It has no start value yet and has changed nothing, so there is nothing to undo.
            if (!k.started)
                continue;
            const double cp = std::clamp(p - c.start, 0.0, c.span);
            if (!Goto(c.index, cp) || !AliveAs(index, gen))
                return false;
            if (cp < c.span - kEps)
                c.fired = false;
        }
    }
    return true;
}

// Puts started children back at their start values without running callbacks. It goes in reverse:
// if one child moved x from 0 to 5 and the next from 5 to 9, x is set to 5, then to 0.
void TweenWorld::Rewind(uint32_t index) {
    Record& s = *records_[index];
    for (size_t i = s.children.size(); i-- > 0;) {
        Child& c = s.children[i];
        c.fired = false;
        if (c.index == kNone)
            continue;
        Record& k = *records_[c.index];
        if (!k.started)
            continue;
        if (k.kind == Kind::Sequence) {
            Rewind(c.index);
            // Rewind leaves a sequence's own loop and position alone, because GotoSequence also
            // calls it between loops of one run. A nested sequence starts over entirely, so they
            // are cleared here.
            k.loop = 0;
            k.position = 0.0;
        } else {
            k.position = 0.0;
            k.complete = false;
            Apply(k, 0.0f, 0.0);
        }
    }
    s.timeline = 0.0;
    s.complete = false;
}

bool TweenWorld::FinishRoot(uint32_t index) {
    Record& r = *records_[index];
    const uint32_t gen = r.gen;
    // Cleared before onComplete, so a Restart from the callback can set it again and keep the
    // tween running.
    r.playing = false;
    if (r.onComplete) {
        r.onComplete();
        if (!AliveAs(index, gen))
            return false;
    }
    // The callback may have restarted it.
    if (r.autoKill && r.complete) {
        // With autoKill off, the record stays at its end and can be restarted through its handle.
        Free(index);
        return false;
    }
    return true;
}

// Only roots can be killed; a child goes with its sequence. Without `complete`, no callback runs.
void TweenWorld::Kill(uint32_t index, bool complete) {
    Record& r = *records_[index];
    if (!r.alive || r.parent != kNone)
        return;
    PassScope scope(*this);
    // Completing may already free the record through autoKill, so the generation decides whether
    // there is still something to free. A tween restarted by its own onComplete is freed all the
    // same.
    const uint32_t gen = r.gen;
    if (complete)
        Complete(index);
    if (AliveAs(index, gen))
        Free(index);
}

// Jumps to the end as if the time had passed, dropping the delay and running callbacks on the way.
// Endless tweens have no end to jump to and are left alone.
void TweenWorld::Complete(uint32_t index) {
    Record& r = *records_[index];
    if (!r.alive || r.parent != kNone || r.complete || r.loops < 0)
        return;
    PassScope scope(*this);
    r.delayLeft = 0.0;
    if (!r.started && !StartValues(r, index))
        return;
    if (!Goto(index, TotalDuration(r)))
        return;
    if (r.complete)
        FinishRoot(index);
}

// Writes the start value at once, before the delay runs again. A tween that never started has no
// start value to write and is only reset.
void TweenWorld::Restart(uint32_t index) {
    Record& r = *records_[index];
    if (!r.alive || r.parent != kNone)
        return;
    PassScope scope(*this);
    r.complete = false;
    r.playing = true;
    r.delayLeft = r.delay;
    r.position = 0.0;
    if (r.kind == Kind::Sequence) {
        Rewind(index);
        r.loop = 0;
    } else if (r.started) {
        Apply(r, 0.0f, 0.0);
    }
}

// For a rotation, `from` and `to` hold three Euler angles, turned into quaternions here; for other
// values all four entries are read, so both arrays need four.
void TweenWorld::ChangeValues(uint32_t index, const double* from, const double* to,
                              double duration) {
    Record& r = *records_[index];
    if (!r.alive || r.parent != kNone || r.kind != Kind::Tweener)
        return;
    if (r.value == Value::Rotation) {
        const Quaternion a = Quaternion::Euler(
            static_cast<float>(from[0]), static_cast<float>(from[1]), static_cast<float>(from[2]));
        const Quaternion b = Quaternion::Euler(static_cast<float>(to[0]), static_cast<float>(to[1]),
                                               static_cast<float>(to[2]));
        const float qa[4] = {a.x, a.y, a.z, a.w};
        const float qb[4] = {b.x, b.y, b.z, b.w};
        std::copy(qa, qa + 4, r.from);
        std::copy(qb, qb + 4, r.to);
    } else {
        std::copy(from, from + 4, r.from);
        std::copy(to, to + 4, r.to);
    }
    r.explicitStart = true;
    // Makes StepRoot skip StartValues, and lets Restart write the given `from`.
    r.started = true;
    r.duration = std::max(0.0, duration);
    r.position = 0.0;
    r.delayLeft = r.delay;
    r.complete = false;
    r.playing = true;
}

// Passing kNone as `tween` adds the callback instead. Only a root can take children and only a
// root can become one, so nesting stays a tree without cycles. Returns false, changing nothing,
// when the addition is refused.
bool TweenWorld::AddChild(uint32_t sequence, double time, uint32_t tween, TweenCallback callback) {
    Record& s = *records_[sequence];
    // A timeline is fixed once it plays or sits inside another one.
    if (!s.alive || s.started || s.parent != kNone)
        return false;
    Child child;
    if (tween != kNone) {
        if (tween >= records_.size())
            return false;
        Record& k = *records_[tween];
        if (!k.alive || k.parent != kNone || k.started || tween == sequence)
            return false;
        k.parent = sequence;
        // Endless loops inside a timeline would never let it end: they play once.
        if (k.loops < 0)
            k.loops = 1;
        child.index = tween;
        // The delay becomes part of the place on the timeline: inserted at 2 with a delay of 0.5,
        // the child starts at 2.5. It is cleared below so it doesn't count twice, and lastInsert
        // keeps the 2.
        child.start = std::max(0.0, time) + k.delay;
        // Must come after the loop count is fixed above, or an endless child would get an infinite
        // span.
        child.span = TotalDuration(k);
        k.delay = k.delayLeft = 0.0;
        s.lastInsert = std::max(0.0, time);
        rootsDirty_ = true;
    } else {
        child.callback = std::move(callback);
        child.start = std::max(0.0, time);
    }
    s.duration = std::max(s.duration, child.start + child.span);
    // upper_bound places the child after those with the same start, which keeps insertion order
    // among equals.
    auto at = std::upper_bound(s.children.begin(), s.children.end(), child.start,
                               [](double t, const Child& c) { return t < c.start; });
    s.children.insert(at, std::move(child));
    // Outside a pass the new child leaves roots_ right away; during one, the closing scope does
    // it, and walks over roots_ skip it by its parent.
    if (passDepth_ == 0)
        FlushFree();
    return true;
}

void TweenWorld::AppendInterval(uint32_t sequence, double seconds) {
    Record& s = *records_[sequence];
    if (!s.alive || s.started || s.parent != kNone)
        return;
    // The gap exists only as length past the last child's end.
    s.duration += std::max(0.0, seconds);
}

void TweenWorld::PrependInterval(uint32_t sequence, double seconds) {
    Record& s = *records_[sequence];
    if (!s.alive || s.started || s.parent != kNone)
        return;
    seconds = std::max(0.0, seconds);
    // All starts move by the same amount, so the order holds without sorting again.
    for (Child& c : s.children)
        c.start += seconds;
    s.duration += seconds;
    s.lastInsert += seconds;
}

// Looks through nested tweens as well, so a sequence counts as holding the targets of its
// children.
bool TweenWorld::Holds(uint32_t index, const void* target) const {
    const Record& r = *records_[index];
    if (!r.alive)
        return false;
    if (r.target == target)
        return true;
    for (const Child& c : r.children)
        if (c.index != kNone && Holds(c.index, target))
            return true;
    return false;
}

int TweenWorld::KillTweensOf(const void* target, bool complete) {
    // Tweens without a target store null, so a null search would match them.
    if (!target)
        return 0;
    PassScope scope(*this);
    int killed = 0;
    // Tweens created by callbacks during the kills lie past `count` and are spared. A match
    // anywhere in a sequence kills the whole sequence and counts as one.
    const size_t count = roots_.size();
    for (size_t i = 0; i < count; ++i) {
        const uint32_t index = roots_[i];
        const Record& r = *records_[index];
        if (!r.alive || r.parent != kNone || !Holds(index, target))
            continue;
        Kill(index, complete);
        ++killed;
    }
    return killed;
}

int TweenWorld::KillAll(bool complete) {
    PassScope scope(*this);
    int killed = 0;
    const size_t count = roots_.size();
    for (size_t i = 0; i < count; ++i) {
        const uint32_t index = roots_[i];
        const Record& r = *records_[index];
        if (!r.alive || r.parent != kNone)
            continue;
        Kill(index, complete);
        ++killed;
    }
    return killed;
}

void TweenWorld::OnObjectDestroyed(const Object* object) {
    const void* target = object;
    // Keeps the freed records and roots_ in place until the walk is over.
    PassScope scope(*this);
    // Silently: a callback of a tween on a dead object would touch freed memory.
    for (size_t i = 0; i < roots_.size(); ++i) {
        const uint32_t index = roots_[i];
        const Record& r = *records_[index];
        if (r.alive && r.parent == kNone && Holds(index, target))
            Free(index);
    }
}

int TweenWorld::ActiveCount() const {
    int n = 0;
    // Roots freed or adopted during a pass stay listed until the flush, hence the checks. Paused
    // tweens count, and a sequence counts as one.
    for (uint32_t index : roots_) {
        const Record& r = *records_[index];
        if (r.alive && r.parent == kNone)
            ++n;
    }
    return n;
}

// The world must be owned by a shared_ptr, because the handles it makes carry weak_from_this().
TweenSystem::TweenSystem() : world_(std::make_shared<TweenWorld>()) {
    // The world keeps the address and reads the current count through it, so Advance can tell
    // tweens made this frame from older ones.
    if (Engine* e = Engine::CurrentOrNull())
        world_->SetFrameSource(&e->time().frameCount);
}

TweenSystem::~TweenSystem() = default;

// Only normal tweens move with the frame; manual ones wait for an Advance call with
// UpdateType::Manual.
void TweenSystem::OnTweens(float dt, float unscaledDt) {
    world_->Advance(UpdateType::Normal, dt, unscaledDt);
}

void TweenSystem::OnObjectDestroyed(Object* object) {
    world_->OnObjectDestroyed(object);
}

TweenWorld& CurrentWorld() {
    return Engine::Current().GetOrAddSystem<TweenSystem>().world();
}

}  // namespace engine::tween
