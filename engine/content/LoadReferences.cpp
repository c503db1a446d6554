/*
 * Turns the reference texts gathered while a file was read into pointers, once the objects they
 * may name exist. ResolveReferences runs Resolve on each deferred entry, reports what failed, then
 * looks for required references still unset, and last hands the file's requirements to lateChecks
 * for RunLateChecks.
 */
#include "engine/content/LoadSession.hpp"

#include "engine/core/reflect/Registry.hpp"

namespace engine {

using namespace loading;

void ContentLoader::Session::ResolveReferences(FileContext& ctx) {
    std::unordered_set<std::string> broken;
    for (Deferred& d : ctx.deferred()) {
        std::string error;
        Guarded(ctx, [&] { error = Resolve(ctx, d); });
        if (!error.empty()) {
            ctx.ErrorAt(d.path, error);
            broken.insert(d.path);
        }
    }
    ctx.deferred().clear();
    // Required references, once every reference of the file has had its chance; a broken
    // one has been reported already.
    for (const FileContext::Requirement& r : ctx.requirements())
        for (const FieldInfo& f : r.info->fields) {
            // Must be spelled like the deferred entries' paths; otherwise the lookup in `broken`
            // misses and one field gets two errors.
            const std::string path = r.path + "/" + EscapePointerSegment(f.name);
            if ((f.markers & FieldInfo::Required) && f.isReference() && !f.isSet(r.self) &&
                !broken.count(path))
                ctx.ErrorAt(path, "a reference is required here (" + f.typeName + ")");
        }
    // What trees hold is known only once every template of the load is built.
    for (FileContext::Requirement& r : ctx.requirements())
        lateChecks.push_back({&ctx, std::move(r)});
    // The late checks hold a pointer to ctx, so the context has to outlive RunLateChecks.
    ctx.requirements().clear();
}

// Returns an empty string on success, else the message. `assign` is offered one candidate after
// another and says whether it was taken, so the order of the attempts decides which wins when
// several would do.
std::string ContentLoader::Session::Resolve(FileContext& ctx, Deferred& d) {
    const std::string wanted = "expected a reference to " + d.wantedType;
    const std::string& ref = d.reference;
    // rfind with position 0 matches only at the start; "template:Tree" then leaves "Tree" after 9
    // characters.
    if (ref.rfind("template:", 0) == 0) {
        const std::string name = ref.substr(9);
        GameObject* t = FindTemplate(name);
        if (!t)
            return "no template named " + Quoted(name);
        if (d.assign(t) || d.assign(t->transform()))
            return "";
        // A reference to a component type names the template by the component on its root
        // (a level list holds its levels' LevelEnvironment).
        for (const auto& c : t->components())
            if (d.assign(c.get()))
                return "";
        return wanted + ", got the template " + Quoted(name);
    }
    if (ref.rfind("asset:", 0) == 0) {
        const std::string name = ref.substr(6);
        // Assets of different types may share a name, so each is offered; `types` collects the
        // misses for the message.
        const std::vector<Asset*> found = FindAssets(name);
        if (found.empty())
            return "no asset named " + Quoted(name);
        std::string types;
        for (Asset* a : found) {
            if (d.assign(a))
                return "";
            const TypeInfo* info = Registry::Instance().FindFor(*a);
            types +=
                (types.empty() ? "" : " or ") + (info ? info->name : std::string("different type"));
        }
        return wanted + ", but asset " + Quoted(name) + " is a " + types;
    }
    // A context without a tree has nothing to walk, so object paths are refused here.
    if (!ctx.root)
        return "a data asset can only refer to \"asset:<name>\" and \"template:<name>\"";
    const size_t colon = ref.rfind(':');
    const std::string path = colon == std::string::npos ? ref : ref.substr(0, colon);
    // With sceneRoots set, a path has to name an object below ctx.root, so ".", an empty path and
    // ":Light" are refused.
    if (ctx.sceneRoots && (path.empty() || path == "."))
        return "a scene reference starts with a root object's name";
    std::string error;
    GameObject* go = FindInTree(ctx.root, path, error);
    if (!go)
        return error;
    if (colon != std::string::npos) {
        const std::string type = ref.substr(colon + 1);
        if (type == "Transform") {
            if (d.assign(go->transform()))
                return "";
            return wanted + ", got a Transform";
        }
        const TypeInfo* info = Registry::Instance().Find(type);
        if (!info || info->isAsset)
            return "unknown component type " + Quoted(type);
        Component* c = FindComponent(go, *info);
        if (!c)
            return Quoted(path) + " has no " + type;
        if (d.assign(c))
            return "";
        return wanted + ", got a " + type;
    }
    // Without a component type: the object, its transform, or its first component that fits.
    if (d.assign(go) || d.assign(go->transform()))
        return "";
    for (const auto& c : go->components())
        if (d.assign(c.get()))
            return "";
    return wanted + ", and " + Quoted(path) + " has none";
}

}  // namespace engine
