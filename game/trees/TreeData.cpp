#include "game/trees/TreeData.hpp"

#include "engine/core/reflect/Registry.hpp"

namespace Quorvel {

void TreeData::Reflect(engine::TypeBuilder<TreeData>& t) {
    t.Field("woodCountRange", &TreeData::woodCountRange);
    t.Field("bushData", &TreeData::bushData);
    // A chop must yield something: a value of 0 would cut a piece that carries no wood.
    t.Field("value", &TreeData::value).Min(1);
}

}  // namespace Quorvel
