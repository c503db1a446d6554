#pragma once

#include <cstddef>

namespace engine::physics_detail {

// Bullet allocates and frees small blocks all the time (tree nodes in the broadphase, pair
// algorithms, manifolds, arrays growing), several every step as bodies move. Its memory comes
// from a pool of size classes instead: a freed block waits on its class's list for the next
// request of that size, so a warmed-up world steps without going to the heap.
//
// The pool is installed when the program starts, before Bullet allocates anything, and it lives
// until the process ends, so a block freed during teardown goes back safely. Bullet is used from
// one thread, and so is the pool.
void UseBulletPool();

// What the pool holds, for tests and benchmarks.
struct BulletPoolStats {
    size_t heapBlocks = 0;  // blocks taken from the heap and kept since
    size_t freeBlocks = 0;  // of those, the ones waiting for reuse
    size_t inUse = 0;       // blocks handed to Bullet and not given back
};
BulletPoolStats BulletPoolStatistics();

// Marks memory kept for reuse as off limits to the address sanitizer and back (nothing in
// other builds), so that a use after removal is still caught where records are recycled.
void PoisonKept(void* memory, size_t size);
void UnpoisonKept(void* memory, size_t size);

// The pool's own entry points, as Bullet calls them.
void* BulletPoolAllocate(size_t size, int alignment);
void BulletPoolFree(void* block);

}  // namespace engine::physics_detail
