#pragma once

#include <array>
#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/Color.hpp"
#include "engine/render/DebugDraw.hpp"
#include "engine/render/Font.hpp"

namespace engine::render {

struct MeshVertex {
    glm::vec3 position;
    glm::vec3 normal;
    glm::vec4 color{1.0f};  // multiplied with the surface colour
};

// Triangles; indices into `vertices`.
struct MeshGeometry {
    std::vector<MeshVertex> vertices;
    std::vector<uint32_t> indices;
};

struct SurfaceParams {
    Color color = Color::white();
    bool transparent = false;  // blended with what is behind, sorted back to front
    bool water = false;        // animated ripples, glints and a sky reflection
    bool unlit = false;
    bool castShadow = true;
};

struct CameraView {
    glm::mat4 view{1.0f};
    glm::mat4 projection{1.0f};
    glm::vec3 position{0.0f};
    glm::vec3 forward{0.0f, 0.0f, 1.0f};
    Color background{0.49f, 0.78f, 0.93f, 1.0f};
};

// The look of the world: light, sky, fog and shadows.
struct RenderSettings {
    glm::vec3 lightDirection{-0.45f, -0.8f, 0.4f};  // the way the light travels
    Color lightColor{1.0f, 0.96f, 0.88f, 1.0f};
    Color groundBounce{0.62f, 0.55f, 0.45f, 1.0f};
    float fogStart = 35.0f;
    float fogDensity = 0.018f;
    bool shadows = true;
    int shadowMapSize = 2048;
    float shadowRadius = 28.0f;
    int msaaSamples = 4;
};

struct TextStyle {
    float size = 32.0f;  // pixels for screen text, world units for labels
    Color color = Color::white();
    bool bold = false;
    float outline = 0.0f;  // outline width as a fraction of the size (0 = none)
    Color outlineColor{0.1f, 0.1f, 0.15f, 1.0f};
    TextAlignH alignH = TextAlignH::Center;
    TextAlignV alignV = TextAlignV::Middle;
};

// A screen rectangle in pixels, (0, 0) at the bottom left.
struct ScreenRect {
    float x = 0, y = 0, width = 0, height = 0;
};

struct RenderStats {
    int drawCalls = 0;
    int opaqueMeshes = 0;
    int transparentMeshes = 0;
    int labels = 0;
    // The frame's passes in the order they ran, each with its CPU time.
    struct Pass {
        const char* name = "";
        double microseconds = 0.0;
    };
    std::array<Pass, 8> passes{};
    size_t passCount = 0;
};

// The GPU side of drawing (the components that say what to draw are engine::Renderer and its
// kin): collects what a frame draws into a render queue, then draws the queue in a few batched
// calls, one function per pass, into an offscreen target (so the last frame can be read back at
// any time) and shows it on Present. Needs a current OpenGL 3.3 core context.
class GpuRenderer {
public:
    GpuRenderer();
    ~GpuRenderer();
    GpuRenderer(const GpuRenderer&) = delete;
    GpuRenderer& operator=(const GpuRenderer&) = delete;

    bool Init(std::string& error);
    // Frees the GPU objects; the context must still be current.
    void Shutdown();
    RenderSettings& settings() { return settings_; }
    const FontAtlas& font() const { return font_; }

    void BeginFrame(int width, int height, const CameraView& camera, float time);

    // World space. Meshes drawn through DrawMesh are kept on the GPU, keyed by the geometry's
    // address; pass a new `revision` when the same geometry object changes.
    void DrawMesh(const MeshGeometry& mesh, const glm::mat4& model, const SurfaceParams& surface,
                  uint64_t revision = 0);
    // A mesh whose vertices change from frame to frame (blend shapes, skinning): `vertices`
    // replace the geometry's own for this frame.
    void DrawDeformedMesh(const MeshGeometry& mesh, std::span<const MeshVertex> vertices,
                          const glm::mat4& model, const SurfaceParams& surface);
    // A soft round particle facing the camera.
    void DrawParticle(const glm::vec3& position, float size, float rotationDeg, const Color& color);
    // A camera-facing ribbon through `points` (oldest first), `widths` one per point, its colour
    // going from `tail` to `head`.
    void DrawRibbon(std::span<const glm::vec3> points, std::span<const float> widths,
                    const Color& tail, const Color& head);
    // A label in the plane spanned by `right` and `up` (unit vectors), anchored at `position`.
    void DrawLabel(std::string_view text, const glm::vec3& position, const glm::vec3& right,
                   const glm::vec3& up, const TextStyle& style);
    void DrawLine(const glm::vec3& a, const glm::vec3& b, const Color& color);
    void DrawGizmo(const GizmoShape& shape);

    // Screen space, drawn over the world in call order.
    void DrawRect(const ScreenRect& rect, const Color& color, float cornerRadius = 0.0f);
    void DrawText(std::string_view text, const ScreenRect& box, const TextStyle& style);

    // Draws everything collected since BeginFrame.
    void EndFrame();
    // Copies the last frame to the window's framebuffer (of the given size in pixels).
    void Present(int windowWidth, int windowHeight);
    // The last frame, RGBA, top row first.
    bool ReadFrame(std::vector<uint8_t>& rgba, int& width, int& height) const;

    const RenderStats& stats() const { return stats_; }

    // The camera's view and projection for a left-handed +z-forward camera.
    static glm::mat4 LookFrom(const glm::vec3& position, const glm::vec3& right,
                              const glm::vec3& up, const glm::vec3& forward);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    RenderSettings settings_;
    FontAtlas font_;
    RenderStats stats_;
};

}  // namespace engine::render
