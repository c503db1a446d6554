/*
 * Builds a world-space box from a renderer's mesh by transforming the eight corners of the mesh's
 * local bounds. It relies on those bounds being up to date and does not look at single vertices.
 */
#include "game/devtools/RendererBounds.hpp"

#include "engine/core/Transform.hpp"
#include "engine/fx/Renderer.hpp"

namespace Quorvel {

engine::Bounds RendererBounds::WorldBounds(const engine::Renderer& renderer) {
    const engine::Transform& t = *renderer.transform();
    const engine::Mesh* mesh = nullptr;
    if (const auto* mr = dynamic_cast<const engine::MeshRenderer*>(&renderer))
        mesh = mr->mesh();
    else if (const auto* sr = dynamic_cast<const engine::SkinnedMeshRenderer*>(&renderer))
        mesh = sr->sharedMesh();
    engine::Bounds world(t.position(), engine::Vector3::zero());
    if (!mesh || mesh->positions.empty())
        return world;
    const engine::Vector3 mn = mesh->bounds.min(), mx = mesh->bounds.max();
    for (int i = 0; i < 8; ++i) {
        // Each bit of i picks one axis: i = 5 takes the maximum x, minimum y and maximum z. Under
        // rotation, a different corner can become the outermost one.
        const engine::Vector3 corner{(i & 1) ? mx.x : mn.x, (i & 2) ? mx.y : mn.y,
                                     (i & 4) ? mx.z : mn.z};
        const engine::Vector3 p = t.TransformPoint(corner);
        // Starting at the first corner keeps the object's position from stretching the box.
        if (i == 0)
            world = engine::Bounds(p, engine::Vector3::zero());
        else
            world.Encapsulate(p);
    }
    return world;
}

}  // namespace Quorvel
