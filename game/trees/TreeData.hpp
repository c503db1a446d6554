#pragma once

#include "engine/core/Asset.hpp"
#include "engine/core/reflect/ReflectFwd.hpp"
#include "game/core/FloatRange.hpp"
#include "game/trees/BushData.hpp"

namespace Quorvel {

// A kind of tree, authored as a data asset: how many pieces a tree is built with, the look of its
// bush, and the wood one chop yields.
class TreeData : public engine::Asset {
public:
    static void Reflect(engine::TypeBuilder<TreeData>& t);

    // Each build draws a float in this range, both ends included, and truncates it.
    FloatRange woodCountRange;
    BushData bushData;
    // Split into flying pieces of 125, 25, 5 and 1 on every chop.
    int value = 1;
};

}  // namespace Quorvel
