#pragma once

// The loader's working state and its stages, one file each: the project settings
// (LoadSettings.cpp), data assets (LoadAssets.cpp), templates (LoadTemplates.cpp), how many
// objects a load makes (LoadCounts.cpp), objects and instances (LoadObjects.cpp), references
// (LoadReferences.cpp), what the game cannot run without (LoadRequirements.cpp) and the scene
// (LoadScene.cpp). Internal to the content folder.

#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/content/ContentLoader.hpp"
#include "engine/content/FieldCodec.hpp"
#include "engine/content/JsonText.hpp"
#include "engine/content/ObjectReader.hpp"

namespace engine {

namespace loading {

// Namespaces left out of type names in messages (AddTypeNamePrefix).
std::vector<std::string>& TypeNamePrefixes();
// "Rigidbody" rather than the mangled name, for messages.
std::string ReadableTypeName(const char* mangled);
// A JSON pointer segment: "~" and "/" escaped.
std::string EscapePointerSegment(const std::string& s);
std::string Quoted(const std::string& s);

struct Deferred {
    std::string reference;
    std::string wantedType;
    std::function<bool(Object*)> assign;
    std::string path;
};

// One file being read: where errors go, the JSON path so far, and its pending references.
class FileContext final : public ReadContext {
public:
    FileContext(std::string file, std::vector<ContentError>& errors)
        : file_(std::move(file)), errors_(errors) {}

    void Error(const std::string& message) override { ErrorAt(Pointer(), message); }
    void ErrorAt(const std::string& path, const std::string& message) {
        errors_.push_back({file_, path, message});
    }
    void PushPath(const std::string& segment) override;
    void PopPath() override {
        if (!ends_.empty()) {
            path_.resize(ends_.back());
            ends_.pop_back();
        }
    }
    void DeferReference(const std::string& reference, const char* wantedType,
                        std::function<bool(Object*)> assign) override;

    const std::string& Pointer() const { return path_; }
    const std::string& file() const { return file_; }
    std::vector<Deferred>& deferred() { return deferred_; }

    // A component or asset with requirements (references, lists, what its tree must hold),
    // checked after the file's references.
    struct Requirement {
        const void* self;
        const Object* object;
        const TypeInfo* info;
        std::string path;
    };
    void Require(const void* self, const Object* object, const TypeInfo& info) {
        requirements_.push_back({self, object, &info, Pointer()});
    }
    std::vector<Requirement>& requirements() { return requirements_; }

    // What path references start from: a template's root, or the holder of the scene's roots.
    GameObject* root = nullptr;
    bool sceneRoots = false;

private:
    std::string file_;
    std::vector<ContentError>& errors_;
    std::string path_;          // the JSON pointer so far
    std::vector<size_t> ends_;  // where it ended before each segment
    std::vector<Deferred> deferred_;
    std::vector<Requirement> requirements_;
};

using Scope = PathScope;

}  // namespace loading

// Everything one load builds before it is known to be sound. Template objects live in the
// engine's template space (outside the scene, never updated) and are removed again on failure;
// assets and settings are kept here until the commit.
struct ContentLoader::Session {
    using FileContext = loading::FileContext;
    using Deferred = loading::Deferred;

    struct TemplateFile {
        FileContext* ctx = nullptr;
        Json json;
        std::string name;
        GameObject* root = nullptr;
        std::vector<std::string> dependencies;
    };

    Session(Engine& e, std::vector<ContentError>& errs, size_t limit)
        : engine(e), errors(errs), maxObjects(limit) {
        settings = engine.settings();
    }

    Engine& engine;
    std::vector<ContentError>& errors;
    ProjectSettings settings;
    std::vector<std::unique_ptr<FileContext>> files;
    std::vector<FileContext*> dataFiles;
    std::vector<std::unique_ptr<Asset>> assets;
    std::vector<GameObject*> templateRoots;
    std::unordered_map<std::string, GameObject*> templatesByName;
    std::vector<TemplateFile> templateFiles;
    std::unordered_map<std::string, std::string> cycles;  // template name -> the cycle it is on
    GameObject* scene = nullptr;
    // Objects this load may make, and has made so far: counted from the JSON before anything is
    // made, so a few small files that instance each other many times over are refused up front.
    size_t maxObjects;
    uint64_t objectsPlanned = 0;
    std::unordered_map<std::string, uint64_t> objectCounts;  // per template name
    std::unordered_set<std::string> counting;                // names on the counting stack
    struct LateCheck {
        FileContext* ctx;
        FileContext::Requirement requirement;
    };
    std::vector<LateCheck> lateChecks;

    FileContext& NewFile(const std::string& rel);
    bool Parse(FileContext& ctx, std::string_view text, Json& out);
    // A failing type reader must not take the loader down; its throw becomes an error.
    template <class F>
    void Guarded(FileContext& ctx, F&& f) {
        try {
            f();
        } catch (const std::bad_alloc&) {
            // Out of memory is not a content error: going on would only fail again further in.
            throw;
        } catch (const std::exception& e) {
            ctx.Error(std::string("could not be read: ") + e.what());
        }
    }

    GameObject* FindTemplate(const std::string& name) const;
    // Assets of different types may share a name (the "Gate" mesh and the "Gate" material); a
    // reference picks the one of the type it wants.
    std::vector<Asset*> FindAssets(const std::string& name) const;
    void Rollback();
    void Commit();

    // --- project settings (LoadSettings.cpp) -----------------------------------------------------

    void ReadSettings(FileContext& ctx, const Json& j);
    void ReadTags(FileContext& ctx, const Json& tags);
    void ReadLayers(FileContext& ctx, const Json& layers);
    void ReadMatrix(FileContext& ctx, const Json& matrix);

    // --- data assets (LoadAssets.cpp) ------------------------------------------------------------

    void ReadAssetFile(FileContext& ctx, const Json& j);
    void ReadAsset(FileContext& ctx, const Json& a);

    // --- templates (LoadTemplates.cpp) -----------------------------------------------------------

    // Reads a template file's root enough to know its name and what it instances, and makes its
    // (empty) root so that "template:" references to it can be resolved in any order.
    void AddTemplate(FileContext& ctx, Json json);
    static void CollectInstances(const Json& node, std::vector<std::string>& out);
    // Templates that others instance come first; instance cycles are found and named.
    std::vector<size_t> BuildOrder();
    // Counts every template, then fills them in build order and resolves their references.
    void BuildTemplates();

    // --- how many objects a load makes (LoadCounts.cpp) ------------------------------------------

    static uint64_t SaturatingAdd(uint64_t a, uint64_t b);
    static constexpr uint64_t kCountCap = uint64_t(1) << 62;
    static uint64_t CountTree(const GameObject* root);
    // The objects one object or instance in the JSON makes, its children included.
    uint64_t CountNode(const Json& node);
    const TemplateFile* FindTemplateFile(const std::string& name) const;
    // Unknown templates and cycles count nothing here; they are errors of their own.
    uint64_t TemplateCount(const std::string& name);
    // "Level holds 10 Block, Block holds 10 Brick": the instances that make `name` large, one
    // template at a time down to the largest share.
    std::string ExpansionChain(const std::string& name);
    // Adds `count` objects to the load's plan; false, with an error naming what makes them, when
    // that goes past the limit.
    bool PlanObjects(FileContext& ctx, uint64_t count, const std::string& what,
                     const std::string& chainFrom);

    // --- objects (LoadObjects.cpp) ---------------------------------------------------------------

    void BuildNode(const Json& j, Transform* parent, FileContext& ctx);
    void FillObject(GameObject* go, const Json& j, FileContext& ctx);
    void ReadTag(GameObject* go, const Json& v, FileContext& ctx);
    void ReadLayer(GameObject* go, const Json& v, FileContext& ctx);
    // Only the keys given change: an instance keeps the rest of its template's transform.
    // A flat or huge scale breaks the physics shapes and every conversion through the inverse
    // transform; a negative one mirrors, which the mesh code allows.
    static constexpr float kMinScale = 0.001f;
    static constexpr float kMaxScale = 1000.0f;
    static bool SaneScale(const Vector3& scale, FileContext& ctx);
    void ReadTransform(Transform* t, const Json& v, FileContext& ctx);
    static const TypeInfo* ComponentType(const std::string& type, FileContext& ctx);
    void ReadComponent(GameObject* go, const Json& c, FileContext& ctx);
    void ReadBody(const TypeInfo& info, Object* object, const Json& body, FileContext& ctx);
    static bool HasRequirements(const TypeInfo& info);
    void BuildInstance(const Json& j, Transform* parent, FileContext& ctx);
    void ApplyOverrides(GameObject* instance, const Json& overrides, FileContext& ctx);
    static Component* FindComponent(GameObject* go, const TypeInfo& info);
    // Follows a "/"-separated path of child names from `from`; "" and "." are `from` itself.
    static GameObject* FindInTree(GameObject* from, const std::string& path, std::string& error);

    // --- references (LoadReferences.cpp) ---------------------------------------------------------

    void ResolveReferences(FileContext& ctx);
    // Empty on success, else what is wrong.
    std::string Resolve(FileContext& ctx, Deferred& d);

    // --- what the game cannot run without (LoadRequirements.cpp) ---------------------------------

    static const GameObject* ObjectOf(const Object* o);
    // Whether `root` or something below it holds what `need` asks for.
    bool TreeHolds(const GameObject* root, const TreeRequirement& need) const;
    static std::string Needs(const TreeRequirement& need);
    void RunLateChecks();
    // Colliders that overlap where a tree stands, in more pairs than the physics can hold, are
    // refused, naming two of them and where.
    void CheckCrowding(FileContext& ctx, const GameObject* root);
    void CheckCrowding();
    // Every type the game needs in its scene (its managers) is there at least once.
    void CheckRequiredTypes(FileContext& ctx) const;

    // --- the scene (LoadScene.cpp) ---------------------------------------------------------------

    void StageScene(FileContext& ctx, const Json& j);
};

}  // namespace engine
