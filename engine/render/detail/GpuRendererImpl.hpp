#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <unordered_map>
#include <vector>

#include "engine/render/Font.hpp"
#include "engine/render/Gl.hpp"
#include "engine/render/GpuRenderer.hpp"
#include "engine/render/detail/GlPrograms.hpp"
#include "engine/render/detail/LightView.hpp"
#include "engine/render/detail/RenderQueue.hpp"

namespace engine::render {

// The renderer's GPU objects, its mesh cache and the frame's queue. The draw calls fill the
// queue (GpuRenderer.cpp); EndFrame runs the passes below over it in order (RenderPasses.cpp).
struct GpuRenderer::Impl {
    detail::LitProgram lit;
    detail::DepthProgram depth;
    detail::SkyProgram sky;
    detail::SpriteProgram sprite;

    GLuint emptyVao = 0;
    GLuint instanceVbo = 0;
    GLsizeiptr instanceCapacity = 0;
    GLuint streamVao = 0, streamVbo = 0;
    GLsizeiptr streamCapacity = 0;
    GLuint spriteVao = 0, spriteVbo = 0;
    GLsizeiptr spriteCapacity = 0;
    GLuint fontTexture = 0;
    GLuint shadowFbo = 0, shadowTexture = 0;
    int shadowSize = 0;
    GLuint msaaFbo = 0, msaaColor = 0, msaaDepth = 0;
    GLuint resolveFbo = 0, resolveColor = 0;
    int targetW = 0, targetH = 0, samples = 0, maxSamples = 0;

    std::unordered_map<const MeshGeometry*, detail::MeshEntry> meshes;
    detail::RenderQueue queue;
    std::vector<detail::Instance> allInstances;  // every mesh's instances, for upload
    std::vector<detail::SpriteVertex> sprites;   // the queue's sprite lists, for upload
    std::vector<PlacedGlyph> glyphs;             // scratch for laying out text
    uint64_t frame = 0;
    int drawCalls = 0;

    CameraView camera;
    glm::mat4 viewProj{1.0f};
    glm::vec3 camRight{1, 0, 0}, camUp{0, 1, 0};
    float time = 0.0f;
    int width = 1, height = 1;

    // The cached GPU mesh for `mesh`, (re)uploaded when new or changed, and listed in the queue
    // on its first use this frame.
    detail::MeshEntry& EntryFor(const MeshGeometry& mesh, uint64_t revision);
    void FreeMesh(detail::MeshEntry& e);
    void EnsureTargets(int w, int h, int wantedSamples);
    void EnsureShadowMap(int size);

    // The passes, in the order EndFrame runs them. Gather uploads the queue; each pass after it
    // sets the GL state it needs and counts its draw calls.
    detail::QueueLayout Gather();
    void DrawShadows(const detail::LightView& light, const detail::QueueLayout& layout,
                     const RenderSettings& s);
    // Into the frame's multisampled target, cleared to the camera's background first.
    void DrawSky(const detail::LightView& light, const RenderSettings& s);
    void DrawLitMeshes(const detail::LightView& light, const detail::QueueLayout& layout,
                       const RenderSettings& s);
    // Particles, trails, solid gizmos, labels and lines, blended over the world.
    void DrawEffectsAndLabels(const detail::QueueLayout& layout, const RenderSettings& s);
    // The UI over everything, in pixels with (0, 0) at the bottom left.
    void DrawUi(const detail::QueueLayout& layout);
    void Resolve();
    // Meshes nobody drew for a while are let go, so a destroyed mesh's memory is not kept.
    void ReleaseStaleMeshes();

    // The sky's colour at the horizon, which the fog fades to.
    glm::vec3 Horizon() const { return detail::ToVec3(camera.background); }

private:
    void PointInstancesAt(size_t offset);
    void DrawInstancedMeshes();
    // Sprite vertices [first, first + count) as `mode`.
    void DrawSprites(GLenum mode, size_t first, size_t count);
};

}  // namespace engine::render
