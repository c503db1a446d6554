#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/reflect/Registry.hpp"

// Reading and writing described values as JSON: what content, the development view and the
// assets that read themselves share. The descriptions themselves know nothing of JSON.

namespace engine {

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

// Reads `j` into the value of `type` at `value`; false, with the error reported and the value
// as it was, when it does not fit. A reference is resolved later through the value's address,
// so the value must not be a temporary.
bool ReadValue(const ValueType& type, void* value, const Json& j, ReadContext& ctx);
Json WriteValue(const ValueType& type, const void* value, WriteContext& ctx);

inline void ReadField(const FieldInfo& f, void* self, const Json& j, ReadContext& ctx) {
    ReadValue(*f.type, f.value(self), j, ctx);
}
inline Json WriteField(const FieldInfo& f, const void* self, WriteContext& ctx) {
    return WriteValue(*f.type, f.value(self), ctx);
}

void CheckNumericLimits(const FieldInfo& f, double value, ReadContext& ctx);

// Reads a JSON object into the fields of `self`: unknown fields and bad values are errors, absent
// fields keep their defaults.
void ReadFields(const std::vector<FieldInfo>& fields, void* self, const Json& object,
                ReadContext& ctx, const char* what);

// Reading, writing and copying one value type by its description.
template <class T>
struct FieldCodec {
    static const char* TypeName() { return ValueTypeOf<T>().name; }
    static bool Read(const Json& j, T& out, ReadContext& ctx) {
        return ReadValue(ValueTypeOf<T>(), &out, j, ctx);
    }
    static Json Write(const T& v, WriteContext& ctx) {
        return WriteValue(ValueTypeOf<T>(), &v, ctx);
    }
    static void Copy(const T& a, T& b, const CloneMap& map) {
        CopyValue(ValueTypeOf<T>(), &a, &b, map);
    }
};

}  // namespace engine
