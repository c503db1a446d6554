// INTERNAL TO THE ENGINE: MAY CHANGE AT ANY TIME WITHOUT NOTICE.
//
// The calls the object model (GameObject, Component, Transform, MonoBehaviour, the waits of a
// Routine) makes into the scene and the routine scheduler when something about an object
// changes. Game code never includes this header or calls these: it goes through GameObject,
// Transform, Behaviour and MonoBehaviour, which keep the lifecycle rules. Calling these
// directly skips those rules (Awake, OnEnable, routine ends) and breaks the frame's order.
#pragma once

#include <memory>

#include "engine/core/Routine.hpp"

namespace engine {
class Component;
class Coroutine;
class Engine;
class GameObject;
class MonoBehaviour;
}  // namespace engine

namespace engine::detail {

// Makes an engine the current one (the one Time, Input and the shortcuts read) for a scope.
class CurrentEngineScope {
public:
    explicit CurrentEngineScope(Engine* engine);
    ~CurrentEngineScope();
    CurrentEngineScope(const CurrentEngineScope&) = delete;
    CurrentEngineScope& operator=(const CurrentEngineScope&) = delete;

private:
    Engine* previous_;
};

// Scene bookkeeping (engine/core/SceneGraph.cpp).
struct ObjectModel {
    // A component was attached to a scene object: it joins the frame and is awoken at once
    // when its object is active (unless awakening is suspended).
    static void RegisterComponent(Component* component);
    // The object's activeInHierarchy went from `wasActiveInHierarchy` to its present value:
    // wake (Awake, OnEnable) or put to sleep (OnDisable, routines end) the tree below it.
    static void OnActiveChanged(GameObject* object, bool wasActiveInHierarchy);
    // A behaviour was enabled or disabled: OnEnable or OnDisable if its object is active.
    static void OnEnabledChanged(Component* component);
    // A transform got a new parent: the object's activeInHierarchy is taken anew.
    static void OnParentChanged(GameObject* object);
    // The place of a root object among the scene's roots, in creation order.
    static int RootSiblingIndex(const GameObject* object);
};

// Routine bookkeeping (engine/core/RoutineScheduler.cpp).
struct Routines {
    static Coroutine Start(MonoBehaviour* owner, Routine routine);
    static void Stop(const MonoBehaviour* owner, const Coroutine& coroutine);
    static void StopAll(const MonoBehaviour* owner);
    // `child` runs for `parent` (co_await of a routine), in the current engine.
    static void AdoptChild(Routine::Handle parent, Routine::Handle child);
    // Whether the current engine is running its end-of-frame routines.
    static bool InEndOfFrame();
};

}  // namespace engine::detail
