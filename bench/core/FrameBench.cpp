// Frame cost of a scene of 1,000 objects each with a behaviour whose per-frame steps are empty,
// and the heap allocations of a steady frame (there must be none).

#include <benchmark/benchmark.h>
#include "bench/support/AllocationCounter.hpp"

#include <cstdio>

#include "engine/core/Engine.hpp"
#include "engine/core/reflect/CoreTypes.hpp"

namespace {

using namespace engine;

constexpr int kCount = 1000;
constexpr float kDt = 1.0f / 60.0f;

class Idle : public MonoBehaviour {
public:
    void Update() override {}
    void LateUpdate() override {}
    void FixedUpdate() override {}
};

struct Scene {
    Engine engine;

    Scene() {
        RegisterCoreTypes();
        // Half are roots, half children, as a level's objects are.
        Transform* parent = nullptr;
        for (int i = 0; i < kCount; ++i) {
            GameObject* o = engine.CreateGameObject("o", (i % 2 == 1) ? parent : nullptr);
            o->AddComponent<Idle>();
            parent = o->transform();
        }
        // Past the first frames every Start has run and every list has its size.
        for (int i = 0; i < 120; ++i)
            engine.Frame(kDt);
    }
};

Scene& TheScene() {
    static Scene* scene = new Scene();
    return *scene;
}

void BM_Frame1000Behaviours(benchmark::State& state) {
    Scene& s = TheScene();
    for (auto _ : state)
        s.engine.Frame(kDt);
    state.counters["objects"] = static_cast<double>(s.engine.objectCount());
}
BENCHMARK(BM_Frame1000Behaviours);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    Scene& s = TheScene();
    constexpr int kFrames = 600;
    const long long total = bench::AllocationsOverFrames(s.engine, kFrames, kDt);
    bench::PrintAllocationsPerFrame(total, kFrames);
    return 0;
}
