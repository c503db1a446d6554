#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

namespace detail {
// What a Subscription needs to know of its event, without the event's argument types.
struct EventStateBase {
    virtual ~EventStateBase() = default;
    virtual void Remove(uint64_t id) = 0;
};
}  // namespace detail

// Unsubscribes its handler when reset or destroyed, so a destroyed subscriber is never called.
class Subscription {
public:
    Subscription() = default;
    Subscription(std::weak_ptr<detail::EventStateBase> state, uint64_t id)
        : state_(std::move(state)), id_(id) {}
    Subscription(Subscription&& o) noexcept : state_(std::move(o.state_)), id_(o.id_) { o.id_ = 0; }
    Subscription& operator=(Subscription&& o) noexcept {
        if (this != &o) {
            reset();
            state_ = std::move(o.state_);
            id_ = o.id_;
            o.id_ = 0;
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { reset(); }

    void reset() {
        if (id_ != 0) {
            if (auto s = state_.lock())
                s->Remove(id_);
        }
        state_.reset();
        id_ = 0;
    }
    bool active() const { return id_ != 0 && !state_.expired(); }

private:
    std::weak_ptr<detail::EventStateBase> state_;
    uint64_t id_ = 0;
};

// A list of handlers called in subscription order. Handlers may unsubscribe themselves or others,
// subscribe new handlers (called from the next raise on) or destroy objects while it is raised.
template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    Event() : state_(std::make_shared<State>()) {}
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    [[nodiscard]] Subscription Subscribe(Handler handler) {
        const uint64_t id = ++state_->nextId;
        state_->slots.push_back({id, std::make_shared<Handler>(std::move(handler))});
        return Subscription(state_, id);
    }

    void Invoke(Args... args) const {
        // Keep the state alive even if the event's owner is destroyed by a handler.
        std::shared_ptr<State> s = state_;
        const size_t count = s->slots.size();
        // Ends the raise even when a handler throws, so unsubscribed slots are still dropped.
        struct Raising {
            State& state;
            explicit Raising(State& st) : state(st) { ++state.raising; }
            ~Raising() {
                if (--state.raising == 0)
                    state.Compact();
            }
        } raising(*s);
        for (size_t i = 0; i < count && i < s->slots.size(); ++i) {
            if (s->slots[i].id == 0)
                continue;
            // Hold the handler so that it survives its own unsubscription during the call.
            std::shared_ptr<Handler> h = s->slots[i].handler;
            (*h)(args...);
        }
    }
    void operator()(Args... args) const { Invoke(args...); }

    size_t subscriberCount() const {
        size_t n = 0;
        for (const auto& slot : state_->slots)
            n += slot.id != 0;
        return n;
    }
    void Clear() {
        for (auto& slot : state_->slots)
            slot.id = 0;
        if (state_->raising == 0)
            state_->Compact();
    }

private:
    struct Slot {
        uint64_t id;
        std::shared_ptr<Handler> handler;
    };
    struct State final : detail::EventStateBase {
        std::vector<Slot> slots;
        uint64_t nextId = 0;
        int raising = 0;
        void Remove(uint64_t id) override {
            for (auto& slot : slots)
                if (slot.id == id) {
                    slot.id = 0;
                    if (raising == 0)
                        Compact();
                    return;
                }
        }
        void Compact() {
            std::erase_if(slots, [](const Slot& s) { return s.id == 0; });
        }
    };
    std::shared_ptr<State> state_;
};

}  // namespace engine
