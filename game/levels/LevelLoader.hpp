#pragma once

#include "engine/core/MonoBehaviour.hpp"
#include "engine/core/Ref.hpp"
#include "engine/core/Transform.hpp"
#include "engine/core/reflect/ReflectFwd.hpp"

namespace Quorvel {

class LevelEnvironment;

// Puts a copy of a level template under the level container and removes it again.
class LevelLoader : public engine::MonoBehaviour {
public:
    static void Reflect(engine::TypeBuilder<LevelLoader>& t);

    // The copy's root component; none when given none.
    LevelEnvironment* LoadLevel(LevelEnvironment* levelEnvironment);
    void UnloadCurrentLevel();

    engine::Ref<engine::Transform> _levelContainer;
};

}  // namespace Quorvel
