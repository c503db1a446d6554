#include "engine/core/Engine.hpp"

#include <algorithm>
#include <stdexcept>
#include <unordered_set>

#include "engine/core/Log.hpp"
#include "engine/core/MonoBehaviour.hpp"
#include "engine/core/reflect/Registry.hpp"

namespace engine {

static Engine* g_current = nullptr;

// Time comparisons allow for float steps that add up to a hair less than the goal.
static constexpr double kTimeEpsilon = 1e-6;

namespace {
// Makes an engine current for the duration of a call.
struct CurrentScope {
    explicit CurrentScope(Engine* e) : previous(g_current) { g_current = e; }
    ~CurrentScope() { g_current = previous; }
    Engine* previous;
};

template <class F>
void ForEachInTree(GameObject* root, F&& f) {
    f(root);
    // Copy: a callback may reparent or add children.
    const std::vector<Transform*> children = root->transform()->children();
    for (Transform* c : children)
        ForEachInTree(c->gameObject(), f);
}
}  // namespace

Engine::Engine() : previous_(g_current) {
    g_current = this;
}

Engine::~Engine() {
    CurrentScope scope(this);
    quitting_ = true;
    // By handle: a root's OnDestroy may destroy another root at once.
    std::vector<std::shared_ptr<ObjectHandle>> roots;
    for (GameObject* root : RootObjects())
        roots.push_back(root->handle());
    for (const auto& h : roots)
        if (h->object)
            DestroyObjectTree(static_cast<GameObject*>(h->object));
    for (auto& r : routines_)
        KillRoutine(*r);
    SweepRoutines();
    templates_.clear();
    assets_.clear();
    systemsByType_.clear();
    joiningSystems_.clear();
    systems_.clear();
    leavingSystems_.clear();
    if (g_current == this)
        g_current = previous_;
    // `scope` restores the engine that was current when the destructor began, unless it was us.
    if (scope.previous == this)
        scope.previous = previous_;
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
    screenWidth_ = std::max(1, width);
    screenHeight_ = std::max(1, height);
}

// --- systems --------------------------------------------------------------------------------

void Engine::AddSystem(std::type_index type, std::unique_ptr<EngineSystem> system) {
    if (systemsByType_.count(type))
        throw std::logic_error("engine: system added twice");
    systemsByType_[type] = system.get();
    // The first tween or collider is often made inside another system's callback: the new
    // system waits until no phase walks the list, then takes part from the next phase.
    joiningSystems_.push_back(std::move(system));
    JoinSystems();
}

void Engine::JoinSystems() {
    if (systemWalks_ > 0)
        return;
    leavingSystems_.clear();
    std::erase(systems_, nullptr);
    if (joiningSystems_.empty())
        return;
    for (auto& s : joiningSystems_)
        systems_.push_back(std::move(s));
    joiningSystems_.clear();
    std::stable_sort(systems_.begin(), systems_.end(),
                     [](const auto& a, const auto& b) { return a->order() < b->order(); });
}

template <class F>
void Engine::ForEachSystem(F&& call) {
    JoinSystems();
    ++systemWalks_;
    struct WalkEnd {
        Engine& e;
        ~WalkEnd() {
            --e.systemWalks_;
            e.JoinSystems();
        }
    } end{*this};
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
    std::erase(joiningSystems_, nullptr);
    JoinSystems();
}

// --- the frame --------------------------------------------------------------------------------

void Engine::PollInput() {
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
            if (pointer_.held || pointer_.down)
                pointer_.up = true;
            pointer_.held = false;
        }
    }
}

void Engine::Frame(float dt) {
    CurrentScope scope(this);
    if (dt < 0.0f)
        dt = 0.0f;
    TimeState& t = time_;
    ++t.frameCount;
    t.unscaledDeltaTime = dt;
    t.unscaledTime += dt;
    t.deltaTime = std::min(dt * t.timeScale, t.maximumDeltaTime);
    t.frameDeltaTime = t.deltaTime;
    t.time += t.deltaTime;

    // 1-2. Input and UI.
    PollInput();
    ForEachSystem([](EngineSystem& s) { s.OnInput(); });
    ForEachSystem([](EngineSystem& s) { s.OnUI(); });

    // 3. Starts.
    RunPendingStarts();

    // 4. Fixed steps.
    t.accumulator += t.frameDeltaTime;
    while (t.accumulator + kTimeEpsilon >= t.fixedDeltaTime) {
        t.accumulator -= t.fixedDeltaTime;
        if (t.accumulator < 0.0)
            t.accumulator = 0.0;
        t.inFixedTimeStep = true;
        t.deltaTime = t.fixedDeltaTime;
        t.fixedTime += t.fixedDeltaTime;
        RunPendingStarts();
        for (size_t i = 0; i < components_.size(); ++i) {
            Component* c = components_[i];
            if (c && c->started_ && c->IsActiveAndEnabled())
                c->FixedUpdate();
        }
        ForEachSystem([&t](EngineSystem& s) { s.OnFixedStep(t.fixedDeltaTime); });
        t.inFixedTimeStep = false;
        t.deltaTime = t.frameDeltaTime;
    }

    // 5. Update.
    for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i];
        if (c && c->started_ && c->IsActiveAndEnabled())
            c->Update();
    }

    // 6. Routines.
    RunRoutines(false);

    // 7-8. Tweens, animation.
    ForEachSystem([&t](EngineSystem& s) { s.OnTweens(t.deltaTime, t.unscaledDeltaTime); });
    ForEachSystem([&t](EngineSystem& s) { s.OnAnimation(t.deltaTime); });

    // 9. LateUpdate.
    for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i];
        if (c && c->started_ && c->IsActiveAndEnabled())
            c->LateUpdate();
    }

    // 10. Render, then end-of-frame routines.
    ForEachSystem([](EngineSystem& s) { s.OnRender(); });
    inEndOfFrame_ = true;
    RunRoutines(true);
    inEndOfFrame_ = false;

    // 11. Destruction.
    ProcessDestruction();
    SweepRoutines();
    CompactLists();
}

void Engine::Quit() {
    CurrentScope scope(this);
    for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i];
        if (c && c->gameObject()->activeInHierarchy())
            c->OnApplicationQuit();
    }
}

void Engine::AddPendingStart(Component* c) {
    if (c->creationIndex_ < pendingStartLast_)
        pendingStartSorted_ = false;
    pendingStartLast_ = std::max(pendingStartLast_, c->creationIndex_);
    pendingStart_.push_back(c);
}

void Engine::RunPendingStarts() {
    // An object made inactive and woken later still starts in its creation place.
    if (!pendingStartSorted_) {
        std::erase(pendingStart_, nullptr);
        std::stable_sort(pendingStart_.begin(), pendingStart_.end(),
                         [](const Component* a, const Component* b) {
                             return a->creationIndex_ < b->creationIndex_;
                         });
        pendingStartSorted_ = true;
    }
    // Starts may add components (and pending starts); those wait for the next pass.
    const size_t count = pendingStart_.size();
    bool any = false;
    for (size_t i = 0; i < count; ++i) {
        Component* c = pendingStart_[i];
        if (!c)
            continue;
        if (c->started_) {
            pendingStart_[i] = nullptr;
            any = true;
            continue;
        }
        if (!c->IsActiveAndEnabled())
            continue;
        c->started_ = true;
        pendingStart_[i] = nullptr;
        any = true;
        c->Start();
    }
    if (any)
        std::erase(pendingStart_, nullptr);
}

void Engine::CompactLists() {
    if (!listsDirty_)
        return;
    listsDirty_ = false;
    std::erase(components_, nullptr);
    std::erase(pendingStart_, nullptr);
    std::erase_if(objects_, [](const auto& o) { return !o; });
}

// --- objects ----------------------------------------------------------------------------------

GameObject* Engine::NewObject(std::string name, Transform* parent, bool isTemplate) {
    auto go = std::unique_ptr<GameObject>(new GameObject(*this, std::move(name), isTemplate));
    GameObject* raw = go.get();
    raw->transform_ = raw->AddComponent<Transform>();
    (isTemplate ? templates_ : objects_).push_back(std::move(go));
    if (parent) {
        AwakeSuspension suspend(*this);
        raw->transform_->SetParent(parent, false);
    }
    return raw;
}

GameObject* Engine::CreateGameObject(std::string name, Transform* parent) {
    const bool isTemplate = parent && parent->gameObject()->IsTemplate();
    GameObject* go = NewObject(std::move(name), parent, isTemplate);
    return go;
}

GameObject* Engine::CreateTemplate(std::string name) {
    return NewObject(std::move(name), nullptr, true);
}

GameObject* Engine::FindTemplate(std::string_view name) const {
    for (const auto& t : templates_)
        if (t && !t->transform()->parent() && t->name() == name)
            return t.get();
    return nullptr;
}

void Engine::RemoveTemplate(GameObject* root) {
    if (!root || !root->IsTemplate())
        return;
    std::unordered_set<GameObject*> tree;
    ForEachInTree(root, [&](GameObject* o) { tree.insert(o); });
    if (Transform* p = root->transform()->parent())
        p->RemoveChild(root->transform());
    std::vector<std::unique_ptr<GameObject>> doomed;
    for (auto& t : templates_)
        if (tree.count(t.get()))
            doomed.push_back(std::move(t));
    std::erase_if(templates_, [](const auto& t) { return !t; });
}

Asset* Engine::AddAsset(std::unique_ptr<Asset> asset) {
    Asset* raw = asset.get();
    assets_.push_back(std::move(asset));
    return raw;
}

std::vector<Asset*> Engine::FindAssets(std::string_view name) const {
    std::vector<Asset*> out;
    for (const auto& a : assets_)
        if (a->name() == name)
            out.push_back(a.get());
    return out;
}

Asset* Engine::FindAsset(std::string_view name) const {
    for (const auto& a : assets_)
        if (a->name() == name)
            return a.get();
    return nullptr;
}

void Engine::RegisterComponent(Component* c) {
    if (dynamic_cast<Transform*>(c))
        return;
    c->creationIndex_ = nextCreationIndex_++;
    // Only behaviours written for the game get the frame calls; the engine's own components
    // (bodies, colliders, renderers, widgets) are driven by their systems, so the per-frame
    // loops stay proportional to the game's behaviours.
    if (dynamic_cast<MonoBehaviour*>(c))
        components_.push_back(c);
    GameObject* go = c->gameObject();
    if (awakeSuspended_ == 0 && go->activeInHierarchy()) {
        c->awoken_ = true;
        AddPendingStart(c);
        c->Awake();
        if (c->IsEnabled() && go->activeInHierarchy() && !c->enabledCalled_) {
            c->enabledCalled_ = true;
            c->OnEnable();
        }
    }
}

void Engine::WakeTree(GameObject* root) {
    ForEachInTree(root, [this](GameObject* o) {
        if (!o->activeInHierarchy())
            return;
        // Index loop: an Awake may add components, which wake themselves.
        for (size_t i = 0; i < o->components_.size(); ++i) {
            Component* c = o->components_[i].get();
            if (dynamic_cast<Transform*>(c))
                continue;
            if (!c->awoken_) {
                c->awoken_ = true;
                AddPendingStart(c);
                c->Awake();
            }
            if (c->IsEnabled() && o->activeInHierarchy() && !c->enabledCalled_) {
                c->enabledCalled_ = true;
                c->OnEnable();
            }
        }
    });
}

void Engine::AwakeTrees(const std::vector<GameObject*>& roots) {
    CurrentScope scope(this);
    for (GameObject* r : roots)
        if (r)
            WakeTree(r);
}

void Engine::OnActiveChanged(GameObject* object, bool wasActiveInHierarchy) {
    if (awakeSuspended_ > 0)
        return;
    if (!wasActiveInHierarchy && object->activeInHierarchy()) {
        WakeTree(object);
    } else if (wasActiveInHierarchy && !object->activeInHierarchy()) {
        ForEachInTree(object, [this](GameObject* o) {
            for (size_t i = 0; i < o->components_.size(); ++i) {
                Component* c = o->components_[i].get();
                if (c->enabledCalled_) {
                    c->enabledCalled_ = false;
                    c->OnDisable();
                }
            }
        });
        StopRoutinesInTree(object);
    }
}

void Engine::OnParentChanged(GameObject* object) {
    const bool was = object->activeInHierarchy();
    object->RefreshActiveInHierarchy();
    if (!object->IsTemplate() && was != object->activeInHierarchy())
        OnActiveChanged(object, was);
}

void Engine::OnEnabledChanged(Component* c) {
    if (awakeSuspended_ > 0 || !c->awoken_ || !c->gameObject()->activeInHierarchy())
        return;
    if (c->IsEnabled() && !c->enabledCalled_) {
        c->enabledCalled_ = true;
        c->OnEnable();
    } else if (!c->IsEnabled() && c->enabledCalled_) {
        c->enabledCalled_ = false;
        c->OnDisable();
    }
}

int Engine::RootSiblingIndex(const GameObject* object) const {
    int index = 0;
    for (const auto& o : objects_) {
        if (!o || o->transform()->parent())
            continue;
        if (o.get() == object)
            return index;
        ++index;
    }
    return -1;
}

std::vector<GameObject*> Engine::RootObjects() const {
    std::vector<GameObject*> out;
    for (const auto& o : objects_)
        if (o && !o->transform()->parent())
            out.push_back(o.get());
    return out;
}

size_t Engine::objectCount() const {
    size_t n = 0;
    for (const auto& o : objects_)
        n += o != nullptr;
    return n;
}

GameObject* Engine::Find(std::string_view name) const {
    for (const auto& o : objects_)
        if (o && o->activeInHierarchy() && o->name() == name)
            return o.get();
    return nullptr;
}

std::vector<GameObject*> Engine::FindGameObjectsWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    for (const auto& o : objects_)
        if (o && o->activeInHierarchy() && o->tag() == tag)
            out.push_back(o.get());
    return out;
}

// --- instantiate ------------------------------------------------------------------------------

namespace {
struct CloneJob {
    const Component* from;
    Component* to;
    const TypeInfo* info;
};
}  // namespace

static GameObject* CloneTree(Engine& engine, const GameObject* src, Transform* parent,
                             CloneMap& map, std::vector<CloneJob>& jobs, bool asTemplate = false) {
    GameObject* dst = asTemplate && !parent ? engine.CreateTemplate(src->name())
                                            : engine.CreateGameObject(src->name(), parent);
    dst->SetTag(src->tag());
    dst->SetLayer(src->layer());
    Transform* t = dst->transform();
    t->SetLocalPosition(src->transform()->localPosition());
    t->SetLocalRotation(src->transform()->localRotation());
    t->SetLocalScale(src->transform()->localScale());
    map.Add(src, dst);
    map.Add(src->transform(), t);
    for (const auto& c : src->components()) {
        if (dynamic_cast<const Transform*>(c.get()))
            continue;
        const TypeInfo* info = Registry::Instance().FindFor(*c);
        if (!info || !info->create)
            throw std::logic_error(std::string("Instantiate: component type ") + typeid(*c).name() +
                                   " of '" + src->name() +
                                   "' is not registered and cannot be copied");
        std::unique_ptr<Object> made = info->create();
        auto* comp = dynamic_cast<Component*>(made.get());
        if (!comp)
            throw std::logic_error("Instantiate: " + info->name + " is not a component");
        made.release();
        if (auto* b = dynamic_cast<const Behaviour*>(c.get()))
            static_cast<Behaviour*>(comp)->SetEnabled(b->enabled());
        dst->AddComponent(std::unique_ptr<Component>(comp));
        map.Add(c.get(), comp);
        jobs.push_back({c.get(), comp, info});
    }
    for (Transform* child : src->transform()->children())
        CloneTree(engine, child->gameObject(), t, map, jobs);
    // The awake suspension held by the caller keeps this from waking anything yet.
    dst->SetActive(src->activeSelf());
    return dst;
}

// Once the whole copy exists, so a reference into it can be mapped to its copy.
static void CopyFields(const std::vector<CloneJob>& jobs, const CloneMap& map) {
    for (const CloneJob& j : jobs) {
        const void* from = j.info->self(const_cast<Component*>(j.from));
        void* to = j.info->self(j.to);
        for (const FieldInfo& f : j.info->fields)
            f.copy(from, to, map);
    }
}

GameObject* Engine::InstantiateImpl(const GameObject* original, Transform* parent,
                                    const Vector3* position, const Quaternion* rotation) {
    if (!original)
        throw std::invalid_argument("Instantiate: the original is null");
    CurrentScope scope(this);
    GameObject* root;
    {
        AwakeSuspension suspend(*this);
        CloneMap map;
        std::vector<CloneJob> jobs;
        root = CloneTree(*this, original, parent, map, jobs);
        CopyFields(jobs, map);
        if (position)
            root->transform()->SetPosition(*position);
        if (rotation)
            root->transform()->SetRotation(*rotation);
    }
    if (root->activeInHierarchy() && awakeSuspended_ == 0)
        WakeTree(root);
    return root;
}

std::vector<GameObject*> Engine::CloneTrees(const std::vector<const GameObject*>& originals,
                                            Transform* parent, bool asTemplates) {
    CurrentScope scope(this);
    AwakeSuspension suspend(*this);
    CloneMap map;
    std::vector<CloneJob> jobs;
    std::vector<GameObject*> roots;
    for (const GameObject* original : originals) {
        if (!original)
            throw std::invalid_argument("CloneTrees: an original is null");
        roots.push_back(CloneTree(*this, original, parent, map, jobs, asTemplates));
    }
    // Fields last: a reference may point into a tree copied after the one holding it.
    CopyFields(jobs, map);
    return roots;
}

GameObject* Engine::Instantiate(const GameObject* original, Transform* parent) {
    return InstantiateImpl(original, parent, nullptr, nullptr);
}

GameObject* Engine::Instantiate(const GameObject* original, const Vector3& position,
                                const Quaternion& rotation, Transform* parent) {
    return InstantiateImpl(original, parent, &position, &rotation);
}

// --- destroy ----------------------------------------------------------------------------------

void Engine::Destroy(Object* object, float delay) {
    if (!object)
        return;
    if (dynamic_cast<Transform*>(object)) {
        CoreLog(LogLevel::Error, "Destroy: a Transform cannot be destroyed; destroy its object");
        return;
    }
    if (delay > 0.0f) {
        delayedDestroys_.push_back({time_.time + delay, object->handle()});
        return;
    }
    if (object->destroyPending_)
        return;
    object->destroyPending_ = true;
    destroyQueue_.push_back(object->handle());
}

void Engine::DestroyImmediate(Object* object) {
    if (!object)
        return;
    CurrentScope scope(this);
    DestroyNow(object);
}

void Engine::ProcessDestruction() {
    if (!delayedDestroys_.empty()) {
        for (size_t i = 0; i < delayedDestroys_.size(); ++i) {
            DelayedDestroy& d = delayedDestroys_[i];
            if (!d.target)
                continue;
            if (!d.target->object) {
                d.target.reset();
                continue;
            }
            if (time_.time + kTimeEpsilon >= d.due) {
                Destroy(d.target->object);
                d.target.reset();
            }
        }
        std::erase_if(delayedDestroys_, [](const DelayedDestroy& d) { return !d.target; });
    }
    // Destroying a parent frees children that may be queued too, and the callbacks may queue
    // more; each pass takes what was queued before it.
    while (!destroyQueue_.empty()) {
        destroyBatch_.swap(destroyQueue_);
        for (auto& h : destroyBatch_)
            if (h->object)
                DestroyNow(h->object);
        destroyBatch_.clear();
    }
}

void Engine::NotifyDestroyed(Object* object) {
    // A system still joining may already hold the object (a collider made and destroyed in one
    // callback), so it hears of it too.
    ForEachSystem([object](EngineSystem& s) { s.OnObjectDestroyed(object); });
    for (size_t i = 0; i < joiningSystems_.size(); ++i)
        if (EngineSystem* s = joiningSystems_[i].get())
            s->OnObjectDestroyed(object);
}

void Engine::DestroyNow(Object* object) {
    if (auto* go = dynamic_cast<GameObject*>(object)) {
        if (go->IsTemplate())
            RemoveTemplate(go);
        else
            DestroyObjectTree(go);
    } else if (auto* c = dynamic_cast<Component*>(object)) {
        DestroyComponent(c);
    } else if (auto* a = dynamic_cast<Asset*>(object)) {
        NotifyDestroyed(a);
        std::erase_if(assets_, [a](const auto& p) { return p.get() == a; });
    }
}

void Engine::DestroyComponent(Component* c) {
    if (dynamic_cast<Transform*>(c))
        return;
    GameObject* go = c->gameObject();
    if (go->IsTemplate()) {
        std::erase_if(go->components_, [c](const auto& p) { return p.get() == c; });
        return;
    }
    if (c->enabledCalled_) {
        c->enabledCalled_ = false;
        c->OnDisable();
    }
    auto* mb = dynamic_cast<MonoBehaviour*>(c);
    if (mb)
        StopRoutinesOf(mb);
    if (c->awoken_)
        c->OnDestroy();
    // Again: OnDisable or OnDestroy may have started routines on the way out.
    if (mb)
        StopRoutinesOf(mb);
    NotifyDestroyed(c);
    for (auto& p : components_)
        if (p == c)
            p = nullptr;
    for (auto& p : pendingStart_)
        if (p == c)
            p = nullptr;
    listsDirty_ = true;
    std::erase_if(go->components_, [c](const auto& p) { return p.get() == c; });
}

void Engine::DestroyObjectTree(GameObject* root) {
    // Already gone, or being destroyed by an outer call.
    if (!root->transform())
        return;
    // By handle: an OnDisable or OnDestroy may destroy part of the tree, or all of it, at once.
    const std::shared_ptr<ObjectHandle> rootHandle = root->handle();
    std::vector<std::shared_ptr<ObjectHandle>> handles;
    ForEachInTree(root, [&](GameObject* o) { handles.push_back(o->handle()); });
    auto eachComponent = [&](auto&& call) {
        for (const auto& h : handles) {
            auto* o = static_cast<GameObject*>(h->object);
            for (size_t i = 0; o && i < o->components_.size(); ++i) {
                call(o->components_[i].get());
                o = static_cast<GameObject*>(h->object);
            }
        }
    };
    eachComponent([](Component* c) {
        if (c->enabledCalled_) {
            c->enabledCalled_ = false;
            c->OnDisable();
        }
    });
    if (!rootHandle->object)
        return;
    StopRoutinesInTree(root);
    eachComponent([](Component* c) {
        if (c->awoken_) {
            c->awoken_ = false;
            c->OnDestroy();
        }
    });
    if (!rootHandle->object)
        return;
    // Callbacks may have destroyed parts of the tree already; take it anew.
    std::vector<GameObject*> tree;
    ForEachInTree(root, [&](GameObject* o) { tree.push_back(o); });
    std::unordered_set<const Object*> doomed;
    for (GameObject* o : tree) {
        doomed.insert(o);
        for (const auto& c : o->components_) {
            doomed.insert(c.get());
            NotifyDestroyed(c.get());
        }
        NotifyDestroyed(o);
    }
    // Routines started by OnDisable or OnDestroy on the way out end with their objects.
    for (auto& r : routines_)
        if (*r->alive && doomed.count(r->owner))
            KillRoutine(*r);
    for (auto& p : components_)
        if (p && doomed.count(p))
            p = nullptr;
    for (auto& p : pendingStart_)
        if (p && doomed.count(p))
            p = nullptr;
    listsDirty_ = true;
    if (Transform* parent = root->transform()->parent())
        parent->RemoveChild(root->transform());
    std::vector<std::unique_ptr<GameObject>> freed;
    for (auto& o : objects_)
        if (o && doomed.count(o.get()))
            freed.push_back(std::move(o));
    // Children before parents, so no object outlives its parent.
    std::reverse(freed.begin(), freed.end());
    freed.clear();
}

// --- routines ---------------------------------------------------------------------------------

Coroutine Engine::StartRoutine(MonoBehaviour* owner, Routine routine) {
    CurrentScope scope(this);
    if (!owner || !owner->gameObject()->activeInHierarchy()) {
        CoreLog(LogLevel::Error, "StartCoroutine: '" +
                                     (owner ? owner->gameObject()->name() : std::string("?")) +
                                     "' is inactive; the routine does not run");
        return {};
    }
    Routine::Handle h = routine.Release();
    if (!h)
        return {};
    auto rec = std::make_unique<RoutineRecord>();
    rec->handle = h;
    rec->owner = owner;
    rec->alive = std::make_shared<bool>(true);
    RoutineRecord* raw = rec.get();
    routines_.push_back(std::move(rec));
    Coroutine result(raw->alive);
    ResumeRoutine(*raw);
    return result;
}

void Engine::AdoptChildRoutine(Routine::Handle parent, Routine::Handle child) {
    RoutineRecord* parentRec = nullptr;
    for (auto& r : routines_)
        if (r->handle == parent)
            parentRec = r.get();
    auto rec = std::make_unique<RoutineRecord>();
    rec->handle = child;
    rec->owner = parentRec ? parentRec->owner : nullptr;
    rec->alive = std::make_shared<bool>(true);
    rec->parentRecord = parentRec;
    routines_.push_back(std::move(rec));
}

void Engine::ResumeRoutine(RoutineRecord& rec) {
    if (!rec.handle || rec.handle.done() || !*rec.alive)
        return;
    RoutineRecord* prev = currentRoutine_;
    currentRoutine_ = &rec;
    rec.handle.promise().wait = WaitKind::None;
    rec.handle.resume();
    currentRoutine_ = prev;
    if (auto error = rec.handle.promise().error) {
        rec.handle.promise().error = nullptr;
        KillRoutine(rec);
        std::rethrow_exception(error);
    }
}

void Engine::RunRoutines(bool endOfFrame) {
    const TimeState& t = time_;
    for (size_t i = 0; i < routines_.size(); ++i) {
        RoutineRecord& r = *routines_[i];
        if (!*r.alive || !r.handle || r.handle.done())
            continue;
        auto& p = r.handle.promise();
        bool ready = false;
        switch (p.wait) {
            case WaitKind::NextFrame:
                ready = !endOfFrame && t.frameCount > p.waitFrame;
                break;
            case WaitKind::Seconds:
                ready = !endOfFrame && t.time - p.waitStart + kTimeEpsilon >= p.waitDuration;
                break;
            case WaitKind::SecondsRealtime:
                ready =
                    !endOfFrame && t.unscaledTime - p.waitStart + kTimeEpsilon >= p.waitDuration;
                break;
            case WaitKind::EndOfFrame:
                ready = endOfFrame && t.frameCount > p.waitFrame;
                break;
            case WaitKind::Until:
                ready = !endOfFrame && p.until && (*p.until)();
                break;
            case WaitKind::None:
            case WaitKind::Child:
                break;
        }
        if (ready)
            ResumeRoutine(r);
    }
}

void Engine::KillRoutine(RoutineRecord& rec) {
    // Frames are freed by the sweep at the end of the frame, never while a routine may be
    // running; a dead routine is simply never resumed again.
    if (rec.alive)
        *rec.alive = false;
    for (auto& r : routines_)
        if (r->parentRecord == &rec) {
            if (r->handle)
                r->handle.promise().parent = {};
            r->parentRecord = nullptr;
            KillRoutine(*r);
        }
}

void Engine::SweepRoutines() {
    bool any = false;
    for (auto& r : routines_) {
        const bool done = r->handle && r->handle.done();
        if (!done && *r->alive)
            continue;
        if (done) {
            for (auto& c : routines_)
                if (c->parentRecord == r.get())
                    c->parentRecord = nullptr;
            if (r->handle.promise().error)
                CoreLog(LogLevel::Error, "a waiting routine ended with an exception");
        }
        *r->alive = false;
        if (r->handle)
            r->handle.destroy();
        r->handle = {};
        any = true;
    }
    if (any)
        std::erase_if(routines_, [](const auto& r) { return !r->handle; });
}

void Engine::StopRoutine(const Coroutine& coroutine) {
    if (!coroutine.alive_ || !*coroutine.alive_)
        return;
    for (auto& r : routines_)
        if (r->alive == coroutine.alive_) {
            KillRoutine(*r);
            return;
        }
}

void Engine::StopRoutinesOf(const MonoBehaviour* owner) {
    for (size_t i = 0; i < routines_.size(); ++i)
        if (routines_[i]->owner == owner && *routines_[i]->alive)
            KillRoutine(*routines_[i]);
}

void Engine::StopRoutinesInTree(GameObject* object) {
    if (routines_.empty())
        return;
    ForEachInTree(object, [this](GameObject* o) {
        for (const auto& c : o->components_)
            if (auto* mb = dynamic_cast<MonoBehaviour*>(c.get()))
                StopRoutinesOf(mb);
    });
}

size_t Engine::runningRoutineCount() const {
    size_t n = 0;
    for (const auto& r : routines_)
        n += (*r->alive && r->handle && !r->handle.done());
    return n;
}

}  // namespace engine
