/*
 * Drives the waiting routines of one engine. Start makes a record and runs the routine to its
 * first wait; Run then checks what each routine's promise waits for and resumes those that are
 * ready. Stopping only clears a record's shared alive flag; Sweep later destroys the coroutine
 * frames and keeps the records as spares. Sweep must not run inside a routine, since destroying a
 * coroutine that is not suspended is undefined.
 */
#include "engine/core/RoutineScheduler.hpp"

#include <string>

#include "engine/core/Engine.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/MonoBehaviour.hpp"
#include "engine/core/detail/ObjectModel.hpp"

namespace engine {

RoutineScheduler::RoutineScheduler(Engine& engine) : engine_(engine) {
    // Room for as many routines as a busy moment runs at once, so the lists rarely grow in play.
    routines_.reserve(64);
    spare_.reserve(64);
}

RoutineScheduler::~RoutineScheduler() {
    StopEverything();
    Sweep();
}

Coroutine RoutineScheduler::Start(MonoBehaviour* owner, Routine routine) {
    // The first step may await, and the awaiters read the clock from the current engine.
    detail::CurrentEngineScope scope(&engine_);
    if (!owner || !owner->gameObject()->activeInHierarchy()) {
        CoreLog(LogLevel::Error, "StartCoroutine: '" +
                                     (owner ? owner->gameObject()->name() : std::string("?")) +
                                     "' is inactive; the routine does not run");
        return {};
    }
    Routine::Handle h = routine.Release();
    if (!h)
        return {};
    Record* raw = NewRecord(h, owner, nullptr);
    Coroutine result(raw->alive);
    Resume(*raw);
    return result;
}

RoutineScheduler::Record* RoutineScheduler::NewRecord(Routine::Handle handle, MonoBehaviour* owner,
                                                      Record* parent) {
    std::unique_ptr<Record> rec;
    if (!spare_.empty()) {
        rec = std::move(spare_.back());
        spare_.pop_back();
    } else {
        rec = std::make_unique<Record>();
    }
    // A flag some Coroutine still holds must go on reading "ended": that one gets a new flag.
    if (rec->alive && rec->alive.use_count() == 1)
        *rec->alive = true;
    else
        rec->alive = std::make_shared<bool>(true);
    rec->handle = handle;
    rec->owner = owner;
    rec->parent = parent;
    Record* raw = rec.get();
    routines_.push_back(std::move(rec));
    return raw;
}

// The child takes its parent's owner, so StopAllOf reaches both. Its first step is run by
// ChildAwaiter, which hands control to it.
void RoutineScheduler::AdoptChild(Routine::Handle parent, Routine::Handle child) {
    Record* parentRec = nullptr;
    for (auto& r : routines_)
        if (r->handle == parent)
            parentRec = r.get();
    NewRecord(child, parentRec ? parentRec->owner : nullptr, parentRec);
}

void RoutineScheduler::Resume(Record& rec) {
    if (!rec.handle || rec.handle.done() || !*rec.alive)
        return;
    rec.handle.promise().wait = WaitKind::None;
    rec.handle.resume();
    // Only the resumed routine's own error is rethrown. One from a parent continued by its child,
    // or from a child started by its parent, stays in its promise until Sweep logs it.
    if (auto error = rec.handle.promise().error) {
        rec.handle.promise().error = nullptr;
        Kill(rec);
        std::rethrow_exception(error);
    }
}

void RoutineScheduler::Run(bool endOfFrame) {
    inEndOfFrame_ = endOfFrame;
    // Clears the flag even when Resume rethrows; otherwise later waits would count as begun in the
    // end-of-frame pass.
    struct PassEnd {
        bool& flag;
        ~PassEnd() { flag = false; }
    } passEnd{inEndOfFrame_};
    const TimeState& t = engine_.time();
    // Index loop: a resumed routine may start others, which wait for the next pass.
    for (size_t i = 0; i < routines_.size(); ++i) {
        Record& r = *routines_[i];
        if (!*r.alive || !r.handle || r.handle.done())
            continue;
        auto& p = r.handle.promise();
        bool ready = false;
        switch (p.wait) {
            case WaitKind::NextFrame:
                // A wait begun in frame 10 is over in frame 11.
                ready = !endOfFrame && t.frameCount > p.waitFrame;
                break;
            case WaitKind::Seconds:
                // Begun at 2.0 for 0.5, the wait ends once time reaches 2.5; the epsilon absorbs
                // rounding.
                ready = !endOfFrame && t.time - p.waitStart + TimeState::kEpsilon >= p.waitDuration;
                break;
            case WaitKind::SecondsRealtime:
                ready = !endOfFrame &&
                        t.unscaledTime - p.waitStart + TimeState::kEpsilon >= p.waitDuration;
                break;
            case WaitKind::EndOfFrame:
                // Begun in frame 10 before this pass, the wait stored 9 and ends in frame 10;
                // begun during the pass, it stored 10 and ends in frame 11.
                ready = endOfFrame && t.frameCount > p.waitFrame;
                break;
            case WaitKind::Until:
                ready = !endOfFrame && p.until && (*p.until)();
                break;
            // A parent waiting on a child is resumed by the child's FinalAwaiter, not from here.
            case WaitKind::None:
            case WaitKind::Child:
                break;
        }
        if (ready)
            Resume(r);
    }
}

void RoutineScheduler::Kill(Record& rec) {
    // A dead routine is simply never resumed again; the sweep frees it.
    if (rec.alive)
        *rec.alive = false;
    // Children stop with their parent. The promise's link is cut too, or a child stopped while
    // running would resume the dead parent on finishing.
    for (auto& r : routines_)
        if (r->parent == &rec) {
            if (r->handle)
                r->handle.promise().parent = {};
            r->parent = nullptr;
            Kill(*r);
        }
}

void RoutineScheduler::Sweep() {
    bool any = false;
    for (auto& r : routines_) {
        const bool done = r->handle && r->handle.done();
        if (!done && *r->alive)
            continue;
        if (done) {
            // The finished record will be reused, and a child still pointing at it would be killed
            // along with the next routine to take it.
            for (auto& c : routines_)
                if (c->parent == r.get())
                    c->parent = nullptr;
            if (r->handle.promise().error)
                CoreLog(LogLevel::Error, "a waiting routine ended with an exception");
        }
        *r->alive = false;
        if (r->handle)
            r->handle.destroy();
        r->handle = {};
        any = true;
    }
    if (!any)
        return;
    // Survivors slide down in order, so routines keep their resume order: with A, dead, C, slot 1
    // gets C and kept ends at 2.
    size_t kept = 0;
    for (size_t i = 0; i < routines_.size(); ++i) {
        if (routines_[i]->handle) {
            if (kept != i)
                routines_[kept] = std::move(routines_[i]);
            ++kept;
        } else {
            routines_[i]->owner = nullptr;
            routines_[i]->parent = nullptr;
            spare_.push_back(std::move(routines_[i]));
        }
    }
    routines_.resize(kept);
}

// The shared flag identifies the record. A routine may stop itself: it runs on until it suspends
// and is not resumed.
void RoutineScheduler::Stop(const Coroutine& coroutine) {
    if (!coroutine.alive_ || !*coroutine.alive_)
        return;
    for (auto& r : routines_)
        if (r->alive == coroutine.alive_) {
            Kill(*r);
            return;
        }
}

void RoutineScheduler::StopAllOf(const MonoBehaviour* owner) {
    for (size_t i = 0; i < routines_.size(); ++i)
        if (routines_[i]->owner == owner && *routines_[i]->alive)
            Kill(*routines_[i]);
}

void RoutineScheduler::StopEverything() {
    for (auto& r : routines_)
        Kill(*r);
}

size_t RoutineScheduler::runningCount() const {
    size_t n = 0;
    for (const auto& r : routines_)
        n += (*r->alive && r->handle && !r->handle.done());
    return n;
}

// --- the object model's calls -----------------------------------------------------------------

namespace detail {

Coroutine Routines::Start(MonoBehaviour* owner, Routine routine) {
    return owner->gameObject()->engine().routines().Start(owner, std::move(routine));
}

void Routines::Stop(const MonoBehaviour* owner, const Coroutine& coroutine) {
    owner->gameObject()->engine().routines().Stop(coroutine);
}

void Routines::StopAll(const MonoBehaviour* owner) {
    owner->gameObject()->engine().routines().StopAllOf(owner);
}

// An awaiter has only coroutine handles and no owner to ask, hence the current engine.
void Routines::AdoptChild(Routine::Handle parent, Routine::Handle child) {
    Engine::Current().routines().AdoptChild(parent, child);
}

bool Routines::InEndOfFrame() {
    return Engine::Current().routines().inEndOfFrame();
}

}  // namespace detail

}  // namespace engine
