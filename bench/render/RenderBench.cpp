// Frame cost of a level-sized scene in the real window: about 1,000 meshes of a handful of
// shapes (track tiles, trees of stacked pieces, bushes, planks, axes, gates), 20 see-through
// walls, 50 labels, water, particles and a HUD. Ends with the draw calls of one frame.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdio>

#include "engine/core/Camera.hpp"
#include "engine/core/Engine.hpp"
#include "engine/core/reflect/CoreTypes.hpp"
#include "engine/fx/FxSystem.hpp"
#include "engine/fx/MeshBuilder.hpp"
#include "engine/fx/ParticleSystem.hpp"
#include "engine/fx/Renderer.hpp"
#include "engine/fx/TextMesh.hpp"
#include "engine/render/RenderSystem.hpp"
#include "engine/render/SdlWindowHost.hpp"
#include "engine/ui/UISystem.hpp"
#include "tests/engine/render/XDisplay.hpp"

namespace {

using namespace engine;

// Builds the whole scene once in its constructor, then steps and draws it one Frame() at a time.
// The host is declared after the engine and closed in the destructor body, so the window goes away
// while the engine still exists. ok turns true only when the constructor reaches its end; a window
// that fails to open leaves it false and the scene empty.
struct Level {
    Engine engine;
    render::SdlWindowHost host;
    bool ok = false;
    int meshes = 0;

    // The engine takes the asset over, so the returned pointer is borrowed. The cast is unchecked
    // and holds because the asset passed in was built as a mesh.
    Mesh* AddMesh(MeshBuilder& b, const char* name) {
        return static_cast<Mesh*>(engine.AddAsset(b.Build(name)));
    }
    // Ownership moves into the engine with the unique_ptr; callers keep a plain pointer that many
    // renderers then share.
    Material* Mat(const char* name, const Color& c, RenderMode mode = RenderMode::Solid) {
        auto m = std::make_unique<Material>(c, mode);
        m->SetName(name);
        return static_cast<Material*>(engine.AddAsset(std::move(m)));
    }
    // Each call makes one object with its own transform, while mesh and material are shared
    // between calls. The scene makes 1,020 of them: 30 tiles, 500 pieces, 100 bushes, 200 planks,
    // 150 axes, 20 gates, 10 water planes and 10 glass walls.
    void Put(Mesh* mesh, Material* mat, const Vector3& p, const Vector3& euler = {},
             const Vector3& scale = Vector3::one()) {
        GameObject* go = engine.CreateGameObject("m");
        go->transform()->SetPosition(p);
        go->transform()->SetEulerAngles(euler);
        go->transform()->SetLocalScale(scale);
        go->AddComponent<MeshFilter>()->SetSharedMesh(mesh);
        go->AddComponent<MeshRenderer>()->SetSharedMaterial(mat);
        ++meshes;
    }

    Level() {
        RegisterCoreTypes();
        RegisterFxTypes();
        RegisterUiTypes();
        std::string error;
        WindowOptions options;
        options.devViewAvailable = false;
        // On failure the constructor returns with ok still false, so users of the level must check
        // ok before stepping frames.
        if (!host.Open(engine, options, error)) {
            std::fprintf(stderr, "cannot open the window: %s\n", error.c_str());
            return;
        }
        MeshBuilder b;
        b.AddBox({4, 0.4f, 4}, PartPose(Vector3::zero()), Color::white());
        Mesh* tile = AddMesh(b, "Tile");
        b.AddCylinder(0.45f, 1.4f, 8, PartPose(Vector3::zero()), {0.65f, 0.45f, 0.28f});
        Mesh* piece = AddMesh(b, "Piece");
        b.AddSphere(0.7f, 8, PartPose(Vector3::zero()), Color::white());
        Mesh* bush = AddMesh(b, "Bush");
        b.AddBox({1.2f, 0.15f, 0.5f}, PartPose(Vector3::zero()), Color::white());
        Mesh* plank = AddMesh(b, "Plank");
        // Handle and blade are parts of one mesh with a colour each, so an axe costs one object
        // and one material.
        b.AddBox({0.08f, 0.8f, 0.08f}, PartPose(Vector3::zero()), {0.6f, 0.4f, 0.25f});
        b.AddWedge({0.1f, 0.3f, 0.35f}, PartPose({0, 0.35f, 0.15f}), {0.8f, 0.82f, 0.86f});
        Mesh* axe = AddMesh(b, "Axe");
        b.AddBox({3.8f, 1.2f, 0.3f}, PartPose(Vector3::zero()), Color::white());
        Mesh* gate = AddMesh(b, "Gate");
        b.AddPlane(4, 6, PartPose(Vector3::zero()), Color::white());
        Mesh* water = AddMesh(b, "Water");

        Material* grass = Mat("Track", {0.93f, 0.84f, 0.62f, 1});
        // White, because the two meshes drawn with it, Piece and Axe, carry their own part
        // colours. The other meshes are white and get their tint from the material.
        Material* wood = Mat("Wood", Color::white());
        Material* leaves = Mat("Bush", {0.35f, 0.72f, 0.32f, 1});
        Material* planks = Mat("Plank", {0.78f, 0.58f, 0.36f, 1});
        Material* gates = Mat("Gate", {0.95f, 0.45f, 0.35f, 1});
        // Water and Wall are the only transparent materials; with ten objects each they make up
        // the 20 see-through meshes.
        Material* waterMat = Mat("Water", {0.25f, 0.6f, 0.85f, 0.85f}, RenderMode::Transparent);
        Material* glass = Mat("Wall", {0.7f, 0.85f, 1.0f, 0.35f}, RenderMode::Transparent);

        GameObject* cam = engine.CreateGameObject("Main Camera");
        cam->AddComponent<Camera>();
        cam->transform()->SetPosition({0, 9, -9});
        cam->transform()->SetEulerAngles({38, 0, 0});

        // 120 m of track, trees of five pieces each side, bushes, planks, axes and gates.
        for (int i = 0; i < 30; ++i)
            Put(tile, grass, {0, -0.2f, 4.0f * static_cast<float>(i)});
        // Trees alternate sides, and their distance from the middle cycles through 1.0, 1.3 and
        // 1.6: t = 0 gives x = -1.0, t = 1 gives 1.3, t = 2 gives -1.6. With 1.2 between them they
        // run from z = 4 to 122.8.
        for (int t = 0; t < 100; ++t) {
            const float z = 4.0f + 1.2f * static_cast<float>(t);
            const float x = (t % 2 == 0 ? -1.0f : 1.0f) * (1.0f + 0.3f * static_cast<float>(t % 3));
            // Centres are 1.5 * 0.3 = 0.45 apart, and the 0.3 scale in y squashes the 1.4 of the
            // piece to 0.42, so the stack stays just clear of overlapping. The fifth piece lands
            // at y = 2.5, where the bush goes.
            for (int k = 0; k < 5; ++k)
                Put(piece, wood, {x, 0.7f + 1.5f * static_cast<float>(k) * 0.3f, z}, {0, 0, 0},
                    {1, 0.3f, 1});
            Put(bush, leaves, {x, 2.5f, z});
        }
        for (int i = 0; i < 200; ++i)
            Put(plank, planks, {0, 0.05f, 60.0f + 0.25f * static_cast<float>(i)});
        // The axes fill four columns, x = -1.5 to 1.5, and turn 30 degrees more each time, so
        // twelve orientations repeat along the track.
        for (int i = 0; i < 150; ++i)
            Put(axe, wood,
                {-1.5f + static_cast<float>(i % 4), 0.5f, 8.0f + 0.8f * static_cast<float>(i)},
                {0, 30.0f * static_cast<float>(i), 0});
        for (int i = 0; i < 20; ++i)
            Put(gate, gates, {0, 0.6f, 100.0f + 1.0f * static_cast<float>(i)});
        // Planes 6 long placed 6 apart meet edge to edge from z = 60 on, under the planks.
        for (int i = 0; i < 10; ++i)
            Put(water, waterMat, {0, 0.01f, 60.0f + 6.0f * static_cast<float>(i)});
        // The walls reuse the gate mesh at double height, so they add a material but no new shape.
        for (int i = 0; i < 10; ++i)
            Put(gate, glass, {0, 1.5f, 10.0f + 9.0f * static_cast<float>(i)}, {}, {1, 2, 1});

        for (int i = 0; i < 50; ++i) {
            GameObject* label = engine.CreateGameObject("Label");
            label->transform()->SetPosition(
                {(i % 2 == 0 ? -1.5f : 1.5f), 3.2f, 4.0f + 2.4f * static_cast<float>(i)});
            TextMesh* text = label->AddComponent<TextMesh>();
            // The first 20 labels share five texts, four labels to each; the other 30 each have a
            // text of their own, "20" to "49".
            text->SetText(i < 20 ? "\xC3\x97" + std::to_string(i % 5 + 1) : std::to_string(i));
            text->SetFontSize(0.8f);
        }

        GameObject* sparks = engine.CreateGameObject("Sparks");
        sparks->transform()->SetPosition({0, 1, 6});
        ParticleSystem* ps = sparks->AddComponent<ParticleSystem>();
        ps->looping = true;
        // At the 1/60 s step of Frame() this rate comes to one new particle a frame, with at most
        // 100 alive.
        ps->emissionRate = 60;
        ps->maxParticles = 100;
        ps->Play();

        GameObject* canvas = engine.CreateGameObject("Canvas");
        canvas->AddComponent<ui::RectTransform>();
        canvas->AddComponent<ui::Canvas>();
        // One counter per top corner. Anchor and pivot sit on the same corner, and the x offset
        // changes sign (40 or -40) so that both move inwards.
        for (int i = 0; i < 2; ++i) {
            GameObject* counter = engine.CreateGameObject("Counter", canvas->transform());
            auto* rt = counter->AddComponent<ui::RectTransform>();
            rt->SetAnchorMin({i == 0 ? 0.0f : 1.0f, 1.0f});
            rt->SetAnchorMax({i == 0 ? 0.0f : 1.0f, 1.0f});
            rt->SetPivot({i == 0 ? 0.0f : 1.0f, 1.0f});
            rt->SetAnchoredPosition({i == 0 ? 40.0f : -40.0f, -40.0f});
            rt->SetSizeDelta({300, 110});
            counter->AddComponent<ui::Image>()->SetSprite("rounded");
            GameObject* caption = engine.CreateGameObject("Text", counter->transform());
            auto* crt = caption->AddComponent<ui::RectTransform>();
            crt->SetAnchorMin({0, 0});
            crt->SetAnchorMax({1, 1});
            crt->SetSizeDelta({0, 0});
            auto* t = caption->AddComponent<ui::Text>();
            t->SetText(i == 0 ? "12" : "3");
            t->SetFontSize(64);
            t->SetColor({0.2f, 0.2f, 0.25f, 1});
        }
        ok = true;
    }
    ~Level() { host.Close(); }

    // Input, simulation and presenting run in this order for every frame. glFinish() then waits
    // until the GL commands are done, so the measured time covers the drawing and not just its
    // submission.
    void Frame() {
        host.PollEvents();
        engine.Frame(1.0f / 60.0f);
        host.Present();
        glFinish();
    }
};

// Benchmark functions receive only the state, so main lends its Level through this pointer: set
// before the benchmarks run and cleared before that Level is destroyed.
Level* level = nullptr;

void BM_LevelFrame(benchmark::State& state) {
    // The return matters as much as the error: without it the warm-up below would step a level
    // that has no window.
    if (!level || !level->ok) {
        state.SkipWithError("no window");
        return;
    }
    // Untimed frames, so that first-use work stays out of the result. The library may call this
    // function several times while it settles the iteration count, and they run each time.
    for (int i = 0; i < 5; ++i)
        level->Frame();
    for (auto _ : state)
        level->Frame();
    // These figures are from the last frame drawn, not a sum over all iterations.
    const auto& stats = level->host.renderer().stats();
    state.counters["meshes"] = level->meshes;
    state.counters["draw_calls"] = stats.drawCalls;
}
BENCHMARK(BM_LevelFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Checked before a Level exists, so a machine without a display ends here with a reason and
    // exit code 1.
    if (!engine::testing::XDisplay::Get().available()) {
        std::fprintf(stderr, "no X display: %s\n",
                     engine::testing::XDisplay::Get().reason().c_str());
        return 1;
    }
    Level l;
    level = &l;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The mesh numbers here are the renderer's own count, unlike the "meshes" counter above, which
    // is the number of Put() calls.
    std::printf(
        "meshes: %d (%d see-through), labels: %d\n",
        l.host.renderer().stats().opaqueMeshes + l.host.renderer().stats().transparentMeshes,
        l.host.renderer().stats().transparentMeshes, l.host.renderer().stats().labels);
    std::printf("draw calls per frame: %d\n", l.host.renderer().stats().drawCalls);
    level = nullptr;
    return l.ok ? 0 : 1;
}
