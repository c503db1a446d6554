#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "engine/core/math/Geometry.hpp"
#include "engine/core/reflect/ReflectFwd.hpp"

// Descriptions of component, asset and record types, as plain data: names, markers, limits and
// texts, with the few operations that must know the C++ type kept as plain functions. Reading
// and writing them as JSON lives with the content reader (engine/content/FieldCodec.hpp);
// building them, with the registry (Registry.hpp).

namespace engine {

class Component;
class Object;
struct FieldInfo;

// What a value is, as far as content, copying and the development view care.
enum class ValueKind : uint8_t {
    Boolean,
    Integer,
    Number,
    String,
    Vector2,
    Vector3,
    Quaternion,
    Color,
    Enumeration,
    Flags,
    List,
    Reference,
    Record
};

// One named value of an enumeration.
struct EnumEntry {
    long long value;
    const char* name;
};

// One type of value: made once per C++ type by ValueTypeOf<T>() and shared by every field of it.
// The function pointers are set for the kinds named beside them and null otherwise.
struct ValueType {
    ValueKind kind = ValueKind::Boolean;
    const char* name = "";    // for messages: "integer", "vector [x, y, z]"...
    size_t size = 0;          // of the C++ value
    bool plainBytes = false;  // copied as its bytes (numbers, vectors, colours, enumerations)
    // Integer: signed or not; Integer and Number: the limits of the C++ type.
    bool isSigned = true;
    double lowest = 0.0;
    double highest = 0.0;
    // Flags: how many bits the flags have.
    int bits = 0;
    // Integer, Enumeration and Flags (as long long), Integer (unsigned).
    long long (*getInteger)(const void* value) = nullptr;
    void (*setInteger)(void* value, long long v) = nullptr;
    unsigned long long (*getUnsigned)(const void* value) = nullptr;
    void (*setUnsigned)(void* value, unsigned long long v) = nullptr;
    // Integer and Number: the value as a double, for limits and sliders.
    double (*getNumber)(const void* value) = nullptr;
    void (*setNumber)(void* value, double v) = nullptr;
    // Enumeration and Flags: the named values.
    const EnumEntry* names = nullptr;
    size_t nameCount = 0;
    // List: the elements' type; its size, emptied and refilled with `n` fresh elements, resized
    // keeping what it holds, and its element `i`.
    const ValueType* element = nullptr;
    size_t (*listSize)(const void* list) = nullptr;
    void (*listRefill)(void* list, size_t n) = nullptr;
    void (*listResize)(void* list, size_t n) = nullptr;
    void* (*listAt)(void* list, size_t i) = nullptr;
    // Reference: the type wanted, whether it points at something live, the object it points at,
    // and pointing it at `object` (null clears it); false, leaving it as it was, when the object
    // is not of the wanted type.
    const std::type_info* referenced = nullptr;
    bool (*isSet)(const void* ref) = nullptr;
    const Object* (*target)(const void* ref) = nullptr;
    bool (*assign)(void* ref, Object* object) = nullptr;
    // Record: its fields.
    const std::vector<FieldInfo>& (*fields)() = nullptr;
};

// Something the game cannot run without, found in an object's tree (the object and everything
// below it): a level's finish line, ground on the "Ground" layer, the player's collider.
struct TreeRequirement {
    std::string what;   // for messages: "a FinishLineController"
    std::string layer;  // when set, the component's object must be on this layer
    std::function<bool(const Component&)> matches;
};

// One field of a component, asset or record.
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
    const ValueType* type = nullptr;
    // For references: what the tree of the object pointed at must hold.
    std::vector<TreeRequirement> targetNeeds;
    // Where the field lies in the component or record holding it (`self`): its member pointer,
    // kept as bytes, and the function that applies it.
    alignas(std::max_align_t) unsigned char member[2 * sizeof(void*)] = {};
    void* (*locate)(const FieldInfo& field, void* self) = nullptr;

    void* value(void* self) const { return locate(*this, self); }
    const void* value(const void* self) const { return locate(*this, const_cast<void*>(self)); }

    // Numbers (not booleans) are read and set as doubles, for limits and sliders.
    bool isNumber() const { return type && type->getNumber; }
    double getNumber(const void* self) const { return type->getNumber(value(self)); }
    void setNumber(void* self, double v) const { type->setNumber(value(self), v); }
    // References: whether one points at something, and at what.
    bool isReference() const { return type && type->kind == ValueKind::Reference; }
    bool isSet(const void* self) const { return type->isSet(value(self)); }
    const Object* target(const void* self) const { return type->target(value(self)); }
    // Lists: how many elements there are.
    bool isList() const { return type && type->kind == ValueKind::List; }
    size_t count(const void* self) const { return type->listSize(value(self)); }
};

// A component type: how to make it, its fields and its commands.
struct TypeInfo {
    std::string name;
    std::type_index type = std::type_index(typeid(void));
    bool isAsset = false;
    bool isComponent = false;
    std::unique_ptr<Object> (*create)() = nullptr;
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
    void* (*self)(Object* object) = nullptr;
    // Set for types that read their whole JSON themselves (controllers, meshes) through
    // `void ReadJson(const JsonValue&, ReadContext&)` (or one taking the Json itself), instead of
    // field by field.
    void (*readCustom)(void* self, const JsonValue& value, ReadContext& ctx) = nullptr;
    // The game cannot run without one of these in its scene (its scene-wide managers): a content
    // folder whose scene holds none is refused.
    bool requiredInScene = false;
    // What an object holding this component must hold in its own tree; content that lacks it is
    // refused when it is loaded.
    std::vector<TreeRequirement> treeNeeds;
    // What the fields add up to, checked once everything a load makes is built and referenced:
    // each problem is a JSON path below the component ("/_levelData/2/levelEnvironment") and what
    // is wrong there.
    struct CheckError {
        std::string path;
        std::string message;
    };
    using Check = std::function<void(const void* self, std::vector<CheckError>& errors)>;
    std::vector<Check> checks;
    // For colliders: the box one fills where its tree stands, and the body it moves with (null
    // when static), so that content piling more of them together than the physics can pair is
    // refused.
    struct Footprint {
        Bounds box;
        const void* body = nullptr;
        int layer = 0;
    };
    std::function<Footprint(const void* self)> footprint;

    const FieldInfo* FindField(const std::string& n) const {
        for (const auto& f : fields)
            if (f.name == n)
                return &f;
        return nullptr;
    }
};

}  // namespace engine
