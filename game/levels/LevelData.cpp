/*
 * Exposes the entry's level reference to reflection under the key "levelEnvironment", the same as
 * its member name.
 */
#include "game/levels/LevelData.hpp"

#include "engine/core/reflect/Registry.hpp"

#include "game/levels/LevelEnvironment.hpp"

namespace Quorvel {

void LevelData::Reflect(engine::RecordBuilder<LevelData>& r) {
    r.Field("levelEnvironment", &LevelData::levelEnvironment);
}

}  // namespace Quorvel
