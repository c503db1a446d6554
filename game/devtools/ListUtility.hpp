#pragma once

#include <cstdint>
#include <random>
#include <utility>
#include <vector>

namespace Quorvel {

// Shuffles lists with a generator of its own, apart from the engine's: it is seeded from the
// clock when first used, so shuffling never shifts what a seeded run draws elsewhere, and two
// launches shuffle differently. Tests seed it with InitState.
class ListUtility {
public:
    // Fisher-Yates from the back: n - 1 draws for n elements, none for 0 or 1.
    template <class T>
    static void Shuffle(std::vector<T>& list) {
        int n = static_cast<int>(list.size());
        while (n > 1) {
            const int k = Range(n);
            --n;
            using std::swap;
            swap(list[static_cast<size_t>(k)], list[static_cast<size_t>(n)]);
        }
    }

    // A uniform integer k with 0 <= k < maxExclusive from the shuffle's generator; 0 when
    // maxExclusive is below 1.
    static int Range(int maxExclusive);
    static void InitState(uint32_t seed);
    // Seeds it from the clock again, as at first use.
    static void SeedFromClock();

private:
    static std::mt19937& Generator();
};

}  // namespace Quorvel
