#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

#include "engine/core/Coroutine.hpp"

namespace engine {

class Engine;

// What a suspended routine waits for.
enum class WaitKind { None, NextFrame, Seconds, SecondsRealtime, EndOfFrame, Until, Child };

// A waiting routine: `engine::Routine Foo() { ...; co_await WaitForSeconds(0.25f); ... }`,
// started with MonoBehaviour::StartCoroutine, whose first step runs inside that call.
class Routine {
public:
    struct promise_type {
        WaitKind wait = WaitKind::None;
        double waitStart = 0.0;  // game time (or real time) when the wait began
        double waitDuration = 0.0;
        int waitFrame = 0;  // frame on which a one-frame wait began
        // Resume when it returns true; points into the WaitUntil being awaited, which lives in
        // the routine's frame until the wait ends.
        const std::function<bool()>* until = nullptr;
        coro::coroutine_handle<promise_type> parent;  // resumed when this routine ends
        bool done = false;
        std::exception_ptr error;

        Routine get_return_object() {
            return Routine(coro::coroutine_handle<promise_type>::from_promise(*this));
        }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        // The parent is resumed from here rather than handed back to be resumed in its place:
        // handing a coroutine back compiles to a tail call, which WebAssembly has only as an
        // extension some browsers lack. A chain of routines is a few deep, so is the stack.
        // Nothing here is touched after the parent runs, as it may have ended this routine.
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            void await_suspend(coro::coroutine_handle<promise_type> h) noexcept {
                h.promise().done = true;
                if (auto p = h.promise().parent) {
                    p.promise().wait = WaitKind::None;
                    p.resume();
                }
            }
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }

        // Frames come from a pool kept by size, so starting a routine allocates nothing once
        // as many of that size have run at once before.
        static void* operator new(std::size_t size);
        static void operator delete(void* frame, std::size_t size) noexcept;
    };
    using Handle = coro::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (handle_)
                handle_.destroy();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (handle_)
            handle_.destroy();
    }

    // Hands the coroutine frame over to the engine's scheduler.
    Handle Release() { return std::exchange(handle_, {}); }

    // Awaiting a routine runs it as a child: the awaiting routine resumes when the child ends.
    struct ChildAwaiter {
        Routine& child;
        bool await_ready() const noexcept { return !child.handle_ || child.handle_.done(); }
        // Runs the child up to its first wait (or its end, which resumes the parent).
        void await_suspend(Handle parent);
        void await_resume() const noexcept {}
    };
    ChildAwaiter operator co_await() & { return {*this}; }
    ChildAwaiter operator co_await() && { return {*this}; }

private:
    Handle handle_;
};

// Waits at least `seconds` of scaled game time. One object can be awaited many times; each
// await starts a new wait.
class WaitForSeconds {
public:
    explicit WaitForSeconds(float seconds) : seconds_(seconds) {}
    float seconds() const { return seconds_; }
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}

private:
    float seconds_;
};

// Waits at least `seconds` of unscaled time.
class WaitForSecondsRealtime {
public:
    explicit WaitForSecondsRealtime(float seconds) : seconds_(seconds) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}

private:
    float seconds_;
};

// Resumes in the next frame's routine phase.
struct WaitForNextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

// Resumes after this frame has rendered, before destruction.
struct WaitForEndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

// Resumes on the first routine phase at which the predicate holds.
class WaitUntil {
public:
    explicit WaitUntil(std::function<bool()> predicate) : predicate_(std::move(predicate)) {}
    bool await_ready() const { return predicate_(); }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}

private:
    std::function<bool()> predicate_;
};

// A started routine, for StopCoroutine. Reads as finished once the routine ended or was stopped.
class Coroutine {
public:
    Coroutine() = default;
    bool IsRunning() const;
    explicit operator bool() const { return IsRunning(); }

private:
    friend class RoutineScheduler;
    explicit Coroutine(std::shared_ptr<bool> alive) : alive_(std::move(alive)) {}
    std::shared_ptr<bool> alive_;
};

}  // namespace engine
