/*
 * Splits an amount of wood into fixed piece values, taking the largest that fits each time.
 */
#include "game/trees/TreeUtils.hpp"

namespace Quorvel {

std::vector<int> TreeUtils::GetWoodCutCountValues(int _Value) {
    std::vector<int> parts;
    GetWoodCutCountValues(_Value, parts);
    return parts;
}

void TreeUtils::GetWoodCutCountValues(int _Value, std::vector<int>& parts) {
    parts.clear();
    int remainder = _Value;
    while (remainder > 0) {
        // 37 gives 25, 5, 5, 1, 1. The value 1 always fits, so the loop ends.
        for (auto it = woodCutValues.rbegin(); it != woodCutValues.rend(); ++it) {
            if (*it <= remainder) {
                parts.push_back(*it);
                remainder -= *it;
                break;
            }
        }
    }
}

}  // namespace Quorvel
