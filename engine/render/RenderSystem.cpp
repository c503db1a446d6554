/*
 * Turns the scene into draw calls for the GPU renderer, once per frame. OnRender sets the order:
 * the UI is laid out first, because the labels in the scene fade by the rectangles it covers, then
 * come the scene, the debug lines and the extra hooks, and the UI goes on top. Mesh geometry is
 * converted to the renderer's vertex form and kept by mesh address until the mesh is destroyed.
 * The baked, deformed and ribbon vectors are scratch space refilled for each draw, so nothing may
 * rely on their contents afterwards.
 */
#include "engine/render/RenderSystem.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <limits>

#include "engine/core/Camera.hpp"
#include "engine/core/Engine.hpp"
#include "engine/core/math/Mathf.hpp"
#include "engine/fx/FxSystem.hpp"
#include "engine/fx/Mesh.hpp"
#include "engine/fx/ParticleSystem.hpp"
#include "engine/fx/Renderer.hpp"
#include "engine/fx/TextMesh.hpp"
#include "engine/fx/TrailRenderer.hpp"
#include "engine/render/Capture.hpp"
#include "engine/render/DebugDraw.hpp"

namespace engine::render {
namespace {

glm::vec3 G(const Vector3& v) {
    return {v.x, v.y, v.z};
}

// Asked for every renderer every frame, so it compares in place instead of lowering a copy.
bool NamedWater(const Material* m) {
    if (!m)
        return false;
    // Only the name's letters are lowered, so this word must stay in lower case: "Deep_WATER"
    // matches it.
    constexpr std::string_view kWater = "water";
    const std::string& name = m->name();
    return std::search(name.begin(), name.end(), kWater.begin(), kWater.end(),
                       [](unsigned char a, unsigned char b) { return std::tolower(a) == b; }) !=
           name.end();
}

// How far in front of the camera the nearest point of a mesh's bounds lies, or a large value
// for a mesh too big to fade.
float NearestDepth(const CameraView& view, const glm::mat4& model, const Mesh& mesh) {
    const glm::vec3 centre = glm::vec3(model * glm::vec4(G(mesh.bounds.center), 1.0f));
    // The bounds become a sphere, and the largest axis scale keeps it around the mesh when the
    // axes differ: extents of length 2 at scale (1, 3, 1) give a radius of 6, past the limit of 4,
    // so that mesh never fades.
    const float scale =
        std::max({glm::length(glm::vec3(model[0])), glm::length(glm::vec3(model[1])),
                  glm::length(glm::vec3(model[2]))});
    const float radius = glm::length(G(mesh.bounds.extents)) * scale;
    if (radius > kNearFadeMaxRadius)
        return std::numeric_limits<float>::max();
    // Depth is measured along the view direction, not as a distance: a centre 5 ahead with radius
    // 2 gives 3. It goes negative once the sphere reaches behind the camera plane, and
    // NearCameraFade turns that into 0.
    return glm::dot(centre - view.position, view.forward) - radius;
}

}  // namespace

float NearCameraFade(float depth) {
    // Linear between the two limits: depth 4 or more gives 1, depth 2.5 gives (2.5 - 1) / 3 = 0.5,
    // and depth 1 or less gives 0.
    return std::clamp((depth - kNearFadeEnd) / (kNearFadeStart - kNearFadeEnd), 0.0f, 1.0f);
}

CameraView ViewFor(const Camera& camera, int screenWidth, int screenHeight) {
    CameraView v;
    const Transform& t = *camera.transform();
    const Quaternion q = t.rotation();
    v.position = G(t.position());
    v.forward = G(q * Vector3::forward());
    v.view =
        GpuRenderer::LookFrom(v.position, G(q * Vector3::right()), G(q * Vector3::up()), v.forward);
    const float aspect = static_cast<float>(std::max(screenWidth, 1)) /
                         static_cast<float>(std::max(screenHeight, 1));
    // The perspective matrix needs a near plane above 0 and a depth range that isn't empty: near 5
    // with far 2 becomes 5 to 5.01.
    const float nearPlane = std::max(camera.nearClipPlane, 0.001f);
    const float farPlane = std::max(camera.farClipPlane, nearPlane + 0.01f);
    if (camera.orthographic) {
        // The size is half the view's height, so 5 at an aspect of 2 shows 10 units up and 20
        // across.
        const float h = camera.orthographicSize;
        v.projection = glm::orthoLH_NO(-h * aspect, h * aspect, -h, h, nearPlane, farPlane);
    } else {
        v.projection =
            glm::perspectiveLH_NO(glm::radians(std::clamp(camera.fieldOfView, 1.0f, 179.0f)),
                                  aspect, nearPlane, farPlane);
    }
    v.background = camera.backgroundColor;
    return v;
}

glm::mat4 WorldMatrix(const Transform& t) {
    const Quaternion q = t.rotation();
    const Vector3 s = t.lossyScale();
    glm::mat4 m(1.0f);
    m[0] = glm::vec4(G(q * Vector3::right()) * s.x, 0.0f);
    m[1] = glm::vec4(G(q * Vector3::up()) * s.y, 0.0f);
    m[2] = glm::vec4(G(q * Vector3::forward()) * s.z, 0.0f);
    m[3] = glm::vec4(G(t.position()), 1.0f);
    return m;
}

RenderSystem::RenderSystem(Engine& engine, GpuRenderer& renderer)
    : engine_(engine), renderer_(renderer) {}

// Converts a mesh on first use and again when its vertex or index count differs from the last
// conversion. The reference stays good while other meshes are added, as unordered_map doesn't move
// its elements, and ends when OnObjectDestroyed erases the entry.
const RenderSystem::CachedMesh& RenderSystem::GeometryFor(const Mesh& mesh) {
    CachedMesh& c = meshes_[&mesh];
    if (c.vertexCount != mesh.positions.size() || c.indexCount != mesh.indices.size() ||
        (c.geometry.vertices.empty() && !mesh.positions.empty())) {
        c.geometry.vertices.resize(mesh.positions.size());
        for (size_t i = 0; i < mesh.positions.size(); ++i) {
            MeshVertex& v = c.geometry.vertices[i];
            v.position = G(mesh.positions[i]);
            // Short normal or colour arrays are allowed: vertices past their end get an upward
            // normal and white.
            v.normal = i < mesh.normals.size() ? G(mesh.normals[i]) : glm::vec3(0, 1, 0);
            const Color col = i < mesh.colors.size() ? mesh.colors[i] : Color::white();
            v.color = {col.r, col.g, col.b, col.a};
        }
        c.geometry.indices.clear();
        // Indices past the vertices would read outside the buffers: leave those triangles out.
        for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3)
            if (mesh.indices[i] < mesh.positions.size() &&
                mesh.indices[i + 1] < mesh.positions.size() &&
                mesh.indices[i + 2] < mesh.positions.size())
                c.geometry.indices.insert(
                    c.geometry.indices.end(),
                    {mesh.indices[i], mesh.indices[i + 1], mesh.indices[i + 2]});
        // The counts are those of the source mesh, not of the triangles kept. With 9 indices and
        // one bad triangle, 6 are kept but 9 is recorded, so the next call finds a match and
        // doesn't rebuild.
        c.vertexCount = mesh.positions.size();
        c.indexCount = mesh.indices.size();
        c.revision = ++lastRevision_;
    }
    return c;
}

// The cache is keyed by address, so an entry left behind could be taken for a new mesh allocated
// in the same place. The cast only works while the object's Mesh part is still alive.
void RenderSystem::OnObjectDestroyed(Object* object) {
    if (auto* mesh = dynamic_cast<Mesh*>(object))
        meshes_.erase(mesh);
}

void RenderSystem::OnRender() {
    const int w = engine_.screenWidth(), h = engine_.screenHeight();
    CameraView view;
    const Camera* camera = Camera::main();
    // Without a main camera the frame is still begun and ended and the UI drawn; only the scene is
    // left out.
    if (camera)
        view = ViewFor(*camera, w, h);
    renderer_.BeginFrame(w, h, view, static_cast<float>(engine_.time().unscaledTime));
    BuildUi();
    if (camera)
        DrawScene(view);
    if (DebugDraw::IsCapturing())
        for (const DebugLine& l : DebugDraw::Lines())
            renderer_.DrawLine(G(l.a), G(l.b), l.color);
    if (drawWorldExtras)
        drawWorldExtras(renderer_);
    DrawUI();
    if (drawScreenExtras)
        drawScreenExtras(renderer_);
    renderer_.EndFrame();
    DebugDraw::Advance(engine_.time().unscaledDeltaTime);
}

void RenderSystem::DrawScene(const CameraView& view) {
    const FxSystem* fx = engine_.GetSystem<FxSystem>();
    if (!fx)
        return;
    // The rows of the view matrix's rotation are the camera's axes in world space. glm indexes by
    // column first, so a row is read across the columns.
    const glm::vec3 camRight(view.view[0][0], view.view[1][0], view.view[2][0]);
    const glm::vec3 camUp(view.view[0][1], view.view[1][1], view.view[2][1]);

    for (engine::Renderer* r : fx->renderers()) {
        if (!r->IsActiveAndEnabled())
            continue;
        const Material* material = r->sharedMaterial();
        SurfaceParams surface;
        surface.color = material ? material->color() : Color::white();
        surface.transparent = material && material->transparent();

        if (auto* trail = dynamic_cast<TrailRenderer*>(r)) {
            const auto& points = trail->points();
            if (points.empty())
                continue;
            ribbon_.clear();
            ribbonWidths_.clear();
            const float life = std::max(trail->time, 1e-4f);
            for (const TrailPoint& p : points) {
                ribbon_.push_back(G(p.position));
                // Age moves the width from start to end: with a life of 2, a point aged 0.5 has k
                // = 0.25, and widths 1 to 0 give 0.75.
                const float k = std::clamp(p.age / life, 0.0f, 1.0f);
                ribbonWidths_.push_back(Mathf::Lerp(trail->startWidth, trail->endWidth, k));
            }
            const glm::vec3 head = G(trail->transform()->position());
            // The points run from the oldest to the newest, so the end colour is passed first. The
            // transform's own position closes the gap to the last point, unless the two coincide
            // and would make a segment of no length.
            if (glm::distance(head, ribbon_.back()) > 1e-4f) {
                ribbon_.push_back(head);
                ribbonWidths_.push_back(trail->startWidth);
            }
            renderer_.DrawRibbon(ribbon_, ribbonWidths_, trail->endColor * surface.color,
                                 trail->startColor * surface.color);
            continue;
        }

        surface.water = NamedWater(material) || r->GetComponent<WaterSurface>() != nullptr;
        const glm::mat4 model = WorldMatrix(*r->transform());
        // Changes the surface by reference, so it must run before the draw that passes the surface
        // on. At fade 0.5 the alpha is halved and the shadow is dropped; at 0 it returns false and
        // the mesh is skipped.
        const auto fadeNearCamera = [&](const Mesh& mesh) {
            const float fade = NearCameraFade(NearestDepth(view, model, mesh));
            if (fade < 1.0f) {
                surface.transparent = true;
                surface.castShadow = fade > 0.5f;
                surface.color.a *= fade;
            }
            return fade > 0.0f;
        };
        if (auto* mr = dynamic_cast<MeshRenderer*>(r)) {
            const Mesh* mesh = mr->mesh();
            if (!mesh || mesh->indices.empty() || !fadeNearCamera(*mesh))
                continue;
            const CachedMesh& cached = GeometryFor(*mesh);
            renderer_.DrawMesh(cached.geometry, model, surface, cached.revision);
        } else if (auto* sr = dynamic_cast<SkinnedMeshRenderer*>(r)) {
            const Mesh* mesh = sr->sharedMesh();
            if (!mesh || mesh->indices.empty() || !fadeNearCamera(*mesh))
                continue;
            const CachedMesh& cached = GeometryFor(*mesh);
            const auto& weights = sr->blendShapeWeights();
            // With all weights at 0 the shape equals the shared mesh, so the cached geometry is
            // drawn and the bake is saved.
            const bool deformed =
                mesh->blendShapeCount() > 0 &&
                std::any_of(weights.begin(), weights.end(), [](float x) { return x != 0.0f; });
            if (!deformed) {
                renderer_.DrawMesh(cached.geometry, model, surface, cached.revision);
                continue;
            }
            sr->BakeMesh(bakedPositions_, bakedNormals_);
            // Starting from the cached vertices keeps their colours, and keeps the rest position
            // or normal wherever the baked arrays are shorter.
            deformed_.assign(cached.geometry.vertices.begin(), cached.geometry.vertices.end());
            for (size_t i = 0; i < deformed_.size() && i < bakedPositions_.size(); ++i) {
                deformed_[i].position = G(bakedPositions_[i]);
                if (i < bakedNormals_.size())
                    deformed_[i].normal = G(bakedNormals_[i]);
            }
            renderer_.DrawDeformedMesh(cached.geometry, deformed_, model, surface);
        }
    }

    for (const ParticleSystem* ps : fx->particleSystems()) {
        if (!ps->gameObject()->activeInHierarchy())
            continue;
        for (const Particle& p : ps->particles())
            renderer_.DrawParticle(G(ps->WorldPosition(p)), p.size, 0.0f, p.color);
    }

    for (const TextMesh* t : fx->texts()) {
        if (!t->IsActiveAndEnabled() || t->text().empty())
            continue;
        const Transform& tr = *t->transform();
        TextStyle style;
        style.size = t->fontSize() * std::fabs(tr.lossyScale().y);
        style.color = t->color();
        const float fade = LabelFadeNearUi(view, G(tr.position()), style.size);
        if (fade <= 0.0f)
            continue;
        style.color.a *= fade;
        style.alignH =
            t->alignment() == TextAlignment::Left
                ? TextAlignH::Left
                : (t->alignment() == TextAlignment::Right ? TextAlignH::Right : TextAlignH::Center);
        style.alignV = TextAlignV::Middle;
        if (t->outlineColor().a > 0.0f) {
            style.outline = 0.08f;
            style.outlineColor = t->outlineColor();
            style.outlineColor.a *= fade;
        }
        glm::vec3 right = camRight, up = camUp;
        if (!t->faceCamera()) {
            const Quaternion q = tr.rotation();
            right = G(q * Vector3::right());
            up = G(q * Vector3::up());
        }
        renderer_.DrawLabel(t->text(), G(tr.position()), right, up, style);
    }
}

float RenderSystem::LabelFadeNearUi(const CameraView& view, const glm::vec3& position,
                                    float size) const {
    if (uiRects_.empty())
        return 1.0f;
    const glm::vec4 clip = view.projection * view.view * glm::vec4(position, 1.0f);
    // A point at or behind the camera has no usable screen position, as dividing by w would mirror
    // it or blow up. An orthographic projection gives w = 1 and passes.
    if (clip.w <= 1e-4f)
        return 1.0f;
    const float w = static_cast<float>(engine_.screenWidth());
    const float h = static_cast<float>(engine_.screenHeight());
    const float px = (clip.x / clip.w * 0.5f + 0.5f) * w;
    const float py = (clip.y / clip.w * 0.5f + 0.5f) * h;
    // The label's height on the screen: its size over the view's height at its depth.
    const float margin = std::max(size * view.projection[1][1] / clip.w * 0.5f * h, 1.0f);
    // The nearest rectangle decides. For a label 40 pixels high, a gap of 20 gives 20 / 40 - 0.5 =
    // 0, a gap of 40 gives 0.5 and a gap of 60 gives 1.
    float fade = 1.0f;
    for (const ScreenRect& r : uiRects_) {
        // Each term is 0 within the rectangle's span on that axis, so a point over the UI has a
        // gap of 0.
        const float dx = std::max({r.x - px, 0.0f, px - (r.x + r.width)});
        const float dy = std::max({r.y - py, 0.0f, py - (r.y + r.height)});
        const float gap = std::sqrt(dx * dx + dy * dy);
        // Gone while its middle is within half its height of the UI, whole a height further off.
        fade = std::min(fade, std::clamp(gap / margin - 0.5f, 0.0f, 1.0f));
        if (fade <= 0.0f)
            break;
    }
    return fade;
}

void BuildEngineUi(Engine& engine, std::vector<ScreenRect>& covered);  // UiDraw.cpp
void DrawEngineUi(GpuRenderer& renderer);                              // UiDraw.cpp
void RenderSystem::BuildUi() {
    BuildEngineUi(engine_, uiRects_);
}
void RenderSystem::DrawUI() {
    DrawEngineUi(renderer_);
}

}  // namespace engine::render
