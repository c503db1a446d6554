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
    void DrawUI();

    Engine& engine_;
    GpuRenderer& renderer_;
    std::unordered_map<const Mesh*, CachedMesh> meshes_;
    uint64_t lastRevision_ = 0;
    std::vector<Vector3> bakedPositions_, bakedNormals_;
    std::vector<MeshVertex> deformed_;
    std::vector<glm::vec3> ribbon_;
    std::vector<float> ribbonWidths_;
};

}  // namespace engine::render
