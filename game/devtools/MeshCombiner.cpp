/*
 * Bakes a list of mesh filters into one mesh and then empties those filters. SetSources or the
 * reflected fields supply the list, and GetMeshRenderers pairs each filter with its renderer by
 * index, which Combine relies on to switch renderers off. Combine moves the root to the origin,
 * has Append copy each piece through its transform, and restores the pose before it strips the
 * meshes. Those are remembered in _takenMeshes, where SourceMesh looks on the next combination.
 */
#include "game/devtools/MeshCombiner.hpp"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/core/Engine.hpp"
#include "engine/core/Transform.hpp"
#include "engine/core/reflect/Registry.hpp"
#include "engine/fx/Mesh.hpp"
#include "engine/fx/Renderer.hpp"
#include "game/devtools/ExposeMethodInEditorAttribute.hpp"

namespace Quorvel {

namespace {

// Adds `mesh`, placed by `t`, to `into`. Normals go through the inverse scale so they stay
// perpendicular under uneven scaling, and a mirroring scale turns the triangles around so their
// front still faces out.
void Append(engine::Mesh& into, const engine::Mesh& mesh, const engine::Transform& t) {
    // Each mesh numbers its vertices from 0, so its indices shift by the count already in the
    // target: after 24 vertices, index 3 becomes 27.
    const uint32_t first = static_cast<uint32_t>(into.positions.size());
    const engine::Quaternion rotation = t.rotation();
    const engine::Vector3 s = t.lossyScale();
    auto inverse = [](float v) { return v == 0.0f ? 0.0f : 1.0f / v; };
    const engine::Vector3 inverseScale{inverse(s.x), inverse(s.y), inverse(s.z)};
    for (size_t i = 0; i < mesh.positions.size(); ++i) {
        into.positions.push_back(t.TransformPoint(mesh.positions[i]));
        const engine::Vector3 n = i < mesh.normals.size() ? mesh.normals[i] : engine::Vector3::up();
        // With scale (2, 1, 1) and no rotation, the normal (0.6, 0.8, 0) becomes (0.3, 0.8, 0),
        // then about (0.35, 0.94, 0) once normalized.
        into.normals.push_back((rotation * engine::Vector3::Scale(n, inverseScale)).normalized());
        into.colors.push_back(i < mesh.colors.size() ? mesh.colors[i] : engine::Color::white());
    }
    // An odd number of negative axes mirrors: (-1, 1, 1) gives -1, while (-1, -1, 1) gives 1, a
    // half turn that keeps the winding.
    const bool mirrored = s.x * s.y * s.z < 0.0f;
    for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
        const uint32_t a = mesh.indices[i], b = mesh.indices[i + 1], c = mesh.indices[i + 2];
        // A triangle pointing past the vertices would draw garbage: left out.
        if (a >= mesh.positions.size() || b >= mesh.positions.size() || c >= mesh.positions.size())
            continue;
        into.indices.push_back(first + a);
        into.indices.push_back(first + (mirrored ? c : b));
        into.indices.push_back(first + (mirrored ? b : c));
    }
}

}  // namespace

void MeshCombiner::Reflect(engine::TypeBuilder<MeshCombiner>& t) {
    t.Field("_root", &MeshCombiner::_root);
    t.Field("_meshFilters", &MeshCombiner::_meshFilters);
    t.Field("_meshRenderers", &MeshCombiner::_meshRenderers);
    t.Field("_oldRotation", &MeshCombiner::_oldRotation).ReadOnly();
    t.Field("_oldPosition", &MeshCombiner::_oldPosition).ReadOnly();
    // Runs again after each field edit, so the renderers follow changes to _meshFilters; Combine
    // runs only on request, since it alters the source objects.
    t.Command("GetMeshRenderers", &MeshCombiner::GetMeshRenderers,
              ExposeMethodInEditorAttribute(true, true));
    t.Command("Combine", &MeshCombiner::Combine, ExposeMethodInEditorAttribute(false, false));
}

void MeshCombiner::Awake() {
    if (!GetComponent<engine::MeshFilter>())
        gameObject()->AddComponent<engine::MeshFilter>();
    if (!GetComponent<engine::MeshRenderer>())
        gameObject()->AddComponent<engine::MeshRenderer>();
}

void MeshCombiner::OnDestroy() {
    if (engine::Mesh* mesh = _combined.get())
        engine::Engine::Current().Destroy(mesh);
}

// Leaves _meshRenderers as it was, so GetMeshRenderers has to run before Combine for the two lists
// to match again.
void MeshCombiner::SetSources(engine::Transform* root,
                              const std::vector<engine::MeshFilter*>& filters) {
    _root = root;
    _meshFilters.clear();
    for (engine::MeshFilter* f : filters)
        _meshFilters.emplace_back(f);
}

void MeshCombiner::GetMeshRenderers() {
    _meshRenderers.clear();
    // A filter that is gone or has no renderer leaves an empty slot, so index i means the same
    // piece in both lists.
    _meshRenderers.resize(_meshFilters.size());
    for (size_t i = 0; i < _meshFilters.size(); ++i)
        if (const engine::MeshFilter* f = _meshFilters[i].get())
            _meshRenderers[i] = f->GetComponent<engine::MeshRenderer>();
}

engine::Mesh* MeshCombiner::combinedMesh() const {
    return _combined.get();
}

// The filter's current mesh wins over the remembered one, so a mesh assigned since the last
// combination is the one used.
const engine::Mesh* MeshCombiner::SourceMesh(const engine::MeshFilter& filter) const {
    if (const engine::Mesh* mesh = filter.sharedMesh())
        return mesh;
    for (const TakenMesh& taken : _takenMeshes)
        if (taken.filter.get() == &filter)
            return taken.mesh.get();
    return nullptr;
}

void MeshCombiner::Combine() {
    engine::Transform* root = _root.get();
    if (root) {
        _oldRotation = root->rotation();
        _oldPosition = root->position();
        // World positions of pieces under the root now equal their root-relative ones, which is
        // what Append stores; with no root set, plain world positions are stored.
        root->SetPositionAndRotation(engine::Vector3::zero(), engine::Quaternion::identity());
    }

    engine::MeshFilter* own = GetComponent<engine::MeshFilter>();
    if (!own)
        own = gameObject()->AddComponent<engine::MeshFilter>();
    if (!GetComponent<engine::MeshRenderer>())
        gameObject()->AddComponent<engine::MeshRenderer>();

    auto combined = std::make_unique<engine::Mesh>();
    combined->SetName(gameObject()->name() + " (combined)");
    for (size_t i = 0; i < _meshFilters.size(); ++i) {
        const engine::MeshFilter* filter = _meshFilters[i].get();
        // Our own filter would fold the last combination into the next one.
        const engine::Mesh* mesh = filter && filter != own ? SourceMesh(*filter) : nullptr;
        if (!mesh)
            continue;
        Append(*combined, *mesh, *filter->transform());
        if (i < _meshRenderers.size())
            if (engine::MeshRenderer* r = _meshRenderers[i].get())
                r->SetEnabled(false);
    }
    combined->RecalculateBounds();

    engine::Engine& e = engine::Engine::Current();
    // A second combination replaces the first; the shared source meshes are never touched.
    if (engine::Mesh* previous = _combined.get())
        e.Destroy(previous);
    auto* added = static_cast<engine::Mesh*>(e.AddAsset(std::move(combined)));
    _combined = added;
    own->SetSharedMesh(added);

    gameObject()->SetActive(true);
    if (root)
        root->SetPositionAndRotation(_oldPosition, _oldRotation);

    // The pieces now show through the combined mesh alone.
    std::erase_if(_takenMeshes, [](const TakenMesh& t) { return !t.filter || !t.mesh; });
    for (const engine::Ref<engine::MeshFilter>& ref : _meshFilters) {
        engine::MeshFilter* filter = ref.get();
        // A filter listed twice is already bare the second time, as is one emptied by an earlier
        // combination; skipping it keeps null from overwriting its remembered mesh.
        if (!filter || filter == own || !filter->sharedMesh())
            continue;
        auto taken =
            std::find_if(_takenMeshes.begin(), _takenMeshes.end(),
                         [filter](const TakenMesh& t) { return t.filter.get() == filter; });
        // Each filter keeps a single record, updated in place, because SourceMesh returns the
        // first match and would otherwise find an outdated mesh.
        if (taken == _takenMeshes.end())
            _takenMeshes.push_back({filter, filter->sharedMesh()});
        else
            taken->mesh = filter->sharedMesh();
        filter->SetSharedMesh(nullptr);
    }
}

}  // namespace Quorvel
