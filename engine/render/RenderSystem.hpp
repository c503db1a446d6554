#pragma once

#include <functional>
#include <unordered_map>
#include <vector>

#include "engine/core/EngineSystem.hpp"
#include "engine/render/GpuRenderer.hpp"

namespace engine {
class Camera;
class Engine;
class Mesh;
class Transform;
}  // namespace engine

namespace engine::render {

// Camera matrices for the engine's camera at the given screen size.
CameraView ViewFor(const Camera& camera, int screenWidth, int screenHeight);
// The world matrix of a transform: position, rotation, then its world scale.
glm::mat4 WorldMatrix(const Transform& t);

// How opaque a small object is drawn whose nearest point lies `depth` in front of the camera:
// a crown or a thrown piece passing by the lens fades out instead of filling the screen. Objects
// larger than kNearFadeMaxRadius (the ground, the water) never fade.
float NearCameraFade(float depth);
inline constexpr float kNearFadeStart = 4.0f;  // fully opaque from here on
inline constexpr float kNearFadeEnd = 1.0f;    // gone nearer than this
inline constexpr float kNearFadeMaxRadius = 4.0f;

// Draws the engine's scene in the render phase: the main camera's view of every renderer, particle
// system, trail and label the effects system lists, the debug lines and gizmos, then the UI.
class RenderSystem final : public EngineSystem {
public:
    RenderSystem(Engine& engine, GpuRenderer& renderer);

    void OnRender() override;
    void OnObjectDestroyed(Object* object) override;
    // After the game's own systems.
    int order() const override { return 1000; }

    // Extra world drawing after the scene (gizmos, tests), and screen drawing after the UI.
    std::function<void(GpuRenderer&)> drawWorldExtras;
    std::function<void(GpuRenderer&)> drawScreenExtras;

    GpuRenderer& renderer() { return renderer_; }

private:
    struct CachedMesh {
        MeshGeometry geometry;
        size_t vertexCount = 0;
        size_t indexCount = 0;
        // New on every rebuild: a geometry made after another was freed can sit at its address,
        // and the renderer must not take it for the old one it still keeps on the GPU.
        uint64_t revision = 0;
    };
    const CachedMesh& GeometryFor(const Mesh& mesh);
    void DrawScene(const CameraView& view);
    // Builds this frame's UI once, before the scene: the world labels keep clear of where it
    // draws (uiRects_, in screen pixels), and DrawUI then draws the same list over them.
    void BuildUi();
    void DrawUI();

    // How opaque a label at `position` may be drawn: it fades out as it comes within its own
    // height of the UI, so a tree's count never reads over the HUD.
    float LabelFadeNearUi(const CameraView& view, const glm::vec3& position, float size) const;

    Engine& engine_;
    GpuRenderer& renderer_;
    std::unordered_map<const Mesh*, CachedMesh> meshes_;
    uint64_t lastRevision_ = 0;
    std::vector<Vector3> bakedPositions_, bakedNormals_;
    std::vector<MeshVertex> deformed_;
    std::vector<glm::vec3> ribbon_;
    std::vector<float> ribbonWidths_;
    std::vector<ScreenRect> uiRects_;
};

}  // namespace engine::render
