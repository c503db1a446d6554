#include "game/levels/LevelData.hpp"

#include "game/levels/LevelEnvironment.hpp"

namespace Quorvel {

void LevelData::Reflect(engine::RecordBuilder<LevelData>& r) {
    r.Field("levelEnvironment", &LevelData::levelEnvironment);
}

}  // namespace Quorvel
