#pragma once

#include "engine/core/math/Geometry.hpp"

namespace engine {
class Renderer;
}

namespace Quorvel {

class RendererBounds {
public:
    // The world-space box around what the renderer draws: its mesh's bounds carried through the
    // object's transform. A renderer without a mesh gives an empty box at its position.
    static engine::Bounds WorldBounds(const engine::Renderer& renderer);
};

}  // namespace Quorvel
