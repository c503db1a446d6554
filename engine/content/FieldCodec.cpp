/*
 * Converts between JSON and values in memory, driven by ValueType descriptions instead of code per
 * class. ReadValue and WriteValue switch on the kind and call themselves again for list elements;
 * records go through ReadFields and WriteField, which lead back to them. Readers report to the
 * ReadContext, whose path stack PathScope keeps in step with the nesting, and reading goes on
 * after a bad field or element so that one pass can report several errors. References are the
 * exception to reading on the spot: they are queued with the address to fill, so values read must
 * stay where they are until the context has resolved them.
 */
#include "engine/content/FieldCodec.hpp"

#include "engine/core/ShownText.hpp"

#include <bit>
#include <cmath>
#include <limits>
#include <sstream>

namespace engine {

namespace {

// A value from a file as an error message quotes it: a line's worth at most.
std::string ShownValue(const Json& j) {
    // The dump is compact, with no line breaks of its own, and bytes that are not valid UTF-8 are
    // replaced. The library's default handler would throw here, while an error is being reported.
    return ShownText(j.dump(-1, ' ', false, Json::error_handler_t::replace));
}

}  // namespace

std::string IndexSegment(size_t index) {
    // Built piece by piece: GCC 12 gives a false -Wrestrict warning on "[" + text in optimised
    // builds.
    std::string s(1, '[');
    s += std::to_string(index);
    s += ']';
    return s;
}

namespace {

// A stream keeps limits short in messages: 0.5 prints as 0.5, where std::to_string would give
// 0.500000. It rounds to six significant digits, so this is for people to read, not for storing
// values.
std::string FormatNumber(double v) {
    std::ostringstream os;
    os << v;
    return os.str();
}

// Reads exactly `n` numbers. On failure `out` may already hold the elements before the bad one, so
// callers pass a local array and copy it to the real value after success. `what` completes the
// "expected ..." message.
bool ReadFloats(const Json& j, float* out, size_t n, ReadContext& ctx, const char* what) {
    if (!j.is_array() || j.size() != n) {
        ctx.Error(std::string("expected ") + what + ", got " + ShownValue(j));
        return false;
    }
    for (size_t i = 0; i < n; ++i) {
        if (!j[i].is_number()) {
            ctx.Error(std::string("expected ") + what + ", got " + ShownValue(j));
            return false;
        }
        const double v = j[i].get<double>();
        // Checked while still a double, because converting a double outside float's range is
        // undefined. 1e39 is a fine double but exceeds float's largest, about 3.4e38, and is
        // refused here.
        if (!std::isfinite(v) || std::abs(v) > std::numeric_limits<float>::max()) {
            ctx.Error("number " + ShownValue(j[i]) + " is too large");
            return false;
        }
        out[i] = static_cast<float>(v);
    }
    return true;
}

// Whole numbers written as 3.0 are fine; the range is checked before converting.
bool ReadInteger(const ValueType& type, void* out, const Json& j, ReadContext& ctx) {
    // A double copy used for the range check and for numbers written as 3.0. The library's
    // is_number_integer() is true for unsigned numbers too, so the unsigned test must come first,
    // here and below.
    double value;
    if (j.is_number_unsigned())
        value = static_cast<double>(j.get<unsigned long long>());
    else if (j.is_number_integer())
        value = static_cast<double>(j.get<long long>());
    else if (j.is_number_float() && std::floor(j.get<double>()) == j.get<double>())
        value = j.get<double>();
    else {
        // A number that is not whole is quoted itself, such as 2.5; for anything else the JSON
        // type says enough.
        ctx.Error("expected an integer, got " +
                  (j.is_number() ? ShownValue(j) : std::string(j.type_name())));
        return false;
    }
    if (value < type.lowest || value > type.highest) {
        ctx.Error("integer " + ShownValue(j) + " is out of range");
        return false;
    }
    // Integers are fetched again in their own 64-bit type instead of going through `value`: a
    // double cannot hold every whole number above 2^53, so 9007199254740993 would be stored as
    // 9007199254740992.
    if (j.is_number_unsigned())
        type.setUnsigned(out, j.get<unsigned long long>());
    else if (j.is_number_integer())
        type.setInteger(out, j.get<long long>());
    else
        type.setNumber(out, value);
    return true;
}

bool ReadNumber(const ValueType& type, void* out, const Json& j, ReadContext& ctx) {
    if (!j.is_number()) {
        ctx.Error("expected a number, got " + std::string(j.type_name()));
        return false;
    }
    const double value = j.get<double>();
    // The limit is applied to the magnitude, so `highest` bounds negative numbers as well.
    if (std::abs(value) > type.highest) {
        ctx.Error("number " + ShownValue(j) + " is too large");
        return false;
    }
    type.setNumber(out, value);
    return true;
}

// Takes a hex string, or three or four channels as numbers. An array of another length falls
// through to the general message at the end.
bool ReadColor(Color& out, const Json& j, ReadContext& ctx) {
    if (j.is_string()) {
        if (Color::FromHex(j.get<std::string>().c_str(), out))
            return true;
        ctx.Error("expected a colour \"#RRGGBB\" or \"#RRGGBBAA\", got " + ShownValue(j));
        return false;
    }
    if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
        // Alpha starts at 1, so [1, 0.5, 0] becomes the opaque 1, 0.5, 0, 1. ReadFloats overwrites
        // it when a fourth channel is given.
        float v[4] = {0, 0, 0, 1};
        if (!ReadFloats(j, v, j.size(), ctx, "a colour [r, g, b] or [r, g, b, a]"))
            return false;
        for (float c : v)
            if (c < 0.0f || c > 1.0f) {
                ctx.Error("colour channels must be in 0-1, got " + ShownValue(j));
                return false;
            }
        out = {v[0], v[1], v[2], v[3]};
        return true;
    }
    ctx.Error("expected a colour \"#RRGGBB[AA]\" or [r, g, b, a], got " + ShownValue(j));
    return false;
}

std::string EnumNameList(const ValueType& type) {
    std::string names;
    for (size_t i = 0; i < type.nameCount; ++i)
        names += (names.empty() ? "" : ", ") + std::string(type.names[i].name);
    return names;
}

// Accepts a name, or an integer equal to the value of one of the names, so a number cannot bring
// in an unnamed value. Unlike ReadInteger this refuses 2.0, which the library holds as a float.
bool ReadEnumeration(const ValueType& type, void* out, const Json& j, ReadContext& ctx) {
    if (j.is_string()) {
        for (size_t i = 0; i < type.nameCount; ++i)
            if (j.get<std::string>() == type.names[i].name) {
                type.setInteger(out, type.names[i].value);
                return true;
            }
    } else if (j.is_number_integer()) {
        for (size_t i = 0; i < type.nameCount; ++i)
            if (type.names[i].value == j.get<long long>()) {
                type.setInteger(out, type.names[i].value);
                return true;
            }
    }
    ctx.Error("expected one of " + EnumNameList(type) + ", got " + ShownValue(j));
    return false;
}

// The low `bits` bits set: 8 gives 255. The full width is a case of its own because shifting a
// 64-bit value by 64 is undefined.
unsigned long long FlagMask(const ValueType& type) {
    return type.bits >= 64 ? ~0ull : (1ull << type.bits) - 1;
}

// Cuts off the sign extension from widening to long long: -1 in an 8-bit type becomes 255, so
// values can be compared and combined bit by bit.
unsigned long long FlagBits(const ValueType& type, long long value) {
    return static_cast<unsigned long long>(value) & FlagMask(type);
}

// Leaves `out` alone when there is no match. Anything but a string fails too, so ReadFlags takes 3
// as a whole value but refuses the numbers in [1, 2].
bool FlagByName(const ValueType& type, const Json& j, unsigned long long& out) {
    if (j.is_string())
        for (size_t i = 0; i < type.nameCount; ++i)
            if (j.get<std::string>() == type.names[i].name) {
                out = FlagBits(type, type.names[i].value);
                return true;
            }
    return false;
}

bool ReadFlags(const ValueType& type, void* out, const Json& j, ReadContext& ctx) {
    // The union of all named bits, which limits what a plain number may contain. With names for 1,
    // 2 and 4 it is 7: 5 passes, 8 is refused.
    unsigned long long all = 0;
    for (size_t i = 0; i < type.nameCount; ++i)
        all |= FlagBits(type, type.names[i].value);
    if (j.is_number_integer()) {
        const long long v = j.get<long long>();
        if (v < 0 || (static_cast<unsigned long long>(v) & ~all)) {
            ctx.Error("expected flags within " + std::to_string(all) + ", got " + ShownValue(j));
            return false;
        }
        type.setInteger(out, v);
        return true;
    }
    if (j.is_string()) {
        unsigned long long one = 0;
        if (FlagByName(type, j, one)) {
            type.setInteger(out, static_cast<long long>(one));
            return true;
        }
        ctx.Error("expected one of " + EnumNameList(type) + ", got " + ShownValue(j));
        return false;
    }
    if (!j.is_array()) {
        ctx.Error(std::string("expected ") + type.name + ", got " + j.type_name());
        return false;
    }
    // Names are combined with OR, so repeated or overlapping ones do no harm, and an empty array
    // gives 0. A bad name does not end the loop, so each one is reported under its own index, but
    // the value is set only if all were good.
    unsigned long long sum = 0;
    bool ok = true;
    for (size_t i = 0; i < j.size(); ++i) {
        PathScope scope(ctx, i);
        unsigned long long one = 0;
        if (FlagByName(type, j[i], one)) {
            sum |= one;
        } else {
            ctx.Error("expected one of " + EnumNameList(type) + ", got " + ShownValue(j[i]));
            ok = false;
        }
    }
    if (ok)
        type.setInteger(out, static_cast<long long>(sum));
    return ok;
}

// Written as the one name that says it all, else the largest named groups first, then single
// flags.
Json WriteFlags(const ValueType& type, const void* value) {
    const long long v = type.getInteger(value);
    // An exact match comes first. It is also the only way a name for zero gets written, since the
    // loop below looks for at least one set bit.
    for (size_t i = 0; i < type.nameCount; ++i)
        if (FlagBits(type, type.names[i].value) == FlagBits(type, v))
            return type.names[i].name;
    Json names = Json::array();
    unsigned long long left = FlagBits(type, v);
    // Goes from many bits to few, taking a name only if all its bits are still left. With A=1,
    // B=2, AB=3 and C=4, the value 7 takes AB at width 2, leaving 4, then C at width 1: ["AB",
    // "C"]. Zero without a name gives an empty array, which ReadFlags turns back into 0.
    for (int width = type.bits; width >= 1; --width)
        for (size_t i = 0; i < type.nameCount; ++i) {
            const unsigned long long bits = FlagBits(type, type.names[i].value);
            if (std::popcount(bits) == width && (left & bits) == bits) {
                names.push_back(type.names[i].name);
                left &= ~bits;
            }
        }
    return names;
}

bool ReadList(const ValueType& type, void* out, const Json& j, ReadContext& ctx) {
    if (!j.is_array()) {
        ctx.Error("expected an array, got " + std::string(j.type_name()));
        return false;
    }
    // The list gets its full size before any element is read. Growing it inside the loop could
    // move elements whose addresses ReadReference has already handed out.
    type.listRefill(out, j.size());
    for (size_t i = 0; i < j.size(); ++i) {
        PathScope scope(ctx, i);
        ReadValue(*type.element, type.listAt(out, i), j[i], ctx);
    }
    // A refused element is reported and left at its default, but the list is kept: the
    // references read into its other elements are filled in later through their addresses,
    // so putting the old list back would leave them writing into freed memory.
    return true;
}

// Null clears the reference at once; a string is only queued, as its object may not exist yet.
// True therefore means the reference was passed on, not that it was found.
bool ReadReference(const ValueType& type, void* out, const Json& j, ReadContext& ctx) {
    if (j.is_null()) {
        type.assign(out, nullptr);
        return true;
    }
    if (!j.is_string()) {
        ctx.Error("expected a reference string, got " + std::string(j.type_name()));
        return false;
    }
    // The callback runs later and holds bare pointers to the description and the destination, so
    // both must outlive the wait.
    const ValueType* ref = &type;
    ctx.DeferReference(j.get<std::string>(), type.referenced->name(),
                       [ref, out](Object* o) { return ref->assign(out, o); });
    return true;
}

}  // namespace

// For lists and records true does not mean that everything inside was good: errors in elements and
// fields go to the context, so callers must look there too.
bool ReadValue(const ValueType& type, void* value, const Json& j, ReadContext& ctx) {
    switch (type.kind) {
        case ValueKind::Boolean:
            if (!j.is_boolean()) {
                ctx.Error("expected a boolean, got " + std::string(j.type_name()));
                return false;
            }
            *static_cast<bool*>(value) = j.get<bool>();
            return true;
        case ValueKind::Integer:
            return ReadInteger(type, value, j, ctx);
        case ValueKind::Number:
            return ReadNumber(type, value, j, ctx);
        case ValueKind::String:
            if (!j.is_string()) {
                ctx.Error("expected a string, got " + std::string(j.type_name()));
                return false;
            }
            *static_cast<std::string*>(value) = j.get<std::string>();
            return true;
        case ValueKind::Vector2:
            if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number()) {
                ctx.Error("expected [x, y], got " + ShownValue(j));
                return false;
            }
            *static_cast<Vector2*>(value) = {j[0].get<float>(), j[1].get<float>()};
            return true;
        case ValueKind::Vector3: {
            float v[3];
            if (!ReadFloats(j, v, 3, ctx, "a vector [x, y, z]"))
                return false;
            *static_cast<Vector3*>(value) = {v[0], v[1], v[2]};
            return true;
        }
        // Stored as a rotation but written in files as three angles, so four quaternion components
        // are refused by the length check.
        case ValueKind::Quaternion: {
            float v[3];
            if (!ReadFloats(j, v, 3, ctx, "Euler angles [x, y, z] in degrees"))
                return false;
            *static_cast<Quaternion*>(value) = Quaternion::Euler(v[0], v[1], v[2]);
            return true;
        }
        case ValueKind::Color:
            return ReadColor(*static_cast<Color*>(value), j, ctx);
        case ValueKind::Enumeration:
            return ReadEnumeration(type, value, j, ctx);
        case ValueKind::Flags:
            return ReadFlags(type, value, j, ctx);
        case ValueKind::List:
            return ReadList(type, value, j, ctx);
        case ValueKind::Reference:
            return ReadReference(type, value, j, ctx);
        case ValueKind::Record:
            if (!j.is_object()) {
                ctx.Error("expected an object, got " + std::string(j.type_name()));
                return false;
            }
            ReadFields(type.fields(), value, j, ctx, "record");
            return true;
    }
    return false;
}

// Writes forms that ReadValue takes, though not always the spelling that was read: a hex colour
// comes out as four channels, and a flag given as a number comes out by name.
Json WriteValue(const ValueType& type, const void* value, WriteContext& ctx) {
    switch (type.kind) {
        case ValueKind::Boolean:
            return *static_cast<const bool*>(value);
        case ValueKind::Integer:
            // The split keeps unsigned values above the largest long long from turning negative.
            if (type.isSigned)
                return type.getInteger(value);
            return type.getUnsigned(value);
        case ValueKind::Number:
            return type.getNumber(value);
        case ValueKind::String:
            return *static_cast<const std::string*>(value);
        case ValueKind::Vector2: {
            const auto& v = *static_cast<const Vector2*>(value);
            return Json::array({v.x, v.y});
        }
        case ValueKind::Vector3: {
            const auto& v = *static_cast<const Vector3*>(value);
            return Json::array({v.x, v.y, v.z});
        }
        case ValueKind::Quaternion: {
            // Angles are worked out from the rotation and can differ from those in the file while
            // meaning the same orientation.
            const Vector3 e = static_cast<const Quaternion*>(value)->eulerAngles();
            return Json::array({e.x, e.y, e.z});
        }
        case ValueKind::Color: {
            const auto& c = *static_cast<const Color*>(value);
            return Json::array({c.r, c.g, c.b, c.a});
        }
        // Written by the first name with this value, or as the bare number when none has it.
        case ValueKind::Enumeration: {
            const long long v = type.getInteger(value);
            for (size_t i = 0; i < type.nameCount; ++i)
                if (type.names[i].value == v)
                    return type.names[i].name;
            return v;
        }
        case ValueKind::Flags:
            return WriteFlags(type, value);
        case ValueKind::List: {
            Json a = Json::array();
            // listAt takes a non-const pointer, since reading fills lists through it too; here the
            // elements are only read.
            void* list = const_cast<void*>(value);
            for (size_t i = 0, n = type.listSize(value); i < n; ++i)
                a.push_back(WriteValue(*type.element, type.listAt(list, i), ctx));
            return a;
        }
        case ValueKind::Reference:
            // An unset reference becomes null, which ReadReference reads as a cleared one.
            if (!type.isSet(value))
                return nullptr;
            return ctx.ReferenceName(type.target(value));
        case ValueKind::Record: {
            Json o = Json::object();
            for (const FieldInfo& f : type.fields())
                o[f.name] = WriteField(f, value, ctx);
            return o;
        }
    }
    return nullptr;
}

// Only reports; the value already stored is not changed or clamped. Both ends of a range and a
// minimum are themselves allowed, while Above is strict: with a limit of 0, the value 0 passes Min
// but fails Above. The chain gives at most one error per value.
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
    // Walks the keys of the JSON, not the fields, which is how misspelled keys are caught and
    // absent fields stay untouched.
    for (auto it = object.begin(); it != object.end(); ++it) {
        const FieldInfo* field = nullptr;
        for (const auto& f : fields)
            if (f.name == it.key())
                field = &f;
        // Opened before the field is checked, so the unknown-field error carries the offending key
        // in its path.
        PathScope scope(ctx, it.key());
        if (!field) {
            std::string known;
            for (const auto& f : fields)
                known += (known.empty() ? "" : ", ") + f.name;
            ctx.Error(std::string("unknown field of this ") + what +
                      (known.empty() ? " (it has no fields)" : " (known: " + known + ")"));
            continue;
        }
        ReadField(*field, self, it.value(), ctx);
        if (!(field->markers & (FieldInfo::Range | FieldInfo::Min | FieldInfo::Above)))
            continue;
        // Limits are checked on the number as written in the JSON, after the read and whatever its
        // outcome.
        if (it.value().is_number()) {
            CheckNumericLimits(*field, it.value().get<double>(), ctx);
        } else if (it.value().is_array()) {
            // A limit on a list of numbers (blend-shape weights...) holds for every element.
            const Json& list = it.value();
            for (size_t i = 0; i < list.size(); ++i) {
                // Elements that are not numbers have no limit to meet; in a list of vectors each
                // element is itself an array and is passed over.
                if (!list[i].is_number())
                    continue;
                PathScope element(ctx, i);
                CheckNumericLimits(*field, list[i].get<double>(), ctx);
            }
        }
    }
}

}  // namespace engine
