#pragma once

#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/Asset.hpp"
#include "engine/core/EngineSystem.hpp"
#include "engine/core/FrameTimings.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Input.hpp"
#include "engine/core/MonoBehaviour.hpp"
#include "engine/core/ProjectSettings.hpp"
#include "engine/core/Ref.hpp"
#include "engine/core/Routine.hpp"
#include "engine/core/RoutineScheduler.hpp"
#include "engine/core/SceneGraph.hpp"
#include "engine/core/Time.hpp"
#include "engine/core/Transform.hpp"
#include "engine/core/math/Quaternion.hpp"

namespace engine {

// The frame loop and the systems plugged into it, over one scene (SceneGraph.hpp: objects,
// templates, lookups, Instantiate, Destroy) and one routine scheduler (RoutineScheduler.hpp).
// The host calls Frame once per displayed frame; tests call it with a chosen dt. The most
// recently constructed engine (or the one running a frame) is the current one that the static
// facades (Time, Input, ...) read.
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
    // How long each phase of the last frame took, while timing is on (all zero otherwise).
    const FrameTimings& frameTimings() const { return frameTimings_; }
    void SetFrameTimingsEnabled(bool on) { frameTimings_.enabled = on; }
    ProjectSettings& settings() { return settings_; }
    const ProjectSettings& settings() const { return settings_; }

    // Pointer input.
    void SetPointerSource(std::shared_ptr<PointerSource> source) {
        pointerSource_ = std::move(source);
    }
    PointerSource* pointerSource() const { return pointerSource_.get(); }
    // For a source that wraps the current one (a recorder).
    std::shared_ptr<PointerSource> sharedPointerSource() const { return pointerSource_; }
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

    // Objects (the scene keeps them: engine/core/SceneGraph.hpp).
    SceneGraph& scene() { return scene_; }
    const SceneGraph& scene() const { return scene_; }
    GameObject* CreateGameObject(std::string name = "GameObject", Transform* parent = nullptr) {
        return scene_.CreateGameObject(std::move(name), parent);
    }
    // An object outside the scene, for templates; its children are templates too.
    GameObject* CreateTemplate(std::string name) { return scene_.CreateTemplate(std::move(name)); }
    // Copies `original` (a template or a live object) with its children and components. For an
    // active copy, Awake then OnEnable run inside the call, parents before children.
    GameObject* Instantiate(const GameObject* original, Transform* parent = nullptr) {
        return scene_.Instantiate(original, parent, nullptr, nullptr);
    }
    GameObject* Instantiate(const GameObject* original, const Vector3& position,
                            const Quaternion& rotation, Transform* parent = nullptr) {
        return scene_.Instantiate(original, parent, &position, &rotation);
    }
    // Copies several trees with one map, so references between them point into the copies.
    // The copies go under `parent`, taking its kind (template or scene), or become roots: template
    // roots when `asTemplates` is set, else scene roots. Nothing is awoken: the loader wakes scene
    // copies with AwakeTrees once all of them exist.
    std::vector<GameObject*> CloneTrees(const std::vector<const GameObject*>& originals,
                                        Transform* parent, bool asTemplates) {
        return scene_.CloneTrees(originals, parent, asTemplates);
    }
    // Takes effect at the end of the frame (or once `delay` seconds of game time have passed).
    void Destroy(Object* object, float delay = 0.0f) { scene_.Destroy(object, delay); }
    // Immediately, for tools, tests and unloading.
    void DestroyImmediate(Object* object) { scene_.DestroyImmediate(object); }
    // Drops everything content made, at once: every scene object (OnDisable and OnDestroy run),
    // every template and every data asset; systems and settings stay. For loading the content
    // again in a running game. Not from inside a frame.
    void UnloadContent() { scene_.UnloadContent(); }

    // While held, new components are not awoken; the loader wakes the whole tree afterwards.
    class AwakeSuspension {
    public:
        explicit AwakeSuspension(Engine& e) : e_(e) { e_.scene_.SuspendAwake(); }
        ~AwakeSuspension() { e_.scene_.ResumeAwake(); }
        AwakeSuspension(const AwakeSuspension&) = delete;
        AwakeSuspension& operator=(const AwakeSuspension&) = delete;

    private:
        Engine& e_;
    };
    // Awake then OnEnable for every object of each tree that is active in the hierarchy, trees in
    // order, parents before children: all Awakes of a loaded scene run before any Start.
    void AwakeTrees(const std::vector<GameObject*>& roots) { scene_.AwakeTrees(roots); }

    // Data assets by name (materials, tree data, controllers...), owned by the engine.
    Asset* AddAsset(std::unique_ptr<Asset> asset) { return scene_.AddAsset(std::move(asset)); }
    // Assets of different types may share a name; the typed lookup finds the one of type T.
    Asset* FindAsset(std::string_view name) const { return scene_.FindAsset(name); }
    std::vector<Asset*> FindAssets(std::string_view name) const { return scene_.FindAssets(name); }
    template <class T>
    T* FindAsset(std::string_view name) const {
        for (Asset* a : FindAssets(name))
            if (T* t = dynamic_cast<T*>(a))
                return t;
        return nullptr;
    }
    // Template objects by name (the root's name).
    GameObject* FindTemplate(std::string_view name) const { return scene_.FindTemplate(name); }
    void RemoveTemplate(GameObject* root) { scene_.RemoveTemplate(root); }

    // Lookups over the scene (not templates), in creation order.
    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const {
        for (const auto& o : scene_.objects())
            if (o && (includeInactive || o->activeInHierarchy()))
                if (T* t = o->GetComponent<T>())
                    return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        for (const auto& o : scene_.objects())
            if (o && (includeInactive || o->activeInHierarchy()))
                for (T* t : o->GetComponents<T>())
                    out.push_back(t);
        return out;
    }
    GameObject* Find(std::string_view name) const { return scene_.Find(name); }
    std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag) const {
        return scene_.FindGameObjectsWithTag(tag);
    }
    std::vector<GameObject*> RootObjects() const { return scene_.RootObjects(); }
    size_t objectCount() const { return scene_.objectCount(); }

    // Waiting routines (engine/core/RoutineScheduler.hpp); behaviours start them.
    RoutineScheduler& routines() { return routines_; }
    size_t runningRoutineCount() const { return routines_.runningCount(); }

private:
    friend class SceneGraph;

    void AddSystem(std::type_index type, std::unique_ptr<EngineSystem> system);
    template <class F>
    void ForEachSystem(F&& call);
    void JoinSystems();
    // Tells every system (those still joining too) that an object is really going.
    void NotifyDestroyed(Object* object);
    void PollInput();
    void StepBehaviours(Component::Step which, void (Component::*step)());

    TimeState time_;
    FrameTimings frameTimings_;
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

    // The scene's objects may hold routines, so the scheduler outlives the scene.
    RoutineScheduler routines_{*this};
    SceneGraph scene_{*this};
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
