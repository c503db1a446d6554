/*
 * Keeps the list of materials a renderer draws with and the private copies made from them, and
 * supplies the mesh, deformed or not, for the two mesh renderers. materials_ holds what is drawn,
 * while instances_ owns the clones that OwnCopy makes on demand. Both setters destroy a clone that
 * leaves its slot, so a pointer got earlier from material() ends with it. Enabling joins the
 * engine's FxSystem and disabling leaves it.
 */
#include "engine/fx/Renderer.hpp"

#include "engine/core/reflect/Registry.hpp"

#include <algorithm>

#include "engine/core/Engine.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/fx/FxSystem.hpp"

namespace engine {

Material* Renderer::sharedMaterial() const {
    return materials_.empty() ? nullptr : materials_[0].get();
}

void Renderer::SetSharedMaterial(Material* m) {
    if (materials_.empty())
        materials_.resize(1);
    materials_[0] = m;
    // A copy this renderer made for slot 0 is no longer what it draws; keep it alive only while
    // it is still in the slot (it is not: drop it, unless the caller put the copy itself back).
    if (!instances_.empty() && instances_[0] && instances_[0].get() != m)
        instances_[0].reset();
}

void Renderer::SetSharedMaterials(const std::vector<Material*>& ms) {
    materials_.assign(ms.begin(), ms.end());
    // Only ever shrinks, so ms[i] below stays in range: three copies and one new material leave
    // one copy to check.
    instances_.resize(std::min(instances_.size(), materials_.size()));
    for (size_t i = 0; i < instances_.size(); ++i)
        if (instances_[i] && instances_[i].get() != ms[i])
            instances_[i].reset();
}

// slot must be below materials_.size(). When the slot already draws its own copy, that copy is
// returned, so repeated calls keep the changes made to it.
Material* Renderer::OwnCopy(size_t slot) {
    Material* current = materials_[slot].get();
    if (!current)
        return nullptr;
    if (instances_.size() <= slot)
        instances_.resize(slot + 1);
    if (instances_[slot].get() == current)
        return current;
    // Clone finishes before the assignment frees an older copy held for this slot.
    instances_[slot] = current->Clone();
    materials_[slot] = instances_[slot].get();
    return instances_[slot].get();
}

Material* Renderer::material() {
    return materials_.empty() ? nullptr : OwnCopy(0);
}

std::vector<Material*> Renderer::materials() {
    std::vector<Material*> out;
    // An empty slot gives a null entry, which keeps indices in step with the slots.
    for (size_t i = 0; i < materials_.size(); ++i)
        out.push_back(OwnCopy(i));
    return out;
}

void Renderer::OnEnable() {
    gameObject()->engine().GetOrAddSystem<FxSystem>().Add(this);
}

void Renderer::OnDisable() {
    if (FxSystem* fx = gameObject()->engine().GetSystem<FxSystem>())
        fx->Remove(this);
}

void Renderer::Reflect(TypeBuilder<Renderer>& t) {
    ReflectRenderer(t);
}

Mesh* MeshRenderer::mesh() const {
    const MeshFilter* f = GetComponent<MeshFilter>();
    return f ? f->sharedMesh() : nullptr;
}

void SkinnedMeshRenderer::SetBlendShapeWeight(int index, float weight) {
    const Mesh* m = mesh_.get();
    if (index < 0 || !m || index >= m->blendShapeCount())
        return;
    // The list grows only as far as needed: index 3 on an empty list makes four entries, the first
    // three 0.
    if (weights_.size() <= static_cast<size_t>(index))
        weights_.resize(static_cast<size_t>(index) + 1, 0.0f);
    weights_[static_cast<size_t>(index)] = std::clamp(weight, 0.0f, 100.0f);
}

float SkinnedMeshRenderer::GetBlendShapeWeight(int index) const {
    const Mesh* m = mesh_.get();
    // weights_ may be shorter than the mesh's shape count; a shape past its end has no stored
    // weight.
    if (index < 0 || !m || index >= m->blendShapeCount() ||
        static_cast<size_t>(index) >= weights_.size())
        return 0.0f;
    return weights_[static_cast<size_t>(index)];
}

void SkinnedMeshRenderer::BakeMesh(std::vector<Vector3>& positions,
                                   std::vector<Vector3>& normals) const {
    if (const Mesh* m = mesh_.get()) {
        m->ApplyBlendShapes(weights_, positions, normals);
    } else {
        // Without a mesh the outputs are emptied, so the caller does not keep points from an
        // earlier bake.
        positions.clear();
        normals.clear();
    }
}

void MeshRenderer::Reflect(TypeBuilder<MeshRenderer>& t) {
    ReflectRenderer(t);
}

void MeshFilter::Reflect(TypeBuilder<MeshFilter>& t) {
    t.Field("mesh", &MeshFilter::mesh_);
}

void SkinnedMeshRenderer::Reflect(TypeBuilder<SkinnedMeshRenderer>& t) {
    ReflectRenderer(t);
    t.Field("mesh", &SkinnedMeshRenderer::mesh_);
    t.Field("blendShapeWeights", &SkinnedMeshRenderer::weights_).Range(0.0f, 100.0f);
    t.Field("bones", &SkinnedMeshRenderer::bones_);
}

}  // namespace engine
