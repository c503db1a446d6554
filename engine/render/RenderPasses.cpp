// The frame's passes over the render queue, and the GPU objects they draw into.

#include <algorithm>
#include <cstddef>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/render/detail/GpuRendererImpl.hpp"

namespace engine::render {

using detail::Attrib;
using detail::Instance;
using detail::MeshEntry;
using detail::QueueLayout;
using detail::SpriteVertex;
using detail::StreamVertex;
using detail::ToVec3;
using detail::TransparentItem;
using detail::Upload;

namespace {

// Stream vertices are in world space already: their instance matrix is the identity.
void IdentityInstance() {
    // Slots 2 to 5 are the ones PointInstancesAt feeds with the matrix columns for instanced
    // meshes. A constant value counts only where the bound vertex array has that slot's array
    // disabled, and it belongs to the context rather than to the vertex array, so both stream
    // passes set it just before they draw.
    glVertexAttrib4f(2, 1, 0, 0, 0);
    glVertexAttrib4f(3, 0, 1, 0, 0);
    glVertexAttrib4f(4, 0, 0, 1, 0);
    glVertexAttrib4f(5, 0, 0, 0, 1);
}

}  // namespace

// Finds or creates the GPU copy of a mesh and puts it in this frame's queue. The queue and the
// caller hold the entry by address, so entries must not move while the frame is being collected.
MeshEntry& GpuRenderer::Impl::EntryFor(const MeshGeometry& mesh, uint64_t revision) {
    MeshEntry& e = meshes[&mesh];
    // The size checks catch geometry that grew or shrank under an unchanged revision; an edit that
    // keeps both counts is noticed only through the revision.
    if (!e.vao || e.revision != revision || e.vertexCount != mesh.vertices.size() ||
        e.indexCount != static_cast<GLsizei>(mesh.indices.size())) {
        if (!e.vao) {
            glGenVertexArrays(1, &e.vao);
            glGenBuffers(1, &e.vbo);
            glGenBuffers(1, &e.ibo);
        }
        glBindVertexArray(e.vao);
        glBindBuffer(GL_ARRAY_BUFFER, e.vbo);
        glBufferData(GL_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(mesh.vertices.size() * sizeof(MeshVertex)),
                     mesh.vertices.data(), GL_STATIC_DRAW);
        Attrib(0, 3, sizeof(MeshVertex), offsetof(MeshVertex, position));
        Attrib(1, 3, sizeof(MeshVertex), offsetof(MeshVertex, normal));
        Attrib(8, 4, sizeof(MeshVertex), offsetof(MeshVertex, color));
        // The index buffer binding is stored in the vertex array, so it must happen while e.vao is
        // bound; DrawInstancedMeshes binds only the vertex array and relies on this.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, e.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(uint32_t)),
                     mesh.indices.data(), GL_STATIC_DRAW);
        glBindVertexArray(0);
        e.revision = revision;
        e.vertexCount = mesh.vertices.size();
        e.indexCount = static_cast<GLsizei>(mesh.indices.size());
    }
    // First use in this frame: last frame's instances go and the entry is queued once. Later draws
    // of the same mesh skip this block, so their instances share one draw call.
    if (e.lastFrame != frame) {
        e.lastFrame = frame;
        e.instances.clear();
        queue.meshes.push_back(&e);
    }
    return e;
}

void GpuRenderer::Impl::FreeMesh(MeshEntry& e) {
    glDeleteVertexArrays(1, &e.vao);
    glDeleteBuffers(1, &e.vbo);
    glDeleteBuffers(1, &e.ibo);
}

// Aims the bound vertex array's per-instance attributes at the instance that starts this mesh's
// run. OpenGL 3.3 has no draw call with a base instance, so the start goes into the attribute
// offsets instead: for offset 3, reading begins 3 * sizeof(Instance) bytes in. The mesh's vertex
// array must be bound first, as this changes its state.
void GpuRenderer::Impl::PointInstancesAt(size_t offset) {
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    const size_t base = offset * sizeof(Instance);
    // A mat4 attribute takes four consecutive slots, one column each. The final 1 is the divisor,
    // which advances the data once per instance instead of once per vertex.
    for (GLuint i = 0; i < 4; ++i)
        Attrib(2 + i, 4, sizeof(Instance), base + offsetof(Instance, m) + i * sizeof(glm::vec4), 1);
    Attrib(6, 4, sizeof(Instance), base + offsetof(Instance, color), 1);
    Attrib(7, 4, sizeof(Instance), base + offsetof(Instance, params), 1);
}

// Recreates both render targets when the size or the sample count changes. The comparison uses the
// clamped count, so asking for more samples than maxSamples allows does not rebuild them every
// frame.
void GpuRenderer::Impl::EnsureTargets(int w, int h, int wantedSamples) {
    const int s = std::clamp(wantedSamples, 0, maxSamples);
    if (w == targetW && h == targetH && s == samples && resolveFbo)
        return;
    // The five objects are created and deleted together, so testing one stands for all.
    if (msaaFbo) {
        glDeleteFramebuffers(1, &msaaFbo);
        glDeleteRenderbuffers(1, &msaaColor);
        glDeleteRenderbuffers(1, &msaaDepth);
        glDeleteFramebuffers(1, &resolveFbo);
        glDeleteRenderbuffers(1, &resolveColor);
    }
    targetW = w;
    targetH = h;
    samples = s;
    glGenFramebuffers(1, &msaaFbo);
    glGenRenderbuffers(1, &msaaColor);
    glGenRenderbuffers(1, &msaaDepth);
    glBindFramebuffer(GL_FRAMEBUFFER, msaaFbo);
    glBindRenderbuffer(GL_RENDERBUFFER, msaaColor);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, s, GL_RGBA8, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msaaColor);
    glBindRenderbuffer(GL_RENDERBUFFER, msaaDepth);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, s, GL_DEPTH_COMPONENT24, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, msaaDepth);
    glGenFramebuffers(1, &resolveFbo);
    glGenRenderbuffers(1, &resolveColor);
    glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo);
    glBindRenderbuffer(GL_RENDERBUFFER, resolveColor);
    // Single-sampled, with the same size and colour format as the multisampled buffer, so that
    // Resolve can blit one into the other.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolveColor);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Keeps one square depth texture and rebuilds it only when the requested size changes.
void GpuRenderer::Impl::EnsureShadowMap(int size) {
    if (size == shadowSize && shadowFbo)
        return;
    if (shadowFbo) {
        glDeleteFramebuffers(1, &shadowFbo);
        glDeleteTextures(1, &shadowTexture);
    }
    shadowSize = size;
    glGenTextures(1, &shadowTexture);
    glBindTexture(GL_TEXTURE_2D, shadowTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Makes a shadow sampler return the result of comparing a reference depth with the stored one,
    // instead of the depth itself. Together with linear filtering this can blend neighbouring
    // results and soften the shadow's edge.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &shadowFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture, 0);
    // The framebuffer has no colour attachment, so its draw and read buffers are turned off;
    // OpenGL 3.3 would otherwise treat it as incomplete. The setting belongs to this framebuffer
    // and leaves others alone.
    const GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Flattens the queue into three GPU buffers and returns the ranges the passes draw from. It
// appends to queue.stream, so it must run once per frame, after collecting ends and before the
// first pass.
QueueLayout GpuRenderer::Impl::Gather() {
    QueueLayout layout;
    // Instances of every mesh in one buffer.
    allInstances.clear();
    for (MeshEntry* e : queue.meshes) {
        // Runs are packed back to back: meshes with 3, 0 and 2 instances get offsets 0, 3 and 3.
        e->instanceOffset = allInstances.size();
        allInstances.insert(allInstances.end(), e->instances.begin(), e->instances.end());
    }
    Upload(instanceVbo, instanceCapacity, allInstances.data(),
           static_cast<GLsizeiptr>(allInstances.size() * sizeof(Instance)));

    // Deformed opaque vertices are already in the stream; see-through ones follow, far first.
    layout.opaqueStream = queue.stream.size();
    // Blending depends on order, so the farthest item must come first. The sort works on whole
    // items, not triangles, and leaves items of equal depth in no particular order.
    std::sort(queue.transparent.begin(), queue.transparent.end(),
              [](const TransparentItem& a, const TransparentItem& b) { return a.depth > b.depth; });
    for (const TransparentItem& t : queue.transparent) {
        // SIZE_MAX marks an item drawn with its mesh's own vertices; other values are the start of
        // its replacement vertices in queue.deformed.
        const bool own = t.deformedOffset == SIZE_MAX;
        const MeshVertex* verts =
            own ? t.mesh->vertices.data() : queue.deformed.data() + t.deformedOffset;
        // Limits the read to what queue.deformed holds: with 100 vertices there, an offset of 90
        // and a mesh of 20, the count is 10. The offset must not exceed the size, or the unsigned
        // subtraction wraps.
        const size_t count =
            own ? t.mesh->vertices.size()
                : std::min(t.mesh->vertices.size(), queue.deformed.size() - t.deformedOffset);
        queue.AppendWorldTriangles(*t.mesh, verts, count, t.model, t.color, t.params);
    }
    layout.transparentStream = queue.stream.size() - layout.opaqueStream;
    Upload(streamVbo, streamCapacity, queue.stream.data(),
           static_cast<GLsizeiptr>(queue.stream.size() * sizeof(StreamVertex)));

    sprites.clear();
    const auto append = [this](const std::vector<SpriteVertex>& part) {
        sprites.insert(sprites.end(), part.begin(), part.end());
    };
    // Only starts are recorded, and each range ends where the next begins, so the append order
    // must match the order of these fields. With 6 effect, 3 gizmo, 12 label, 4 line and 6 UI
    // vertices the starts are 0, 9, 21 and 25, and spriteEnd is 31.
    layout.effectsFirst = sprites.size();
    append(queue.effects);
    append(queue.gizmoTris);
    layout.labelsFirst = sprites.size();
    append(queue.labels);
    layout.linesFirst = sprites.size();
    append(queue.lines);
    layout.uiFirst = sprites.size();
    append(queue.ui);
    layout.spriteEnd = sprites.size();
    Upload(spriteVbo, spriteCapacity, sprites.data(),
           static_cast<GLsizeiptr>(sprites.size() * sizeof(SpriteVertex)));
    return layout;
}

// Shared by the shadow and lit passes: the caller sets the program, uniforms and depth state, and
// Gather must have filled instanceOffset and the instance buffer.
void GpuRenderer::Impl::DrawInstancedMeshes() {
    for (MeshEntry* e : queue.meshes) {
        if (e->instances.empty())
            continue;
        glBindVertexArray(e->vao);
        PointInstancesAt(e->instanceOffset);
        glDrawElementsInstanced(GL_TRIANGLES, e->indexCount, GL_UNSIGNED_INT, nullptr,
                                static_cast<GLsizei>(e->instances.size()));
        ++drawCalls;
    }
}

// Renders depth as seen from the light. Only instanced meshes and the opaque part of the stream
// are drawn, so items from the transparent queue cast no shadow.
void GpuRenderer::Impl::DrawShadows(const detail::LightView& light, const QueueLayout& layout,
                                    const RenderSettings& s) {
    if (!s.shadows)
        return;
    EnsureShadowMap(std::max(s.shadowMapSize, 16));
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glViewport(0, 0, shadowSize, shadowSize);
    glEnable(GL_DEPTH_TEST);
    // glClear obeys the depth mask, so writing must be on before the clear below.
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
    glDisable(GL_BLEND);
    glClear(GL_DEPTH_BUFFER_BIT);
    // Pushes stored depths slightly away from the light, more on steep slopes, so lit surfaces do
    // not shadow themselves. It is switched off at the end so that the camera passes are not
    // shifted too.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 2.0f);
    glUseProgram(depth.id);
    glUniformMatrix4fv(depth.lightViewProj, 1, GL_FALSE, glm::value_ptr(light.viewProj));
    DrawInstancedMeshes();
    if (layout.opaqueStream > 0) {
        glBindVertexArray(streamVao);
        IdentityInstance();
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(layout.opaqueStream));
        ++drawCalls;
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
}

void GpuRenderer::Impl::DrawSky(const detail::LightView& light, const RenderSettings& s) {
    // Done here because this is the first pass to draw into the multisampled target; later passes
    // keep this framebuffer and viewport.
    EnsureTargets(width, height, s.msaaSamples);
    glBindFramebuffer(GL_FRAMEBUFFER, msaaFbo);
    glViewport(0, 0, width, height);
    const Color& bg = camera.background;
    glClearColor(bg.r, bg.g, bg.b, 1.0f);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    const glm::vec3 horizon = Horizon();
    // Moves the horizon colour 55% of the way to a fixed blue: a horizon red of 0.49 becomes 0.49
    // * 0.45 + 0.22 * 0.55 = 0.34.
    const glm::vec3 zenith = glm::mix(horizon, glm::vec3(0.22f, 0.47f, 0.86f), 0.55f);
    // Turning the test off also stops depth writes, so the sky leaves the cleared depth untouched
    // and all later geometry can cover it.
    glDisable(GL_DEPTH_TEST);
    glUseProgram(sky.id);
    glUniformMatrix4fv(sky.invViewProj, 1, GL_FALSE, glm::value_ptr(glm::inverse(viewProj)));
    glUniform3fv(sky.camPos, 1, glm::value_ptr(camera.position));
    glUniform3fv(sky.horizon, 1, glm::value_ptr(horizon));
    glUniform3fv(sky.zenith, 1, glm::value_ptr(zenith));
    glUniform3fv(sky.lightDir, 1, glm::value_ptr(light.direction));
    // The triangle has no vertex data, but a core context still needs a vertex array bound to
    // draw.
    glBindVertexArray(emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++drawCalls;
}

void GpuRenderer::Impl::DrawLitMeshes(const detail::LightView& light, const QueueLayout& layout,
                                      const RenderSettings& s) {
    // The fog uses the same colour as the sky's horizon, so distant surfaces fade into the sky
    // without a visible edge.
    const glm::vec3 horizon = Horizon();
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glUseProgram(lit.id);
    glUniformMatrix4fv(lit.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    glUniformMatrix4fv(lit.lightViewProj, 1, GL_FALSE, glm::value_ptr(light.viewProj));
    glUniform1f(lit.shadowNormalOffset, light.texel * 1.5f);
    glUniform3fv(lit.lightDir, 1, glm::value_ptr(light.direction));
    glUniform3fv(lit.lightColor, 1, glm::value_ptr(ToVec3(s.lightColor)));
    glUniform3fv(lit.skyColor, 1, glm::value_ptr(glm::mix(horizon, glm::vec3(1.0f), 0.25f)));
    glUniform3fv(lit.groundColor, 1, glm::value_ptr(ToVec3(s.groundBounce)));
    glUniform3fv(lit.fogColor, 1, glm::value_ptr(horizon));
    glUniform2f(lit.fog, s.fogStart, s.fogDensity);
    glUniform3fv(lit.camPos, 1, glm::value_ptr(camera.position));
    glUniform1f(lit.time, time);
    glUniform1f(lit.shadowsOn, s.shadows ? 1.0f : 0.0f);
    // The lower bound of 1 avoids dividing by zero when shadows have been off from the start and
    // no map was ever created.
    glUniform1f(lit.shadowTexel, 1.0f / static_cast<float>(std::max(shadowSize, 1)));
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, s.shadows ? shadowTexture : 0);
    glUniform1i(lit.shadowMap, 1);
    glDisable(GL_BLEND);
    DrawInstancedMeshes();
    glBindVertexArray(streamVao);
    IdentityInstance();
    glVertexAttrib4f(8, 1, 1, 1, 1);  // the stream's colours already hold the vertex colour
    if (layout.opaqueStream > 0) {
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(layout.opaqueStream));
        ++drawCalls;
    }
    if (layout.transparentStream > 0) {
        glEnable(GL_BLEND);
        // Alpha has its own factors so that blending over an opaque target keeps it opaque: a
        // source alpha of 0.5 over 1 gives 0.5 + 1 * 0.5 = 1, where the colour factors would give
        // 0.75.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        // See-through surfaces are still tested against opaque depth but do not write their own,
        // so they cannot hide what is blended after them.
        glDepthMask(GL_FALSE);
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(layout.opaqueStream),
                     static_cast<GLsizei>(layout.transparentStream));
        ++drawCalls;
    }
}

void GpuRenderer::Impl::DrawSprites(GLenum mode, size_t first, size_t count) {
    if (count == 0)
        return;
    glDrawArrays(mode, static_cast<GLint>(first), static_cast<GLsizei>(count));
    ++drawCalls;
}

// Relies on DrawLitMeshes having left the depth test on, so that effects, labels and lines are
// hidden behind solid geometry.
void GpuRenderer::Impl::DrawEffectsAndLabels(const QueueLayout& layout, const RenderSettings& s) {
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glUseProgram(sprite.id);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, fontTexture);
    glUniform1i(sprite.font, 0);
    glUniform1f(sprite.edge, FontAtlas::kEdge);
    glUniformMatrix4fv(sprite.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    glUniform1f(sprite.fogOn, 1.0f);
    glUniform3fv(sprite.fogColor, 1, glm::value_ptr(Horizon()));
    glUniform2f(sprite.fog, s.fogStart, s.fogDensity);
    glUniform3fv(sprite.camPos, 1, glm::value_ptr(camera.position));
    glBindVertexArray(spriteVao);
    // One call for particles, trails and solid gizmos: they share state and sit next to each other.
    DrawSprites(GL_TRIANGLES, layout.effectsFirst, layout.labelsFirst - layout.effectsFirst);
    DrawSprites(GL_TRIANGLES, layout.labelsFirst, layout.linesFirst - layout.labelsFirst);
    glUniform1f(sprite.fogOn, 0.0f);
    DrawSprites(GL_LINES, layout.linesFirst, layout.uiFirst - layout.linesFirst);
}

// Draws over the finished world with depth testing off, so the order in the buffer decides what is
// on top. The font unit and edge uniforms are not set again: they stay in the sprite program from
// DrawEffectsAndLabels, which must run first.
void GpuRenderer::Impl::DrawUi(const QueueLayout& layout) {
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glUseProgram(sprite.id);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, fontTexture);
    glUniform1f(sprite.fogOn, 0.0f);
    // Maps pixels to clip space with the origin at the bottom left: in a frame 800 wide, x = 0,
    // 400 and 800 become -1, 0 and 1.
    const glm::mat4 pixels =
        glm::ortho(0.0f, static_cast<float>(width), 0.0f, static_cast<float>(height), -1.0f, 1.0f);
    glUniformMatrix4fv(sprite.viewProj, 1, GL_FALSE, glm::value_ptr(pixels));
    glBindVertexArray(spriteVao);
    DrawSprites(GL_TRIANGLES, layout.uiFirst, layout.spriteEnd - layout.uiFirst);

    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
}

// Averages the samples into the single-sampled target. A multisampled blit does not scale, hence
// the identical rectangles.
void GpuRenderer::Impl::Resolve() {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, msaaFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo);
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Frees meshes that have gone undrawn for a while, looking only on every 120th frame to keep the
// cost low. At frame 240 a mesh last drawn at 120 is freed, while one drawn at 121 stays until the
// check at 360. Anything drawn in the current frame has age 0 and survives, so pointers in its
// queue stay valid.
void GpuRenderer::Impl::ReleaseStaleMeshes() {
    constexpr uint64_t kFrames = 120;
    if (frame % kFrames != 0)
        return;
    for (auto it = meshes.begin(); it != meshes.end();) {
        if (frame - it->second.lastFrame < kFrames) {
            ++it;
            continue;
        }
        // Must come before the erase, which discards the only record of these GPU object names.
        FreeMesh(it->second);
        it = meshes.erase(it);
    }
}

}  // namespace engine::render
