#pragma once

#include <array>
#include <vector>

namespace Quorvel {

class TreeUtils {
public:
    // The denominations one flying piece can carry, smallest first.
    static constexpr std::array<int, 4> woodCutValues{1, 5, 25, 125};

    // The greedy split of `_Value` into the denominations, largest first: one entry per piece
    // that flies off in one chop. Nothing for a value of 0 or less.
    static std::vector<int> GetWoodCutCountValues(int _Value);
    // The same split written into `parts` (emptied first), so a caller that keeps its list
    // chops without asking for memory again.
    static void GetWoodCutCountValues(int _Value, std::vector<int>& parts);
};

}  // namespace Quorvel
