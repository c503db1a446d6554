#pragma once

#include "engine/core/Ref.hpp"
#include "engine/core/Transform.hpp"
#include "engine/core/math/Vector3.hpp"
#include "engine/core/reflect/ReflectFwd.hpp"
#include "game/core/SingletonMB.hpp"

namespace Quorvel {

// Makes the short-lived "+N" labels that show what was gained or spent. Each flier fades in,
// rises a little and removes itself; the manager keeps no list of them.
class TextFlierManager : public SingletonMB<TextFlierManager> {
public:
    static void Reflect(engine::TypeBuilder<TextFlierManager>& t);

    // At a world position, attached to `parent` (keeping that position) or to the scene root.
    // Returns the new flier.
    engine::GameObject* CreateFlier(const engine::Vector3& position, int score,
                                    engine::Transform* parent);
    void Test();

    engine::Ref<engine::Transform> _flyerTextPrefab;
};

}  // namespace Quorvel
