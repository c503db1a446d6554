#include "bench/support/AllocationCounter.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "engine/core/Engine.hpp"

namespace {
std::atomic<long long> g_allocations{0};
// Out of line so that the compiler does not pair a new expression with free() and warn.
[[gnu::noinline]] void Release(void* p) noexcept {
    std::free(p);
}
}  // namespace

void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void* operator new(std::size_t size, std::align_val_t align) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    const std::size_t a = static_cast<std::size_t>(align);
    if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t align) {
    return operator new(size, align);
}
void operator delete(void* p) noexcept {
    Release(p);
}
void operator delete[](void* p) noexcept {
    Release(p);
}
void operator delete(void* p, std::size_t) noexcept {
    Release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    Release(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    Release(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    Release(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    Release(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    Release(p);
}

namespace bench {

long long AllocationCount() {
    return g_allocations.load();
}

long long AllocationsOverFrames(engine::Engine& engine, int frames, float dt) {
    const long long before = AllocationCount();
    for (int i = 0; i < frames; ++i)
        engine.Frame(dt);
    return AllocationCount() - before;
}

void PrintAllocationsPerFrame(long long total, int frames) {
    const long long perFrame = frames > 0 ? (total + frames - 1) / frames : total;
    std::printf("allocations per frame: %lld (total %lld over %d frames)\n", perFrame, total,
                frames);
}

}  // namespace bench
