/*
 * Builds live GameObject trees from JSON. BuildNode sends a node either to FillObject, which reads
 * its keys and calls BuildNode again for the children, or to BuildInstance, which clones a
 * template and changes the copy. New components and overrides both end in ReadBody, which records
 * what the type requires and then reads the fields. Errors go to the FileContext and reading
 * carries on where it can, so one load can report several. A template must be built before
 * anything that instances it, since BuildInstance only looks it up.
 */
#include "engine/content/LoadSession.hpp"

#include <cmath>

namespace engine {

using namespace loading;

void ContentLoader::Session::BuildNode(const Json& j, Transform* parent, FileContext& ctx) {
    if (!j.is_object()) {
        ctx.Error("expected an object or an instance, got " + ShortJson(j));
        return;
    }
    if (j.contains("instance")) {
        BuildInstance(j, parent, ctx);
        return;
    }
    // Joined to its parent before its keys are read; the placeholder name stays when the JSON
    // gives no usable one.
    GameObject* go = engine.CreateGameObject("GameObject", parent);
    FillObject(go, j, ctx);
}

void ContentLoader::Session::FillObject(GameObject* go, const Json& j, FileContext& ctx) {
    // A missing name is reported but doesn't stop the read, so mistakes in the other keys come out
    // too.
    if (!j.contains("name"))
        ctx.Error("an object needs a \"name\"");
    ObjectReader(ctx).Keys(
        j, {"name", "tag", "layer", "active", "transform", "components", "children"},
        "unknown key of an object", [&](const std::string& key, const Json& v) {
            if (key == "name") {
                if (v.is_string() && !v.get<std::string>().empty())
                    go->SetName(v.get<std::string>());
                else
                    ctx.Error("expected a non-empty name, got " + ShortJson(v));
            } else if (key == "tag") {
                ReadTag(go, v, ctx);
            } else if (key == "layer") {
                ReadLayer(go, v, ctx);
            } else if (key == "active") {
                bool active = true;
                if (FieldCodec<bool>::Read(v, active, ctx))
                    go->SetActive(active);
            } else if (key == "transform") {
                ReadTransform(go->transform(), v, ctx);
            } else if (key == "components") {
                if (!v.is_array()) {
                    ctx.Error("expected an array of components, got " + std::string(v.type_name()));
                    return;
                }
                for (size_t i = 0; i < v.size(); ++i) {
                    Scope e(ctx, i);
                    ReadComponent(go, v[i], ctx);
                }
            } else if (key == "children") {
                if (!v.is_array()) {
                    ctx.Error("expected an array of objects and instances, got " +
                              std::string(v.type_name()));
                    return;
                }
                for (size_t i = 0; i < v.size(); ++i) {
                    Scope e(ctx, i);
                    // The recursion goes as deep as the JSON nests, which is why kMaxJsonDepth
                    // matters here.
                    BuildNode(v[i], go->transform(), ctx);
                }
            }
        });
}

void ContentLoader::Session::ReadTag(GameObject* go, const Json& v, FileContext& ctx) {
    if (!v.is_string()) {
        ctx.Error("expected a tag name, got " + ShortJson(v));
        return;
    }
    const std::string tag = v.get<std::string>();
    if (!settings.HasTag(tag)) {
        std::string known;
        for (const auto& t : settings.tags)
            known += (known.empty() ? "" : ", ") + t;
        ctx.Error("unknown tag " + Quoted(tag) + " (known: " + known + ")");
        return;
    }
    go->SetTag(tag);
}

// Takes a layer by name or by number. Numbers run from 0 to 31: 31 is set, while 32, -1 and 3.0 (a
// float in JSON) end in the error.
void ContentLoader::Session::ReadLayer(GameObject* go, const Json& v, FileContext& ctx) {
    if (v.is_string()) {
        const int layer = settings.NameToLayer(v.get<std::string>());
        if (layer < 0) {
            ctx.Error("unknown layer " + Quoted(v.get<std::string>()));
            return;
        }
        go->SetLayer(layer);
    } else if (v.is_number_integer() && v.get<long long>() >= 0 && v.get<long long>() < 32) {
        go->SetLayer(static_cast<int>(v.get<long long>()));
    } else {
        ctx.Error("expected a layer name, got " + ShortJson(v));
    }
}

// The test is a negated "in range" so that NaN, for which both comparisons are false, is refused
// too. The size is taken without its sign, so a mirrored axis of -1 is judged like 1. Only the
// first bad axis is reported.
bool ContentLoader::Session::SaneScale(const Vector3& scale, FileContext& ctx) {
    for (const float axis : {scale.x, scale.y, scale.z})
        if (!(std::abs(axis) >= kMinScale && std::abs(axis) <= kMaxScale)) {
            ctx.Error("each axis of a scale must be between " + std::to_string(kMinScale) +
                      " and " + std::to_string(kMaxScale) + " (or as far below zero)");
            return false;
        }
    return true;
}

void ContentLoader::Session::ReadTransform(Transform* t, const Json& v, FileContext& ctx) {
    if (!v.is_object()) {
        ctx.Error("expected {\"position\", \"rotation\", \"scale\"}, got " + ShortJson(v));
        return;
    }
    ObjectReader(ctx).Keys(
        v, {"position", "rotation", "scale"}, "unknown key of a transform",
        [&](const std::string& key, const Json& value) {
            if (key == "position") {
                // Each part starts from the transform's present value and is set only after a good
                // read, so an error keeps what was there: for an instance, the pose copied from
                // its template.
                Vector3 p = t->localPosition();
                if (FieldCodec<Vector3>::Read(value, p, ctx))
                    t->SetLocalPosition(p);
            } else if (key == "rotation") {
                Quaternion q = t->localRotation();
                if (FieldCodec<Quaternion>::Read(value, q, ctx))
                    t->SetLocalRotation(q);
            } else {
                Vector3 sc = t->localScale();
                if (FieldCodec<Vector3>::Read(value, sc, ctx) && SaneScale(sc, ctx))
                    t->SetLocalScale(sc);
            }
        });
}

// Finds a type that may be named as a component, or reports why not and returns null, so callers
// just skip the entry. It doesn't look at `create`: an override needs no new object, and
// ReadComponent tests that itself.
const TypeInfo* ContentLoader::Session::ComponentType(const std::string& type, FileContext& ctx) {
    if (type == "Transform") {
        ctx.Error("the transform is written as the object's \"transform\" key");
        return nullptr;
    }
    const TypeInfo* info = Registry::Instance().Find(type);
    if (!info) {
        ctx.Error("unknown component type " + Quoted(type));
        return nullptr;
    }
    if (info->isAsset) {
        ctx.Error(Quoted(type) + " is a data asset type, not a component");
        return nullptr;
    }
    return info;
}

void ContentLoader::Session::ReadComponent(GameObject* go, const Json& c, FileContext& ctx) {
    if (!c.is_object()) {
        ctx.Error("expected a component {\"type\": ..., fields}, got " + ShortJson(c));
        return;
    }
    const TypeInfo* info = nullptr;
    {
        Scope s(ctx, "type");
        if (!c.contains("type") || !c["type"].is_string()) {
            ctx.Error("a component needs a \"type\" string");
            return;
        }
        info = ComponentType(c["type"].get<std::string>(), ctx);
        if (!info)
            return;
        if (!info->create) {
            ctx.Error(Quoted(info->name) + " cannot be added from content");
            return;
        }
    }
    std::unique_ptr<Object> made = info->create();
    auto* comp = dynamic_cast<Component*>(made.get());
    if (!comp) {
        ctx.Error(Quoted(info->name) + " is not a component");
        return;
    }
    // Ownership passes from `made` to the object here, and `comp` stays as a plain pointer for the
    // reads below. The component is attached before its fields are read, so a bad field doesn't
    // take it off again.
    made.release();
    go->AddComponent(std::unique_ptr<Component>(comp));
    Json body = c;
    body.erase("type");
    // A behaviour can be authored switched off, unless its type has an "enabled" field.
    if (auto* b = dynamic_cast<Behaviour*>(comp);
        b && body.contains("enabled") && !info->FindField("enabled")) {
        Scope s(ctx, "enabled");
        bool enabled = true;
        if (FieldCodec<bool>::Read(body["enabled"], enabled, ctx))
            b->SetEnabled(enabled);
        // Taken out even when its value was bad, so ReadBody doesn't meet a key that is no field
        // of the type.
        body.erase("enabled");
    }
    ReadBody(*info, comp, body, ctx);
}

// Shared by new components and by overrides on cloned ones. The requirements are only noted here,
// because references are not resolved yet: ResolveReferences and RunLateChecks test them later
// through `self` and `object`, which must stay alive until then.
void ContentLoader::Session::ReadBody(const TypeInfo& info, Object* object, const Json& body,
                                      FileContext& ctx) {
    void* self = info.self(object);
    if (HasRequirements(info))
        ctx.Require(self, object, info);
    Guarded(ctx, [&] {
        if (info.readCustom)
            info.readCustom(self, body, ctx);
        else
            ReadFields(info.fields, self, body, ctx, info.name.c_str());
    });
}

// Tells whether the later passes would have anything to test, so types without rules leave no
// record. Its conditions mirror those in ResolveReferences and RunLateChecks: a new kind of check
// has to be added here as well, or it never runs for a type that has no other.
bool ContentLoader::Session::HasRequirements(const TypeInfo& info) {
    if (!info.treeNeeds.empty() || !info.checks.empty())
        return true;
    for (const FieldInfo& f : info.fields)
        if (((f.markers & FieldInfo::Required) && f.isReference()) ||
            ((f.markers & FieldInfo::NonEmpty) && f.isList()) ||
            (!f.targetNeeds.empty() && f.isReference()))
            return true;
    return false;
}

void ContentLoader::Session::BuildInstance(const Json& j, Transform* parent, FileContext& ctx) {
    GameObject* source = nullptr;
    {
        Scope s(ctx, "instance");
        const Json& name = j["instance"];
        if (!name.is_string()) {
            ctx.Error("expected a template name, got " + ShortJson(name));
            return;
        }
        const std::string n = name.get<std::string>();
        if (auto it = cycles.find(n); it != cycles.end()) {
            ctx.Error("template " + Quoted(n) + " instances itself: " + it->second);
            return;
        }
        source = FindTemplate(n);
        if (!source) {
            ctx.Error("unknown template " + Quoted(n));
            return;
        }
    }
    // One source goes in, so the first result is its copy. The keys below change that copy and not
    // the template.
    GameObject* copy = engine.CloneTrees({source}, parent, true).front();
    ObjectReader(ctx).Keys(j, {"instance", "name", "active", "transform", "overrides"},
                           "unknown key of an instance",
                           [&](const std::string& key, const Json& v) {
                               if (key == "name") {
                                   if (v.is_string() && !v.get<std::string>().empty())
                                       copy->SetName(v.get<std::string>());
                                   else
                                       ctx.Error("expected a non-empty name, got " + ShortJson(v));
                               } else if (key == "active") {
                                   bool active = true;
                                   if (FieldCodec<bool>::Read(v, active, ctx))
                                       copy->SetActive(active);
                               } else if (key == "transform") {
                                   ReadTransform(copy->transform(), v, ctx);
                               } else if (key == "overrides") {
                                   ApplyOverrides(copy, v, ctx);
                               }
                           });
}

// Reads fields onto components inside a cloned tree. The key "Arm/Hand:Light" splits into the path
// "Arm/Hand" below the instance root and the type "Light"; ":Light" means the root itself. A bad
// entry is skipped and the rest still apply.
void ContentLoader::Session::ApplyOverrides(GameObject* instance, const Json& overrides,
                                            FileContext& ctx) {
    if (!overrides.is_object()) {
        ctx.Error("expected {\"<path>:<ComponentType>\": {fields}}, got " + ShortJson(overrides));
        return;
    }
    for (auto it = overrides.begin(); it != overrides.end(); ++it) {
        Scope s(ctx, it.key());
        const std::string& key = it.key();
        // The last colon divides the key, so an object name may itself hold one: "A:B:Light" gives
        // "A:B" and "Light".
        const size_t colon = key.rfind(':');
        if (colon == std::string::npos) {
            ctx.Error("expected \"<object path>:<ComponentType>\" (\"\" for the instance root)");
            continue;
        }
        std::string error;
        GameObject* target = FindInTree(instance, key.substr(0, colon), error);
        if (!target) {
            ctx.Error(error + " inside the instance");
            continue;
        }
        const TypeInfo* info = ComponentType(key.substr(colon + 1), ctx);
        if (!info)
            continue;
        Component* comp = FindComponent(target, *info);
        if (!comp) {
            ctx.Error(Quoted(target->name()) + " has no " + info->name + " to override");
            continue;
        }
        if (!it.value().is_object()) {
            ctx.Error("expected an object of fields, got " + ShortJson(it.value()));
            continue;
        }
        ReadBody(*info, comp, it.value(), ctx);
    }
}

// `self` gives null for a component that doesn't fit the type, so this returns the first one that
// does. When an object has two of a type, the second isn't reachable this way.
Component* ContentLoader::Session::FindComponent(GameObject* go, const TypeInfo& info) {
    for (const auto& c : go->components())
        if (info.self(c.get()))
            return c.get();
    return nullptr;
}

// Walks down from `from` through direct children, one name for each step; the name of `from`
// itself is not part of the path. On failure it returns null and fills `error`; on success `error`
// is untouched.
GameObject* ContentLoader::Session::FindInTree(GameObject* from, const std::string& path,
                                               std::string& error) {
    if (path.empty() || path == ".")
        return from;
    GameObject* at = from;
    std::string walked;
    size_t start = 0;
    // `<=` lets the loop see an empty last step: "Arm/" has size 4 and start becomes 4, which
    // gives an empty name and the error. For "Arm/Hand" start goes 0, 4, 9, and 9 > 8 ends the
    // walk.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string name = path.substr(start, end - start);
        if (name.empty()) {
            error = "the path " + Quoted(path) + " has an empty step";
            return nullptr;
        }
        // Every child is compared instead of stopping at the first match, so two siblings of one
        // name give an error rather than a silent pick.
        GameObject* found = nullptr;
        int count = 0;
        for (Transform* c : at->transform()->children())
            if (c->gameObject()->name() == name) {
                found = c->gameObject();
                ++count;
            }
        const std::string under = walked.empty() ? "" : " under " + Quoted(walked);
        if (count == 0) {
            error = "no object " + Quoted(path) + " (nothing named " + Quoted(name) + under + ")";
            return nullptr;
        }
        if (count > 1) {
            error = "the path " + Quoted(path) + " is ambiguous: " + std::to_string(count) +
                    " objects are named " + Quoted(name) + under;
            return nullptr;
        }
        at = found;
        walked += (walked.empty() ? "" : "/") + name;
        start = end + 1;
    }
    return at;
}

}  // namespace engine
