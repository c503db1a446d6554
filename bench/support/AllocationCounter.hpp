#pragma once

namespace engine {
class Engine;
}

namespace bench {

// Heap allocations since the program started, whoever made them: a program that links the
// counter replaces malloc, calloc, realloc and the aligned forms (which operator new and
// Bullet's allocator go through) with counting ones.
long long AllocationCount();

// Prints the closing line scripts read, `allocations per frame: N (total T over F frames)`, with
// N rounded up so that a frame that allocates now and then never reads as zero.
void PrintAllocationsPerFrame(long long total, int frames);

// Steps `frames` frames of `dt` and returns the heap allocations they made.
long long AllocationsOverFrames(engine::Engine& engine, int frames, float dt);

}  // namespace bench
