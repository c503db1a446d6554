#include "engine/fx/FxSystem.hpp"

#include <algorithm>

#include "engine/core/reflect/Registry.hpp"
#include "engine/fx/Material.hpp"
#include "engine/fx/Mesh.hpp"
#include "engine/fx/ParticleSystem.hpp"
#include "engine/fx/Renderer.hpp"
#include "engine/fx/TextMesh.hpp"
#include "engine/fx/TrailRenderer.hpp"

namespace engine {

namespace {

template <class T>
void Erase(std::vector<T*>& v, T* item) {
    auto it = std::find(v.begin(), v.end(), item);
    if (it != v.end())
        v.erase(it);
}

}  // namespace

void FxSystem::OnAnimation(float dt) {
    // A stopped system with nothing alive has nothing to age or emit.
    for (ParticleSystem* p : particles_)
        if (!p->isStopped())
            p->Simulate(dt);
    for (TrailRenderer* t : trails_)
        t->Simulate(dt);
}

void FxSystem::Remove(ParticleSystem* p) {
    Erase(particles_, p);
}
void FxSystem::Remove(TrailRenderer* t) {
    Erase(trails_, t);
}
void FxSystem::Remove(Renderer* r) {
    Erase(renderers_, r);
}
void FxSystem::Remove(TextMesh* t) {
    Erase(texts_, t);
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
