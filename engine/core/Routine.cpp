#include "engine/core/Routine.hpp"

#include "engine/core/Engine.hpp"
#include "engine/core/detail/ObjectModel.hpp"

#include <new>

namespace engine {

namespace {

// Routine frames by size class. A freed frame holds the link to the next free one of its class.
// Each thread keeps its own lists (a frame freed on another thread joins that thread's), and
// frames are never handed back: the pool is as large as the most routines that ran at once.
// Under AddressSanitizer frames go straight to the heap, so a frame used after it was freed is
// still caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPoolFrames = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kPoolFrames = false;
#else
constexpr bool kPoolFrames = true;
#endif
#else
constexpr bool kPoolFrames = true;
#endif

constexpr std::size_t kFrameGranule = 64;
constexpr std::size_t kFrameClasses = 32;  // frames up to 2 KB are pooled

struct FreeFrame {
    FreeFrame* next;
};
thread_local FreeFrame* t_freeFrames[kFrameClasses] = {};

std::size_t FrameClass(std::size_t size) {
    return (size + kFrameGranule - 1) / kFrameGranule;
}

}  // namespace

void* Routine::promise_type::operator new(std::size_t size) {
    const std::size_t c = FrameClass(size);
    if (!kPoolFrames || c == 0 || c > kFrameClasses)
        return ::operator new(size);
    if (FreeFrame* f = t_freeFrames[c - 1]) {
        t_freeFrames[c - 1] = f->next;
        return f;
    }
    return ::operator new(c* kFrameGranule);
}

void Routine::promise_type::operator delete(void* frame, std::size_t size) noexcept {
    const std::size_t c = FrameClass(size);
    if (!kPoolFrames || c == 0 || c > kFrameClasses) {
        ::operator delete(frame);
        return;
    }
    auto* f = static_cast<FreeFrame*>(frame);
    f->next = t_freeFrames[c - 1];
    t_freeFrames[c - 1] = f;
}

void Routine::ChildAwaiter::await_suspend(Handle parent) {
    Handle h = child.Release();
    parent.promise().wait = WaitKind::Child;
    h.promise().parent = parent;
    detail::Routines::AdoptChild(parent, h);
    h.resume();
}

void WaitForSeconds::await_suspend(Routine::Handle h) const {
    auto& p = h.promise();
    p.wait = WaitKind::Seconds;
    p.waitStart = Engine::Current().time().time;
    p.waitDuration = seconds_;
}

void WaitForSecondsRealtime::await_suspend(Routine::Handle h) const {
    auto& p = h.promise();
    p.wait = WaitKind::SecondsRealtime;
    p.waitStart = Engine::Current().time().unscaledTime;
    p.waitDuration = seconds_;
}

void WaitForNextFrame::await_suspend(Routine::Handle h) const {
    auto& p = h.promise();
    p.wait = WaitKind::NextFrame;
    p.waitFrame = Engine::Current().time().frameCount;
}

void WaitForEndOfFrame::await_suspend(Routine::Handle h) const {
    auto& p = h.promise();
    p.wait = WaitKind::EndOfFrame;
    // Awaited during this frame's end-of-frame pass: wait for the next frame's.
    const int frame = Engine::Current().time().frameCount;
    p.waitFrame = detail::Routines::InEndOfFrame() ? frame : frame - 1;
}

void WaitUntil::await_suspend(Routine::Handle h) const {
    auto& p = h.promise();
    p.wait = WaitKind::Until;
    p.until = &predicate_;
}

bool Coroutine::IsRunning() const {
    return alive_ && *alive_;
}

}  // namespace engine
