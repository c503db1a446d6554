#include "engine/core/Routine.hpp"

#include "engine/core/Engine.hpp"
#include "engine/core/detail/ObjectModel.hpp"

namespace engine {

std::coroutine_handle<> Routine::ChildAwaiter::await_suspend(Handle parent) {
    Handle h = child.Release();
    parent.promise().wait = WaitKind::Child;
    h.promise().parent = parent;
    detail::Routines::AdoptChild(parent, h);
    return h;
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
