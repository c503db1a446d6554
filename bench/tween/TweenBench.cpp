// Frame cost of 1,000 running tweens and sequences, against a bare loop doing the same easing
// and transform writes, and the heap allocations of a steady frame.

#include <benchmark/benchmark.h>
#include "bench/support/AllocationCounter.hpp"

#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/core/Engine.hpp"
#include "engine/core/MonoBehaviour.hpp"
#include "engine/core/Ref.hpp"
#include "engine/core/Routine.hpp"
#include "engine/core/reflect/CoreTypes.hpp"
#include "engine/tween/Tween.hpp"
#include "engine/tween/TweenSystem.hpp"

namespace {

using namespace engine;
using namespace engine::tween;

constexpr int kCount = 1000;
constexpr float kDt = 1.0f / 60.0f;

// 1,000 endless tweens and sequences over 1,000 transforms, a mix like a busy level's.
struct Scene {
    Engine engine;
    std::vector<Transform*> transforms;
    std::vector<float> values;
    int callbacks = 0;

    Scene() : values(kCount, 0.0f) {
        RegisterCoreTypes();
        for (int i = 0; i < kCount; ++i)
            transforms.push_back(engine.CreateGameObject("t")->transform());
        for (int i = 0; i < kCount; ++i) {
            Transform* t = transforms[static_cast<size_t>(i)];
            const float d = 0.3f + 0.001f * static_cast<float>(i);
            switch (i % 10) {
                case 0:
                case 1:
                case 2:
                case 3:
                    DOLocalMove(t, Vector3(1, 2, 3), d).SetLoops(-1, LoopType::Yoyo);
                    break;
                case 4:
                    DOMoveY(t, 2.0f, d).SetLoops(-1, LoopType::Restart).SetEase(Ease::InQuad);
                    break;
                case 5:
                    DOLocalRotate(t, Vector3(0, 180, 0), d).SetLoops(-1, LoopType::Yoyo);
                    break;
                case 6:
                    DOScale(t, 1.2f, d).SetLoops(-1, LoopType::Yoyo).SetEase(Ease::InOutCubic);
                    break;
                case 7: {
                    float* v = &values[static_cast<size_t>(i)];
                    To([v] { return *v; }, [v](float x) { *v = x; }, 1.0f, d)
                        .SetLoops(-1, LoopType::Yoyo)
                        .SetUpdate(true);
                    break;
                }
                default: {
                    Sequence s = NewSequence();
                    s.Append(DOLocalMoveX(t, 1.0f, d))
                        .Join(DOLocalRotate(t, Vector3(0, 90, 0), d))
                        .AppendCallback([this] { ++callbacks; })
                        .Append(DOLocalMoveX(t, 0.0f, d).SetEase(Ease::Linear))
                        .SetLoops(-1, LoopType::Restart);
                    break;
                }
            }
        }
        // Past the first frames every tween has started and every pool has its size.
        for (int i = 0; i < 120; ++i)
            engine.Frame(kDt);
    }
};

Scene& TheScene() {
    static Scene* scene = new Scene();
    return *scene;
}

void BM_EngineFrameWithTweens(benchmark::State& state) {
    Scene& s = TheScene();
    for (auto _ : state)
        s.engine.Frame(kDt);
    state.counters["tweens"] = s.engine.GetOrAddSystem<TweenSystem>().world().ActiveCount();
}
BENCHMARK(BM_EngineFrameWithTweens);

void BM_TweenPhase(benchmark::State& state) {
    Scene& s = TheScene();
    TweenSystem& system = s.engine.GetOrAddSystem<TweenSystem>();
    for (auto _ : state)
        system.OnTweens(kDt, kDt);
}
BENCHMARK(BM_TweenPhase);

// 1,000 endless yoyo local moves alone, through the library and as a bare loop doing the same
// easing and writes: the ratio of the two is the library's overhead.
struct MovesOnly {
    Engine engine;
    std::vector<Transform*> transforms;

    MovesOnly() {
        RegisterCoreTypes();
        for (int i = 0; i < kCount; ++i)
            transforms.push_back(engine.CreateGameObject("t")->transform());
        for (Transform* t : transforms)
            DOLocalMove(t, Vector3(1, 2, 3), 0.5f).SetLoops(-1, LoopType::Yoyo);
        for (int i = 0; i < 120; ++i)
            engine.Frame(kDt);
    }
};

MovesOnly& TheMoves() {
    static MovesOnly* moves = new MovesOnly();
    return *moves;
}

void BM_TweenPhaseMovesOnly(benchmark::State& state) {
    MovesOnly& m = TheMoves();
    TweenSystem& system = m.engine.GetOrAddSystem<TweenSystem>();
    for (auto _ : state)
        system.OnTweens(kDt, kDt);
}
BENCHMARK(BM_TweenPhaseMovesOnly);

void BM_BareLoopMovesOnly(benchmark::State& state) {
    MovesOnly& m = TheMoves();
    std::vector<double> elapsed(kCount, 0.0);
    const Vector3 from(0, 0, 0);
    const Vector3 to(1, 2, 3);
    for (auto _ : state) {
        for (size_t k = 0; k < elapsed.size(); ++k) {
            elapsed[k] += kDt;
            const double loop = std::floor(elapsed[k] / 0.5);
            double share = (elapsed[k] - loop * 0.5) / 0.5;
            if (static_cast<long long>(loop) & 1)
                share = 1.0 - share;
            const float e = Evaluate(Ease::OutQuad, static_cast<float>(share));
            m.transforms[k]->SetLocalPosition(from + (to - from) * e);
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BareLoopMovesOnly);

// What a busy moment of play makes every frame, as the game makes it: a sequence flying a piece
// to the bag (move, turn and scale, then a callback holding two references), a delayed call, and
// a waiting routine; each ends some frames later. Once as many have run at once as will, making
// more allocates nothing.
struct Churn {
    struct Maker : MonoBehaviour {
        int landed = 0;
        Routine Wait() {
            co_await WaitForSeconds(0.2f);
            ++landed;
        }
    };

    Engine engine;
    std::vector<Transform*> pieces;
    Maker* maker = nullptr;
    size_t next = 0;

    Churn() {
        RegisterCoreTypes();
        for (int i = 0; i < 64; ++i)
            pieces.push_back(engine.CreateGameObject("piece")->transform());
        maker = engine.CreateGameObject("maker")->AddComponent<Maker>();
        engine.Frame(kDt);
    }
    void Frame() {
        Transform* t = pieces[next++ % pieces.size()];
        Ref<Transform> piece(t);
        Ref<Maker> self(maker);
        Sequence s = NewSequence();
        s.Append(DOLocalMove(t, Vector3(0, 1, 0), 0.4f))
            .Join(DOLocalRotate(t, Vector3::zero(), 0.4f))
            .Join(DOScale(t, 0.5f, 0.4f))
            .AppendCallback([self, piece] {
                if (self && piece)
                    ++self->landed;
            });
        DelayedCall(0.3f, [self] {
            if (self)
                ++self->landed;
        });
        maker->StartCoroutine(maker->Wait());
        engine.Frame(kDt);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    Scene& s = TheScene();
    constexpr int kFrames = 600;
    const long long frameAllocations = bench::AllocationsOverFrames(s.engine, kFrames, kDt);
    std::printf("running tweens and sequences: %d, sequence callbacks so far: %d\n",
                s.engine.GetOrAddSystem<TweenSystem>().world().ActiveCount(), s.callbacks);

    Churn churn;
    for (int i = 0; i < 120; ++i)
        churn.Frame();
    const long long churnBefore = bench::AllocationCount();
    for (int i = 0; i < kFrames; ++i)
        churn.Frame();
    const long long churnAllocations = bench::AllocationCount() - churnBefore;
    std::printf(
        "a sequence, a delayed call and a routine made every frame: %lld allocations "
        "over %d frames (%d landed)\n",
        churnAllocations, kFrames, churn.maker->landed);
    bench::PrintAllocationsPerFrame(frameAllocations, kFrames);
    return 0;
}
