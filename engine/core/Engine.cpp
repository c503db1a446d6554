/*
 * Runs one engine: its clock, pointer input, systems and scene, advanced together by Frame. Each
 * frame goes through fixed phases that alternate between walking the systems and stepping the
 * scene's behaviours, with destruction last. Systems can be added or removed from inside a phase,
 * because changes to the list wait until no walk is under way. A process-wide pointer names the
 * current engine, and Frame, Quit and the destructor set it for their duration.
 */
#include "engine/core/Engine.hpp"

#include <algorithm>
#include <stdexcept>

#include "engine/core/MonoBehaviour.hpp"
#include "engine/core/detail/ObjectModel.hpp"

namespace engine {

static Engine* g_current = nullptr;

namespace detail {
// Scopes nest like a stack: each remembers the engine it replaced and puts it back on exit, also
// when an exception leaves the block.
CurrentEngineScope::CurrentEngineScope(Engine* engine) : previous_(g_current) {
    g_current = engine;
}
CurrentEngineScope::~CurrentEngineScope() {
    g_current = previous_;
}
}  // namespace detail

Engine::Engine() : previous_(g_current) {
    g_current = this;
}

Engine::~Engine() {
    {
        // Hooks that run during teardown can still reach this engine through Current(). The scene
        // goes first, while the systems its objects may use still exist.
        detail::CurrentEngineScope scope(this);
        scene_.DestroyAll();
        // The map holds plain pointers into the systems, so it is emptied before their owners are.
        systemsByType_.clear();
        joiningSystems_.clear();
        systems_.clear();
        leavingSystems_.clear();
    }
    // Whoever was current before this engine is again, unless that was this one.
    if (g_current == this)
        g_current = previous_;
}

Engine& Engine::Current() {
    if (!g_current)
        throw std::logic_error("engine: no engine exists");
    return *g_current;
}

Engine* Engine::CurrentOrNull() {
    return g_current;
}

void Engine::SetScreenSize(int width, int height) {
    // At least one pixel each way, so the camera's divisions by width and height never meet zero.
    screenWidth_ = std::max(1, width);
    screenHeight_ = std::max(1, height);
}

// --- systems --------------------------------------------------------------------------------

void Engine::AddSystem(std::type_index type, std::unique_ptr<EngineSystem> system) {
    if (systemsByType_.count(type))
        throw std::logic_error("engine: system added twice");
    // The type can be looked up at once, even while the system itself still waits to join.
    systemsByType_[type] = system.get();
    // The first tween or collider is often made inside another system's callback: the new
    // system waits until no phase walks the list, then takes part from the next phase.
    joiningSystems_.push_back(std::move(system));
    JoinSystems();
}

// Applies the pending changes to the system list: frees those leaving, drops empty slots, then
// merges and sorts the newcomers. During a walk it does nothing, since moving entries would upset
// the walker's index; the end of the outermost walk calls it again.
void Engine::JoinSystems() {
    if (systemWalks_ > 0)
        return;
    leavingSystems_.clear();
    // Must come before the sort, whose comparison dereferences every entry.
    std::erase(systems_, nullptr);
    if (joiningSystems_.empty())
        return;
    for (auto& s : joiningSystems_)
        systems_.push_back(std::move(s));
    joiningSystems_.clear();
    // Stable, so systems of equal order keep the sequence they joined in: a new system of order 10
    // lands after an existing 10 and before a 20.
    std::stable_sort(systems_.begin(), systems_.end(),
                     [](const auto& a, const auto& b) { return a->order() < b->order(); });
}

template <class F>
void Engine::ForEachSystem(F&& call) {
    // Systems added since the last walk take part from here, unless this walk is nested in
    // another.
    JoinSystems();
    ++systemWalks_;
    // A destructor lowers the count, so it stays right even if a callback throws. Walks can nest;
    // only when the count is back to 0 does JoinSystems act.
    struct WalkEnd {
        Engine& e;
        ~WalkEnd() {
            --e.systemWalks_;
            e.JoinSystems();
        }
    } end{*this};
    // A system removed during the walk leaves a null slot, which keeps the other indices in place
    // and is skipped.
    for (size_t i = 0; i < systems_.size(); ++i)
        if (EngineSystem* s = systems_[i].get())
            call(*s);
}

void Engine::RemoveSystem(EngineSystem* system) {
    for (auto it = systemsByType_.begin(); it != systemsByType_.end(); ++it)
        if (it->second == system) {
            systemsByType_.erase(it);
            break;
        }
    // A system may remove itself from inside its own hook: it is freed once the walk is over.
    for (auto* list : {&systems_, &joiningSystems_})
        for (auto& s : *list)
            if (s.get() == system)
                leavingSystems_.push_back(std::move(s));
    // A waiting system can be dropped at once; a null left here would later reach the sort in
    // JoinSystems.
    std::erase(joiningSystems_, nullptr);
    JoinSystems();
}

// --- the frame --------------------------------------------------------------------------------

void Engine::PollInput() {
    // Down and up last for a single frame, while held carries over until an Up event.
    pointer_.down = false;
    pointer_.up = false;
    pointerEvents_.clear();
    if (pointerSource_)
        pointerSource_->Poll(time_.unscaledTime, screenWidth_, screenHeight_, pointerEvents_);
    for (const PointerEvent& e : pointerEvents_) {
        pointer_.position = {e.x, e.y, 0.0f};
        if (e.type == PointerEvent::Type::Down) {
            pointer_.down = true;
            pointer_.held = true;
        } else if (e.type == PointerEvent::Type::Up) {
            // An Up with no press before it is ignored. A press and release in the same poll
            // leaves down and up both true and held false, so a quick tap is still seen.
            if (pointer_.held || pointer_.down)
                pointer_.up = true;
            pointer_.held = false;
        }
    }
}

void Engine::Frame(float dt) {
    detail::CurrentEngineScope scope(this);
    if (dt < 0.0f)
        dt = 0.0f;
    TimeState& t = time_;
    ++t.frameCount;
    t.unscaledDeltaTime = dt;
    t.unscaledTime += dt;
    // The cap applies after scaling and only to game time: with a cap of 0.1 and a scale of 1, a
    // dt of 0.5 gives a deltaTime of 0.1, while unscaledDeltaTime stays 0.5.
    t.deltaTime = std::min(dt * t.timeScale, t.maximumDeltaTime);
    // Kept apart because the fixed steps below overwrite deltaTime and need this value to restore
    // it.
    t.frameDeltaTime = t.deltaTime;
    t.time += t.deltaTime;

    // 1-2. Input and UI.
    FrameTimings::Lap lap(frameTimings_);
    PollInput();
    ForEachSystem([](EngineSystem& s) { s.OnInput(); });
    lap.To(FrameTimings::Input);
    ForEachSystem([](EngineSystem& s) { s.OnUI(); });
    lap.To(FrameTimings::Ui);

    // 3. Starts.
    scene_.RunPendingStarts();
    lap.To(FrameTimings::Starts);

    // 4. Fixed steps.
    t.accumulator += t.frameDeltaTime;
    // With a step of 0.02 and 0.05 accumulated, two steps run and 0.01 carries over. The epsilon
    // lets through a sum that rounding left just short of a step; the remainder may then fall
    // slightly below zero and is reset to 0.
    while (t.accumulator + TimeState::kEpsilon >= t.fixedDeltaTime) {
        t.accumulator -= t.fixedDeltaTime;
        if (t.accumulator < 0.0)
            t.accumulator = 0.0;
        t.inFixedTimeStep = true;
        t.deltaTime = t.fixedDeltaTime;
        t.fixedTime += t.fixedDeltaTime;
        // Objects made during one fixed step get their Start before the next step's FixedUpdate.
        scene_.RunPendingStarts();
        lap.To(FrameTimings::Starts);
        StepBehaviours(Component::kFixedUpdate, &Component::FixedUpdate);
        lap.To(FrameTimings::FixedUpdates);
        ForEachSystem([&t](EngineSystem& s) { s.OnFixedStep(t.fixedDeltaTime); });
        lap.To(FrameTimings::Physics);
        t.inFixedTimeStep = false;
        // Update and the later phases must see the frame's delta again, not the fixed one.
        t.deltaTime = t.frameDeltaTime;
    }

    // 5. Update.
    StepBehaviours(Component::kUpdate, &Component::Update);
    lap.To(FrameTimings::Updates);

    // 6. Routines.
    routines_.Run(false);
    lap.To(FrameTimings::Routines);

    // 7-8. Tweens, animation.
    ForEachSystem([&t](EngineSystem& s) { s.OnTweens(t.deltaTime, t.unscaledDeltaTime); });
    lap.To(FrameTimings::Tweens);
    ForEachSystem([&t](EngineSystem& s) { s.OnAnimation(t.deltaTime); });
    lap.To(FrameTimings::Animation);

    // 9. LateUpdate.
    StepBehaviours(Component::kLateUpdate, &Component::LateUpdate);
    lap.To(FrameTimings::LateUpdates);

    // 10. Render, then end-of-frame routines.
    ForEachSystem([](EngineSystem& s) { s.OnRender(); });
    lap.To(FrameTimings::Render);
    routines_.Run(true);
    lap.To(FrameTimings::EndOfFrame);

    // 11. Destruction.
    scene_.ProcessDestruction();
    routines_.Sweep();
    scene_.CompactLists();
    lap.To(FrameTimings::Destruction);
}

void Engine::StepBehaviours(Component::Step which, void (Component::*step)()) {
    // Only the behaviours whose class writes the step. Index loop over a list that may grow:
    // what is added now has not started, so waits.
    const std::vector<Component*>& behaviours = scene_.stepping(which);
    for (size_t i = 0; i < behaviours.size(); ++i) {
        Component* c = behaviours[i];
        // Checked right before each call, so a component switched off by an earlier one in the
        // same pass is skipped. The call through the member pointer is virtual and reaches the
        // class's own override.
        if (c && c->started_ && c->IsActiveAndEnabled())
            (c->*step)();
    }
}

// Tells behaviours on active objects that the application is quitting. Unlike the frame steps,
// this also reaches disabled components and those not yet started.
void Engine::Quit() {
    detail::CurrentEngineScope scope(this);
    const std::vector<Component*>& behaviours = scene_.behaviours();
    for (size_t i = 0; i < behaviours.size(); ++i) {
        Component* c = behaviours[i];
        if (c && c->gameObject()->activeInHierarchy())
            c->OnApplicationQuit();
    }
}

void Engine::NotifyDestroyed(Object* object) {
    // A system still joining may already hold the object (a collider made and destroyed in one
    // callback), so it hears of it too.
    ForEachSystem([object](EngineSystem& s) { s.OnObjectDestroyed(object); });
    // Outside a walk, ForEachSystem has already merged the waiting systems and this loop finds
    // none; it matters when an object is destroyed inside a system's callback.
    for (size_t i = 0; i < joiningSystems_.size(); ++i)
        if (EngineSystem* s = joiningSystems_[i].get())
            s->OnObjectDestroyed(object);
}

}  // namespace engine
