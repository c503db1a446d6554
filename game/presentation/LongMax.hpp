#pragma once

#include <cstdint>
#include <span>

namespace Quorvel {

class LongMax {
public:
    // The smallest 64-bit integer for an empty list.
    static int64_t Max(std::span<const int64_t> numbers);
    // The lowest finite double for an empty list; NaN when any element is NaN.
    static double Max(std::span<const double> numbers);
};

}  // namespace Quorvel
