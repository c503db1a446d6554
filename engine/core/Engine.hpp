#pragma once

#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/Asset.hpp"
#include "engine/core/EngineSystem.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Input.hpp"
#include "engine/core/MonoBehaviour.hpp"
#include "engine/core/ProjectSettings.hpp"
#include "engine/core/Ref.hpp"
#include "engine/core/Routine.hpp"
#include "engine/core/Time.hpp"
#include "engine/core/Transform.hpp"
#include "engine/core/math/Quaternion.hpp"

namespace engine {

class MonoBehaviour;

// The scene, the frame loop and the systems plugged into it. The host calls Frame once per
// displayed frame; tests call it with a chosen dt. The most recently constructed engine (or the
// one running a frame) is the current one that the static facades (Time, Input, ...) read.
class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine& Current();
    static Engine* CurrentOrNull();

    // One whole frame (input, UI, starts, fixed steps, updates, routines, tweens, animation,
    // late updates, render, end of frame, destruction).
    void Frame(float dt);
    // OnApplicationQuit on every behaviour of the scene.
    void Quit();

    TimeState& time() { return time_; }
    const TimeState& time() const { return time_; }
    ProjectSettings& settings() { return settings_; }
    const ProjectSettings& settings() const { return settings_; }

    // Pointer input.
    void SetPointerSource(std::shared_ptr<PointerSource> source) {
        pointerSource_ = std::move(source);
    }
    PointerSource* pointerSource() const { return pointerSource_.get(); }
    const PointerState& pointer() const { return pointer_; }
    // Events of this frame in arrival order (for UI dispatch).
    const std::vector<PointerEvent>& pointerEvents() const { return pointerEvents_; }
    void SetScreenSize(int width, int height);
    int screenWidth() const { return screenWidth_; }
    int screenHeight() const { return screenHeight_; }

    // Systems, one per type.
    template <class S, class... Args>
    S& AddSystem(Args&&... args) {
        auto s = std::make_unique<S>(std::forward<Args>(args)...);
        S& ref = *s;
        AddSystem(std::type_index(typeid(S)), std::move(s));
        return ref;
    }
    template <class S>
    S* GetSystem() const {
        auto it = systemsByType_.find(std::type_index(typeid(S)));
        return it == systemsByType_.end() ? nullptr : static_cast<S*>(it->second);
    }
    template <class S>
    S& GetOrAddSystem() {
        if (S* s = GetSystem<S>())
            return *s;
        return AddSystem<S>();
    }
    void RemoveSystem(EngineSystem* system);

    // Objects.
    GameObject* CreateGameObject(std::string name = "GameObject", Transform* parent = nullptr);
    // An object outside the scene, for templates; its children are templates too.
    GameObject* CreateTemplate(std::string name);
    // Copies `original` (a template or a live object) with its children and components. For an
    // active copy, Awake then OnEnable run inside the call, parents before children.
    GameObject* Instantiate(const GameObject* original, Transform* parent = nullptr);
    GameObject* Instantiate(const GameObject* original, const Vector3& position,
                            const Quaternion& rotation, Transform* parent = nullptr);
    // Copies several trees with one map, so references between them point into the copies.
    // The copies go under `parent`, taking its kind (template or scene), or become roots: template
    // roots when `asTemplates` is set, else scene roots. Nothing is awoken: the loader wakes scene
    // copies with AwakeTrees once all of them exist.
    std::vector<GameObject*> CloneTrees(const std::vector<const GameObject*>& originals,
                                        Transform* parent, bool asTemplates);
    // Takes effect at the end of the frame (or once `delay` seconds of game time have passed).
    void Destroy(Object* object, float delay = 0.0f);
    // Immediately, for tools, tests and unloading.
    void DestroyImmediate(Object* object);

    // While held, new components are not awoken; the loader wakes the whole tree afterwards.
    class AwakeSuspension {
    public:
        explicit AwakeSuspension(Engine& e) : e_(e) { ++e_.awakeSuspended_; }
        ~AwakeSuspension() { --e_.awakeSuspended_; }
        AwakeSuspension(const AwakeSuspension&) = delete;
        AwakeSuspension& operator=(const AwakeSuspension&) = delete;

    private:
        Engine& e_;
    };
    // Awake then OnEnable for every object of each tree that is active in the hierarchy, trees in
    // order, parents before children: all Awakes of a loaded scene run before any Start.
    void AwakeTrees(const std::vector<GameObject*>& roots);

    // Data assets by name (materials, tree data, controllers...), owned by the engine.
    Asset* AddAsset(std::unique_ptr<Asset> asset);
    // Assets of different types may share a name; the typed lookup finds the one of type T.
    Asset* FindAsset(std::string_view name) const;
    std::vector<Asset*> FindAssets(std::string_view name) const;
    template <class T>
    T* FindAsset(std::string_view name) const {
        for (Asset* a : FindAssets(name))
            if (T* t = dynamic_cast<T*>(a))
                return t;
        return nullptr;
    }
    // Template objects by name (the root's name).
    GameObject* FindTemplate(std::string_view name) const;
    void RemoveTemplate(GameObject* root);

    // Lookups over the scene (not templates), in creation order.
    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const {
        for (const auto& o : objects_)
            if (o && (includeInactive || o->activeInHierarchy()))
                if (T* t = o->GetComponent<T>())
                    return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        for (const auto& o : objects_)
            if (o && (includeInactive || o->activeInHierarchy()))
                for (T* t : o->GetComponents<T>())
                    out.push_back(t);
        return out;
    }
    GameObject* Find(std::string_view name) const;
    std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag) const;
    std::vector<GameObject*> RootObjects() const;
    size_t objectCount() const;

    // Called by the object model.
    void OnParentChanged(GameObject* object);
    int RootSiblingIndex(const GameObject* object) const;
    void OnActiveChanged(GameObject* object, bool wasActiveInHierarchy);
    void OnEnabledChanged(Component* component);
    void RegisterComponent(Component* component);

    // Routines.
    Coroutine StartRoutine(MonoBehaviour* owner, Routine routine);
    void StopRoutine(const Coroutine& coroutine);
    void StopRoutinesOf(const MonoBehaviour* owner);
    void AdoptChildRoutine(Routine::Handle parent, Routine::Handle child);
    size_t runningRoutineCount() const;
    bool inEndOfFramePhase() const { return inEndOfFrame_; }

private:
    friend class GameObject;
    struct RoutineRecord {
        Routine::Handle handle;
        MonoBehaviour* owner = nullptr;
        std::shared_ptr<bool> alive;
        RoutineRecord* parentRecord = nullptr;
    };
    struct DelayedDestroy {
        double due;
        std::shared_ptr<ObjectHandle> target;
    };

    void AddSystem(std::type_index type, std::unique_ptr<EngineSystem> system);
    template <class F>
    void ForEachSystem(F&& call);
    void JoinSystems();
    GameObject* NewObject(std::string name, Transform* parent, bool isTemplate);
    GameObject* InstantiateImpl(const GameObject* original, Transform* parent,
                                const Vector3* position, const Quaternion* rotation);
    void WakeTree(GameObject* object);
    void RunPendingStarts();
    void AddPendingStart(Component* component);
    void ResumeRoutine(RoutineRecord& record);
    void RunRoutines(bool endOfFrame);
    void SweepRoutines();
    void KillRoutine(RoutineRecord& record);
    void StopRoutinesInTree(GameObject* object);
    void ProcessDestruction();
    void DestroyNow(Object* object);
    void DestroyObjectTree(GameObject* object);
    void DestroyComponent(Component* component);
    void NotifyDestroyed(Object* object);
    void PollInput();
    void CompactLists();

    TimeState time_;
    ProjectSettings settings_;
    std::shared_ptr<PointerSource> pointerSource_;
    PointerState pointer_;
    std::vector<PointerEvent> pointerEvents_;
    int screenWidth_ = 540;
    int screenHeight_ = 960;

    std::vector<std::unique_ptr<EngineSystem>> systems_;  // by order; what the phases walk
    // Added or removed while a phase walks the systems: they join (or go) once no walk runs.
    std::vector<std::unique_ptr<EngineSystem>> joiningSystems_;
    std::vector<std::unique_ptr<EngineSystem>> leavingSystems_;
    int systemWalks_ = 0;
    std::unordered_map<std::type_index, EngineSystem*> systemsByType_;

    std::vector<std::unique_ptr<GameObject>> objects_;    // scene objects, creation order
    std::vector<std::unique_ptr<GameObject>> templates_;  // template objects
    std::vector<std::unique_ptr<Asset>> assets_;
    std::vector<Component*> components_;  // scene MonoBehaviours, creation order
    std::vector<Component*> pendingStart_;
    uint64_t nextCreationIndex_ = 0;
    uint64_t pendingStartLast_ = 0;   // the latest creation index queued for Start
    bool pendingStartSorted_ = true;  // in creation order; waking late objects breaks it
    // Handles, not pointers: what is queued may be freed with its tree before its turn.
    std::vector<std::shared_ptr<ObjectHandle>> destroyQueue_;
    std::vector<std::shared_ptr<ObjectHandle>> destroyBatch_;
    std::vector<DelayedDestroy> delayedDestroys_;
    std::vector<std::unique_ptr<RoutineRecord>> routines_;
    RoutineRecord* currentRoutine_ = nullptr;
    bool listsDirty_ = false;
    int awakeSuspended_ = 0;
    bool quitting_ = false;
    bool inEndOfFrame_ = false;
    Engine* previous_ = nullptr;
};

// Unity-style shortcuts on the current engine.
inline GameObject* Instantiate(const GameObject* original, Transform* parent = nullptr) {
    return Engine::Current().Instantiate(original, parent);
}
inline GameObject* Instantiate(const GameObject* original, const Vector3& position,
                               const Quaternion& rotation, Transform* parent = nullptr) {
    return Engine::Current().Instantiate(original, position, rotation, parent);
}
inline void Destroy(Object* object, float delay = 0.0f) {
    Engine::Current().Destroy(object, delay);
}
template <class T>
T* FindObjectOfType(bool includeInactive = false) {
    return Engine::Current().FindObjectOfType<T>(includeInactive);
}
template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
    return Engine::Current().FindObjectsOfType<T>(includeInactive);
}

}  // namespace engine
