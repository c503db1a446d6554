#pragma once

namespace engine {
class Engine;
}

namespace bench {

// Heap allocations made through operator new since the program started. A program that links
// the counter replaces the global operator new and delete with counting ones.
long long AllocationCount();

// Prints the closing line scripts read, `allocations per frame: N (total T over F frames)`, with
// N rounded up so that a frame that allocates now and then never reads as zero.
void PrintAllocationsPerFrame(long long total, int frames);

// Steps `frames` frames of `dt` and returns the heap allocations they made.
long long AllocationsOverFrames(engine::Engine& engine, int frames, float dt);

}  // namespace bench
