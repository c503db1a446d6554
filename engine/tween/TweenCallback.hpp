/*
 * Wraps a callable behind one function table, so that holders need not know its type. The
 * constructor puts the callable, or a pointer to it, into storage_ and points ops_ at the table
 * for its type; copying, moving, calling and destroying then go through that table. The two
 * members form one state: storage_ has meaning only while ops_ is set.
 */
#pragma once

#include <cstddef>
#include <functional>
#include <new>
#include <type_traits>
#include <utility>

namespace engine::tween {

// A callback for a tween or a sequence, called with no arguments. What it captures is kept in
// place up to kInline bytes (a couple of references and a few values), so a tween made with
// one allocates nothing; a larger capture goes to the heap as in std::function. Empty when made
// from nullptr or from an empty std::function or function pointer.
class TweenCallback {
public:
    // Also the size of storage_, so it can't go below the size of the pointer kept there for a
    // heap callable.
    static constexpr std::size_t kInline = 48;

    TweenCallback() noexcept = default;
    TweenCallback(std::nullptr_t) noexcept {}
    template <
        class F, class D = std::decay_t<F>,
        class = std::enable_if_t<!std::is_same_v<D, TweenCallback> && std::is_invocable_v<D&>>>
    TweenCallback(F&& f) {
        // Only these two kinds are tested for null; a lambda is taken as it is.
        if constexpr (std::is_pointer_v<D> || IsFunction<D>::value)
            if (!f)
                return;
        if constexpr (FitsInPlace<D>()) {
            ::new (static_cast<void*>(storage_)) D(std::forward<F>(f));
            ops_ = &InPlace<D>::kOps;
        } else {
            *reinterpret_cast<D**>(storage_) = new D(std::forward<F>(f));
            ops_ = &OnHeap<D>::kOps;
        }
    }
    TweenCallback(const TweenCallback& other) {
        if (other.ops_)
            other.ops_->copy(other.storage_, storage_);
        ops_ = other.ops_;
    }
    TweenCallback(TweenCallback&& other) noexcept {
        if (other.ops_)
            other.ops_->move(other.storage_, storage_);
        ops_ = std::exchange(other.ops_, nullptr);
    }
    TweenCallback& operator=(const TweenCallback& other) {
        if (this != &other) {
            // The copy is made first, so if copying the callable throws, the old callback is still
            // in place.
            TweenCallback copy(other);
            *this = std::move(copy);
        }
        return *this;
    }
    TweenCallback& operator=(TweenCallback&& other) noexcept {
        if (this != &other) {
            // The self-check above matters: without it, this would destroy the very callable about
            // to be moved.
            Reset();
            if (other.ops_)
                other.ops_->move(other.storage_, storage_);
            // The move has already ended the source's object, so its table is cleared to keep its
            // destructor from destroying it again.
            ops_ = std::exchange(other.ops_, nullptr);
        }
        return *this;
    }
    TweenCallback& operator=(std::nullptr_t) noexcept {
        Reset();
        return *this;
    }
    ~TweenCallback() { Reset(); }

    explicit operator bool() const noexcept { return ops_ != nullptr; }
    // Calling an empty callback throws std::bad_function_call, as std::function does.
    void operator()() const {
        if (!ops_)
            throw std::bad_function_call();
        // The callable runs as non-const, so a mutable lambda can change its captures even through
        // a const callback.
        ops_->invoke(const_cast<unsigned char*>(storage_));
    }

private:
    struct Ops {
        void (*invoke)(void* storage);
        void (*copy)(const void* from, void* to);
        void (*move)(void* from, void* to) noexcept;  // leaves `from` with nothing to destroy
        void (*destroy)(void* storage) noexcept;
    };
    template <class D>
    static constexpr bool FitsInPlace() {
        // Moves are noexcept, so a type whose own move may throw goes to the heap, where moving
        // hands over a pointer.
        return sizeof(D) <= kInline && alignof(D) <= alignof(std::max_align_t) &&
               std::is_nothrow_move_constructible_v<D>;
    }
    template <class T>
    struct IsFunction : std::false_type {};
    template <class R, class... A>
    struct IsFunction<std::function<R(A...)>> : std::true_type {};

    template <class D>
    struct InPlace {
        static D& Get(void* s) { return *std::launder(reinterpret_cast<D*>(s)); }
        static void Invoke(void* s) { Get(s)(); }
        static void Copy(const void* from, void* to) { ::new (to) D(Get(const_cast<void*>(from))); }
        static void Move(void* from, void* to) noexcept {
            ::new (to) D(std::move(Get(from)));
            // Destroyed at once, because the caller clears the source's ops_ and nothing would
            // destroy it later.
            Get(from).~D();
        }
        static void Destroy(void* s) noexcept { Get(s).~D(); }
        static constexpr Ops kOps = {&Invoke, &Copy, &Move, &Destroy};
    };
    // storage_ holds an owning pointer here; copying clones the callable, and moving passes the
    // pointer on.
    template <class D>
    struct OnHeap {
        static D*& Get(void* s) { return *reinterpret_cast<D**>(s); }
        static void Invoke(void* s) { (*Get(s))(); }
        static void Copy(const void* from, void* to) {
            *reinterpret_cast<D**>(to) = new D(*Get(const_cast<void*>(from)));
        }
        static void Move(void* from, void* to) noexcept {
            *reinterpret_cast<D**>(to) = std::exchange(Get(from), nullptr);
        }
        static void Destroy(void* s) noexcept { delete Get(s); }
        static constexpr Ops kOps = {&Invoke, &Copy, &Move, &Destroy};
    };

    void Reset() noexcept {
        if (ops_)
            ops_->destroy(storage_);
        ops_ = nullptr;
    }

    alignas(std::max_align_t) unsigned char storage_[kInline];
    // Null means empty, with storage_ uninitialised and not to be read.
    const Ops* ops_ = nullptr;
};

}  // namespace engine::tween
