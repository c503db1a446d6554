#pragma once

#include <vector>

#include "engine/core/MonoBehaviour.hpp"
#include "engine/core/Ref.hpp"
#include "engine/core/math/Quaternion.hpp"
#include "engine/core/math/Vector3.hpp"
#include "engine/core/reflect/ReflectFwd.hpp"

namespace engine {
class Mesh;
class MeshFilter;
class MeshRenderer;
class Transform;
}  // namespace engine

namespace Quorvel {

// Merges the static meshes of a subtree into one mesh on its own object, drawn in one call
// instead of one per piece. Its object carries a mesh filter and a mesh renderer (added when
// missing); the combined vertices are in the coordinates the pieces have with `_root` at the
// origin and unrotated, so the combiner's object is meant to sit at the root's pose.
class MeshCombiner : public engine::MonoBehaviour {
public:
    static void Reflect(engine::TypeBuilder<MeshCombiner>& t);

    void Awake() override;
    // The combined mesh goes with the combiner.
    void OnDestroy() override;

    // The mesh renderer beside each of `_meshFilters`, in the same order.
    void GetMeshRenderers();
    // Builds the combined mesh, hides the source renderers, shows this object and takes the
    // sources' meshes off their filters, so the pieces draw nothing even where their renderers
    // were not found. The meshes themselves are shared and stay as they are.
    void Combine();

    engine::Mesh* combinedMesh() const;
    void SetSources(engine::Transform* root, const std::vector<engine::MeshFilter*>& filters);

private:
    engine::Ref<engine::Transform> _root;
    std::vector<engine::Ref<engine::MeshFilter>> _meshFilters;
    std::vector<engine::Ref<engine::MeshRenderer>> _meshRenderers;
    engine::Quaternion _oldRotation;
    engine::Vector3 _oldPosition;
    engine::Ref<engine::Mesh> _combined;
    // The mesh each source filter had before a combination took it off, so that combining again
    // (after moving a piece, say) still finds it.
    struct TakenMesh {
        engine::Ref<engine::MeshFilter> filter;
        engine::Ref<engine::Mesh> mesh;
    };
    std::vector<TakenMesh> _takenMeshes;
    const engine::Mesh* SourceMesh(const engine::MeshFilter& filter) const;
};

}  // namespace Quorvel
