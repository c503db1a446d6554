#include "game/trees/BushData.hpp"

#include "engine/core/reflect/Registry.hpp"

namespace Quorvel {

void BushData::Reflect(engine::RecordBuilder<BushData>& r) {
    // A bush with no material would be drawn with nothing: every tree needs its look.
    r.Field("Material", &BushData::Material).Required();
}

}  // namespace Quorvel
