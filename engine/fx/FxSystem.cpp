/*
 * Steps the enabled particle systems and then the trails, and keeps the lists that components join
 * and leave. Each list stores an item's place in a slot inside the component, so leaving needs no
 * search.
 */
#include "engine/fx/FxSystem.hpp"

#include "engine/core/reflect/Registry.hpp"
#include "engine/fx/Material.hpp"
#include "engine/fx/Mesh.hpp"
#include "engine/fx/ParticleSystem.hpp"
#include "engine/fx/Renderer.hpp"
#include "engine/fx/TextMesh.hpp"
#include "engine/fx/TrailRenderer.hpp"

namespace engine {

void FxSystem::OnAnimation(float dt) {
    // By place: a system simulated may start or end another. A stopped system with nothing
    // alive has nothing to age or emit.
    const std::vector<ParticleSystem*>& particles = particles_.items();
    // Size and entry are read afresh each round: an Add during Simulate can grow the vector, and a
    // Remove leaves a null in it until the list is next read.
    for (size_t i = 0; i < particles.size(); ++i)
        if (ParticleSystem* p = particles[i]; p && !p->isStopped())
            p->Simulate(dt);
    const std::vector<TrailRenderer*>& trails = trails_.items();
    for (size_t i = 0; i < trails.size(); ++i)
        if (TrailRenderer* t = trails[i])
            t->Simulate(dt);
}

void FxSystem::Add(ParticleSystem* p) {
    particles_.Add(p, p->fxSlot_);
}
void FxSystem::Remove(ParticleSystem* p) {
    particles_.Remove(p, p->fxSlot_);
}
void FxSystem::Add(TrailRenderer* t) {
    // A trail is also a Renderer and can be in both lists, so it has a second slot. With one
    // shared slot, the later Add would overwrite the place in the first list.
    trails_.Add(t, t->trailSlot_);
}
void FxSystem::Remove(TrailRenderer* t) {
    trails_.Remove(t, t->trailSlot_);
}
void FxSystem::Add(Renderer* r) {
    renderers_.Add(r, r->fxSlot_);
}
void FxSystem::Remove(Renderer* r) {
    renderers_.Remove(r, r->fxSlot_);
}
void FxSystem::Add(TextMesh* t) {
    texts_.Add(t, t->fxSlot_);
}
void FxSystem::Remove(TextMesh* t) {
    texts_.Remove(t, t->fxSlot_);
}

void RegisterFxTypes() {
    Registry& r = Registry::Instance();
    r.Register<Mesh>("Mesh");
    r.Register<Material>("Material");
    r.Register<Renderer>("Renderer");
    r.Register<MeshFilter>("MeshFilter");
    r.Register<MeshRenderer>("MeshRenderer");
    r.Register<SkinnedMeshRenderer>("SkinnedMeshRenderer");
    r.Register<ParticleSystem>("ParticleSystem");
    r.Register<TrailRenderer>("TrailRenderer");
    r.Register<TextMesh>("TextMesh");
}

}  // namespace engine
