/*
 * Checks that a TweenCallback owns its callable as a value: copies are independent, a move empties
 * its source, and captures are released at the end. The captures share one counter through a
 * shared_ptr, so its value gives the calls made and its use count gives the captures still alive.
 * The same steps run for a small and a large callable, because the two are stored differently.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>

#include "engine/tween/TweenCallback.hpp"

namespace engine::tween {
namespace {

// Counts the calls it gets; `Pad` bytes of ballast decide whether it is kept in place or on
// the heap.
template <size_t Pad>
struct Counter {
    std::shared_ptr<int> calls;
    std::array<char, Pad> ballast{};
    void operator()() { ++*calls; }
};

template <class Fn>
void CheckKeepsAndReleases(const char* what) {
    SCOPED_TRACE(what);
    auto calls = std::make_shared<int>(0);
    {
        TweenCallback a(Fn{calls});
        ASSERT_TRUE(a);
        a();
        TweenCallback copy(a);
        copy();
        EXPECT_EQ(calls.use_count(), 3) << "the copy holds its own capture";
        TweenCallback moved(std::move(a));
        EXPECT_FALSE(a);  // NOLINT(bugprone-use-after-move): the moved-from state is tested
        moved();
        TweenCallback assigned;
        assigned = copy;
        assigned();
        // Assigning over a full callback must drop the old capture: the use count goes from 4
        // (calls, copy, moved, assigned) to 3, as moved's capture passes to assigned.
        assigned = std::move(moved);
        assigned();
        EXPECT_EQ(*calls, 5);
        EXPECT_EQ(calls.use_count(), 3);
        assigned = nullptr;
        EXPECT_FALSE(assigned);
        EXPECT_EQ(calls.use_count(), 2);
    }
    EXPECT_EQ(calls.use_count(), 1) << "every capture is released";
}

TEST(TweenCallbackTest, KeepsCallsCopiesAndReleasesWhatItCapturesInPlaceOrOnTheHeap) {
    static_assert(sizeof(Counter<8>) <= TweenCallback::kInline);
    static_assert(sizeof(Counter<200>) > TweenCallback::kInline);
    CheckKeepsAndReleases<Counter<8>>("in place");
    CheckKeepsAndReleases<Counter<200>>("on the heap");
}

TEST(TweenCallbackTest, IsEmptyWhenMadeFromNothingAndThrowsWhenCalledSo) {
    const std::function<void()> none;
    void (*noPointer)() = nullptr;
    // An empty std::function and a null function pointer must count as nothing, not be wrapped as
    // a callable that looks set.
    const TweenCallback cases[] = {TweenCallback(), TweenCallback(nullptr), TweenCallback(none),
                                   TweenCallback(noPointer)};
    for (const TweenCallback& c : cases) {
        EXPECT_FALSE(c);
        EXPECT_THROW(c(), std::bad_function_call);
    }
    int calls = 0;
    const std::function<void()> some = [&calls] { ++calls; };
    TweenCallback wrapped(some);
    wrapped();
    EXPECT_EQ(calls, 1);
}

TEST(TweenCallbackTest, AMutableCaptureKeepsItsStateBetweenCalls) {
    int seen = 0;
    TweenCallback c([&seen, n = 0]() mutable { seen = ++n; });
    c();
    c();
    // The copy takes the state as it stands.
    TweenCallback later(c);  // NOLINT(performance-unnecessary-copy-initialization)
    later();
    EXPECT_EQ(seen, 3);
    // The copy went from 2 to 3 on its own, and this call takes the original from 2 to 3; shared
    // state would give 4.
    c();
    EXPECT_EQ(seen, 3) << "the original goes on from its own count";
}

}  // namespace
}  // namespace engine::tween
