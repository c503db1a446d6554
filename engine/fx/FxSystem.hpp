#pragma once

#include <vector>

#include "engine/core/EngineSystem.hpp"
#include "engine/fx/EnabledList.hpp"

namespace engine {

class ParticleSystem;
class Renderer;
class TextMesh;
class TrailRenderer;

// Steps the particle systems and trails of active objects once a frame, in the animation phase
// after the animation controllers have posed the rigs (so trails follow the posed hand). Each
// component adds itself when enabled and leaves when disabled or destroyed; no scene search.
//
// It also keeps, for the renderer, every renderer (mesh, skinned, trail), particle system and
// text label that is enabled on an active object, in the order they were enabled: a renderer
// draws exactly these lists, `engine.GetOrAddSystem<FxSystem>()`.
class FxSystem : public EngineSystem {
public:
    void OnAnimation(float dt) override;
    int order() const override { return 100; }

    void Add(ParticleSystem* p);
    void Remove(ParticleSystem* p);
    void Add(TrailRenderer* t);
    void Remove(TrailRenderer* t);

    void Add(Renderer* r);
    void Remove(Renderer* r);
    void Add(TextMesh* t);
    void Remove(TextMesh* t);

    const std::vector<ParticleSystem*>& particleSystems() const { return particles_.items(); }
    const std::vector<TrailRenderer*>& trails() const { return trails_.items(); }
    // MeshRenderer, SkinnedMeshRenderer and TrailRenderer alike; dynamic_cast to tell them apart.
    const std::vector<Renderer*>& renderers() const { return renderers_.items(); }
    const std::vector<TextMesh*>& texts() const { return texts_.items(); }
    // The room the four lists hold, holes included, without closing them as a read does.
    size_t slotsHeld() const {
        return particles_.slotsHeld() + trails_.slotsHeld() + renderers_.slotsHeld() +
               texts_.slotsHeld();
    }

private:
    EnabledList<ParticleSystem> particles_;
    EnabledList<TrailRenderer> trails_;
    EnabledList<Renderer> renderers_;
    EnabledList<TextMesh> texts_;
};

// Registers Mesh, Material, MeshFilter, MeshRenderer, SkinnedMeshRenderer, ParticleSystem,
// TrailRenderer and TextMesh with the registry; safe to call twice.
void RegisterFxTypes();

}  // namespace engine
