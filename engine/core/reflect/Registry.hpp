#pragma once

#include <array>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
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
#include "engine/core/reflect/CloneMap.hpp"
#include "engine/core/reflect/JsonValue.hpp"
#include "engine/core/reflect/ReflectFwd.hpp"
#include "engine/core/reflect/TypeInfo.hpp"

// Building type and field descriptions (a type's static Reflect) and the one registry that holds
// them. Included by the files that define Reflect; reading JSON into the fields is
// engine/content/FieldCodec.hpp.

namespace engine {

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

template <class R>
const std::vector<FieldInfo>& RecordFields();

// The description of one C++ value type; specialised below for the types content uses.
template <class T, class Enable = void>
struct ValueTypeFor;

template <class T>
const ValueType& ValueTypeOf() {
    static const ValueType type = ValueTypeFor<T>::Make();
    return type;
}

namespace reflect_detail {

template <class T>
ValueType Plain(ValueKind kind, const char* name) {
    static_assert(std::is_trivially_copyable_v<T>);
    ValueType t;
    t.kind = kind;
    t.name = name;
    t.size = sizeof(T);
    t.plainBytes = true;
    return t;
}

template <class T>
void AsInteger(ValueType& t) {
    t.getInteger = [](const void* v) { return static_cast<long long>(*static_cast<const T*>(v)); };
    t.setInteger = [](void* v, long long x) { *static_cast<T*>(v) = static_cast<T>(x); };
}

template <class E>
const EnumEntry* EnumEntries() {
    static const auto entries = [] {
        std::array<EnumEntry, std::size(EnumNames<E>::values)> out{};
        size_t i = 0;
        for (const auto& [value, name] : EnumNames<E>::values)
            out[i++] = {static_cast<long long>(value), name};
        return out;
    }();
    return entries.data();
}

}  // namespace reflect_detail

template <>
struct ValueTypeFor<bool> {
    static ValueType Make() { return reflect_detail::Plain<bool>(ValueKind::Boolean, "boolean"); }
};

template <class T>
struct ValueTypeFor<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static ValueType Make() {
        ValueType t = reflect_detail::Plain<T>(ValueKind::Integer, "integer");
        t.isSigned = std::is_signed_v<T>;
        t.lowest = static_cast<double>(std::numeric_limits<T>::lowest());
        t.highest = static_cast<double>(std::numeric_limits<T>::max());
        reflect_detail::AsInteger<T>(t);
        t.getUnsigned = [](const void* v) {
            return static_cast<unsigned long long>(*static_cast<const T*>(v));
        };
        t.setUnsigned = [](void* v, unsigned long long x) {
            *static_cast<T*>(v) = static_cast<T>(x);
        };
        t.getNumber = [](const void* v) { return static_cast<double>(*static_cast<const T*>(v)); };
        t.setNumber = [](void* v, double x) { *static_cast<T*>(v) = static_cast<T>(x); };
        return t;
    }
};

template <class T>
struct ValueTypeFor<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static ValueType Make() {
        ValueType t = reflect_detail::Plain<T>(ValueKind::Number, "number");
        t.lowest = static_cast<double>(std::numeric_limits<T>::lowest());
        t.highest = static_cast<double>(std::numeric_limits<T>::max());
        t.getNumber = [](const void* v) { return static_cast<double>(*static_cast<const T*>(v)); };
        t.setNumber = [](void* v, double x) { *static_cast<T*>(v) = static_cast<T>(x); };
        return t;
    }
};

template <>
struct ValueTypeFor<std::string> {
    static ValueType Make() {
        ValueType t;
        t.kind = ValueKind::String;
        t.name = "string";
        t.size = sizeof(std::string);
        return t;
    }
};

template <>
struct ValueTypeFor<Vector3> {
    static ValueType Make() {
        return reflect_detail::Plain<Vector3>(ValueKind::Vector3, "vector [x, y, z]");
    }
};

// Authored as [x, y].
template <>
struct ValueTypeFor<Vector2> {
    static ValueType Make() {
        return reflect_detail::Plain<Vector2>(ValueKind::Vector2, "vector [x, y]");
    }
};

// Rotations are authored as Euler angles in degrees.
template <>
struct ValueTypeFor<Quaternion> {
    static ValueType Make() {
        return reflect_detail::Plain<Quaternion>(ValueKind::Quaternion, "Euler angles [x, y, z]");
    }
};

template <>
struct ValueTypeFor<Color> {
    static ValueType Make() {
        return reflect_detail::Plain<Color>(ValueKind::Color,
                                            "colour \"#RRGGBB[AA]\" or [r, g, b, a]");
    }
};

template <class E>
struct ValueTypeFor<E, std::enable_if_t<std::is_enum_v<E> && HasEnumNames<E> && !HasFlagNames<E>>> {
    static ValueType Make() {
        ValueType t = reflect_detail::Plain<E>(ValueKind::Enumeration, "enumeration name");
        reflect_detail::AsInteger<E>(t);
        t.names = reflect_detail::EnumEntries<E>();
        t.nameCount = std::size(EnumNames<E>::values);
        return t;
    }
};

// Bit flags: authored as one name ("FreezeRotation"), a list of names (["FreezePositionX",
// "FreezeRotation"]) or the integer value.
template <class E>
struct ValueTypeFor<E, std::enable_if_t<std::is_enum_v<E> && HasFlagNames<E>>> {
    static ValueType Make() {
        using Bits = std::make_unsigned_t<std::underlying_type_t<E>>;
        ValueType t =
            reflect_detail::Plain<E>(ValueKind::Flags, "flags (a name or a list of names)");
        t.bits = std::numeric_limits<Bits>::digits;
        t.getInteger = [](const void* v) {
            return static_cast<long long>(static_cast<Bits>(*static_cast<const E*>(v)));
        };
        t.setInteger = [](void* v, long long x) { *static_cast<E*>(v) = static_cast<E>(x); };
        t.names = reflect_detail::EnumEntries<E>();
        t.nameCount = std::size(EnumNames<E>::values);
        return t;
    }
};

template <class T>
struct ValueTypeFor<std::vector<T>> {
    static_assert(!std::is_same_v<T, bool>, "a list of booleans has no addressable elements");
    static ValueType Make() {
        ValueType t;
        t.kind = ValueKind::List;
        t.name = "array";
        t.size = sizeof(std::vector<T>);
        t.element = &ValueTypeOf<T>();
        t.listSize = [](const void* v) { return static_cast<const std::vector<T>*>(v)->size(); };
        t.listRefill = [](void* v, size_t n) {
            auto& list = *static_cast<std::vector<T>*>(v);
            list.clear();
            list.resize(n);
        };
        t.listResize = [](void* v, size_t n) { static_cast<std::vector<T>*>(v)->resize(n); };
        t.listAt = [](void* v, size_t i) -> void* {
            return &(*static_cast<std::vector<T>*>(v))[i];
        };
        return t;
    }
};

// A reference: a path inside the file ("Body/Hand:SkinnedMeshRenderer"), a template name or an
// asset name; resolved once every object of the file exists. null clears it.
template <class T>
struct ValueTypeFor<Ref<T>> {
    static ValueType Make() {
        ValueType t;
        t.kind = ValueKind::Reference;
        t.name = "reference";
        t.size = sizeof(Ref<T>);
        t.referenced = &typeid(T);
        t.isSet = [](const void* v) { return static_cast<bool>(*static_cast<const Ref<T>*>(v)); };
        t.target = [](const void* v) -> const Object* {
            return dynamic_cast<const Object*>(static_cast<const Ref<T>*>(v)->get());
        };
        t.assign = [](void* v, Object* o) {
            auto* slot = static_cast<Ref<T>*>(v);
            if (!o) {
                slot->reset();
                return true;
            }
            T* p = dynamic_cast<T*>(o);
            if (!p)
                return false;
            *slot = Ref<T>::FromObject(p, o);
            return true;
        };
        return t;
    }
};

// Plain records with a static Reflect(RecordBuilder<R>&).
template <class R>
struct ValueTypeFor<R, std::enable_if_t<Reflectable<R>>> {
    static ValueType Make() {
        ValueType t;
        t.kind = ValueKind::Record;
        t.name = "object";
        t.size = sizeof(R);
        t.fields = &RecordFields<R>;
        return t;
    }
};

// Copies a value of `type` from `from` to `to`; references into the copied tree follow `map`.
void CopyValue(const ValueType& type, const void* from, void* to, const CloneMap& map);

// Copying a tree copies every field of every component, most of them plain numbers: those are
// copied here, without a call.
inline void CopyField(const FieldInfo& f, const void* from, void* to, const CloneMap& map) {
    const void* source = f.value(from);
    void* target = f.value(to);
    if (f.type->plainBytes)
        std::memcpy(target, source, f.type->size);
    else
        CopyValue(*f.type, source, target, map);
}

// `test`, when given, narrows which C counts (a solid collider, not a trigger).
template <class C>
TreeRequirement MakeTreeRequirement(std::string what, std::string layer,
                                    std::function<bool(const C&)> test = nullptr) {
    return {std::move(what), std::move(layer), [test = std::move(test)](const Component& c) {
                const auto* match = dynamic_cast<const C*>(&c);
                return match != nullptr && (!test || test(*match));
            }};
}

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

namespace reflect_detail {

template <class Owner, class M>
void* LocateMember(const FieldInfo& f, void* self) {
    M Owner::*member;
    std::memcpy(&member, f.member, sizeof member);
    return &(static_cast<Owner*>(self)->*member);
}

}  // namespace reflect_detail

template <class Owner, class C, class M>
FieldInfo MakeField(const std::string& name, M C::*member) {
    static_assert(std::is_base_of_v<C, Owner>);
    FieldInfo f;
    f.name = name;
    f.type = &ValueTypeOf<M>();
    f.typeName = f.type->name;
    M Owner::*own = member;
    static_assert(sizeof own <= sizeof f.member);
    std::memcpy(f.member, &own, sizeof own);
    f.locate = &reflect_detail::LocateMember<Owner, M>;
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
    // Content on which `check` finds a problem (a level the game could not play) is refused when
    // it is loaded, each problem named by its path below the component.
    TypeBuilder& Check(std::function<void(const T&, std::vector<TypeInfo::CheckError>&)> check) {
        info_.checks.push_back(
            [check = std::move(check)](const void* self, std::vector<TypeInfo::CheckError>& out) {
                check(*static_cast<const T*>(self), out);
            });
        return *this;
    }
    // What a T occupies, for the check on colliders piled together.
    TypeBuilder& Occupies(std::function<TypeInfo::Footprint(const T&)> footprint) {
        info_.footprint = [footprint = std::move(footprint)](const void* self) {
            return footprint(*static_cast<const T*>(self));
        };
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
concept HasReadJson = requires(T& t, const JsonValue& j, ReadContext& c) {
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
            info->readCustom = [](void* self, const JsonValue& j, ReadContext& ctx) {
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

}  // namespace engine
