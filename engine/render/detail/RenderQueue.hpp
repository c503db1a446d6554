#pragma once

#include <cstddef>
#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

#include "engine/render/Gl.hpp"
#include "engine/render/GpuRenderer.hpp"

namespace engine::render::detail {

inline glm::vec4 ToVec4(const Color& c) {
    return {c.r, c.g, c.b, c.a};
}
inline glm::vec3 ToVec3(const Color& c) {
    return {c.r, c.g, c.b};
}

// One drawn copy of a mesh kept on the GPU.
struct Instance {
    glm::vec4 m[4];
    glm::vec4 color;
    glm::vec4 params;  // water, unlit, no shadow, unused
};

// A world-space vertex of a mesh drawn from the CPU: deformed meshes and see-through ones.
struct StreamVertex {
    glm::vec3 position;
    glm::vec3 normal;
    glm::vec4 color;
    glm::vec4 params;
};

// A vertex of the sprite program: particles, ribbons, gizmos, labels, lines and the UI. `kind`
// picks the shading (0 flat, 1 text, 1.2 bold text, 2 soft particle, 3 rounded rectangle).
struct SpriteVertex {
    glm::vec3 position;
    glm::vec2 uv;
    glm::vec4 color;
    glm::vec4 extra;
    float kind;
};

glm::vec4 ParamsOf(const SurfaceParams& s);

// A mesh kept on the GPU, keyed by its geometry's address, and its instances of this frame.
struct MeshEntry {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei indexCount = 0;
    size_t vertexCount = 0;
    uint64_t revision = 0;
    uint64_t lastFrame = 0;
    std::vector<Instance> instances;
    size_t instanceOffset = 0;  // into the frame's instance buffer
};

// A see-through mesh, drawn back to front after everything opaque.
struct TransparentItem {
    const MeshGeometry* mesh;
    size_t deformedOffset;  // into RenderQueue::deformed, or SIZE_MAX for the mesh's own vertices
    glm::mat4 model;
    glm::vec4 color;
    glm::vec4 params;
    float depth;  // of the model's origin along the camera's view
};

// What a frame draws, collected by the draw calls between BeginFrame and EndFrame, in call order
// within each list.
struct RenderQueue {
    std::vector<MeshEntry*> meshes;  // each mesh with instances this frame, once
    // Deformed opaque triangles in world space; the sorted see-through ones follow once gathered.
    std::vector<StreamVertex> stream;
    std::vector<MeshVertex> deformed;  // the vertices of deformed see-through meshes
    std::vector<TransparentItem> transparent;
    std::vector<SpriteVertex> effects;    // particles and ribbons
    std::vector<SpriteVertex> gizmoTris;  // solid gizmos
    std::vector<SpriteVertex> labels;     // text in the world
    std::vector<SpriteVertex> lines;
    std::vector<SpriteVertex> ui;  // screen space, in pixels

    void Clear();
    // The mesh's triangles through `verts` (the first `count` of them; indices past it are
    // skipped), moved into the world, onto the stream.
    void AppendWorldTriangles(const MeshGeometry& mesh, const MeshVertex* verts, size_t count,
                              const glm::mat4& model, const glm::vec4& color,
                              const glm::vec4& params);
    // Two triangles p00 p10 p11, p00 p11 p01, their uv spanning uv00 to uv11.
    static void Quad(std::vector<SpriteVertex>& out, const glm::vec3& p00, const glm::vec3& p10,
                     const glm::vec3& p11, const glm::vec3& p01, glm::vec2 uv00, glm::vec2 uv11,
                     const glm::vec4& color, const glm::vec4& extra, float kind);
};

// Where each part of the queue sits in the buffers uploaded for the frame.
struct QueueLayout {
    size_t opaqueStream = 0;       // stream vertices [0, opaqueStream)
    size_t transparentStream = 0;  // then these, far first
    // Sprite vertices: effects and solid gizmos, labels, lines, then the UI up to spriteEnd.
    size_t effectsFirst = 0, labelsFirst = 0, linesFirst = 0, uiFirst = 0, spriteEnd = 0;
};

}  // namespace engine::render::detail
