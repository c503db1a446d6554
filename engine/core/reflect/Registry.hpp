#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/Asset.hpp"
#include "engine/core/Color.hpp"
#include "engine/core/Component.hpp"
#include "engine/core/Ref.hpp"
#include "engine/core/math/Quaternion.hpp"
#include "engine/core/math/Vector2.hpp"
#include "engine/core/math/Vector3.hpp"
#include "engine/core/reflect/ReflectFwd.hpp"

namespace engine {

using Json = nlohmann::json;

// Maps the objects of a copied tree to their copies, so that references inside it follow.
// Filled while the tree is copied and read once it is whole: a list, sorted between the two.
class CloneMap {
public:
    void Add(const Object* from, Object* to) {
        entries_.push_back({from, to});
        sorted_ = false;
    }
    // Makes the lookups that follow a binary search; until then they search one by one.
    void Sort() {
        std::stable_sort(entries_.begin(), entries_.end(),
                         [](const Entry& a, const Entry& b) { return a.from < b.from; });
        sorted_ = true;
    }
    // The copy of `o` when it is inside the copied tree, otherwise `o` itself.
    Object* Remap(const Object* o) const {
        if (sorted_) {
            // The last one added for `o`, as in the search one by one.
            auto it = std::upper_bound(entries_.begin(), entries_.end(), o,
                                       [](const Object* x, const Entry& e) { return x < e.from; });
            if (it != entries_.begin() && (--it)->from == o)
                return it->to;
        } else {
            for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
                if (it->from == o)
                    return it->to;
        }
        return const_cast<Object*>(o);
    }

private:
    struct Entry {
        const Object* from;
        Object* to;
    };
    std::vector<Entry> entries_;
    bool sorted_ = true;
};

// A JSON value handed to an asset that reads itself, so that its header can declare ReadJson
// with ReflectFwd.hpp alone. Made from a Json where one is passed.
class JsonValue {
public:
    JsonValue(const Json& json) : json_(json) {}  // implicit: callers pass the Json itself
    const Json& json() const { return json_; }

private:
    const Json& json_;
};

// What a field reader reports to and asks of the loader. The loader keeps the JSON path.
class ReadContext {
public:
    virtual ~ReadContext() = default;
    virtual void Error(const std::string& message) = 0;
    virtual void PushPath(const std::string& segment) = 0;
    virtual void PopPath() = 0;
    // Resolves `reference` once every object of the file exists; `assign` returns false when
    // the object found is not of the wanted type.
    virtual void DeferReference(const std::string& reference, const char* wantedType,
                                std::function<bool(Object*)> assign) = 0;
};

// What a field writer asks of the saver or the development view.
class WriteContext {
public:
    virtual ~WriteContext() = default;
    virtual std::string ReferenceName(const Object* object) = 0;
};

// "[i]", the path segment of an array element.
std::string IndexSegment(size_t index);

struct PathScope {
    PathScope(ReadContext& c, const std::string& s) : ctx(c) { ctx.PushPath(s); }
    PathScope(ReadContext& c, size_t index) : PathScope(c, IndexSegment(index)) {}
    ~PathScope() { ctx.PopPath(); }
    ReadContext& ctx;
};

// Names of an enumeration's values for content and the development view.
template <class T>
concept HasEnumNames = requires {
    EnumNames<T>::values;
};
// An enumeration of bit flags declares `static constexpr bool flags = true;` in its EnumNames.
template <class T>
concept HasFlagNames = HasEnumNames<T> && requires {
    requires EnumNames<T>::flags;
};

template <class R>
concept Reflectable = requires(RecordBuilder<R>& b) {
    R::Reflect(b);
};

template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {};

// Reading, writing and copying one value type. Specialised below for the types content uses.
template <class T, class Enable = void>
struct FieldCodec;

// Something the game cannot run without, found in an object's tree (the object and everything
// below it): a level's finish line, ground on the "Ground" layer, the player's collider.
struct TreeRequirement {
    std::string what;   // for messages: "a FinishLineController"
    std::string layer;  // when set, the component's object must be on this layer
    std::function<bool(const Component&)> matches;
};

// `test`, when given, narrows which C counts (a solid collider, not a trigger).
template <class C>
TreeRequirement MakeTreeRequirement(std::string what, std::string layer,
                                    std::function<bool(const C&)> test = nullptr) {
    return {std::move(what), std::move(layer), [test = std::move(test)](const Component& c) {
                const auto* match = dynamic_cast<const C*>(&c);
                return match != nullptr && (!test || test(*match));
            }};
}

template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};

// Field descriptions shared by components and plain records.
struct FieldInfo {
    enum Marker : uint32_t {
        None = 0,
        ReadOnly = 1,
        Range = 2,
        Hidden = 4,
        Min = 8,
        Required = 16,
        // A min/max record shown as one two-handled slider between rangeMin and rangeMax.
        RangePair = 32,
        Above = 64,     // authored values must be greater than rangeMin
        NonEmpty = 128  // a list the game needs at least one element of
    };
    std::string name;
    std::string typeName;
    uint32_t markers = None;
    float rangeMin = 0.0f;
    float rangeMax = 0.0f;
    std::string tooltip;
    // Drawn by the development view above the field: a heading, and empty space in pixels.
    std::string header;
    float spaceBefore = 0.0f;
    // `self` is the component or record holding the field.
    std::function<void(void* self, const Json& value, ReadContext& ctx)> read;
    std::function<Json(const void* self, WriteContext& ctx)> write;
    std::function<void(const void* from, void* to, const CloneMap& map)> copy;
    // Numeric value for range sliders; empty for non-numeric fields.
    std::function<double(const void* self)> getNumber;
    std::function<void(void* self, double value)> setNumber;
    // For references: whether the field points at something (checked for Required fields).
    std::function<bool(const void* self)> isSet;
    // For references: the object pointed at, and what its tree must hold.
    std::function<const Object*(const void* self)> target;
    std::vector<TreeRequirement> targetNeeds;
    // For lists: how many elements there are.
    std::function<size_t(const void* self)> count;
};

template <class Owner>
class FieldBuilder {
public:
    explicit FieldBuilder(FieldInfo& f) : f_(&f) {}
    FieldBuilder& ReadOnly() {
        f_->markers |= FieldInfo::ReadOnly;
        return *this;
    }
    FieldBuilder& Hidden() {
        f_->markers |= FieldInfo::Hidden;
        return *this;
    }
    // Authored values outside [lo, hi] are refused; the development view shows a slider.
    FieldBuilder& Range(float lo, float hi) {
        f_->markers |= FieldInfo::Range;
        f_->rangeMin = lo;
        f_->rangeMax = hi;
        return *this;
    }
    // Authored values below lo are refused.
    FieldBuilder& Min(float lo) {
        f_->markers |= FieldInfo::Min;
        f_->rangeMin = lo;
        return *this;
    }
    // Authored values at or below lo are refused.
    FieldBuilder& Above(float lo) {
        f_->markers |= FieldInfo::Above;
        f_->rangeMin = lo;
        return *this;
    }
    // Content that leaves this reference empty is refused when it is loaded: the component
    // cannot work without it.
    FieldBuilder& Required() {
        f_->markers |= FieldInfo::Required;
        return *this;
    }
    // Content that leaves this list empty is refused when it is loaded.
    FieldBuilder& NonEmpty() {
        f_->markers |= FieldInfo::NonEmpty;
        return *this;
    }
    // The object this reference points at (a template, usually) must hold a C on itself or below.
    template <class C>
    FieldBuilder& TargetHolds(std::string what) {
        f_->targetNeeds.push_back(MakeTreeRequirement<C>(std::move(what), ""));
        return *this;
    }
    FieldBuilder& Tooltip(std::string t) {
        f_->tooltip = std::move(t);
        return *this;
    }
    FieldBuilder& Header(std::string text) {
        f_->header = std::move(text);
        return *this;
    }
    FieldBuilder& Space(float pixels) {
        f_->spaceBefore = pixels;
        return *this;
    }
    // A min/max record (fields "min" and "max") shown as one slider over [lo, hi].
    FieldBuilder& RangePair(float lo, float hi) {
        f_->markers |= FieldInfo::RangePair;
        f_->rangeMin = lo;
        f_->rangeMax = hi;
        return *this;
    }
    // A marker object of the game that knows which of the above it stands for.
    template <class Marker>
    requires requires(const Marker& m, FieldInfo& f) { m.ApplyTo(f); }
    FieldBuilder& With(const Marker& marker) {
        marker.ApplyTo(*f_);
        return *this;
    }

private:
    FieldInfo* f_;
};

void CheckNumericLimits(const FieldInfo& f, double value, ReadContext& ctx);

template <class Owner, class C, class M>
FieldInfo MakeField(const std::string& name, M C::*member) {
    static_assert(std::is_base_of_v<C, Owner>);
    FieldInfo f;
    f.name = name;
    f.typeName = FieldCodec<M>::TypeName();
    f.read = [member](void* self, const Json& v, ReadContext& ctx) {
        // Read in place: a reference is resolved later through the address of the member it
        // fills, so it must not point into a temporary. A refused value puts the old one back.
        M& slot = static_cast<Owner*>(self)->*member;
        M old = slot;
        if (!FieldCodec<M>::Read(v, slot, ctx))
            slot = std::move(old);
    };
    f.write = [member](const void* self, WriteContext& ctx) {
        return FieldCodec<M>::Write(static_cast<const Owner*>(self)->*member, ctx);
    };
    f.copy = [member](const void* from, void* to, const CloneMap& map) {
        FieldCodec<M>::Copy(static_cast<const Owner*>(from)->*member,
                            static_cast<Owner*>(to)->*member, map);
    };
    if constexpr (IsRef<M>::value) {
        f.isSet = [member](const void* self) {
            return static_cast<bool>(static_cast<const Owner*>(self)->*member);
        };
        f.target = [member](const void* self) -> const Object* {
            return (static_cast<const Owner*>(self)->*member).get();
        };
    }
    if constexpr (IsVector<M>::value)
        f.count = [member](const void* self) {
            return (static_cast<const Owner*>(self)->*member).size();
        };
    if constexpr (std::is_arithmetic_v<M> && !std::is_same_v<M, bool>) {
        f.getNumber = [member](const void* self) {
            return static_cast<double>(static_cast<const Owner*>(self)->*member);
        };
        f.setNumber = [member](void* self, double v) {
            static_cast<Owner*>(self)->*member = static_cast<M>(v);
        };
    }
    return f;
}

// Describes a plain record (FloatRange, LevelData...): its fields by name.
template <class R>
class RecordBuilder {
public:
    template <class C, class M>
    FieldBuilder<R> Field(const std::string& name, M C::*member) {
        fields_.push_back(MakeField<R>(name, member));
        return FieldBuilder<R>(fields_.back());
    }
    std::vector<FieldInfo>& fields() { return fields_; }

private:
    std::vector<FieldInfo> fields_;
};

template <class R>
const std::vector<FieldInfo>& RecordFields() {
    static const std::vector<FieldInfo> fields = [] {
        RecordBuilder<R> b;
        R::Reflect(b);
        return std::move(b.fields());
    }();
    return fields;
}

// Reads a JSON object into the fields of `self`: unknown fields and bad values are errors, absent
// fields keep their defaults.
void ReadFields(const std::vector<FieldInfo>& fields, void* self, const Json& object,
                ReadContext& ctx, const char* what);

// A component type: how to make it, its fields and its commands.
struct TypeInfo {
    std::string name;
    std::type_index type = std::type_index(typeid(void));
    bool isAsset = false;
    bool isComponent = false;
    std::function<std::unique_ptr<Object>()> create;
    std::vector<FieldInfo> fields;
    struct Command {
        std::string name;
        std::function<void(void* self)> invoke;
        // Run again by the development view after each edit of one of the component's fields.
        bool isValueChange = false;
        // Offered even while the component is not running (disabled, or its object inactive).
        bool forceExecuteInEditMode = false;
    };
    std::vector<Command> commands;
    // Component* or Asset* from the created Object.
    std::function<void*(Object*)> self;
    // Set for types that read their whole JSON themselves (controllers, meshes) through
    // `void ReadJson(const JsonValue&, ReadContext&)` (or one taking the Json itself), instead of
    // field by field.
    std::function<void(void* self, const Json& value, ReadContext& ctx)> readCustom;
    // The game cannot run without one of these in its scene (its scene-wide managers): a content
    // folder whose scene holds none is refused.
    bool requiredInScene = false;
    // What an object holding this component must hold in its own tree; content that lacks it is
    // refused when it is loaded.
    std::vector<TreeRequirement> treeNeeds;

    const FieldInfo* FindField(const std::string& n) const {
        for (const auto& f : fields)
            if (f.name == n)
                return &f;
        return nullptr;
    }
};

template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}
    template <class C, class M>
    FieldBuilder<T> Field(const std::string& name, M C::*member) {
        info_.fields.push_back(MakeField<T>(name, member));
        return FieldBuilder<T>(info_.fields.back());
    }
    TypeBuilder& Command(const std::string& name, void (T::*method)()) {
        info_.commands.push_back(
            {name, [method](void* self) { (static_cast<T*>(self)->*method)(); }});
        return *this;
    }
    TypeBuilder& Command(const std::string& name, std::function<void(T&)> fn) {
        info_.commands.push_back({name, [fn](void* self) { fn(*static_cast<T*>(self)); }});
        return *this;
    }
    // A command with a marker object of the game that sets its flags.
    template <class Marker>
    requires requires(const Marker& m, TypeInfo::Command& c) { m.ApplyTo(c); }
    TypeBuilder& Command(const std::string& name, void (T::*method)(), const Marker& marker) {
        Command(name, method);
        marker.ApplyTo(info_.commands.back());
        return *this;
    }
    template <class Marker>
    requires requires(const Marker& m, TypeInfo::Command& c) { m.ApplyTo(c); }
    TypeBuilder& Command(const std::string& name, std::function<void(T&)> fn,
                         const Marker& marker) {
        Command(name, std::move(fn));
        marker.ApplyTo(info_.commands.back());
        return *this;
    }
    // Every object holding a T must hold a C on itself or below it (on `layer` when given).
    template <class C>
    TypeBuilder& TreeHolds(std::string what, std::string layer = "",
                           std::function<bool(const C&)> test = nullptr) {
        info_.treeNeeds.push_back(
            MakeTreeRequirement<C>(std::move(what), std::move(layer), std::move(test)));
        return *this;
    }
    TypeInfo& info() { return info_; }

private:
    TypeInfo& info_;
};

template <class T>
concept HasTypeReflect = requires(TypeBuilder<T>& b) {
    T::Reflect(b);
};
template <class T>
concept HasReadJson = requires(T& t, const Json& j, ReadContext& c) {
    t.ReadJson(j, c);
};

// One registry for loading, validation, copying and the development view.
class Registry {
public:
    static Registry& Instance();

    // Registers T under `name` (idempotent), with T::Reflect(TypeBuilder<T>&) when T has one.
    template <class T>
    TypeInfo& Register(const std::string& name) {
        if (TypeInfo* existing = Find(std::type_index(typeid(T))))
            return *existing;
        auto info = std::make_unique<TypeInfo>();
        info->name = name;
        info->type = std::type_index(typeid(T));
        info->isAsset = std::is_base_of_v<Asset, T>;
        info->isComponent = std::is_base_of_v<Component, T>;
        if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
            info->create = [] {
                std::unique_ptr<T> made(new T());
                if constexpr (std::is_base_of_v<Component, T>)
                    ComponentSteps::Mark<T>(*made);
                return std::unique_ptr<Object>(std::move(made));
            };
        // Most often handed a T itself (copying, loading), which needs no search of its bases.
        info->self = [](Object* o) -> void* {
            if (o && typeid(*o) == typeid(T))
                return static_cast<void*>(static_cast<T*>(o));
            return static_cast<void*>(dynamic_cast<T*>(o));
        };
        if constexpr (HasTypeReflect<T>) {
            TypeBuilder<T> b(*info);
            T::Reflect(b);
        }
        if constexpr (HasReadJson<T>)
            info->readCustom = [](void* self, const Json& j, ReadContext& ctx) {
                static_cast<T*>(self)->ReadJson(j, ctx);
            };
        return Add(std::move(info), typeid(T));
    }
    TypeInfo* Find(const std::string& name) const;
    TypeInfo* Find(std::type_index type) const;
    TypeInfo* FindFor(const Object& object) const;
    std::vector<const TypeInfo*> All() const;

private:
    TypeInfo& Add(std::unique_ptr<TypeInfo> info, const std::type_info& type);
    std::vector<std::unique_ptr<TypeInfo>> types_;
    // By the address of the type's own type_info, which needs no hashing of its name; a library
    // with its own copy of that type_info is found by the name.
    std::unordered_map<const std::type_info*, TypeInfo*> byAddress_;
    std::unordered_map<std::string, TypeInfo*> byName_;
    std::unordered_map<std::type_index, TypeInfo*> byType_;
};

// --- codecs -------------------------------------------------------------------------------

template <>
struct FieldCodec<bool> {
    static const char* TypeName() { return "boolean"; }
    static bool Read(const Json& j, bool& out, ReadContext& ctx);
    static Json Write(bool v, WriteContext&) { return v; }
    static void Copy(bool a, bool& b, const CloneMap&) { b = a; }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static const char* TypeName() { return "integer"; }
    static bool Read(const Json& j, T& out, ReadContext& ctx) {
        // Whole numbers written as 3.0 are fine; the range is checked before converting.
        double value;
        if (j.is_number_unsigned())
            value = static_cast<double>(j.get<unsigned long long>());
        else if (j.is_number_integer())
            value = static_cast<double>(j.get<long long>());
        else if (j.is_number_float() && std::floor(j.get<double>()) == j.get<double>())
            value = j.get<double>();
        else {
            ctx.Error("expected an integer, got " +
                      (j.is_number() ? j.dump() : std::string(j.type_name())));
            return false;
        }
        if (value < static_cast<double>(std::numeric_limits<T>::lowest()) ||
            value > static_cast<double>(std::numeric_limits<T>::max())) {
            ctx.Error("integer " + j.dump() + " is out of range");
            return false;
        }
        if (j.is_number_integer())
            out = j.is_number_unsigned() ? static_cast<T>(j.get<unsigned long long>())
                                         : static_cast<T>(j.get<long long>());
        else
            out = static_cast<T>(value);
        return true;
    }
    static Json Write(T v, WriteContext&) { return v; }
    static void Copy(T a, T& b, const CloneMap&) { b = a; }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static const char* TypeName() { return "number"; }
    static bool Read(const Json& j, T& out, ReadContext& ctx) {
        if (!j.is_number()) {
            ctx.Error("expected a number, got " + std::string(j.type_name()));
            return false;
        }
        const double value = j.get<double>();
        if (std::abs(value) > static_cast<double>(std::numeric_limits<T>::max())) {
            ctx.Error("number " + j.dump() + " is too large");
            return false;
        }
        out = static_cast<T>(value);
        return true;
    }
    static Json Write(T v, WriteContext&) { return v; }
    static void Copy(T a, T& b, const CloneMap&) { b = a; }
};

template <>
struct FieldCodec<std::string> {
    static const char* TypeName() { return "string"; }
    static bool Read(const Json& j, std::string& out, ReadContext& ctx);
    static Json Write(const std::string& v, WriteContext&) { return v; }
    static void Copy(const std::string& a, std::string& b, const CloneMap&) { b = a; }
};

template <>
struct FieldCodec<Vector3> {
    static const char* TypeName() { return "vector [x, y, z]"; }
    static bool Read(const Json& j, Vector3& out, ReadContext& ctx);
    static Json Write(const Vector3& v, WriteContext&) { return Json::array({v.x, v.y, v.z}); }
    static void Copy(const Vector3& a, Vector3& b, const CloneMap&) { b = a; }
};

// Authored as [x, y].
template <>
struct FieldCodec<Vector2> {
    static const char* TypeName() { return "vector [x, y]"; }
    static bool Read(const Json& j, Vector2& out, ReadContext& ctx) {
        if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number()) {
            ctx.Error("expected [x, y], got " + j.dump());
            return false;
        }
        out = {j[0].get<float>(), j[1].get<float>()};
        return true;
    }
    static Json Write(const Vector2& v, WriteContext&) { return Json::array({v.x, v.y}); }
    static void Copy(const Vector2& a, Vector2& b, const CloneMap&) { b = a; }
};

// Rotations are authored as Euler angles in degrees.
template <>
struct FieldCodec<Quaternion> {
    static const char* TypeName() { return "Euler angles [x, y, z]"; }
    static bool Read(const Json& j, Quaternion& out, ReadContext& ctx);
    static Json Write(const Quaternion& q, WriteContext&);
    static void Copy(const Quaternion& a, Quaternion& b, const CloneMap&) { b = a; }
};

template <>
struct FieldCodec<Color> {
    static const char* TypeName() { return "colour \"#RRGGBB[AA]\" or [r, g, b, a]"; }
    static bool Read(const Json& j, Color& out, ReadContext& ctx);
    static Json Write(const Color& c, WriteContext&) { return Json::array({c.r, c.g, c.b, c.a}); }
    static void Copy(const Color& a, Color& b, const CloneMap&) { b = a; }
};

template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E> && HasEnumNames<E> && !HasFlagNames<E>>> {
    static const char* TypeName() { return "enumeration name"; }
    static bool Read(const Json& j, E& out, ReadContext& ctx) {
        if (j.is_string()) {
            for (const auto& [value, name] : EnumNames<E>::values)
                if (j.get<std::string>() == name) {
                    out = value;
                    return true;
                }
        } else if (j.is_number_integer()) {
            for (const auto& [value, name] : EnumNames<E>::values)
                if (static_cast<long long>(value) == j.get<long long>()) {
                    out = value;
                    return true;
                }
        }
        std::string names;
        for (const auto& [value, name] : EnumNames<E>::values)
            names += (names.empty() ? "" : ", ") + std::string(name);
        ctx.Error("expected one of " + names + ", got " + j.dump());
        return false;
    }
    static Json Write(E v, WriteContext&) {
        for (const auto& [value, name] : EnumNames<E>::values)
            if (value == v)
                return name;
        return static_cast<long long>(v);
    }
    static void Copy(E a, E& b, const CloneMap&) { b = a; }
};

// Bit flags: authored as one name ("FreezeRotation"), a list of names (["FreezePositionX",
// "FreezeRotation"]) or the integer value; written as the one name that says it all, else the
// largest named groups first, then single flags.
template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E> && HasFlagNames<E>>> {
    using Bits = std::make_unsigned_t<std::underlying_type_t<E>>;
    static Bits BitsOf(E e) { return static_cast<Bits>(e); }
    static const char* TypeName() { return "flags (a name or a list of names)"; }
    static bool ByName(const Json& j, E& out) {
        if (j.is_string())
            for (const auto& [value, name] : EnumNames<E>::values)
                if (j.get<std::string>() == name) {
                    out = value;
                    return true;
                }
        return false;
    }
    static std::string Names() {
        std::string names;
        for (const auto& [value, name] : EnumNames<E>::values)
            names += (names.empty() ? "" : ", ") + std::string(name);
        return names;
    }
    static bool Read(const Json& j, E& out, ReadContext& ctx) {
        Bits all = 0;
        for (const auto& [value, name] : EnumNames<E>::values)
            all |= BitsOf(value);
        if (j.is_number_integer()) {
            const long long v = j.get<long long>();
            if (v < 0 ||
                (static_cast<unsigned long long>(v) & ~static_cast<unsigned long long>(all))) {
                ctx.Error("expected flags within " + std::to_string(all) + ", got " + j.dump());
                return false;
            }
            out = static_cast<E>(v);
            return true;
        }
        if (j.is_string()) {
            if (ByName(j, out))
                return true;
            ctx.Error("expected one of " + Names() + ", got " + j.dump());
            return false;
        }
        if (!j.is_array()) {
            ctx.Error(std::string("expected ") + TypeName() + ", got " + j.type_name());
            return false;
        }
        Bits sum = 0;
        bool ok = true;
        for (size_t i = 0; i < j.size(); ++i) {
            PathScope scope(ctx, i);
            E one;
            if (ByName(j[i], one)) {
                sum |= BitsOf(one);
            } else {
                ctx.Error("expected one of " + Names() + ", got " + j[i].dump());
                ok = false;
            }
        }
        if (ok)
            out = static_cast<E>(sum);
        return ok;
    }
    static Json Write(E v, WriteContext&) {
        for (const auto& [value, name] : EnumNames<E>::values)
            if (value == v)
                return name;
        Json names = Json::array();
        Bits left = BitsOf(v);
        for (int width = std::numeric_limits<Bits>::digits; width >= 1; --width)
            for (const auto& [value, name] : EnumNames<E>::values) {
                const Bits bits = BitsOf(value);
                if (std::popcount(bits) == width && (left & bits) == bits) {
                    names.push_back(name);
                    left = static_cast<Bits>(left & ~bits);
                }
            }
        return names;
    }
    static void Copy(E a, E& b, const CloneMap&) { b = a; }
};

template <class T>
struct FieldCodec<std::vector<T>> {
    static const char* TypeName() { return "array"; }
    static bool Read(const Json& j, std::vector<T>& out, ReadContext& ctx) {
        if (!j.is_array()) {
            ctx.Error("expected an array, got " + std::string(j.type_name()));
            return false;
        }
        out.clear();
        out.resize(j.size());
        for (size_t i = 0; i < j.size(); ++i) {
            PathScope scope(ctx, i);
            FieldCodec<T>::Read(j[i], out[i], ctx);
        }
        // A refused element is reported and left at its default, but the list is kept: the
        // references read into its other elements are filled in later through their addresses,
        // so putting the old list back would leave them writing into freed memory.
        return true;
    }
    static Json Write(const std::vector<T>& v, WriteContext& ctx) {
        Json a = Json::array();
        for (const auto& e : v)
            a.push_back(FieldCodec<T>::Write(e, ctx));
        return a;
    }
    static void Copy(const std::vector<T>& a, std::vector<T>& b, const CloneMap& map) {
        b.resize(a.size());
        for (size_t i = 0; i < a.size(); ++i)
            FieldCodec<T>::Copy(a[i], b[i], map);
    }
};

// A reference: a path inside the file ("Body/Hand:SkinnedMeshRenderer"), a template name or an
// asset name; resolved once every object of the file exists. null clears it.
template <class T>
struct FieldCodec<Ref<T>> {
    static const char* TypeName() { return "reference"; }
    static bool Read(const Json& j, Ref<T>& out, ReadContext& ctx) {
        if (j.is_null()) {
            out.reset();
            return true;
        }
        if (!j.is_string()) {
            ctx.Error("expected a reference string, got " + std::string(j.type_name()));
            return false;
        }
        Ref<T>* slot = &out;
        ctx.DeferReference(j.get<std::string>(), typeid(T).name(), [slot](Object* o) {
            if (!o) {
                slot->reset();
                return true;
            }
            T* t = dynamic_cast<T*>(o);
            if (!t)
                return false;
            *slot = Ref<T>::FromObject(t, o);
            return true;
        });
        return true;
    }
    static Json Write(const Ref<T>& r, WriteContext& ctx) {
        if (!r)
            return nullptr;
        return ctx.ReferenceName(dynamic_cast<const Object*>(r.get()));
    }
    static void Copy(const Ref<T>& a, Ref<T>& b, const CloneMap& map) {
        T* p = a.get();
        if (!p) {
            b.reset();
            return;
        }
        const Object* o = dynamic_cast<const Object*>(p);
        Object* mapped = map.Remap(o);
        b = Ref<T>::FromObject(dynamic_cast<T*>(mapped), mapped);
    }
};

// Plain records with a static Reflect(RecordBuilder<R>&).
template <class R>
struct FieldCodec<R, std::enable_if_t<Reflectable<R>>> {
    static const char* TypeName() { return "object"; }
    static bool Read(const Json& j, R& out, ReadContext& ctx) {
        if (!j.is_object()) {
            ctx.Error("expected an object, got " + std::string(j.type_name()));
            return false;
        }
        ReadFields(RecordFields<R>(), &out, j, ctx, "record");
        return true;
    }
    static Json Write(const R& v, WriteContext& ctx) {
        Json o = Json::object();
        for (const auto& f : RecordFields<R>())
            o[f.name] = f.write(&v, ctx);
        return o;
    }
    static void Copy(const R& a, R& b, const CloneMap& map) {
        for (const auto& f : RecordFields<R>())
            f.copy(&a, &b, map);
    }
};

}  // namespace engine
