/*
 * Turns surfaces, meshes and quads into the flat vertex data a frame uploads. Triangles are
 * written out in full, without an index buffer.
 */
#include "engine/render/detail/RenderQueue.hpp"

namespace engine::render::detail {

// The third value is 1 for no shadow: water and transparent surfaces get it even when castShadow
// is set.
glm::vec4 ParamsOf(const SurfaceParams& s) {
    return {s.water ? 1.0f : 0.0f, s.unlit ? 1.0f : 0.0f,
            (s.castShadow && !s.water && !s.transparent) ? 0.0f : 1.0f, 0.0f};
}

// Vectors keep their capacity when cleared, so later frames can refill them without allocating.
void RenderQueue::Clear() {
    meshes.clear();
    stream.clear();
    deformed.clear();
    transparent.clear();
    effects.clear();
    gizmoTris.clear();
    labels.clear();
    lines.clear();
    ui.clear();
}

void RenderQueue::AppendWorldTriangles(const MeshGeometry& mesh, const MeshVertex* verts,
                                       size_t count, const glm::mat4& model, const glm::vec4& color,
                                       const glm::vec4& params) {
    const glm::mat3 m3(model);
    // The inverse transpose keeps normals perpendicular under uneven scale, but not unit length:
    // scaling x by 2 halves a normal along x.
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(m3));
    for (uint32_t index : mesh.indices) {
        if (index >= count)
            continue;
        const MeshVertex& v = verts[index];
        StreamVertex s;
        s.position = glm::vec3(model * glm::vec4(v.position, 1.0f));
        s.normal = normalMatrix * v.normal;
        s.color = color * v.color;
        s.params = params;
        stream.push_back(s);
    }
}

void RenderQueue::Quad(std::vector<SpriteVertex>& out, const glm::vec3& p00, const glm::vec3& p10,
                       const glm::vec3& p11, const glm::vec3& p01, glm::vec2 uv00, glm::vec2 uv11,
                       const glm::vec4& color, const glm::vec4& extra, float kind) {
    const SpriteVertex a{p00, uv00, color, extra, kind};
    // Mixed corners take u from one end and v from the other.
    const SpriteVertex b{p10, {uv11.x, uv00.y}, color, extra, kind};
    const SpriteVertex c{p11, uv11, color, extra, kind};
    const SpriteVertex d{p01, {uv00.x, uv11.y}, color, extra, kind};
    out.insert(out.end(), {a, b, c, a, c, d});
}

}  // namespace engine::render::detail
