#include "engine/content/LoadSession.hpp"

#include "engine/core/reflect/Registry.hpp"

#include <algorithm>
#include <typeindex>

namespace engine {

using namespace loading;

const GameObject* ContentLoader::Session::ObjectOf(const Object* o) {
    if (const auto* go = dynamic_cast<const GameObject*>(o))
        return go;
    if (const auto* c = dynamic_cast<const Component*>(o))
        return c->gameObject();
    return nullptr;
}

bool ContentLoader::Session::TreeHolds(const GameObject* root, const TreeRequirement& need) const {
    const int layer = need.layer.empty() ? -1 : settings.NameToLayer(need.layer);
    if (!need.layer.empty() && layer < 0)
        return false;
    std::vector<const GameObject*> open = {root};
    while (!open.empty()) {
        const GameObject* o = open.back();
        open.pop_back();
        if (layer < 0 || o->layer() == layer)
            for (const auto& c : o->components())
                if (need.matches(*c))
                    return true;
        for (const Transform* child : o->transform()->children())
            open.push_back(child->gameObject());
    }
    return false;
}

std::string ContentLoader::Session::Needs(const TreeRequirement& need) {
    return need.what + (need.layer.empty() ? "" : " on the " + Quoted(need.layer) + " layer");
}

void ContentLoader::Session::RunLateChecks() {
    for (const LateCheck& check : lateChecks) {
        const FileContext::Requirement& r = check.requirement;
        FileContext& ctx = *check.ctx;
        for (const FieldInfo& f : r.info->fields) {
            const std::string path = r.path + "/" + EscapePointerSegment(f.name);
            if ((f.markers & FieldInfo::NonEmpty) && f.isList() && f.count(r.self) == 0)
                ctx.ErrorAt(path, "the game needs at least one element here");
            if (f.targetNeeds.empty() || !f.isReference())
                continue;
            const GameObject* target = ObjectOf(f.target(r.self));
            if (!target)
                continue;  // an empty or broken reference is reported on its own
            for (const TreeRequirement& need : f.targetNeeds)
                if (!TreeHolds(target, need))
                    ctx.ErrorAt(path, Quoted(target->name()) + " must hold " + Needs(need) +
                                          " on itself or below it");
        }
        std::vector<TypeInfo::CheckError> found;
        for (const TypeInfo::Check& run : r.info->checks)
            run(r.self, found);
        for (const TypeInfo::CheckError& e : found) {
            // A place already in error (a broken reference) says enough.
            const std::string path = r.path + e.path;
            if (std::none_of(errors.begin(), errors.end(), [&](const ContentError& known) {
                    return known.file == ctx.file() && known.path == path;
                }))
                ctx.ErrorAt(path, e.message);
        }
        const GameObject* holder = ObjectOf(r.object);
        if (!holder)
            continue;
        for (const TreeRequirement& need : r.info->treeNeeds)
            if (!TreeHolds(holder, need))
                ctx.ErrorAt(r.path, "a " + r.info->name + " needs " + Needs(need) +
                                        " on its object or below it, and " +
                                        Quoted(holder->name()) + " has none");
    }
    lateChecks.clear();
}

void ContentLoader::Session::CheckRequiredTypes(FileContext& ctx) const {
    if (!scene)
        return;
    std::unordered_set<std::type_index> present;
    std::vector<const GameObject*> open = {scene};
    while (!open.empty()) {
        const GameObject* o = open.back();
        open.pop_back();
        for (const auto& c : o->components()) {
            const Component& component = *c;
            present.insert(std::type_index(typeid(component)));
        }
        for (const Transform* child : o->transform()->children())
            open.push_back(child->gameObject());
    }
    for (const TypeInfo* t : Registry::Instance().All())
        if (t->requiredInScene && !present.count(t->type))
            ctx.ErrorAt("/objects", "the scene needs a " + t->name + " and has none");
}

}  // namespace engine
