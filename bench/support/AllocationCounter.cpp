/*
 * Counts the program's heap allocations and turns the count into a per-frame figure for
 * benchmarks. The allocation functions bump one shared atomic counter, then pass the request on to
 * the platform's own allocator. Freeing is not counted, so the total only grows and a cost is the
 * difference between two readings. The C++ operators are counted through malloc and aligned_alloc
 * rather than by themselves.
 */
#include "bench/support/AllocationCounter.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/core/Engine.hpp"

// Every heap allocation goes through malloc, calloc, realloc or the aligned forms, whoever asks
// (operator new, Bullet's allocator, the standard library): the counter replaces them for the
// whole program and forwards to the C library's own.
#if defined(__EMSCRIPTEN__)
// Emscripten's allocator keeps malloc, free and memalign under other names for a program that
// replaces them; calloc and realloc are made of those here.
extern "C" {
void* emscripten_builtin_malloc(std::size_t size);
void* emscripten_builtin_memalign(std::size_t align, std::size_t size);
void emscripten_builtin_free(void* p);
std::size_t malloc_usable_size(void* p);
}
namespace {
void* __libc_malloc(std::size_t size) {
    return emscripten_builtin_malloc(size);
}
void* __libc_memalign(std::size_t align, std::size_t size) {
    return emscripten_builtin_memalign(align, size);
}
void __libc_free(void* p) {
    emscripten_builtin_free(p);
}
void* __libc_calloc(std::size_t count, std::size_t size) {
    // Tested by division because count * size could wrap round to a small number and yield too
    // short a block; size 0 is let through first, as it cannot divide.
    if (size != 0 && count > static_cast<std::size_t>(-1) / size)
        return nullptr;
    void* p = emscripten_builtin_malloc(count * size);
    if (p)
        std::memset(p, 0, count * size);
    return p;
}
void* __libc_realloc(void* p, std::size_t size) {
    if (!p)
        return emscripten_builtin_malloc(size);
    const std::size_t had = malloc_usable_size(p);
    if (size <= had)
        return p;
    void* q = emscripten_builtin_malloc(size);
    if (q) {
        // Only growth gets here, so all the old bytes fit in q. When q is null, p stays allocated
        // and untouched, as realloc promises its caller.
        std::memcpy(q, p, had);
        emscripten_builtin_free(p);
    }
    return q;
}
}  // namespace
#else
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void* __libc_memalign(std::size_t align, std::size_t size);
void __libc_free(void* p);
}
#endif

namespace {
// Constant-initialised, so allocations made by static constructors in other files are counted too.
std::atomic<long long> g_allocations{0};
void Count() {
    // Relaxed order is enough: no increment may be lost, but no other data is published through
    // the counter.
    g_allocations.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

extern "C" {
void* malloc(std::size_t size) {
    Count();
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
    Count();
    return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size) {
    // Counts as one allocation even when the block shrinks or stays in place.
    Count();
    return __libc_realloc(p, size);
}
void* aligned_alloc(std::size_t align, std::size_t size) {
    Count();
    return __libc_memalign(align, size);
}
void* memalign(std::size_t align, std::size_t size) {
    Count();
    return __libc_memalign(align, size);
}
int posix_memalign(void** out, std::size_t align, std::size_t size) {
    Count();
    void* p = __libc_memalign(align, size);
    if (!p)
        return ENOMEM;
    *out = p;
    return 0;
}
void free(void* p) {
    __libc_free(p);
}
}

// operator new goes through malloc above, so it is counted there once.
void* operator new(std::size_t size) {
    // Zero bytes become one, since malloc(0) may return null, which would be taken for a failure
    // here.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void* operator new(std::size_t size, std::align_val_t align) {
    const std::size_t a = static_cast<std::size_t>(align);
    // The size is rounded up to a multiple of the alignment, which aligned_alloc may demand: 20
    // bytes at 16 become (20 + 15) / 16 * 16 = 32.
    if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t align) {
    return operator new(size, align);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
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
    // Adding frames - 1 rounds up: a total of 1 over 600 gives 600 / 600 = 1, while 0 gives 599 /
    // 600 = 0. Without frames the total stands as it is, which avoids dividing by zero.
    const long long perFrame = frames > 0 ? (total + frames - 1) / frames : total;
    std::printf("allocations per frame: %lld (total %lld over %d frames)\n", perFrame, total,
                frames);
}

}  // namespace bench
