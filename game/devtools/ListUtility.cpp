/*
 * Holds the shuffle's one generator in an optional that stays empty until a draw or a seeding call
 * fills it, so calling InitState before the first draw keeps the clock out of the sequence.
 */
#include "game/devtools/ListUtility.hpp"

#include <chrono>
#include <optional>

namespace Quorvel {

namespace {

std::optional<std::mt19937>& Shared() {
    static std::optional<std::mt19937> generator;
    return generator;
}

}  // namespace

std::mt19937& ListUtility::Generator() {
    std::optional<std::mt19937>& g = Shared();
    if (!g)
        SeedFromClock();
    return *g;
}

int ListUtility::Range(int maxExclusive) {
    if (maxExclusive <= 1)
        return 0;
    // The distribution includes both ends, so a maxExclusive of 5 gives 0 to 4.
    return std::uniform_int_distribution<int>(0, maxExclusive - 1)(Generator());
}

void ListUtility::InitState(uint32_t seed) {
    Shared().emplace(seed);
}

void ListUtility::SeedFromClock() {
    const auto ticks =
        static_cast<uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count());
    std::seed_seq seed{static_cast<uint32_t>(ticks), static_cast<uint32_t>(ticks >> 32)};
    Shared().emplace(seed);
}

}  // namespace Quorvel
