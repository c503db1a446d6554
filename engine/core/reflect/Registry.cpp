/*
 * Holds the registry's lookups and the readers that turn JSON into field values. ReadFields
 * matches each JSON key to a FieldInfo, calls its read function, which ends in a FieldCodec, and
 * then checks numeric limits. Problems go to the ReadContext instead of being thrown, so one pass
 * can report several; a codec's false return tells the caller that the value was refused.
 * PathScope objects keep the context's path in step with the value being read.
 */
#include "engine/core/reflect/Registry.hpp"

#include <cmath>
#include <sstream>

namespace engine {

std::string IndexSegment(size_t index) {
    // Built piece by piece: GCC 12 gives a false -Wrestrict warning on "[" + text in optimised
    // builds.
    std::string s(1, '[');
    s += std::to_string(index);
    s += ']';
    return s;
}

// Built on first use, so registration can run during static initialisation without depending on
// the order of source files.
Registry& Registry::Instance() {
    static Registry registry;
    return registry;
}

TypeInfo& Registry::Add(std::unique_ptr<TypeInfo> info, const std::type_info& type) {
    TypeInfo* raw = info.get();
    // Tested before any map changes, so a refused duplicate leaves the registry as it was.
    if (byName_.count(raw->name))
        throw std::logic_error("Registry: two types registered as '" + raw->name + "'");
    byName_[raw->name] = raw;
    byType_[raw->type] = raw;
    byAddress_[&type] = raw;
    // types_ owns the entry while the maps hold plain pointers. These stay valid as the vector
    // grows, because each TypeInfo has its own heap allocation.
    types_.push_back(std::move(info));
    return *raw;
}

TypeInfo* Registry::Find(const std::string& name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second;
}

TypeInfo* Registry::Find(std::type_index type) const {
    auto it = byType_.find(type);
    return it == byType_.end() ? nullptr : it->second;
}

TypeInfo* Registry::FindFor(const Object& object) const {
    // Gives the object's dynamic type, so the match is exact: an unregistered class derived from a
    // registered one yields null, not its base's entry.
    const std::type_info& type = typeid(object);
    if (auto it = byAddress_.find(&type); it != byAddress_.end())
        return it->second;
    return Find(std::type_index(type));
}

std::vector<const TypeInfo*> Registry::All() const {
    std::vector<const TypeInfo*> out;
    for (const auto& t : types_)
        out.push_back(t.get());
    return out;
}

static std::string FormatNumber(double v) {
    // Stream formatting drops trailing zeros, so a message says 0.5 where std::to_string would say
    // 0.500000.
    std::ostringstream os;
    os << v;
    return os.str();
}

// Reports at most one error per value and changes nothing itself. Min and Above share rangeMin but
// differ at the limit: with a limit of 0, the value 0 passes Min and fails Above.
void CheckNumericLimits(const FieldInfo& f, double value, ReadContext& ctx) {
    if ((f.markers & FieldInfo::Range) && (value < f.rangeMin || value > f.rangeMax))
        ctx.Error("value " + FormatNumber(value) + " is outside the allowed range [" +
                  FormatNumber(f.rangeMin) + ", " + FormatNumber(f.rangeMax) + "]");
    else if ((f.markers & FieldInfo::Min) && value < f.rangeMin)
        ctx.Error("value " + FormatNumber(value) + " is below the allowed minimum " +
                  FormatNumber(f.rangeMin));
    else if ((f.markers & FieldInfo::Above) && value <= f.rangeMin)
        ctx.Error("value " + FormatNumber(value) + " must be above " + FormatNumber(f.rangeMin));
}

void ReadFields(const std::vector<FieldInfo>& fields, void* self, const Json& object,
                ReadContext& ctx, const char* what) {
    // Walking the JSON keys rather than the fields is what exposes unknown names; a field with no
    // key is never touched.
    for (auto it = object.begin(); it != object.end(); ++it) {
        const FieldInfo* field = nullptr;
        for (const auto& f : fields)
            if (f.name == it.key())
                field = &f;
        // Pushes the key for every error raised in this pass of the loop; the destructor pops it,
        // also on continue.
        PathScope scope(ctx, it.key());
        if (!field) {
            std::string known;
            for (const auto& f : fields)
                known += (known.empty() ? "" : ", ") + f.name;
            ctx.Error(std::string("unknown field of this ") + what +
                      (known.empty() ? " (it has no fields)" : " (known: " + known + ")"));
            continue;
        }
        field->read(self, it.value(), ctx);
        if (!(field->markers & (FieldInfo::Range | FieldInfo::Min | FieldInfo::Above)))
            continue;
        if (it.value().is_number()) {
            CheckNumericLimits(*field, it.value().get<double>(), ctx);
        } else if (it.value().is_array()) {
            // A limit on a list of numbers (blend-shape weights...) holds for every element.
            const Json& list = it.value();
            for (size_t i = 0; i < list.size(); ++i) {
                // The codec has already judged this element's type, so only numbers are compared
                // with the limits.
                if (!list[i].is_number())
                    continue;
                PathScope element(ctx, i);
                CheckNumericLimits(*field, list[i].get<double>(), ctx);
            }
        }
    }
}

bool FieldCodec<bool>::Read(const Json& j, bool& out, ReadContext& ctx) {
    if (!j.is_boolean()) {
        ctx.Error("expected a boolean, got " + std::string(j.type_name()));
        return false;
    }
    out = j.get<bool>();
    return true;
}

bool FieldCodec<std::string>::Read(const Json& j, std::string& out, ReadContext& ctx) {
    if (!j.is_string()) {
        ctx.Error("expected a string, got " + std::string(j.type_name()));
        return false;
    }
    out = j.get<std::string>();
    return true;
}

// Requires exactly n numbers. On failure, out may already hold the earlier elements, so callers
// read into a local array and assign their result only on success.
static bool ReadFloats(const Json& j, float* out, size_t n, ReadContext& ctx, const char* what) {
    if (!j.is_array() || j.size() != n) {
        ctx.Error(std::string("expected ") + what + ", got " + j.dump());
        return false;
    }
    for (size_t i = 0; i < n; ++i) {
        if (!j[i].is_number()) {
            ctx.Error(std::string("expected ") + what + ", got " + j.dump());
            return false;
        }
        const double v = j[i].get<double>();
        // Tested while still a double, since converting a value beyond float's range is undefined;
        // 1e39 is refused here.
        if (!std::isfinite(v) || std::abs(v) > std::numeric_limits<float>::max()) {
            ctx.Error("number " + j[i].dump() + " is too large");
            return false;
        }
        out[i] = static_cast<float>(v);
    }
    return true;
}

bool FieldCodec<Vector3>::Read(const Json& j, Vector3& out, ReadContext& ctx) {
    float v[3];
    if (!ReadFloats(j, v, 3, ctx, "a vector [x, y, z]"))
        return false;
    out = {v[0], v[1], v[2]};
    return true;
}

bool FieldCodec<Quaternion>::Read(const Json& j, Quaternion& out, ReadContext& ctx) {
    float v[3];
    if (!ReadFloats(j, v, 3, ctx, "Euler angles [x, y, z] in degrees"))
        return false;
    out = Quaternion::Euler(v[0], v[1], v[2]);
    return true;
}

Json FieldCodec<Quaternion>::Write(const Quaternion& q, WriteContext&) {
    // Only the rotation is stored, not the authored numbers, so the angles written can differ from
    // those read: a turn of 450 degrees cannot come back as 450.
    const Vector3 e = q.eulerAngles();
    return Json::array({e.x, e.y, e.z});
}

bool FieldCodec<Color>::Read(const Json& j, Color& out, ReadContext& ctx) {
    if (j.is_string()) {
        if (Color::FromHex(j.get<std::string>().c_str(), out))
            return true;
        ctx.Error("expected a colour \"#RRGGBB\" or \"#RRGGBBAA\", got " + j.dump());
        return false;
    }
    if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
        // Alpha starts at 1, so [r, g, b] is opaque and the channel check below can cover all four
        // values in either form.
        float v[4] = {0, 0, 0, 1};
        if (!ReadFloats(j, v, j.size(), ctx, "a colour [r, g, b] or [r, g, b, a]"))
            return false;
        for (float c : v)
            if (c < 0.0f || c > 1.0f) {
                ctx.Error("colour channels must be in 0-1, got " + j.dump());
                return false;
            }
        out = {v[0], v[1], v[2], v[3]};
        return true;
    }
    // Reached by arrays of the wrong length and by values that are neither string nor array.
    ctx.Error("expected a colour \"#RRGGBB[AA]\" or [r, g, b, a], got " + j.dump());
    return false;
}

}  // namespace engine
