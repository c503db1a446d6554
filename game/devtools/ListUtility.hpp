#pragma once

#include <utility>
#include <vector>

#include "engine/core/math/Random.hpp"

namespace Quorvel {

class ListUtility {
public:
    // Fisher-Yates from the back on the engine's generator, so a seeded run shuffles the same
    // way every time: n - 1 draws for n elements, none for 0 or 1.
    template <class T>
    static void Shuffle(std::vector<T>& list) {
        int n = static_cast<int>(list.size());
        while (n > 1) {
            const int k = engine::Random::Range(0, n);
            --n;
            using std::swap;
            swap(list[static_cast<size_t>(k)], list[static_cast<size_t>(n)]);
        }
    }
};

}  // namespace Quorvel
