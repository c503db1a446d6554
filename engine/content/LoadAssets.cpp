/*
 * Turns the JSON of an asset file into typed Asset objects that the session keeps. ReadAssetFile
 * accepts either one asset or an object with an "assets" list, and passes each entry to ReadAsset,
 * which looks the type up in the Registry, checks the name, creates the object and then reads its
 * fields. A bad entry is reported and left behind, and the loop goes on to the next.
 */
#include "engine/content/LoadSession.hpp"

#include "engine/core/reflect/Registry.hpp"

namespace engine {

using namespace loading;

void ContentLoader::Session::ReadAssetFile(FileContext& ctx, const Json& j) {
    // Recorded before any check, so a file whose content is refused is still in the list.
    dataFiles.push_back(&ctx);
    if (!j.is_object()) {
        ctx.Error("expected an asset {\"type\", \"name\", ...} or {\"assets\": [...]}, got " +
                  std::string(j.type_name()));
        return;
    }
    if (!j.contains("assets")) {
        ReadAsset(ctx, j);
        return;
    }
    ObjectReader(ctx).Known(j, {"assets"}, "unknown key beside \"assets\"",
                            ObjectReader::KnownList::Hidden);
    Scope s(ctx, "assets");
    const Json& list = j["assets"];
    if (!list.is_array()) {
        ctx.Error("expected an array of assets, got " + std::string(list.type_name()));
        return;
    }
    for (size_t i = 0; i < list.size(); ++i) {
        Scope e(ctx, i);
        ReadAsset(ctx, list[i]);
    }
}

void ContentLoader::Session::ReadAsset(FileContext& ctx, const Json& a) {
    if (!a.is_object()) {
        ctx.Error("expected an asset {\"type\", \"name\", ...}, got " + ShortJson(a));
        return;
    }
    const TypeInfo* info = nullptr;
    {
        Scope s(ctx, "type");
        if (!a.contains("type") || !a["type"].is_string()) {
            ctx.Error("an asset needs a \"type\" string");
            return;
        }
        const std::string type = a["type"].get<std::string>();
        info = Registry::Instance().Find(type);
        if (!info) {
            ctx.Error("unknown asset type " + Quoted(type));
            return;
        }
        if (!info->isAsset || !info->create) {
            ctx.Error(Quoted(type) + " is not a data asset type");
            return;
        }
    }
    std::string name;
    {
        Scope s(ctx, "name");
        if (!a.contains("name") || !a["name"].is_string() || a["name"].get<std::string>().empty()) {
            ctx.Error("an asset needs a non-empty \"name\" string");
            return;
        }
        name = a["name"].get<std::string>();
        // A name is unique only within one type: two types may share it, and Resolve then tries
        // each of them.
        for (Asset* other : FindAssets(name))
            if (Registry::Instance().FindFor(*other) == info) {
                ctx.Error("another " + info->name + " asset is already named " + Quoted(name));
                return;
            }
    }
    std::unique_ptr<Object> made = info->create();
    // The cast comes before the release, so an object of the wrong kind is still owned by `made`
    // and destroyed on return.
    auto* asset = dynamic_cast<Asset*>(made.get());
    if (!asset) {
        ctx.Error(Quoted(info->name) + " is not a data asset type");
        return;
    }
    made.release();
    assets.emplace_back(asset);
    asset->SetName(name);
    // A copy without the two keys handled above, so the field reader sees nothing but fields.
    Json body = a;
    body.erase("type");
    body.erase("name");
    void* self = info->self(asset);
    Guarded(ctx, [&] {
        if (info->readCustom)
            info->readCustom(self, body, ctx);
        else
            ReadFields(info->fields, self, body, ctx, info->name.c_str());
    });
}

}  // namespace engine
