/*
 * Turns the scene's JSON into an object tree under one staging root. The shape is checked first,
 * then the object count is planned, then the nodes are built, and references are resolved last
 * because they may point at nodes built later in the array.
 */
#include "engine/content/LoadSession.hpp"

namespace engine {

using namespace loading;

void ContentLoader::Session::StageScene(FileContext& ctx, const Json& j) {
    if (!j.is_object()) {
        ctx.Error("expected {\"objects\": [...]}, got " + std::string(j.type_name()));
        return;
    }
    ObjectReader(ctx).Known(j, {"objects"}, "unknown key of the scene");
    if (!j.contains("objects")) {
        ctx.Error("the scene needs an \"objects\" array");
        return;
    }
    Scope s(ctx, "objects");
    const Json& objects = j["objects"];
    if (!objects.is_array()) {
        ctx.Error("expected an array of objects and instances, got " +
                  std::string(objects.type_name()));
        return;
    }
    uint64_t count = 0;
    std::string chain;
    uint64_t largest = 0;
    for (const Json& o : objects) {
        const uint64_t n = CountNode(o);
        count = SaturatingAdd(count, n);
        // Only instances compete for the chain. With counts of 50 for a plain object and 40 each
        // for instances A and B, it starts at A, as a tie keeps the earlier one.
        if (n > largest && o.is_object() && o.contains("instance") && o["instance"].is_string()) {
            largest = n;
            chain = o["instance"].get<std::string>();
        }
    }
    if (!PlanObjects(ctx, count, "the scene", chain))
        return;
    // Created only once the plan is accepted, so a refused scene leaves `scene` null and Rollback
    // has no scene to remove.
    scene = engine.CreateTemplate("scene");
    ctx.root = scene;
    ctx.sceneRoots = true;
    Guarded(ctx, [&] {
        for (size_t i = 0; i < objects.size(); ++i) {
            Scope e(ctx, i);
            BuildNode(objects[i], scene->transform(), ctx);
        }
    });
    ResolveReferences(ctx);
}

}  // namespace engine
