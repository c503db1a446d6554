#pragma once

#include <string>

#include "engine/core/Engine.hpp"
#include "engine/core/MonoBehaviour.hpp"
#include "engine/core/Ref.hpp"
#include "game/core/TypeName.hpp"

namespace Quorvel {

// Base of every scene-wide manager: any component reaches the one manager of a type through
// Instance(), whether or not that manager has run its own creation step yet.
template <class T>
class SingletonMB : public engine::MonoBehaviour {
public:
    static T* Instance() {
        if (T* live = _instance.get())
            return live;
        _instance = engine::FindObjectOfType<T>();
        // Only a lookup that had to search can meet a second manager; the first one found wins.
        if (engine::FindObjectsOfType<T>().size() > 1)
            WarnDuplicate("There is more than one manager of this type in this scene : " +
                          TypeName<T>());
        return _instance.get();
    }

    static void SetActive(bool _Active) {
        if (T* instance = Instance())
            instance->gameObject()->SetActive(_Active);
    }

    static bool IsQuitting() { return _isQuitting; }

    void OnApplicationQuit() override { _isQuitting = true; }

protected:
    // Derived managers that do work at creation call this first.
    void Awake() override {
        if (!_instance)
            _instance = static_cast<T*>(this);
    }
    void OnDestroy() override { OnDestroySpecific(); }
    virtual void OnDestroySpecific() {}

private:
    static inline engine::Ref<T> _instance;
    static inline bool _isQuitting = false;
};

}  // namespace Quorvel
