/*
 * Raises events whose handlers log, count, throw, unsubscribe or destroy one another, and checks
 * who was called. Subscribe hands back a Subscription that keeps the handler attached, so the
 * tests hold each one in a variable for as long as the handler should run. The last test does the
 * same with a component that ends its subscription in OnDestroy.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "EngineFixture.hpp"
#include "engine/core/Event.hpp"

using namespace engine;

TEST(Event, HandlersRunInSubscriptionOrderAndRaisingWithNoneDoesNothing) {
    Event<int> e;
    e.Invoke(1);
    std::vector<std::string> log;
    // Appended piece by piece: "a" + to_string trips a false overlap warning of GCC 12 at -O3.
    auto note = [&](const char* who, int v) {
        std::string entry = who;
        entry += std::to_string(v);
        log.push_back(entry);
    };
    Subscription a = e.Subscribe([&](int v) { note("a", v); });
    Subscription b = e.Subscribe([&](int v) { note("b", v); });
    e.Invoke(7);
    EXPECT_EQ(log, (std::vector<std::string>{"a7", "b7"}));
}

TEST(Event, SubscriptionUnsubscribesWhenResetOrDestroyed) {
    Event<> e;
    int calls = 0;
    {
        // Leaving the block destroys s, so of the three raises only the one inside it reaches a
        // handler.
        Subscription s = e.Subscribe([&] { ++calls; });
        e.Invoke();
    }
    e.Invoke();
    Subscription s2 = e.Subscribe([&] { ++calls; });
    s2.reset();
    e.Invoke();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(e.subscriberCount(), 0u);
}

TEST(Event, HandlersMayUnsubscribeThemselvesOthersOrSubscribeDuringTheRaise) {
    Event<> e;
    std::vector<std::string> log;
    Subscription a, b, c, late;
    a = e.Subscribe([&] {
        log.push_back("a");
        a.reset();  // itself
        c.reset();  // one still to come
        // The handler still uses its captures after a.reset(), so its closure has to live until it
        // returns.
        late = e.Subscribe([&] { log.push_back("late"); });
    });
    b = e.Subscribe([&] { log.push_back("b"); });
    c = e.Subscribe([&] { log.push_back("c"); });
    e.Invoke();
    // late joined during this raise and has to wait for the next one, while c was dropped before
    // its turn.
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
    log.clear();
    e.Invoke();
    EXPECT_EQ(log, (std::vector<std::string>{"b", "late"}));
}

TEST(Event, AThrowingHandlerStillEndsTheRaise) {
    Event<> e;
    // The stored lambda holds a second reference, so a use count back at 1 shows that it was
    // freed.
    auto token = std::make_shared<int>(0);
    Subscription gone;
    Subscription thrower = e.Subscribe([&] {
        gone.reset();
        throw std::runtime_error("handler failed");
    });
    // Subscribed second, so that thrower runs first and resets it before its turn.
    gone = e.Subscribe([token] { ++*token; });
    EXPECT_THROW(e.Invoke(), std::runtime_error);
    // The raise is over, so the handler unsubscribed during it has been let go.
    EXPECT_EQ(token.use_count(), 1);
    EXPECT_EQ(*token, 0);
    EXPECT_EQ(e.subscriberCount(), 1u);
}

TEST(Event, SubscriptionOutlivingItsEventIsHarmless) {
    Subscription s;
    {
        Event<> e;
        s = e.Subscribe([] {});
    }
    s.reset();
    SUCCEED();
}

namespace {
class EventWithObjects : public engine::testing::EngineFixture {};

struct Listener : MonoBehaviour {
    Subscription sub;
    int* calls = nullptr;
    void Listen(Event<>& e) {
        // The lambda holds a raw this, so the subscription must end before the component does.
        sub = e.Subscribe([this] { ++*calls; });
    }
    void OnDestroy() override { sub.reset(); }
};
}  // namespace

TEST_F(EventWithObjects, HandlerDestroyingTheNextListenerDuringTheRaise) {
    Event<> e;
    int calls = 0;
    auto* second = Make("Second")->AddComponent<Listener>();
    second->calls = &calls;
    // The Ref tests false once its object is destroyed, so the second raise doesn't destroy it
    // again.
    Ref<GameObject> target = second->gameObject();
    Subscription killer = e.Subscribe([&] {
        if (target)
            engine().DestroyImmediate(target.get());
    });
    second->Listen(e);
    e.Invoke();
    EXPECT_EQ(calls, 0) << "a destroyed subscriber is never called";
    e.Invoke();
    EXPECT_EQ(calls, 0);
}
