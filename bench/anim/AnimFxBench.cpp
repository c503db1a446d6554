// Frame cost of 100 animated rigs (a run cycle under a looping chop layer, with events and
// trails) and 30 particle effects, against a bare loop writing the same bones, and the heap
// allocations of a steady frame.

#include <benchmark/benchmark.h>
#include "bench/support/AllocationCounter.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <utility>
#include <vector>

#include "engine/anim/Animator.hpp"
#include "engine/anim/AnimatorSystem.hpp"
#include "engine/content/FieldCodec.hpp"
#include "engine/core/Engine.hpp"
#include "engine/core/reflect/CoreTypes.hpp"
#include "engine/fx/FxSystem.hpp"
#include "engine/fx/ParticleSystem.hpp"
#include "engine/fx/TrailRenderer.hpp"

namespace {

using namespace engine;

constexpr int kRigs = 100;
constexpr int kEffects = 30;
constexpr float kDt = 1.0f / 60.0f;

// A run cycle on the legs and arms, and a chop layer swinging the right arm that raises two
// events per swing and loops, like a character chopping through a wall of trees.
constexpr const char* kController = R"({
  "parameters": [{"name": "Run", "type": "Trigger"}, {"name": "Chop", "type": "Bool"}],
  "clips": [
    {"name": "Idle", "length": 2, "bones": {"Hips": {"position": [[0, [0, 0.8, 0]]]}}},
    {"name": "Run", "length": 0.6,
     "bones": {"Hips": {"position": [[0, [0, 0.78, 0]], [0.15, [0, 0.86, 0]], [0.3, [0, 0.78, 0]],
                                     [0.45, [0, 0.86, 0]], [0.6, [0, 0.78, 0]]]},
               "Hips/LegL": {"rotation": [[0, [-35, 0, 0]], [0.3, [35, 0, 0]], [0.6, [-35, 0, 0]]]},
               "Hips/LegR": {"rotation": [[0, [35, 0, 0]], [0.3, [-35, 0, 0]], [0.6, [35, 0, 0]]]},
               "Hips/Spine/ArmL": {"rotation": [[0, [30, 0, 0]], [0.3, [-30, 0, 0]], [0.6, [30, 0, 0]]]},
               "Hips/Spine/ArmR": {"rotation": [[0, [-30, 0, 0]], [0.3, [30, 0, 0]], [0.6, [-30, 0, 0]]]}},
     "events": [{"time": 0, "function": "OnStep"}, {"time": 0.3, "function": "OnStep"}]},
    {"name": "Chop", "length": 0.6, "interpolation": "Linear",
     "bones": {"Hips/Spine": {"rotation": [[0, [8, 0, 0]], [0.18, [-8, 55, 0]], [0.3, [14, -15, 0]],
                                           [0.6, [8, 0, 0]]]},
               "Hips/Spine/ArmR": {"rotation": [[0, [-30, 0, 6]], [0.18, [-125, 0, 30]],
                                                [0.3, [-80, 0, 0]], [0.6, [-20, 0, 6]]]}},
     "events": [{"time": 0.3, "function": "HitTree"}, {"time": 0.57, "function": "FinishChoppingTree"}]}
  ],
  "layers": [
    {"name": "Base", "defaultState": "Idle",
     "states": [{"name": "Idle", "clip": "Idle"}, {"name": "Run", "clip": "Run"}],
     "transitions": [{"from": "Idle", "to": "Run", "conditions": [{"parameter": "Run"}]}]},
    {"name": "Chop", "weight": 1, "defaultState": "Empty",
     "states": [{"name": "Empty"}, {"name": "Chop", "clip": "Chop"}],
     "transitions": [{"from": "Empty", "to": "Chop", "conditions": [{"parameter": "Chop"}]}]}
  ]})";

// Lets the controller be read straight from kController. Errors are printed and reading goes on; a
// deferred reference is dropped and its callback never called, so the JSON must not depend on one.
struct Context : ReadContext {
    void Error(const std::string& m) override {
        std::fprintf(stderr, "controller: %s\n", m.c_str());
    }
    void PushPath(const std::string&) override {}
    void PopPath() override {}
    void DeferReference(const std::string&, const char*, std::function<bool(Object*)>) override {}
};

// The world all the benchmarks share. The event handlers capture `this`, so a Scene must stay at
// the address where it was built.
struct Scene {
    Engine engine;
    std::vector<Animator*> animators;
    std::vector<Transform*> legs;
    // Counts the events of all rigs since construction, warm-up included, so a reader takes the
    // difference of two readings.
    long long events = 0;

    Scene() {
        RegisterCoreTypes();
        RegisterFxTypes();
        RegisterAnimTypes();
        auto c = std::make_unique<AnimatorController>();
        c->SetName("Bench");
        Context ctx;
        c->ReadJson(Json::parse(kController), ctx);
        // The engine takes the asset over; one controller and one trail material serve all the
        // rigs.
        auto* controller = static_cast<AnimatorController*>(engine.AddAsset(std::move(c)));
        auto* trailMaterial = static_cast<Material*>(
            engine.AddAsset(std::make_unique<Material>(Color::white(), RenderMode::Transparent)));
        for (int i = 0; i < kRigs; ++i) {
            GameObject* root = engine.CreateGameObject("Rig");
            // Ten rigs to a row: rig 37 stands at x = 7, z = 3.
            root->transform()->SetPosition(
                {static_cast<float>(i % 10), 0, static_cast<float>(i / 10)});
            // These names and their nesting have to match the bone paths in kController and those
            // looked up in BM_BareLoopSameBones, such as "Hips/Spine/ArmR".
            Transform* hips = engine.CreateGameObject("Hips", root->transform())->transform();
            Transform* spine = engine.CreateGameObject("Spine", hips)->transform();
            engine.CreateGameObject("ArmL", spine);
            Transform* arm = engine.CreateGameObject("ArmR", spine)->transform();
            legs.push_back(engine.CreateGameObject("LegL", hips)->transform());
            engine.CreateGameObject("LegR", hips);
            // No clip has keys for the blade; it moves because it hangs from the swinging right
            // arm, which gives its trail something to draw.
            GameObject* blade = engine.CreateGameObject("Blade", arm);
            blade->transform()->SetLocalPosition({0, -0.9f, 0});
            blade->AddComponent<TrailRenderer>()->SetSharedMaterial(trailMaterial);
            auto* a = root->AddComponent<Animator>();
            a->SetController(controller);
            for (const char* e : {"OnStep", "HitTree", "FinishChoppingTree"})
                a->AddEventHandler(e, a, [this] { ++events; });
            // The controller has no transition back to Idle or Empty, so setting these once keeps
            // both layers busy for every later frame.
            a->SetTrigger("Run");
            a->SetBool("Chop", true);
            animators.push_back(a);
        }
        for (int i = 0; i < kEffects; ++i) {
            // At 60 frames a second a rate of 60 is one new particle a frame, besides the burst of
            // 10; the cap of 100 bounds the load.
            auto* p = engine.CreateGameObject("Effect")->AddComponent<ParticleSystem>();
            p->looping = true;
            p->emissionRate = 60.0f;
            p->bursts = {{0.0f, 10}};
            p->gravityModifier = 1.0f;
            p->maxParticles = 100;
            p->Play();
        }
        // Past the first frames every list and trail has its size.
        for (int i = 0; i < 240; ++i)
            engine.Frame(kDt);
    }
};

// Built on the first call, ahead of that caller's timed loop. It is never deleted, so no teardown
// runs at exit, and each benchmark goes on from the state the one before left.
Scene& TheScene() {
    static Scene* scene = new Scene();
    return *scene;
}

// The whole frame, so it includes the work the two phase benchmarks below time separately.
void BM_EngineFrameWithRigsAndEffects(benchmark::State& state) {
    Scene& s = TheScene();
    for (auto _ : state)
        s.engine.Frame(kDt);
    state.counters["rigs"] = kRigs;
    state.counters["effects"] = kEffects;
}
BENCHMARK(BM_EngineFrameWithRigsAndEffects);

// Steps the animators alone, outside Engine::Frame. The system is looked up once, before the timed
// loop.
void BM_AnimationPhase(benchmark::State& state) {
    Scene& s = TheScene();
    AnimatorSystem& system = s.engine.GetOrAddSystem<AnimatorSystem>();
    for (auto _ : state)
        system.OnAnimation(kDt);
}
BENCHMARK(BM_AnimationPhase);

// No animator runs between these calls, so the blades hold their last pose while the effects
// advance.
void BM_EffectsPhase(benchmark::State& state) {
    Scene& s = TheScene();
    FxSystem& system = s.engine.GetOrAddSystem<FxSystem>();
    for (auto _ : state)
        system.OnAnimation(kDt);
}
BENCHMARK(BM_EffectsPhase);

// The animators' work written by hand, no more: the run layer's keys on the legs and arms
// (one slerp between the keys either side, smoothed) and the hips' height; the chop layer's
// keys over the spine and right arm (linear), which its weight of 1 takes as they are, without
// a blend; then every bone's rotation and position written, the rest pose for what no key
// moves. The ratio to BM_AnimationPhase is the controller's overhead (state machines, events,
// finding the keys, rest poses).
namespace bare {

// One rotation key; Sample needs a list of them in rising time order.
struct Key {
    float time;
    Quaternion rotation;
};

// Walks to the first key at or after `time`, or to the last one, and blends from the key before
// it. It needs at least two keys, and neighbours with different times, or the division has a zero
// divisor. Times outside the keys are clamped to the nearest end. For keys at 0, 0.3 and 0.6, time
// 0.375 stops at i = 2 with u = 0.25.
Quaternion Sample(const std::vector<Key>& keys, float time, bool smooth) {
    size_t i = 1;
    while (i + 1 < keys.size() && keys[i].time < time)
        ++i;
    const Key& a = keys[i - 1];
    const Key& b = keys[i];
    float u = std::clamp((time - a.time) / (b.time - a.time), 0.0f, 1.0f);
    // Eases in and out, with no slope at either key: 0.25 becomes about 0.156, while 0, 0.5 and 1
    // stay put.
    if (smooth)
        u = u * u * (3.0f - 2.0f * u);
    return Quaternion::Slerp(a.rotation, b.rotation, u);
}

// Converts the Euler angles once, before timing starts, so that Sample has only the slerp to pay
// for.
std::vector<Key> Keys(std::initializer_list<std::pair<float, Vector3>> keys) {
    std::vector<Key> out;
    for (const auto& [t, euler] : keys)
        out.push_back({t, Quaternion::Euler(euler)});
    return out;
}

// The bones of one rig that the loop writes. The pointers are borrowed from the shared scene.
struct Rig {
    Transform* hips;
    Transform* spine;
    Transform* armL;
    Transform* armR;
    Transform* legL;
    Transform* legR;
};

}  // namespace bare

// Writes to the scene's own transforms, so both sides of the comparison touch the same objects in
// the same hierarchy.
void BM_BareLoopSameBones(benchmark::State& state) {
    using namespace bare;
    Scene& s = TheScene();
    std::vector<Rig> rigs;
    // Paths are resolved here to keep the name searches out of the timed loop.
    for (Animator* a : s.animators) {
        Transform* r = a->transform();
        rigs.push_back({r->Find("Hips"), r->Find("Hips/Spine"), r->Find("Hips/Spine/ArmL"),
                        r->Find("Hips/Spine/ArmR"), r->Find("Hips/LegL"), r->Find("Hips/LegR")});
    }
    // These tables repeat the keys of the Run and Chop clips in kController; a change to one side
    // has to be made on the other, or the two benchmarks no longer do the same work.
    const auto legL = Keys({{0, {-35, 0, 0}}, {0.3f, {35, 0, 0}}, {0.6f, {-35, 0, 0}}});
    const auto legR = Keys({{0, {35, 0, 0}}, {0.3f, {-35, 0, 0}}, {0.6f, {35, 0, 0}}});
    const auto armL = Keys({{0, {30, 0, 0}}, {0.3f, {-30, 0, 0}}, {0.6f, {30, 0, 0}}});
    const auto armR = Keys({{0, {-30, 0, 0}}, {0.3f, {30, 0, 0}}, {0.6f, {-30, 0, 0}}});
    const auto chopSpine =
        Keys({{0, {8, 0, 0}}, {0.18f, {-8, 55, 0}}, {0.3f, {14, -15, 0}}, {0.6f, {8, 0, 0}}});
    const auto chopArm =
        Keys({{0, {-30, 0, 6}}, {0.18f, {-125, 0, 30}}, {0.3f, {-80, 0, 0}}, {0.6f, {-20, 0, 6}}});
    // The hips' heights at 0, 0.15, 0.3, 0.45 and 0.6 s, evenly spaced, so the segment can be
    // computed without a search.
    const float heights[] = {0.78f, 0.86f, 0.78f, 0.86f, 0.78f};
    const Vector3 zero = Vector3::zero();
    float t = 0.0f;
    for (auto _ : state) {
        // One clock serves both layers because both clips last 0.6 s.
        t = std::fmod(t + kDt, 0.6f);
        for (const Rig& r : rigs) {
            // The limit of 3 keeps segment + 1 inside the five heights even if the division rounds
            // up to 4 near the end. At t = 0.2 the segment is 1 and u is 0.333, smoothed to 0.259,
            // which puts the hips at about 0.839.
            const int segment = std::min(3, static_cast<int>(t / 0.15f));
            float u = (t - 0.15f * static_cast<float>(segment)) / 0.15f;
            u = u * u * (3.0f - 2.0f * u);
            const Vector3 hips(0, heights[segment] + (heights[segment + 1] - heights[segment]) * u,
                               0);
            const Quaternion legLNow = Sample(legL, t, true);
            const Quaternion legRNow = Sample(legR, t, true);
            const Quaternion armLNow = Sample(armL, t, true);
            // The run layer's, then covered by the chop layer's.
            Quaternion covered = Sample(armR, t, true);
            // Nothing reads this result, so without the call the compiler could drop the slerp and
            // the loop would look cheaper than the layered work it stands for.
            benchmark::DoNotOptimize(covered);
            const Quaternion spineNow = Sample(chopSpine, t, false);
            const Quaternion armRNow = Sample(chopArm, t, false);
            // Constants are enough for the rest pose: no key turns the hips or moves the other
            // bones, and the scene leaves their local transforms at the default.
            r.hips->SetLocalRotation(Quaternion::identity());
            r.hips->SetLocalPosition(hips);
            r.spine->SetLocalRotation(spineNow);
            r.spine->SetLocalPosition(zero);
            r.armL->SetLocalRotation(armLNow);
            r.armL->SetLocalPosition(zero);
            r.armR->SetLocalRotation(armRNow);
            r.armR->SetLocalPosition(zero);
            r.legL->SetLocalRotation(legLNow);
            r.legL->SetLocalPosition(zero);
            r.legR->SetLocalRotation(legRNow);
            r.legR->SetLocalPosition(zero);
        }
        // Makes the compiler treat the written transforms as read, so the stores of one pass
        // cannot be removed because the next overwrites them.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BareLoopSameBones);

}  // namespace

// Has its own main because the event and allocation counts are taken after the timed runs, outside
// the benchmark library's loops.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // If the command line filtered out every benchmark, the scene is built and warmed up here.
    Scene& s = TheScene();
    constexpr int kFrames = 600;
    // Read before the counted frames; the 600 frames are 10 s of game time, over 16 lengths of the
    // 0.6 s clips.
    const long long eventsBefore = s.events;
    const long long frameAllocations = bench::AllocationsOverFrames(s.engine, kFrames, kDt);
    // Printed only after counting has finished, so the output's own allocations stay out of the
    // figure.
    std::printf("rigs: %d, effects: %d, animation events in %d frames: %lld\n", kRigs, kEffects,
                kFrames, s.events - eventsBefore);
    bench::PrintAllocationsPerFrame(frameAllocations, kFrames);
    return 0;
}
