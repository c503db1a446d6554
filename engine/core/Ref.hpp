#pragma once

#include <cstddef>
#include <memory>
#include <type_traits>

#include "engine/core/Object.hpp"

namespace engine {

// A stored reference to an engine object that reads as null once the target is destroyed.
// T may be any type reachable from an engine object, interfaces included.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    template <class U>
    requires std::is_base_of_v<Object, U> && std::is_convertible_v<U*, T*> Ref(U* p)
        : ptr_(p), handle_(p ? p->handle() : nullptr) {}
    template <class U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& o)
        : ptr_(o.ptr_), handle_(o.handle_) {}

    // For a pointer whose static type is not an Object (an interface) but whose object is.
    static Ref FromObject(T* p, const Object* owner) {
        Ref r;
        if (p && owner) {
            r.ptr_ = p;
            r.handle_ = owner->handle();
        }
        return r;
    }

    T* get() const { return handle_ && handle_->object ? ptr_ : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    void reset() {
        ptr_ = nullptr;
        handle_.reset();
    }

    template <class U>
    bool operator==(const Ref<U>& o) const {
        return get() == o.get();
    }
    bool operator==(const T* p) const { return get() == p; }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }

    // The raw pointer even after destruction (for identity only, never dereference).
    const void* identity() const { return ptr_; }

private:
    template <class U>
    friend class Ref;
    T* ptr_ = nullptr;
    std::shared_ptr<ObjectHandle> handle_;
};

template <class T, class U>
Ref<T> RefCast(const Ref<U>& r) {
    U* p = r.get();
    if (!p)
        return {};
    T* t = dynamic_cast<T*>(p);
    if (!t)
        return {};
    return Ref<T>::FromObject(t, dynamic_cast<const Object*>(p));
}

}  // namespace engine
