/*
 * Shows a field as JSON and applies edits to it. Text edits run through the content reader:
 * ApplyFieldText parses the text, keeps the old value, reads the new one into the field and writes
 * the old one back if the reader reported anything. EditContext gathers those reports and resolves
 * references during the read, while NameContext does the reverse when a value is written out.
 * SetFieldNumber skips JSON and clamps, since a slider has no message to show.
 */
#include "engine/devview/FieldEdit.hpp"

#include "engine/content/FieldCodec.hpp"

#include <algorithm>
#include <functional>

#include "engine/core/Asset.hpp"
#include "engine/core/Engine.hpp"

namespace engine::devview {
namespace {

// References are looked up by name among the engine's assets, templates and scene objects.
class EditContext final : public ReadContext {
public:
    explicit EditContext(Engine& e) : engine_(e) {}
    // Messages pile up, joined by "; ", so one edit can report several problems. An empty string
    // is what ApplyFieldText takes as success.
    void Error(const std::string& message) override {
        if (!errors.empty())
            errors += "; ";
        errors += path_ + (path_.empty() ? "" : ": ") + message;
    }
    void PushPath(const std::string& s) override { path_ += "/" + s; }
    // Drops the last segment: "/component/speed" becomes "/component".
    void PopPath() override {
        const size_t slash = path_.rfind('/');
        path_.erase(slash == std::string::npos ? 0 : slash);
    }
    // Resolved at once, not after loading. Assets win over templates and templates over scene
    // objects when names collide; the "asset:" prefix is only stripped and does not narrow the
    // search.
    void DeferReference(const std::string& reference, const char*,
                        std::function<bool(Object*)> assign) override {
        std::string name = reference;
        if (name.rfind("asset:", 0) == 0)
            name = name.substr(6);
        Object* found = engine_.FindAsset(name);
        if (!found)
            found = engine_.FindTemplate(name);
        if (!found)
            found = engine_.Find(name);
        if (!found) {
            Error("nothing named '" + reference + "'");
            return;
        }
        if (!assign(found))
            Error("'" + reference + "' is not of the wanted type");
    }
    std::string errors;

private:
    Engine& engine_;
    std::string path_;
};

class NameContext final : public WriteContext {
public:
    // A component is written as the name of its object; null becomes an empty string.
    std::string ReferenceName(const Object* o) override {
        if (!o)
            return "";
        if (auto* a = dynamic_cast<const Asset*>(o))
            return "asset:" + a->name();
        if (auto* g = dynamic_cast<const GameObject*>(o))
            return g->name();
        if (auto* c = dynamic_cast<const Component*>(o))
            return c->gameObject()->name();
        return "?";
    }
};

}  // namespace

Json FieldValue(const FieldInfo& field, const void* self) {
    NameContext names;
    return WriteField(field, self, names);
}

std::string ApplyFieldText(Engine& engine, const FieldInfo& field, void* self,
                           const std::string& text) {
    if (field.markers & FieldInfo::ReadOnly)
        return field.name + ": read-only";
    const Json parsed = Json::parse(text, nullptr, false);
    if (parsed.is_discarded())
        return field.name + ": not valid JSON";
    // Must be taken before ReadFields, which writes into the field directly.
    const Json old = FieldValue(field, self);
    EditContext ctx(engine);
    // Through the same path as content, so the field's limits are checked too.
    Json object = Json::object();
    object[field.name] = parsed;
    ReadFields({field}, self, object, ctx, "component");
    if (ctx.errors.empty())
        return "";
    // A refused edit leaves the field as it was.
    EditContext restore(engine);
    // Uses its own context so that messages from restoring do not mix with the ones returned.
    ReadField(field, self, old, restore);
    return ctx.errors;
}

// With a range of 0 to 10, 12 is stored as 10 and -3 as 0. A field marked only Min has no upper
// limit, and read-only or non-numeric fields are left alone.
void SetFieldNumber(const FieldInfo& field, void* self, double value) {
    if (!field.isNumber() || (field.markers & FieldInfo::ReadOnly))
        return;
    if (field.markers & (FieldInfo::Range | FieldInfo::Min))
        value = std::max(value, static_cast<double>(field.rangeMin));
    if (field.markers & FieldInfo::Range)
        value = std::min(value, static_cast<double>(field.rangeMax));
    field.setNumber(self, value);
}

}  // namespace engine::devview
