#pragma once

namespace bench {

// Heap allocations made through operator new since the program started. A program that links
// the counter replaces the global operator new and delete with counting ones.
long long AllocationCount();

}  // namespace bench
