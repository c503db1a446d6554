/*
 * Collects a frame's draw calls and renders them in one go. Init must succeed with a current GL
 * context first; then each frame runs BeginFrame, the Draw calls and EndFrame. The Draw calls
 * issue no GL drawing: opaque meshes become instances on their mesh's entry, and the rest goes
 * into queues in Impl as vertices or transparent items. EndFrame lays out the queues and runs the
 * passes in a fixed order, ending in the resolve framebuffer. Present and ReadFrame both read that
 * framebuffer, so they show the last finished frame.
 */
#include "engine/render/GpuRenderer.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <glm/gtc/constants.hpp>

#include "engine/render/Gl.hpp"
#include "engine/render/detail/GpuRendererImpl.hpp"

namespace engine::render {
namespace {

using detail::Attrib;
using detail::Instance;
using detail::ParamsOf;
using detail::RenderQueue;
using detail::SpriteVertex;
using detail::StreamVertex;
using detail::ToVec4;

// Times the passes of a frame in order, each named where it ends.
class PassClock {
public:
    // Clears the pass list, so a clock belongs at the start of the frame's passes.
    explicit PassClock(RenderStats& stats) : stats_(stats), last_(Clock::now()) {
        stats_.passCount = 0;
    }
    // Measures the time the CPU spends on a pass, not when the GPU finishes it. Once the list is
    // full a pass is not stored, but the clock still moves on, so no time is charged to the wrong
    // name.
    void End(const char* name) {
        const Clock::time_point now = Clock::now();
        if (stats_.passCount < stats_.passes.size())
            stats_.passes[stats_.passCount++] = {
                name, std::chrono::duration<double, std::micro>(now - last_).count()};
        last_ = now;
    }

private:
    using Clock = std::chrono::steady_clock;
    RenderStats& stats_;
    Clock::time_point last_;
};

// Packs the outline for the sprite vertices: x is its width in distance-field units, the rest its
// red, green and blue. With a spread of 0.125, an outline of 0.05 gives 0.05 / 0.125 * 180 / 255,
// about 0.28.
glm::vec4 OutlineExtra(const FontAtlas& font, const TextStyle& style) {
    if (style.outline <= 0.0f)
        return {};
    // The field holds no distances beyond the spread, so a wider outline is limited to 90% of it.
    const float width = std::min(style.outline, font.spread() * 0.9f);
    return {width / font.spread() * FontAtlas::kEdge, style.outlineColor.r, style.outlineColor.g,
            style.outlineColor.b};
}

}  // namespace

GpuRenderer::GpuRenderer() : impl_(std::make_unique<Impl>()) {}
// Defined here, where Impl is a complete type, because the unique_ptr must be able to delete it.
GpuRenderer::~GpuRenderer() = default;

// Needs a current GL context. Returns false for a GL version that is too old or a shader program
// that does not build; a missing font is only a warning.
bool GpuRenderer::Init(std::string& error) {
    Impl& m = *impl_;
    if (!gl::HasNeededVersion(error))
        return false;
    // Stops at the first program that fails, so a later one cannot replace its message.
    if (!m.lit.Build(error) || !m.depth.Build(error) || !m.sky.Build(error) ||
        !m.sprite.Build(error))
        return false;
    glGetIntegerv(GL_MAX_SAMPLES, &m.maxSamples);

    glGenVertexArrays(1, &m.emptyVao);
    glGenBuffers(1, &m.instanceVbo);

    glGenVertexArrays(1, &m.streamVao);
    glGenBuffers(1, &m.streamVbo);
    // An attribute pointer captures the buffer bound when it is set, so the vertex array and its
    // buffer are both bound before the Attrib calls. The locations and component counts must match
    // the inputs of the shaders that draw from this layout.
    glBindVertexArray(m.streamVao);
    glBindBuffer(GL_ARRAY_BUFFER, m.streamVbo);
    Attrib(0, 3, sizeof(StreamVertex), offsetof(StreamVertex, position));
    Attrib(1, 3, sizeof(StreamVertex), offsetof(StreamVertex, normal));
    Attrib(6, 4, sizeof(StreamVertex), offsetof(StreamVertex, color));
    Attrib(7, 4, sizeof(StreamVertex), offsetof(StreamVertex, params));

    glGenVertexArrays(1, &m.spriteVao);
    glGenBuffers(1, &m.spriteVbo);
    glBindVertexArray(m.spriteVao);
    glBindBuffer(GL_ARRAY_BUFFER, m.spriteVbo);
    Attrib(0, 3, sizeof(SpriteVertex), offsetof(SpriteVertex, position));
    Attrib(1, 2, sizeof(SpriteVertex), offsetof(SpriteVertex, uv));
    Attrib(2, 4, sizeof(SpriteVertex), offsetof(SpriteVertex, color));
    Attrib(3, 4, sizeof(SpriteVertex), offsetof(SpriteVertex, extra));
    Attrib(4, 1, sizeof(SpriteVertex), offsetof(SpriteVertex, kind));
    glBindVertexArray(0);

    // Text is optional: without a font the game still runs, with its labels left out.
    const std::string fontPath = FindFontFile();
    std::string fontError;
    if (fontPath.empty() || !font_.Load(fontPath, fontError)) {
        fontError = fontPath.empty() ? "no TrueType font found" : fontError;
        std::fprintf(stderr, "warning: %s; text will not be drawn\n", fontError.c_str());
    }
    glGenTextures(1, &m.fontTexture);
    glBindTexture(GL_TEXTURE_2D, m.fontTexture);
    // The atlas is one byte per pixel with no padding between rows, while GL expects rows aligned
    // to 4 bytes by default.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Without a font a single zero pixel is uploaded, so the texture is still valid to bind and
    // sample.
    const uint8_t blank = 0;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, font_.loaded() ? font_.width() : 1,
                 font_.loaded() ? font_.height() : 1, 0, GL_RED, GL_UNSIGNED_BYTE,
                 font_.loaded() ? font_.pixels().data() : &blank);
    // There is one mip level only. GL's default minifying filter expects mipmaps and would leave
    // the texture incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return true;
}

// Needs the GL context still current. Handles are checked before deletion and zeroed after it.
void GpuRenderer::Shutdown() {
    Impl& m = *impl_;
    // The GL objects of each mesh are freed before the map that holds their names is cleared.
    for (auto& [mesh, e] : m.meshes)
        m.FreeMesh(e);
    m.meshes.clear();
    m.queue.Clear();
    for (GLuint* p : {&m.lit.id, &m.depth.id, &m.sky.id, &m.sprite.id})
        detail::DeleteProgram(*p);
    for (GLuint* vao : {&m.emptyVao, &m.streamVao, &m.spriteVao})
        if (*vao)
            glDeleteVertexArrays(1, vao);
    for (GLuint* b : {&m.instanceVbo, &m.streamVbo, &m.spriteVbo})
        if (*b)
            glDeleteBuffers(1, b);
    m.emptyVao = m.streamVao = m.spriteVao = m.instanceVbo = m.streamVbo = m.spriteVbo = 0;
    // The capacities describe storage that went with the buffers, so they are reset together with
    // the handles.
    m.instanceCapacity = m.streamCapacity = m.spriteCapacity = 0;
    if (m.fontTexture)
        glDeleteTextures(1, &m.fontTexture);
    if (m.shadowFbo) {
        glDeleteFramebuffers(1, &m.shadowFbo);
        glDeleteTextures(1, &m.shadowTexture);
    }
    // One handle stands for the whole group: the multisampled target and the resolve target are
    // deleted together.
    if (m.msaaFbo) {
        glDeleteFramebuffers(1, &m.msaaFbo);
        glDeleteRenderbuffers(1, &m.msaaColor);
        glDeleteRenderbuffers(1, &m.msaaDepth);
        glDeleteFramebuffers(1, &m.resolveFbo);
        glDeleteRenderbuffers(1, &m.resolveColor);
    }
    // With resolveFbo at zero, Present and ReadFrame return early instead of using a deleted
    // framebuffer.
    m.fontTexture = m.shadowFbo = m.shadowTexture = m.msaaFbo = m.resolveFbo = 0;
    m.shadowSize = m.targetW = m.targetH = 0;
}

// Expects unit axes at right angles to each other; only then do the dot products undo the camera's
// position. A camera at (0, 0, -10) facing +z gets v[3][2] = 10, so the world origin lies 10 units
// ahead.
glm::mat4 GpuRenderer::LookFrom(const glm::vec3& position, const glm::vec3& right,
                                const glm::vec3& up, const glm::vec3& forward) {
    // Rows are the camera's axes: world to camera space with x right, y up, z forward.
    glm::mat4 v(1.0f);
    // glm indexes the column first, so v[i][0] runs along the first row.
    for (int i = 0; i < 3; ++i) {
        v[i][0] = right[i];
        v[i][1] = up[i];
        v[i][2] = forward[i];
    }
    v[3][0] = -glm::dot(right, position);
    v[3][1] = -glm::dot(up, position);
    v[3][2] = -glm::dot(forward, position);
    return v;
}

// Starts an empty frame: queues and stats are reset here, so anything drawn earlier and not yet
// rendered by EndFrame is dropped from the queues.
void GpuRenderer::BeginFrame(int width, int height, const CameraView& camera, float time) {
    Impl& m = *impl_;
    ++m.frame;
    // A minimised window can report a size of 0; at least one pixel is kept for the render
    // targets.
    m.width = std::max(width, 1);
    m.height = std::max(height, 1);
    m.camera = camera;
    m.viewProj = camera.projection * camera.view;
    // Reads the camera's right and up axes back from the rows of the view matrix, where LookFrom
    // puts them. Particles and ribbons use them to face the viewer.
    m.camRight = glm::vec3(camera.view[0][0], camera.view[1][0], camera.view[2][0]);
    m.camUp = glm::vec3(camera.view[0][1], camera.view[1][1], camera.view[2][1]);
    m.time = time;
    m.queue.Clear();
    stats_ = {};
}

// Keeps a pointer to a transparent mesh until EndFrame, so the geometry must stay alive and in
// place until then.
void GpuRenderer::DrawMesh(const MeshGeometry& mesh, const glm::mat4& model,
                           const SurfaceParams& surface, uint64_t revision) {
    if (mesh.indices.empty())
        return;
    Impl& m = *impl_;
    if (surface.transparent) {
        // The depth of the model's origin in camera space stands for the whole mesh, however large
        // it is.
        const glm::vec4 centre = m.camera.view * (model * glm::vec4(0, 0, 0, 1));
        // SIZE_MAX in place of an offset says that the item uses the mesh's own vertices, not a
        // range of the deformed queue.
        m.queue.transparent.push_back(
            {&mesh, SIZE_MAX, model, ToVec4(surface.color), ParamsOf(surface), centre.z});
        ++stats_.transparentMeshes;
        return;
    }
    // Opaque draws gather as instances on the mesh's entry, each with its own matrix, colour and
    // parameters.
    detail::MeshEntry& e = m.EntryFor(mesh, revision);
    Instance inst;
    for (int i = 0; i < 4; ++i)
        inst.m[i] = model[i];
    inst.color = ToVec4(surface.color);
    inst.params = ParamsOf(surface);
    e.instances.push_back(inst);
    ++stats_.opaqueMeshes;
}

// The vertices are copied or processed before the call returns, so the span may be reused at once.
// The mesh itself is kept by pointer when the surface is transparent and must then last until
// EndFrame.
void GpuRenderer::DrawDeformedMesh(const MeshGeometry& mesh, std::span<const MeshVertex> vertices,
                                   const glm::mat4& model, const SurfaceParams& surface) {
    Impl& m = *impl_;
    if (surface.transparent) {
        // Stored as an offset rather than a pointer, because the vector may move its contents as
        // more deformed meshes are added.
        const size_t offset = m.queue.deformed.size();
        m.queue.deformed.insert(m.queue.deformed.end(), vertices.begin(), vertices.end());
        const glm::vec4 centre = m.camera.view * (model * glm::vec4(0, 0, 0, 1));
        m.queue.transparent.push_back(
            {&mesh, offset, model, ToVec4(surface.color), ParamsOf(surface), centre.z});
        // Remember how many vertices this item has through the mesh's index range check.
        ++stats_.transparentMeshes;
        return;
    }
    m.queue.AppendWorldTriangles(mesh, vertices.data(), vertices.size(), model,
                                 ToVec4(surface.color), ParamsOf(surface));
    ++stats_.opaqueMeshes;
}

void GpuRenderer::DrawParticle(const glm::vec3& position, float size, float rotationDeg,
                               const Color& color) {
    Impl& m = *impl_;
    // Turns the camera's right and up axes within the screen plane, so the square faces the viewer
    // at any angle. At 90 degrees r points along up and u along minus right.
    const float a = glm::radians(rotationDeg);
    const float h = size * 0.5f;
    const glm::vec3 r = (m.camRight * std::cos(a) + m.camUp * std::sin(a)) * h;
    const glm::vec3 u = (m.camUp * std::cos(a) - m.camRight * std::sin(a)) * h;
    RenderQueue::Quad(m.queue.effects, position - r - u, position + r - u, position + r + u,
                      position - r + u, {0, 0}, {1, 1}, ToVec4(color), {}, 2.0f);
}

void GpuRenderer::DrawRibbon(std::span<const glm::vec3> points, std::span<const float> widths,
                             const Color& tail, const Color& head) {
    // A single point has no direction to widen across, and the division by n - 1 below needs at
    // least two. Extra widths are ignored.
    if (points.size() < 2 || widths.size() < points.size())
        return;
    Impl& m = *impl_;
    const size_t n = points.size();
    glm::vec3 prevL{}, prevR{};
    glm::vec4 prevC{};
    for (size_t i = 0; i < n; ++i) {
        // The direction at a point runs from its previous to its next neighbour, which smooths the
        // bends. At the two ends the point itself takes the place of the missing neighbour.
        const glm::vec3 t = points[std::min(i + 1, n - 1)] - points[i > 0 ? i - 1 : 0];
        const glm::vec3 toEye = m.camera.position - points[i];
        // At right angles to both the ribbon and the line to the eye, so the flat side turns
        // towards the camera.
        glm::vec3 side = glm::cross(t, toEye);
        const float len = glm::length(side);
        const float half = widths[i] * 0.5f;
        // The cross product vanishes when points coincide or the ribbon runs straight at the eye;
        // the camera's right axis then gives the width a direction without dividing by zero.
        side = len > 1e-6f ? side / len * half : m.camRight * half;
        // Runs from 0 at the first point, the tail, to 1 at the last, the head. The second of five
        // points gets 0.25.
        const float k = static_cast<float>(i) / static_cast<float>(n - 1);
        const glm::vec4 c = glm::mix(ToVec4(tail), ToVec4(head), k);
        const glm::vec3 l = points[i] - side, r = points[i] + side;
        if (i > 0) {
            // Each step joins the previous edge pair to the current one with two triangles, so n
            // points make n - 1 quads. The second texture coordinate runs from 0 to 1 across the
            // width while the first stays at 0.5.
            const SpriteVertex a{prevL, {0.5f, 0.0f}, prevC, {}, 2.0f};
            const SpriteVertex b{prevR, {0.5f, 1.0f}, prevC, {}, 2.0f};
            const SpriteVertex cc{r, {0.5f, 1.0f}, c, {}, 2.0f};
            const SpriteVertex d{l, {0.5f, 0.0f}, c, {}, 2.0f};
            m.queue.effects.insert(m.queue.effects.end(), {a, b, cc, a, cc, d});
        }
        prevL = l;
        prevR = r;
        prevC = c;
    }
}

void GpuRenderer::DrawLabel(std::string_view text, const glm::vec3& position,
                            const glm::vec3& right, const glm::vec3& up, const TextStyle& style) {
    Impl& m = *impl_;
    const glm::vec4 color = ToVec4(style.color);
    const glm::vec4 extra = OutlineExtra(font_, style);
    // Fills a buffer in Impl that every label and text call reuses; its contents last only until
    // the next layout.
    LayOutText(font_, text, style.size, style.alignH, style.alignV, m.glyphs);
    for (const PlacedGlyph& p : m.glyphs) {
        const Glyph& g = *p.glyph;
        // Layout units are scaled by the two axes given: with unit vectors, style.size is a height
        // in world units.
        const glm::vec3 p00 = position + right * p.x0 + up * p.y0;
        const glm::vec3 p10 = position + right * p.x1 + up * p.y0;
        const glm::vec3 p11 = position + right * p.x1 + up * p.y1;
        const glm::vec3 p01 = position + right * p.x0 + up * p.y1;
        // Glyph quads have kind 1, and bold is carried in the fraction as 1.2.
        RenderQueue::Quad(m.queue.labels, p00, p10, p11, p01, {g.u0, g.v0}, {g.u1, g.v1}, color,
                          extra, style.bold ? 1.2f : 1.0f);
    }
    ++stats_.labels;
}

// Appends two vertices per line, so the queue must always be read in pairs.
void GpuRenderer::DrawLine(const glm::vec3& a, const glm::vec3& b, const Color& color) {
    Impl& m = *impl_;
    const glm::vec4 c = ToVec4(color);
    m.queue.lines.push_back({a, {}, c, {}, 0.0f});
    m.queue.lines.push_back({b, {}, c, {}, 0.0f});
}

void GpuRenderer::DrawGizmo(const GizmoShape& shape) {
    Impl& m = *impl_;
    const glm::vec3 c(shape.a.x, shape.a.y, shape.a.z);
    const glm::vec3 h = glm::vec3(shape.b.x, shape.b.y, shape.b.z) * 0.5f;
    const Color& col = shape.color;
    // Each bit of the index picks a side: bit 0 for x, bit 1 for y, bit 2 for z. Corner 5 is +x,
    // -y, +z.
    auto corner = [&](int i) {
        return c + glm::vec3((i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z);
    };
    switch (shape.kind) {
        case GizmoShape::Kind::Line:
            DrawLine(c, glm::vec3(shape.b.x, shape.b.y, shape.b.z), col);
            break;
        case GizmoShape::Kind::WireCube: {
            // The two corners of an edge differ in one bit: the first four edges run along x, the
            // next four along y and the last four along z.
            const int edges[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3},
                                      {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
            for (const auto& e : edges)
                DrawLine(corner(e[0]), corner(e[1]), col);
            break;
        }
        case GizmoShape::Kind::Cube: {
            // Corners go round each face, not across it: 0, 1, 3, 2 rather than 0, 1, 2, 3, which
            // would make a crossed quad.
            const int faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                                     {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
            for (const auto& f : faces)
                RenderQueue::Quad(m.queue.gizmoTris, corner(f[0]), corner(f[1]), corner(f[2]),
                                  corner(f[3]), {0, 0}, {1, 1}, ToVec4(col), {}, 0.0f);
            break;
        }
        case GizmoShape::Kind::WireSphere:
        case GizmoShape::Kind::Sphere: {
            constexpr int kSegments = 24;
            // A sphere keeps its radius in b, and h is half of b, so this doubles it back.
            const float r = h.x * 2.0f;
            // Draws three circles, one around each axis, from 24 segments of 15 degrees. The
            // remainders choose the two axes that span the circle: y and z for axis 0.
            for (int axis = 0; axis < 3; ++axis)
                for (int i = 0; i < kSegments; ++i) {
                    const float a0 = glm::two_pi<float>() * static_cast<float>(i) / kSegments;
                    const float a1 = glm::two_pi<float>() * static_cast<float>(i + 1) / kSegments;
                    auto point = [&](float a) {
                        glm::vec3 p(0.0f);
                        p[(axis + 1) % 3] = std::cos(a) * r;
                        p[(axis + 2) % 3] = std::sin(a) * r;
                        return c + p;
                    };
                    DrawLine(point(a0), point(a1), col);
                }
            if (shape.kind == GizmoShape::Kind::Sphere) {
                Color fill = col;
                fill.a *= 0.5f;
                // The filled sphere is a camera-facing particle as wide as the circles, at half
                // their alpha, and not a solid mesh.
                DrawParticle(c, r * 2.0f, 0.0f, fill);
            }
            break;
        }
    }
}

void GpuRenderer::DrawRect(const ScreenRect& r, const Color& color, float cornerRadius) {
    Impl& m = *impl_;
    const glm::vec3 p00(r.x, r.y, 0), p10(r.x + r.width, r.y, 0),
        p11(r.x + r.width, r.y + r.height, 0), p01(r.x, r.y + r.height, 0);
    // Rounded corners need the size and radius in the extra values, next to texture coordinates
    // that run from 0 to 1 over the rectangle. A plain rectangle goes out as kind 0.
    if (cornerRadius > 0.0f)
        RenderQueue::Quad(m.queue.ui, p00, p10, p11, p01, {0, 0}, {1, 1}, ToVec4(color),
                          {r.width, r.height, cornerRadius, 0}, 3.0f);
    else
        RenderQueue::Quad(m.queue.ui, p00, p10, p11, p01, {0, 0}, {1, 1}, ToVec4(color), {}, 0.0f);
}

// The box only supplies the anchor: text is neither wrapped nor shrunk to fit it. Its y is the
// bottom edge, so Top adds the full height. A box at x 100 and 200 wide puts centred text at 200
// and right-aligned text at 300.
void GpuRenderer::DrawText(std::string_view text, const ScreenRect& box, const TextStyle& style) {
    Impl& m = *impl_;
    float ax = box.x, ay = box.y;
    if (style.alignH == TextAlignH::Center)
        ax += box.width * 0.5f;
    if (style.alignH == TextAlignH::Right)
        ax += box.width;
    if (style.alignV == TextAlignV::Middle)
        ay += box.height * 0.5f;
    if (style.alignV == TextAlignV::Top)
        ay += box.height;
    const glm::vec4 color = ToVec4(style.color);
    const glm::vec4 extra = OutlineExtra(font_, style);
    LayOutText(font_, text, style.size, style.alignH, style.alignV, m.glyphs);
    for (const PlacedGlyph& p : m.glyphs) {
        const Glyph& g = *p.glyph;
        RenderQueue::Quad(m.queue.ui, {ax + p.x0, ay + p.y0, 0}, {ax + p.x1, ay + p.y0, 0},
                          {ax + p.x1, ay + p.y1, 0}, {ax + p.x0, ay + p.y1, 0}, {g.u0, g.v0},
                          {g.u1, g.v1}, color, extra, style.bold ? 1.2f : 1.0f);
    }
}

// Runs the frame's passes. Gather comes first because the later passes take its layout, and the
// light view is fitted before the shadows because the shadow, sky and mesh passes share it.
void GpuRenderer::EndFrame() {
    Impl& m = *impl_;
    const RenderSettings& s = settings_;
    m.drawCalls = 0;
    PassClock passes(stats_);

    const detail::QueueLayout layout = m.Gather();
    passes.End("gather");
    const detail::LightView light = detail::FitLightView(m.camera, s);
    // No pass culls faces.
    glDisable(GL_CULL_FACE);
    m.DrawShadows(light, layout, s);
    passes.End("shadows");
    m.DrawSky(light, s);
    passes.End("sky");
    m.DrawLitMeshes(light, layout, s);
    passes.End("lit meshes");
    m.DrawEffectsAndLabels(layout, s);
    passes.End("effects and labels");
    m.DrawUi(layout);
    passes.End("ui");
    // Comes after the last drawing pass, since Present and ReadFrame read only the resolved image.
    m.Resolve();
    passes.End("resolve");
    // Meshes are released only once every pass that could draw them has run.
    m.ReleaseStaleMeshes();
    passes.End("housekeeping");
    stats_.drawCalls = m.drawCalls;
}

// Does nothing until a frame has created the resolve target.
void GpuRenderer::Present(int windowWidth, int windowHeight) {
    const Impl& m = *impl_;
    if (!m.resolveFbo)
        return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m.resolveFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // At equal sizes nearest filtering copies pixel for pixel; otherwise the picture is stretched
    // to the window with linear filtering.
    const bool same = windowWidth == m.targetW && windowHeight == m.targetH;
    glBlitFramebuffer(0, 0, m.targetW, m.targetH, 0, 0, windowWidth, windowHeight,
                      GL_COLOR_BUFFER_BIT, same ? GL_NEAREST : GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Returns the frame as tightly packed RGBA with the top row first. On false the outputs are left
// as they were.
bool GpuRenderer::ReadFrame(std::vector<uint8_t>& rgba, int& width, int& height) const {
    const Impl& m = *impl_;
    if (!m.resolveFbo || m.targetW <= 0 || m.targetH <= 0)
        return false;
    width = m.targetW;
    height = m.targetH;
    const size_t row = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> raw(row * static_cast<size_t>(height));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m.resolveFbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    rgba.resize(raw.size());
    // GL delivers the bottom row first, so the rows are copied in reverse: with 3 rows, output row
    // 0 comes from raw row 2.
    for (int y = 0; y < height; ++y)
        std::copy_n(
            raw.begin() + static_cast<std::ptrdiff_t>(row * static_cast<size_t>(height - 1 - y)),
            row, rgba.begin() + static_cast<std::ptrdiff_t>(row * static_cast<size_t>(y)));
    return true;
}

}  // namespace engine::render
