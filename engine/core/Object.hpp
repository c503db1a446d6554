#pragma once

#include <memory>
#include <string>

namespace engine {

class Object;

// Shared by an object and every Ref to it; cleared when the object is really destroyed.
struct ObjectHandle {
    Object* object = nullptr;
};

// Base of everything the engine owns and a Ref can point to: game objects, components, assets.
class Object {
public:
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    int GetInstanceID() const { return id_; }
    // Made with a scene's object and its components, and for anything else (a template's
    // pieces, an asset) the first time something holds on to it: most are never held.
    const std::shared_ptr<ObjectHandle>& handle() const {
        if (!handle_)
            MakeHandle();
        return handle_;
    }
    // True once Destroy was asked for (the object still lives until the end of the frame).
    bool IsDestroyPending() const { return destroyPending_; }

protected:
    Object();

private:
    friend class SceneGraph;
    void MakeHandle() const;
    mutable std::shared_ptr<ObjectHandle> handle_;
    int id_;
    bool destroyPending_ = false;
};

}  // namespace engine
