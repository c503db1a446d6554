#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Asset.hpp"
#include "engine/core/Component.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/math/Quaternion.hpp"

namespace engine {

class Engine;
struct ObjectHandle;

namespace detail {
struct ObjectModel;
}

// The objects of one engine: the scene's objects and the templates outside it, the data assets,
// lookups, Instantiate, the lifecycle an object goes through (Awake and OnEnable when it wakes,
// Start before its first frame, OnDisable and OnDestroy when it goes) and destruction at the end
// of the frame. The frame loop (Engine::Frame) asks it for the behaviours to step.
class SceneGraph {
public:
    explicit SceneGraph(Engine& engine) : engine_(engine) {}
    ~SceneGraph();
    SceneGraph(const SceneGraph&) = delete;
    SceneGraph& operator=(const SceneGraph&) = delete;

    GameObject* CreateGameObject(std::string name, Transform* parent);
    GameObject* CreateTemplate(std::string name);
    GameObject* Instantiate(const GameObject* original, Transform* parent, const Vector3* position,
                            const Quaternion* rotation);
    std::vector<GameObject*> CloneTrees(const std::vector<const GameObject*>& originals,
                                        Transform* parent, bool asTemplates);
    void Destroy(Object* object, float delay);
    void DestroyImmediate(Object* object);
    // Every root tree, then the templates and assets: the engine is going away.
    void DestroyAll();
    // The same while the engine goes on (content is loaded again): the scene's OnDisable and
    // OnDestroy run and every system hears of each object and asset that goes.
    void UnloadContent();

    void SuspendAwake() { ++awakeSuspended_; }
    void ResumeAwake() { --awakeSuspended_; }
    void AwakeTrees(const std::vector<GameObject*>& roots);

    Asset* AddAsset(std::unique_ptr<Asset> asset);
    Asset* FindAsset(std::string_view name) const;
    std::vector<Asset*> FindAssets(std::string_view name) const;
    GameObject* FindTemplate(std::string_view name) const;
    void RemoveTemplate(GameObject* root);

    // Scene objects in creation order; a slot is null once its object is destroyed, until the
    // end of the frame.
    const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }
    GameObject* Find(std::string_view name) const;
    std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag) const;
    std::vector<GameObject*> RootObjects() const;
    size_t objectCount() const;

    // The scene's MonoBehaviours in creation order (null where one was destroyed).
    const std::vector<Component*>& behaviours() const { return behaviours_; }
    // Those of them whose class writes `step` (FixedUpdate, Update or LateUpdate), in creation
    // order (null where one was destroyed): what that step of the frame walks.
    const std::vector<Component*>& stepping(Component::Step step) const {
        return stepLists_[StepIndex(step)];
    }
    // Start for every enabled behaviour that has not started, in creation order.
    void RunPendingStarts();
    // The frame's last phase: destruction that was asked for, and delayed destroys due.
    void ProcessDestruction();
    // Drops the slots of what was destroyed, once they are a good part of the lists.
    void CompactLists();

private:
    friend struct detail::ObjectModel;
    struct DelayedDestroy {
        double due;
        std::shared_ptr<ObjectHandle> target;
    };

    GameObject* NewObject(std::string name, Transform* parent, bool isTemplate);
    void RegisterComponent(Component* component);
    void OnActiveChanged(GameObject* object, bool wasActiveInHierarchy);
    void OnEnabledChanged(Component* component);
    void OnParentChanged(GameObject* object);
    int RootSiblingIndex(const GameObject* object) const;
    void WakeTree(GameObject* root);
    template <class F>
    void ForEachInTree(GameObject* root, F&& f);
    void AddPendingStart(Component* component);
    void UnparkStart(Component* component);
    // Takes a component out of the frame's lists (it is going).
    void Unlist(Component* component);
    static constexpr int StepIndex(Component::Step step) {
        return step == Component::kFixedUpdate ? 0 : step == Component::kUpdate ? 1 : 2;
    }
    void StopRoutinesInTree(GameObject* root);
    void DestroyNow(Object* object);
    void DestroyObjectTree(GameObject* root);
    void DestroyComponent(Component* component);

    Engine& engine_;
    std::vector<std::unique_ptr<GameObject>> objects_;    // scene objects, creation order
    std::vector<std::unique_ptr<GameObject>> templates_;  // template objects
    std::vector<std::unique_ptr<Asset>> assets_;
    std::vector<Component*> behaviours_;  // scene MonoBehaviours, creation order
    std::vector<Component*> stepLists_[Component::kStepCount];  // by StepIndex
    size_t freedSlots_ = 0;   // null slots in objects_, behaviours_ and the step lists
    size_t liveObjects_ = 0;  // scene objects not yet freed
    // Components that are awake and not started, waiting for their Start. One that is disabled
    // or inactive when its turn comes is parked off the list (its own flag says so) until it
    // is enabled or its object activated, so the pass stays as short as what can start.
    std::vector<Component*> pendingStart_;
    uint64_t nextCreationIndex_ = 0;
    uint64_t pendingStartLast_ = 0;   // the latest creation index queued for Start
    bool pendingStartSorted_ = true;  // in creation order; waking late objects breaks it
    // Handles, not pointers: what is queued may be freed with its tree before its turn.
    std::vector<std::shared_ptr<ObjectHandle>> destroyQueue_;
    std::vector<std::shared_ptr<ObjectHandle>> destroyBatch_;
    std::vector<DelayedDestroy> delayedDestroys_;
    bool listsDirty_ = false;
    int awakeSuspended_ = 0;
    // One stack per nesting depth of tree walks (a callback may walk another tree), kept so a
    // walk allocates nothing once warmed up.
    std::vector<std::vector<GameObject*>> treeWalkStacks_;
    size_t treeWalkDepth_ = 0;
};

}  // namespace engine
