#include "engine/core/SceneGraph.hpp"

#include <algorithm>
#include <stdexcept>
#include <typeinfo>
#include <unordered_set>

#include "engine/core/Engine.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/MonoBehaviour.hpp"
#include "engine/core/detail/ObjectModel.hpp"
#include "engine/core/reflect/Registry.hpp"

namespace engine {

namespace {
// Transform is final, so its exact type says it (and costs less than a cast that fails).
bool IsTransform(const Object* o) {
    return typeid(*o) == typeid(Transform);
}
}  // namespace

// Parents before children, in child order. The children of an object are taken right after
// its own call, so a callback may reparent or add children as it goes.
template <class F>
void SceneGraph::ForEachInTree(GameObject* root, F&& f) {
    const size_t depth = treeWalkDepth_++;
    struct DepthEnd {
        size_t& depth;
        ~DepthEnd() { --depth; }
    } end{treeWalkDepth_};
    if (treeWalkStacks_.size() <= depth)
        treeWalkStacks_.resize(depth + 1);
    // By index: a nested walk may grow the list of stacks.
    treeWalkStacks_[depth].clear();
    treeWalkStacks_[depth].push_back(root);
    while (!treeWalkStacks_[depth].empty()) {
        GameObject* o = treeWalkStacks_[depth].back();
        treeWalkStacks_[depth].pop_back();
        f(o);
        const std::vector<Transform*>& children = o->transform()->children();
        for (size_t i = children.size(); i-- > 0;)
            treeWalkStacks_[depth].push_back(children[i]->gameObject());
    }
}

namespace {
// While held, new components are not awoken; the caller wakes the tree afterwards.
struct AwakeHold {
    explicit AwakeHold(SceneGraph& s) : scene(s) { scene.SuspendAwake(); }
    ~AwakeHold() { scene.ResumeAwake(); }
    SceneGraph& scene;
};
}  // namespace

SceneGraph::~SceneGraph() {
    DestroyAll();
}

void SceneGraph::DestroyAll() {
    // By handle: a root's OnDestroy may destroy another root at once.
    std::vector<std::shared_ptr<ObjectHandle>> roots;
    for (GameObject* root : RootObjects())
        roots.push_back(root->handle());
    for (const auto& h : roots)
        if (h->object)
            DestroyObjectTree(static_cast<GameObject*>(h->object));
    engine_.routines().StopEverything();
    engine_.routines().Sweep();
    templates_.clear();
    assets_.clear();
}

void SceneGraph::UnloadContent() {
    detail::CurrentEngineScope scope(&engine_);
    std::vector<std::shared_ptr<ObjectHandle>> roots;
    for (GameObject* root : RootObjects())
        roots.push_back(root->handle());
    for (const auto& h : roots)
        if (h->object)
            DestroyNow(h->object);
    std::vector<GameObject*> templateRoots;
    for (const auto& t : templates_)
        if (t && !t->transform()->parent())
            templateRoots.push_back(t.get());
    for (GameObject* root : templateRoots)
        RemoveTemplate(root);
    while (!assets_.empty())
        DestroyNow(assets_.back().get());
}

void SceneGraph::AddPendingStart(Component* c) {
    if (c->creationIndex_ < pendingStartLast_)
        pendingStartSorted_ = false;
    pendingStartLast_ = std::max(pendingStartLast_, c->creationIndex_);
    c->startQueued_ = true;
    pendingStart_.push_back(c);
}

void SceneGraph::UnparkStart(Component* c) {
    if (!c->startParked_)
        return;
    c->startParked_ = false;
    if (!c->started_)
        AddPendingStart(c);
}

void SceneGraph::RunPendingStarts() {
    // An object made inactive and woken later still starts in its creation place.
    if (!pendingStartSorted_) {
        std::erase(pendingStart_, nullptr);
        // Creation indices are unique, so any sort gives the one order (and this one does
        // not allocate).
        std::sort(pendingStart_.begin(), pendingStart_.end(),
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
        pendingStart_[i] = nullptr;
        c->startQueued_ = false;
        any = true;
        if (c->started_)
            continue;
        if (!c->IsActiveAndEnabled()) {
            // Back on the list when it is enabled or its object activated.
            c->startParked_ = true;
            continue;
        }
        c->started_ = true;
        c->Start();
    }
    if (any)
        std::erase(pendingStart_, nullptr);
    if (pendingStart_.empty())
        pendingStartLast_ = 0;
}

void SceneGraph::CompactLists() {
    if (!listsDirty_)
        return;
    listsDirty_ = false;
    std::erase(pendingStart_, nullptr);
    // The freed slots are dropped once they are an eighth of what the lists hold, so removal
    // costs the same however many objects stay.
    if (freedSlots_ * 8 < objects_.size() + behaviours_.size())
        return;
    freedSlots_ = 0;
    std::erase_if(objects_, [](const auto& o) { return !o; });
    for (size_t i = 0; i < objects_.size(); ++i)
        objects_[i]->sceneSlot_ = static_cast<uint32_t>(i);
    std::erase(behaviours_, nullptr);
    for (size_t i = 0; i < behaviours_.size(); ++i)
        behaviours_[i]->behaviourSlot_ = static_cast<uint32_t>(i);
    for (int s = 0; s < Component::kStepCount; ++s) {
        std::erase(stepLists_[s], nullptr);
        for (size_t i = 0; i < stepLists_[s].size(); ++i)
            stepLists_[s][i]->stepSlots_[s] = static_cast<uint32_t>(i);
    }
}

void SceneGraph::Unlist(Component* c) {
    if (c->behaviourSlot_ != Component::kNoSlot) {
        behaviours_[c->behaviourSlot_] = nullptr;
        c->behaviourSlot_ = Component::kNoSlot;
        ++freedSlots_;
    }
    for (int s = 0; s < Component::kStepCount; ++s)
        if (c->stepSlots_[s] != Component::kNoSlot) {
            stepLists_[s][c->stepSlots_[s]] = nullptr;
            c->stepSlots_[s] = Component::kNoSlot;
            ++freedSlots_;
        }
    // The pending list holds only what may start at the next pass, so it is short.
    if (c->startQueued_) {
        for (auto& p : pendingStart_)
            if (p == c)
                p = nullptr;
        c->startQueued_ = false;
    }
    c->startParked_ = false;
    listsDirty_ = true;
}

// --- objects ----------------------------------------------------------------------------------

GameObject* SceneGraph::NewObject(std::string name, Transform* parent, bool isTemplate) {
    auto go = std::unique_ptr<GameObject>(new GameObject(engine_, std::move(name), isTemplate));
    GameObject* raw = go.get();
    raw->transform_ = raw->AddComponent<Transform>();
    if (!isTemplate) {
        raw->handle();  // made now, so holding on to it in play takes no memory then
        raw->sceneSlot_ = static_cast<uint32_t>(objects_.size());
        ++liveObjects_;
    }
    (isTemplate ? templates_ : objects_).push_back(std::move(go));
    if (parent) {
        AwakeHold suspend(*this);
        raw->transform_->SetParent(parent, false);
    }
    return raw;
}

GameObject* SceneGraph::CreateGameObject(std::string name, Transform* parent) {
    const bool isTemplate = parent && parent->gameObject()->IsTemplate();
    GameObject* go = NewObject(std::move(name), parent, isTemplate);
    return go;
}

GameObject* SceneGraph::CreateTemplate(std::string name) {
    return NewObject(std::move(name), nullptr, true);
}

GameObject* SceneGraph::FindTemplate(std::string_view name) const {
    for (const auto& t : templates_)
        if (t && !t->transform()->parent() && t->name() == name)
            return t.get();
    return nullptr;
}

void SceneGraph::RemoveTemplate(GameObject* root) {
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

Asset* SceneGraph::AddAsset(std::unique_ptr<Asset> asset) {
    Asset* raw = asset.get();
    assets_.push_back(std::move(asset));
    return raw;
}

std::vector<Asset*> SceneGraph::FindAssets(std::string_view name) const {
    std::vector<Asset*> out;
    for (const auto& a : assets_)
        if (a->name() == name)
            out.push_back(a.get());
    return out;
}

Asset* SceneGraph::FindAsset(std::string_view name) const {
    for (const auto& a : assets_)
        if (a->name() == name)
            return a.get();
    return nullptr;
}

void SceneGraph::RegisterComponent(Component* c) {
    if (IsTransform(c))
        return;
    c->creationIndex_ = nextCreationIndex_++;
    // Only behaviours written for the game get the frame calls; the engine's own components
    // (bodies, colliders, renderers, widgets) are driven by their systems, so the per-frame
    // loops stay proportional to the game's behaviours.
    if (c->isMonoBehaviour_) {
        c->behaviourSlot_ = static_cast<uint32_t>(behaviours_.size());
        behaviours_.push_back(c);
        for (int s = 0; s < Component::kStepCount; ++s)
            if (c->steps_ & (1u << s)) {
                c->stepSlots_[s] = static_cast<uint32_t>(stepLists_[s].size());
                stepLists_[s].push_back(c);
            }
    }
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

void SceneGraph::WakeTree(GameObject* root) {
    ForEachInTree(root, [this](GameObject* o) {
        if (!o->activeInHierarchy())
            return;
        // Index loop: an Awake may add components, which wake themselves.
        for (size_t i = 0; i < o->components_.size(); ++i) {
            Component* c = o->components_[i].get();
            if (IsTransform(c))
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

void SceneGraph::AwakeTrees(const std::vector<GameObject*>& roots) {
    detail::CurrentEngineScope scope(&engine_);
    for (GameObject* r : roots)
        if (r)
            WakeTree(r);
}

void SceneGraph::OnActiveChanged(GameObject* object, bool wasActiveInHierarchy) {
    // What waits for its Start off the list may start now (the pass parks it again if not).
    if (!wasActiveInHierarchy && object->activeInHierarchy())
        ForEachInTree(object, [this](GameObject* o) {
            for (const auto& c : o->components_)
                UnparkStart(c.get());
        });
    if (awakeSuspended_ > 0)
        return;
    if (!wasActiveInHierarchy && object->activeInHierarchy()) {
        WakeTree(object);
    } else if (wasActiveInHierarchy && !object->activeInHierarchy()) {
        ForEachInTree(object, [&](GameObject* o) {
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

void SceneGraph::OnParentChanged(GameObject* object) {
    const bool was = object->activeInHierarchy();
    object->RefreshActiveInHierarchy();
    if (!object->IsTemplate() && was != object->activeInHierarchy())
        OnActiveChanged(object, was);
}

void SceneGraph::OnEnabledChanged(Component* c) {
    if (c->IsEnabled())
        UnparkStart(c);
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

int SceneGraph::RootSiblingIndex(const GameObject* object) const {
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

std::vector<GameObject*> SceneGraph::RootObjects() const {
    std::vector<GameObject*> out;
    for (const auto& o : objects_)
        if (o && !o->transform()->parent())
            out.push_back(o.get());
    return out;
}

size_t SceneGraph::objectCount() const {
    return liveObjects_;
}

GameObject* SceneGraph::Find(std::string_view name) const {
    for (const auto& o : objects_)
        if (o && o->activeInHierarchy() && o->name() == name)
            return o.get();
    return nullptr;
}

std::vector<GameObject*> SceneGraph::FindGameObjectsWithTag(std::string_view tag) const {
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

static GameObject* CloneTree(SceneGraph& scene, const GameObject* src, Transform* parent,
                             CloneMap& map, std::vector<CloneJob>& jobs, bool asTemplate = false) {
    GameObject* dst = asTemplate && !parent ? scene.CreateTemplate(src->name())
                                            : scene.CreateGameObject(src->name(), parent);
    dst->SetTag(src->tag());
    dst->SetLayer(src->layer());
    Transform* t = dst->transform();
    t->SetLocalPosition(src->transform()->localPosition());
    t->SetLocalRotation(src->transform()->localRotation());
    t->SetLocalScale(src->transform()->localScale());
    map.Add(src, dst);
    map.Add(src->transform(), t);
    dst->ReserveComponents(src->components().size());
    for (const auto& c : src->components()) {
        if (IsTransform(c.get()))
            continue;
        const TypeInfo* info = Registry::Instance().FindFor(*c);
        const Component& original = *c;
        if (!info || !info->create)
            throw std::logic_error(std::string("Instantiate: component type ") +
                                   typeid(original).name() + " of '" + src->name() +
                                   "' is not registered and cannot be copied");
        std::unique_ptr<Object> made = info->create();
        auto* comp = info->isComponent ? static_cast<Component*>(made.get()) : nullptr;
        if (!comp)
            throw std::logic_error("Instantiate: " + info->name + " is not a component");
        made.release();
        // Only a behaviour can be off, and the copy is of the same type.
        if (comp->IsEnabled() != c->IsEnabled())
            static_cast<Behaviour*>(comp)->SetEnabled(c->IsEnabled());
        dst->AddComponent(std::unique_ptr<Component>(comp));
        map.Add(c.get(), comp);
        jobs.push_back({c.get(), comp, info});
    }
    for (Transform* child : src->transform()->children())
        CloneTree(scene, child->gameObject(), t, map, jobs);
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
            CopyField(f, from, to, map);
    }
}

GameObject* SceneGraph::Instantiate(const GameObject* original, Transform* parent,
                                    const Vector3* position, const Quaternion* rotation) {
    if (!original)
        throw std::invalid_argument("Instantiate: the original is null");
    detail::CurrentEngineScope scope(&engine_);
    GameObject* root;
    {
        AwakeHold suspend(*this);
        CloneMap map;
        std::vector<CloneJob> jobs;
        root = CloneTree(*this, original, parent, map, jobs);
        map.Sort();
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

std::vector<GameObject*> SceneGraph::CloneTrees(const std::vector<const GameObject*>& originals,
                                                Transform* parent, bool asTemplates) {
    detail::CurrentEngineScope scope(&engine_);
    AwakeHold suspend(*this);
    CloneMap map;
    std::vector<CloneJob> jobs;
    std::vector<GameObject*> roots;
    for (const GameObject* original : originals) {
        if (!original)
            throw std::invalid_argument("CloneTrees: an original is null");
        roots.push_back(CloneTree(*this, original, parent, map, jobs, asTemplates));
    }
    // Fields last: a reference may point into a tree copied after the one holding it.
    map.Sort();
    CopyFields(jobs, map);
    return roots;
}

// --- destroy ----------------------------------------------------------------------------------

void SceneGraph::Destroy(Object* object, float delay) {
    if (!object)
        return;
    if (IsTransform(object)) {
        CoreLog(LogLevel::Error, "Destroy: a Transform cannot be destroyed; destroy its object");
        return;
    }
    if (delay > 0.0f) {
        delayedDestroys_.push_back({engine_.time().time + delay, object->handle()});
        return;
    }
    if (object->destroyPending_)
        return;
    object->destroyPending_ = true;
    // The queue and the batch trade places each pass; both get room for a good few at once.
    if (destroyQueue_.capacity() == 0) {
        destroyQueue_.reserve(64);
        destroyBatch_.reserve(64);
    }
    destroyQueue_.push_back(object->handle());
}

void SceneGraph::DestroyImmediate(Object* object) {
    if (!object)
        return;
    detail::CurrentEngineScope scope(&engine_);
    DestroyNow(object);
}

void SceneGraph::ProcessDestruction() {
    if (!delayedDestroys_.empty()) {
        for (size_t i = 0; i < delayedDestroys_.size(); ++i) {
            DelayedDestroy& d = delayedDestroys_[i];
            if (!d.target)
                continue;
            if (!d.target->object) {
                d.target.reset();
                continue;
            }
            if (engine_.time().time + TimeState::kEpsilon >= d.due) {
                Destroy(d.target->object, 0.0f);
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

void SceneGraph::DestroyNow(Object* object) {
    if (auto* go = dynamic_cast<GameObject*>(object)) {
        if (go->IsTemplate())
            RemoveTemplate(go);
        else
            DestroyObjectTree(go);
    } else if (auto* c = dynamic_cast<Component*>(object)) {
        DestroyComponent(c);
    } else if (auto* a = dynamic_cast<Asset*>(object)) {
        engine_.NotifyDestroyed(a);
        std::erase_if(assets_, [a](const auto& p) { return p.get() == a; });
    }
}

void SceneGraph::DestroyComponent(Component* c) {
    if (IsTransform(c))
        return;
    GameObject* go = c->gameObject();
    if (go->IsTemplate()) {
        go->RemoveFromList(c);
        return;
    }
    if (c->enabledCalled_) {
        c->enabledCalled_ = false;
        c->OnDisable();
    }
    auto* mb = c->isMonoBehaviour_ ? static_cast<MonoBehaviour*>(c) : nullptr;
    if (mb)
        engine_.routines().StopAllOf(mb);
    if (c->awoken_)
        c->OnDestroy();
    // Again: OnDisable or OnDestroy may have started routines on the way out.
    if (mb)
        engine_.routines().StopAllOf(mb);
    engine_.NotifyDestroyed(c);
    Unlist(c);
    go->RemoveFromList(c);
}

void SceneGraph::DestroyObjectTree(GameObject* root) {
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
    for (GameObject* o : tree) {
        for (const auto& c : o->components_)
            engine_.NotifyDestroyed(c.get());
        engine_.NotifyDestroyed(o);
    }
    // Routines started by OnDisable or OnDestroy on the way out end with their objects (a
    // component with a place among the behaviours is a MonoBehaviour).
    const bool anyRoutines = !engine_.routines().empty();
    for (GameObject* o : tree)
        for (const auto& c : o->components_) {
            if (anyRoutines && c->behaviourSlot_ != Component::kNoSlot)
                engine_.routines().StopAllOf(static_cast<MonoBehaviour*>(c.get()));
            Unlist(c.get());
        }
    if (Transform* parent = root->transform()->parent())
        parent->RemoveChild(root->transform());
    // In creation order, then freed last first: children before parents, so no object
    // outlives its parent.
    std::sort(tree.begin(), tree.end(), [](const GameObject* a, const GameObject* b) {
        return a->sceneSlot_ < b->sceneSlot_;
    });
    std::vector<std::unique_ptr<GameObject>> freed;
    freed.reserve(tree.size());
    for (GameObject* o : tree) {
        const size_t slot = o->sceneSlot_;
        if (slot < objects_.size() && objects_[slot].get() == o) {
            freed.push_back(std::move(objects_[slot]));
            --liveObjects_;
        }
        o->sceneSlot_ = ~0u;
        ++freedSlots_;
    }
    listsDirty_ = true;
    std::reverse(freed.begin(), freed.end());
    freed.clear();
}

void SceneGraph::StopRoutinesInTree(GameObject* object) {
    if (engine_.routines().empty())
        return;
    ForEachInTree(object, [this](GameObject* o) {
        for (const auto& c : o->components_)
            if (c->isMonoBehaviour_)
                engine_.routines().StopAllOf(static_cast<MonoBehaviour*>(c.get()));
    });
}

// --- the object model's calls -----------------------------------------------------------------

namespace detail {

void ObjectModel::RegisterComponent(Component* component) {
    component->gameObject()->engine().scene().RegisterComponent(component);
}

void ObjectModel::OnActiveChanged(GameObject* object, bool wasActiveInHierarchy) {
    object->engine().scene().OnActiveChanged(object, wasActiveInHierarchy);
}

void ObjectModel::OnEnabledChanged(Component* component) {
    component->gameObject()->engine().scene().OnEnabledChanged(component);
}

void ObjectModel::OnParentChanged(GameObject* object) {
    object->engine().scene().OnParentChanged(object);
}

int ObjectModel::RootSiblingIndex(const GameObject* object) {
    return object->engine().scene().RootSiblingIndex(object);
}

}  // namespace detail

}  // namespace engine
