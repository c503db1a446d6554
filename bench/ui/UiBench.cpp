// Frame cost of a game-sized UI (HUD, popups, about 60 objects on two canvases) with the
// finger dragging across it: the UI phase's hit tests and dispatch, and the draw list, against a
// bare loop copying the same number of precomputed commands; and the heap allocations of a
// steady frame.

#include <benchmark/benchmark.h>
#include "bench/support/AllocationCounter.hpp"

#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/Engine.hpp"
#include "engine/core/reflect/CoreTypes.hpp"
#include "engine/ui/UISystem.hpp"

namespace {

using namespace engine;
using namespace engine::ui;

constexpr float kDt = 1.0f / 60.0f;

// A finger that goes down, sweeps across the screen and lifts, over and over.
class SweepingFinger final : public PointerSource {
public:
    // Adds exactly one event per call and goes by the number of calls, not the time passed in. A
    // cycle is 60 polls: Down at phase 0 on the left edge, Move for 58 polls, Up at phase 59. On a
    // width of 1200, phase 30 gives x = 600. Half height is where the button rows lie, so the
    // sweep runs along them.
    void Poll(double, int width, int height, std::vector<PointerEvent>& out) override {
        const int phase = frame_++ % 60;
        const float x = static_cast<float>(width) * static_cast<float>(phase) / 60.0f;
        const float y = static_cast<float>(height) * 0.5f;
        const auto type = phase == 0    ? PointerEvent::Type::Down
                          : phase == 59 ? PointerEvent::Type::Up
                                        : PointerEvent::Type::Move;
        out.push_back({type, x, y});
    }

private:
    int frame_ = 0;
};

// Callers pass equal anchors for pieces of a fixed size, and {0, 0} to {1, 1} for those that
// follow the size of their parent.
RectTransform* MakeRect(Engine& e, const char* name, Transform* parent, Vector2 anchorMin,
                        Vector2 anchorMax, Vector2 position, Vector2 size) {
    GameObject* go = e.CreateGameObject(name, parent);
    auto* rt = go->AddComponent<RectTransform>();
    rt->SetAnchorMin(anchorMin);
    rt->SetAnchorMax(anchorMax);
    rt->SetAnchoredPosition(position);
    rt->SetSizeDelta(size);
    return rt;
}

// Two canvases with the same content, 33 objects each: root, panel, six icons with counts, bar,
// fill, eight buttons with labels, and a toggle. The button callbacks capture this, so a Hud must
// stay at one address once built.
struct Hud {
    Engine engine;
    UISystem* ui = nullptr;
    std::vector<UIDrawCommand> list;
    int clicks = 0;
    std::vector<Subscription> subs;

    Hud() {
        RegisterCoreTypes();
        RegisterUiTypes();
        engine.SetPointerSource(std::make_shared<SweepingFinger>());
        for (int c = 0; c < 2; ++c) {
            GameObject* root = engine.CreateGameObject(c == 0 ? "Hud" : "Popups");
            root->AddComponent<RectTransform>();
            // The second canvas, Popups, gets the higher sort order; its panel is also the only
            // one with a CanvasGroup.
            root->AddComponent<Canvas>()->SetSortOrder(c);
            Transform* parent = root->transform();
            // A panel with a row of icon + counter pairs, a slider, a toggle and buttons.
            RectTransform* panel =
                MakeRect(engine, "Panel", parent, {0, 0}, {1, 1}, {0, 0}, {-80, -80});
            panel->gameObject()->AddComponent<Image>()->SetColor({0, 0, 0, 0.3f});
            if (c == 1)
                panel->gameObject()->AddComponent<CanvasGroup>()->SetAlpha(0.9f);
            // Icons 64 wide stand 160 apart, x = 80 to 880, leaving room for the count hung on the
            // right edge of each.
            for (int i = 0; i < 6; ++i) {
                RectTransform* icon = MakeRect(engine, "Icon", panel->transform(), {0, 1}, {0, 1},
                                               {80.0f + 160.0f * i, -80}, {64, 64});
                icon->gameObject()->AddComponent<Image>()->SetSprite(i % 2 ? "wood" : "axe");
                RectTransform* count = MakeRect(engine, "Count", icon->transform(), {1, 0.5f},
                                                {1, 0.5f}, {50, 0}, {90, 60});
                count->gameObject()->AddComponent<Text>()->SetText("1234");
            }
            RectTransform* bar = MakeRect(engine, "Progress", panel->transform(), {0.5f, 1},
                                          {0.5f, 1}, {0, -200}, {800, 40});
            bar->gameObject()->AddComponent<Image>();
            Slider* slider = bar->gameObject()->AddComponent<Slider>();
            // The fill is a child of the bar and is handed to the slider before the value is set.
            RectTransform* fill =
                MakeRect(engine, "Fill", bar->transform(), {0, 0}, {1, 1}, {0, 0}, {0, 0});
            fill->gameObject()->AddComponent<Image>();
            slider->SetFillRect(fill);
            slider->SetValue(0.3f);
            // Buttons 100 wide at a step of 110 leave gaps of 10, so the finger keeps entering and
            // leaving targets as it moves. Their centres run from -400 to 370 around the middle.
            for (int i = 0; i < 8; ++i) {
                RectTransform* b = MakeRect(engine, "Button", panel->transform(), {0.5f, 0.5f},
                                            {0.5f, 0.5f}, {-400.0f + 110.0f * i, 0}, {100, 100});
                b->gameObject()->AddComponent<Image>()->SetSprite("rounded");
                Button* button = b->gameObject()->AddComponent<Button>();
                // The subscription is kept in subs for as long as the Hud lives.
                subs.push_back(button->onClick.Subscribe([this] { ++clicks; }));
                RectTransform* label =
                    MakeRect(engine, "Label", b->transform(), {0, 0}, {1, 1}, {0, 0}, {0, 0});
                label->gameObject()->AddComponent<Text>()->SetText("Go");
            }
            RectTransform* t = MakeRect(engine, "Toggle", panel->transform(), {1, 1}, {1, 1},
                                        {-80, -80}, {120, 120});
            t->gameObject()->AddComponent<Image>();
            t->gameObject()->AddComponent<Toggle>();
        }
        ui = &UISystem::For(engine);
        // Warms up before anything is timed: 120 frames, with the draw list built into the same
        // vector that the benchmarks and main reuse later.
        for (int i = 0; i < 120; ++i) {
            engine.Frame(kDt);
            ui->BuildDrawList(list);
        }
    }
};

// Built on first use, so its warm-up runs wherever it is first asked for. All users share this one
// instance, and finger position and clicks carry over from one to the next. It is never deleted,
// so no teardown runs at exit.
Hud& TheHud() {
    static Hud* hud = new Hud();
    return *hud;
}

// Times a whole engine frame, not the UI alone. Subtract BM_EngineFrameWithoutUi to get the share
// of the UI.
void BM_UiPhase(benchmark::State& state) {
    Hud& h = TheHud();
    for (auto _ : state)
        h.engine.Frame(kDt);
    state.counters["objects"] = static_cast<double>(h.engine.objectCount());
}
BENCHMARK(BM_UiPhase);

void BM_EngineFrameWithoutUi(benchmark::State& state) {
    // An engine with no objects but the same kind of finger, so the cost of polling the pointer is
    // in both measurements and cancels out. The lambda runs once, before the timed loop.
    static Engine* bare = [] {
        auto* e = new Engine();
        e->SetPointerSource(std::make_shared<SweepingFinger>());
        return e;
    }();
    for (auto _ : state)
        bare->Frame(kDt);
}
BENCHMARK(BM_EngineFrameWithoutUi);

void BM_BuildDrawList(benchmark::State& state) {
    Hud& h = TheHud();
    for (auto _ : state) {
        // No frame is stepped in between, so each iteration builds the list from the same UI
        // state.
        h.ui->BuildDrawList(h.list);
        benchmark::DoNotOptimize(h.list.data());
    }
    state.counters["commands"] = static_cast<double>(h.list.size());
}
BENCHMARK(BM_BuildDrawList);

// The same commands, already computed, copied into a list: the floor for any draw list.
void BM_BareDrawListCopy(benchmark::State& state) {
    Hud& h = TheHud();
    // The constructor of Hud has already filled the list, so there are commands to copy even when
    // this benchmark runs by itself.
    const std::vector<UIDrawCommand> ready = h.list;
    std::vector<UIDrawCommand> out;
    out.reserve(ready.size());
    for (auto _ : state) {
        // clear() keeps the reserved capacity, so the loop measures copying without any
        // allocation.
        out.clear();
        for (const UIDrawCommand& c : ready)
            out.push_back(c);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_BareDrawListCopy);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    Hud& h = TheHud();
    constexpr int kFrames = 600;
    // Counted by hand instead of with AllocationsOverFrames(), which steps frames only; here the
    // draw list of each frame belongs to the cost as well. The benchmark library has shut down by
    // now, so its own allocations stay out.
    const long long before = bench::AllocationCount();
    for (int i = 0; i < kFrames; ++i) {
        h.engine.Frame(kDt);
        h.ui->BuildDrawList(h.list);
    }
    // Taken before printing, so that whatever printf allocates is not charged to the frames.
    const long long frameAllocations = bench::AllocationCount() - before;
    std::printf("draw commands: %zu, clicks so far: %d\n", h.list.size(), h.clicks);
    // Kept as the last output, since scripts read it as the closing line.
    bench::PrintAllocationsPerFrame(frameAllocations, kFrames);
    return 0;
}
