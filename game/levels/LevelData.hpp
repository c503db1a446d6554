#pragma once

#include "engine/core/Ref.hpp"
#include "engine/core/reflect/ReflectFwd.hpp"

namespace Quorvel {

class LevelEnvironment;

// One entry of the level list: a level template, named "template:<Name>" in content, by the
// LevelEnvironment on its root.
struct LevelData {
    engine::Ref<LevelEnvironment> levelEnvironment;

    static void Reflect(engine::RecordBuilder<LevelData>& r);
};

}  // namespace Quorvel
