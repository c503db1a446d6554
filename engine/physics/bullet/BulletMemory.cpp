#include "engine/physics/bullet/BulletMemory.hpp"

#include <LinearMath/btAlignedAllocator.h>

#include <cstdint>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define BRIDGEWOOD_POOL_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define BRIDGEWOOD_POOL_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define BRIDGEWOOD_POOL_POISON(p, n) ((void)(p), (void)(n))
#define BRIDGEWOOD_POOL_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace engine::physics_detail {

namespace {

// Sits at the start of every block from the heap. A free block keeps its list's link in it.
struct BlockHeader {
    uint32_t sizeClass;
    uint32_t unused;
    BlockHeader* next;
};

// Every block starts with its header, padded to the 16 bytes the small classes step by, so what
// follows it keeps the heap's alignment whatever a pointer's size (8 bytes here, 4 on wasm32).
constexpr size_t kStep = 16;
constexpr size_t kHeader = (sizeof(BlockHeader) + kStep - 1) / kStep * kStep;
static_assert(kHeader >= sizeof(BlockHeader) && kHeader % alignof(BlockHeader) == 0);
// Up to this size the classes step by kStep; above it, by powers of two.
constexpr size_t kSmallLimit = 1024;
constexpr size_t kSmallClasses = kSmallLimit / kStep;
// Blocks bigger than the largest class go straight to the heap and back.
constexpr int kLargeShifts = 16;  // 2 KiB .. 64 MiB
constexpr size_t kClasses = kSmallClasses + kLargeShifts;
constexpr uint32_t kUnpooled = 0xFFFFFFFFu;
// How many classes up a request may look for a kept block.
constexpr uint32_t kLookUp = 4;

// Right before what Bullet receives: where its block starts, since alignment may move the two
// apart.
struct Front {
    BlockHeader* block;
};

// Plain data with no destructor, so it is there from the start and to the very end.
struct Pool {
    BlockHeader* free[kClasses];
    size_t heapBlocks;
    size_t freeBlocks;
    size_t inUse;
};
Pool gPool;
bool gInstalled = false;

size_t ClassBytes(size_t cls) {
    if (cls < kSmallClasses)
        return (cls + 1) * kStep;
    return kSmallLimit << (cls - kSmallClasses + 1);
}

uint32_t ClassOf(size_t total) {
    if (total <= kSmallLimit)
        return static_cast<uint32_t>((total + kStep - 1) / kStep - 1);
    size_t bytes = kSmallLimit * 2;
    for (int shift = 0; shift < kLargeShifts; ++shift, bytes <<= 1)
        if (total <= bytes)
            return static_cast<uint32_t>(kSmallClasses + shift);
    return kUnpooled;
}

void* Allocate(size_t size, int alignment) {
    const size_t align =
        alignment > static_cast<int>(kHeader) ? static_cast<size_t>(alignment) : kHeader;
    // Room for the header, the front and the worst shift alignment can need.
    const size_t total = kHeader + sizeof(Front) + (align - 1) + size;
    const uint32_t cls = ClassOf(total);
    BlockHeader* block = nullptr;
    // A kept block of the same class, else one a few classes up: a class running out for the
    // first time then takes a block another class has grown and let go.
    uint32_t from = kUnpooled;
    if (cls != kUnpooled)
        for (uint32_t c = cls; c < kClasses && c <= cls + kLookUp; ++c)
            if (gPool.free[c]) {
                from = c;
                break;
            }
    if (from != kUnpooled) {
        block = gPool.free[from];
        gPool.free[from] = block->next;
        --gPool.freeBlocks;
        BRIDGEWOOD_POOL_UNPOISON(reinterpret_cast<char*>(block) + kHeader,
                                 ClassBytes(from) - kHeader);
    } else {
        block = static_cast<BlockHeader*>(std::malloc(cls != kUnpooled ? ClassBytes(cls) : total));
        if (!block)
            return nullptr;
        if (cls != kUnpooled)
            ++gPool.heapBlocks;
        block->sizeClass = cls;
    }
    block->next = nullptr;
    ++gPool.inUse;
    const auto start = reinterpret_cast<uintptr_t>(block) + kHeader + sizeof(Front);
    const uintptr_t aligned = (start + align - 1) & ~(static_cast<uintptr_t>(align) - 1);
    reinterpret_cast<Front*>(aligned - sizeof(Front))->block = block;
    return reinterpret_cast<void*>(aligned);
}

void Free(void* p) {
    if (!p)
        return;
    BlockHeader* block =
        reinterpret_cast<Front*>(reinterpret_cast<uintptr_t>(p) - sizeof(Front))->block;
    --gPool.inUse;
    if (block->sizeClass == kUnpooled) {
        std::free(block);
        return;
    }
    block->next = gPool.free[block->sizeClass];
    gPool.free[block->sizeClass] = block;
    ++gPool.freeBlocks;
    // A kept block is still off limits: the sanitizer tells a use after free as with the heap.
    BRIDGEWOOD_POOL_POISON(reinterpret_cast<char*>(block) + kHeader,
                           ClassBytes(block->sizeClass) - kHeader);
}

void* AllocateUnaligned(size_t size) {
    return Allocate(size, static_cast<int>(kStep));
}

// Installed while the program starts: Bullet must not hand a block from its own allocator to
// the pool to free.
struct Installer {
    Installer() { UseBulletPool(); }
};
const Installer gInstaller;

}  // namespace

void UseBulletPool() {
    if (gInstalled)
        return;
    gInstalled = true;
    btAlignedAllocSetCustomAligned(&Allocate, &Free);
    btAlignedAllocSetCustom(&AllocateUnaligned, &Free);
}

void PoisonKept(void* memory, size_t size) {
    BRIDGEWOOD_POOL_POISON(memory, size);
}

void UnpoisonKept(void* memory, size_t size) {
    BRIDGEWOOD_POOL_UNPOISON(memory, size);
}

BulletPoolStats BulletPoolStatistics() {
    return {gPool.heapBlocks, gPool.freeBlocks, gPool.inUse};
}

void* BulletPoolAllocate(size_t size, int alignment) {
    return Allocate(size, alignment);
}

void BulletPoolFree(void* block) {
    Free(block);
}

}  // namespace engine::physics_detail
