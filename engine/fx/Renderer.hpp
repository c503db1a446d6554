#pragma once

#include <memory>
#include <vector>

#include "engine/core/Component.hpp"
#include "engine/core/Ref.hpp"
#include "engine/core/Transform.hpp"
#include "engine/core/math/Quaternion.hpp"
#include "engine/core/math/Vector3.hpp"
#include "engine/core/reflect/ReflectFwd.hpp"
#include "engine/fx/EnabledList.hpp"
#include "engine/fx/Material.hpp"
#include "engine/fx/Mesh.hpp"

namespace engine {

// Something drawn with materials. Draw it when `IsActiveAndEnabled()`. Slot i of `materials()`
// draws submesh i; our meshes have one submesh, so renderers draw with slot 0 (the others are
// kept for the game, which indexes them).
//
// Shared versus own material, as in the usual engine:
// - `sharedMaterial()` / `sharedMaterials()` are what is drawn. Setting them changes nothing else.
// - `material()` gives the renderer its own copy of slot 0 the first time it is asked (and after
//   a new material was set), so changing it leaves the asset and other renderers alone; the copy
//   lives as long as the renderer. `SetMaterial(m)` puts `m` itself in slot 0.
class Renderer : public Behaviour {
public:
    Material* sharedMaterial() const;
    void SetSharedMaterial(Material* m);
    const std::vector<Ref<Material>>& sharedMaterials() const { return materials_; }
    void SetSharedMaterials(const std::vector<Material*>& ms);

    // This renderer's own copy of slot 0 (made on first access); null when slot 0 is empty.
    Material* material();
    void SetMaterial(Material* m) { SetSharedMaterial(m); }
    // Own copies of every slot.
    std::vector<Material*> materials();

    // World placement of the drawn mesh.
    Vector3 worldPosition() const { return transform()->position(); }
    Quaternion worldRotation() const { return transform()->rotation(); }
    Vector3 worldScale() const { return transform()->lossyScale(); }

    void OnEnable() override;
    void OnDisable() override;

    static void Reflect(TypeBuilder<Renderer>& t);

protected:
    Renderer() = default;
    template <class T>
    static void ReflectRenderer(TypeBuilder<T>& t) {
        t.Field("materials", &Renderer::materials_);
    }

private:
    friend class FxSystem;
    ListSlot fxSlot_;  // in the effects system's list
    Material* OwnCopy(size_t slot);

    std::vector<Ref<Material>> materials_;
    // Copies made by material(): one per slot, null where the slot holds a shared one.
    std::vector<std::unique_ptr<Material>> instances_;
};

// The mesh drawn by the MeshRenderer on the same object. Content: {"type": "MeshFilter",
// "mesh": "asset:Plank"}.
class MeshFilter : public Component {
public:
    Mesh* sharedMesh() const { return mesh_.get(); }
    Mesh* mesh() const { return mesh_.get(); }
    void SetSharedMesh(Mesh* m) { mesh_ = m; }

    static void Reflect(TypeBuilder<MeshFilter>& t);

private:
    Ref<Mesh> mesh_;
};

// Draws the MeshFilter's mesh of its object with the transform's world pose.
// Content: {"type": "MeshRenderer", "materials": ["asset:Plank"]}.
class MeshRenderer : public Renderer {
public:
    // The MeshFilter's mesh, or null.
    Mesh* mesh() const;

    static void Reflect(TypeBuilder<MeshRenderer>& t);
};

// Draws its own mesh deformed by its blend-shape weights (0-100 each; index = the mesh's shape
// index). Our rigs are rigid parts parented to bone objects, so a skinned renderer is posed by its
// own transform; `bones` names the bone transforms for tools and stays optional.
// Content: {"type": "SkinnedMeshRenderer", "mesh": "asset:Hand", "materials": ["asset:Hand"],
//           "blendShapeWeights": [0], "bones": ["Hips/Spine"]}.
class SkinnedMeshRenderer : public Renderer {
public:
    Mesh* sharedMesh() const { return mesh_.get(); }
    void SetSharedMesh(Mesh* m) { mesh_ = m; }

    // Clamped to 0-100; an index outside the mesh's shapes is ignored.
    void SetBlendShapeWeight(int index, float weight);
    // 0 for an index outside the mesh's shapes.
    float GetBlendShapeWeight(int index) const;
    const std::vector<float>& blendShapeWeights() const { return weights_; }
    const std::vector<Ref<Transform>>& bones() const { return bones_; }

    // The mesh's positions and normals deformed by the current weights (for the renderer).
    void BakeMesh(std::vector<Vector3>& positions, std::vector<Vector3>& normals) const;

    static void Reflect(TypeBuilder<SkinnedMeshRenderer>& t);

private:
    Ref<Mesh> mesh_;
    std::vector<float> weights_;
    std::vector<Ref<Transform>> bones_;
};

}  // namespace engine
