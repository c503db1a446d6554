#include "game/presentation/LongMax.hpp"

#include <cmath>
#include <limits>

namespace Quorvel {

int64_t LongMax::Max(std::span<const int64_t> numbers) {
    int64_t best = std::numeric_limits<int64_t>::min();
    for (const int64_t n : numbers)
        if (n > best)
            best = n;
    return best;
}

double LongMax::Max(std::span<const double> numbers) {
    if (numbers.empty())
        return std::numeric_limits<double>::lowest();
    // From the first element, so a list of negative infinities gives its own largest element.
    double best = numbers.front();
    for (const double n : numbers) {
        if (std::isnan(n))
            return n;
        if (n > best)
            best = n;
    }
    return best;
}

}  // namespace Quorvel
