/*
 * Checks rules that need finished trees: what must sit on or below an object, lists that may not
 * be empty, types a scene must hold, and colliders piled too thickly. RunLateChecks works through
 * the records that ResolveReferences queued in lateChecks, so it has to come after the templates
 * are built and the files resolved. CheckCrowding and CheckRequiredTypes walk the trees on their
 * own. Findings go out as errors on the context of the file concerned.
 */
#include "engine/content/LoadSession.hpp"

#include "engine/core/reflect/Registry.hpp"

#include <algorithm>
#include <cstdio>
#include <typeindex>

namespace engine {

using namespace loading;

// Null for anything that is neither, such as a data asset or a null pointer (dynamic_cast of null
// gives null).
const GameObject* ContentLoader::Session::ObjectOf(const Object* o) {
    if (const auto* go = dynamic_cast<const GameObject*>(o))
        return go;
    if (const auto* c = dynamic_cast<const Component*>(o))
        return c->gameObject();
    return nullptr;
}

bool ContentLoader::Session::TreeHolds(const GameObject* root, const TreeRequirement& need) const {
    // -1 stands for any layer. A need that names an unknown layer can't be met, so it fails at
    // once.
    const int layer = need.layer.empty() ? -1 : settings.NameToLayer(need.layer);
    if (!need.layer.empty() && layer < 0)
        return false;
    std::vector<const GameObject*> open = {root};
    while (!open.empty()) {
        const GameObject* o = open.back();
        open.pop_back();
        // The layer has to match on the very object that holds the component, not on a parent.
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

// --- colliders piled together -------------------------------------------------------------------

// Colliders that overlap where a tree stands become pairs the physics keeps, a kilobyte or so
// each, every step: thousands of trees in one place would take gigabytes. Pairs are counted as
// the physics makes them (not two static ones, not within one body, only layers that meet), up
// to one past the budget.
static constexpr size_t kMaxOverlaps = 20000;

// Collects the enabled footprints of the tree, sorts them by their low x edge and sweeps along x,
// so a box is compared only with those that start before it ends.
void ContentLoader::Session::CheckCrowding(FileContext& ctx, const GameObject* root) {
    struct Placed {
        TypeInfo::Footprint at;
        const GameObject* object;
    };
    std::vector<Placed> placed;
    std::vector<const GameObject*> open = {root};
    while (!open.empty()) {
        const GameObject* o = open.back();
        open.pop_back();
        for (const auto& c : o->components()) {
            const TypeInfo* info = Registry::Instance().FindFor(*c);
            if (info && info->footprint && c->IsEnabled())
                placed.push_back({info->footprint(info->self(c.get())), o});
        }
        for (const Transform* child : o->transform()->children())
            open.push_back(child->gameObject());
    }
    std::sort(placed.begin(), placed.end(),
              [](const Placed& a, const Placed& b) { return a.at.box.min().x < b.at.box.min().x; });
    size_t overlaps = 0;
    for (size_t i = 0; i < placed.size(); ++i) {
        const TypeInfo::Footprint& a = placed[i].at;
        const Vector3 aMin = a.box.min(), aMax = a.box.max();
        // For a box from x 0 to 4, one starting at 3 is compared and one starting at 4 ends the
        // loop, as the sort puts no earlier start after it. Boxes that merely touch don't count,
        // here or on y and z.
        for (size_t j = i + 1; j < placed.size() && placed[j].at.box.min().x < aMax.x; ++j) {
            const TypeInfo::Footprint& b = placed[j].at;
            const Vector3 bMin = b.box.min(), bMax = b.box.max();
            if (bMax.y <= aMin.y || bMin.y >= aMax.y || bMax.z <= aMin.z || bMin.z >= aMax.z)
                continue;
            // Two null bodies are two static colliders; one null and one set still make a pair.
            if ((!a.body && !b.body) || a.body == b.body ||
                !settings.LayersCollide(a.layer, b.layer))
                continue;
            // Pair 20001 is the first to get past this, and the return below then ends the sweep
            // with a single error.
            if (++overlaps <= kMaxOverlaps)
                continue;
            const Vector3 at = a.box.center;
            char where[96];
            std::snprintf(where, sizeof where, "(%.4g, %.4g, %.4g)", at.x, at.y, at.z);
            // Named by their path in the file's tree, since pieces of many copies share names.
            auto pathOf = [root](const GameObject* o) {
                std::string path = o->name();
                // Climbs until just below the root: Hand under Arm under the root gives
                // "Arm/Hand", the form FindInTree takes.
                for (const Transform* up = o->transform()->parent(); up && up->gameObject() != root;
                     up = up->parent())
                    path = up->gameObject()->name() + "/" + path;
                return path;
            };
            ctx.ErrorAt("", "colliders overlap in more than " + std::to_string(kMaxOverlaps) +
                                " pairs, more than the physics can hold; " +
                                Quoted(pathOf(placed[i].object)) + " and " +
                                Quoted(pathOf(placed[j].object)) +
                                " are among those piled together at " + where);
            return;
        }
    }
}

void ContentLoader::Session::CheckCrowding() {
    // An entry without a root has no tree to measure. Errors go to the template's own context.
    for (const TemplateFile& t : templateFiles)
        if (t.root)
            CheckCrowding(*t.ctx, t.root);
}

// Waits until the templates are built, since one may be filled later than the file that refers to
// it. For each record it tests the fields, then the type's own checks, then what the holder's tree
// must contain.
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
            // A reference to a data asset gives no object either, and is passed over.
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
            // File and path are both compared, as the same path can occur in two files.
            if (std::none_of(errors.begin(), errors.end(), [&](const ContentError& known) {
                    return known.file == ctx.file() && known.path == path;
                }))
                ctx.ErrorAt(path, e.message);
        }
        // Data assets have no tree, so their treeNeeds are not tested.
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
            // typeid on a reference gives the component's real type, and the match below is exact:
            // a subclass doesn't stand in for a required base.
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
