#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "engine/content/FieldCodec.hpp"

namespace engine {

// Reads JSON objects of content by hand, for the readers that do not go field by field through
// the registry (the loader's own keys, meshes, animation controllers): which keys an object may
// have, typed reads through the field codecs, and every error at its JSON path. `ok` turns false
// at the first error, so a reader can tell whether anything it read was refused.
class ObjectReader {
public:
    explicit ObjectReader(ReadContext& context) : ctx(context) {}

    ReadContext& ctx;
    bool ok = true;

    void Error(const std::string& message) {
        ok = false;
        ctx.Error(message);
    }

    // Whether `j` is an object, else an error "expected <what> object, got <type>".
    bool IsObject(const Json& j, std::string_view what);

    // Each key of `object` outside `known` is an error at its own path: `unknown`, followed by
    // " (known: a, b, c)" unless the list is left out. False when there was one.
    enum class KnownList { Shown, Hidden };
    bool Known(const Json& object, std::initializer_list<std::string_view> known,
               std::string_view unknown, KnownList list = KnownList::Shown);

    // Goes through the keys of `object` in order, each inside its own path: a known key is handed
    // to `read(key, value)`, any other is an error as in Known.
    template <class F>
    void Keys(const Json& object, std::initializer_list<std::string_view> known,
              std::string_view unknown, F&& read) {
        for (auto it = object.begin(); it != object.end(); ++it) {
            PathScope scope(ctx, it.key());
            if (IsKnown(it.key(), known))
                read(it.key(), it.value());
            else
                Error(UnknownMessage(unknown, known, KnownList::Shown));
        }
    }

    // Reads `parent[key]` into `out` inside the key's path. Absent, it is left alone (an error
    // "\"key\" is missing" when required) and false is returned; false too when it is refused.
    template <class T>
    bool Read(const Json& parent, const char* key, T& out, bool required = false) {
        const Json* value = Find(parent, key);
        if (!value) {
            if (required)
                Error(std::string("\"") + key + "\" is missing");
            return false;
        }
        return ReadValueAt(*value, key, out);
    }
    // Reads `value` into `out` inside the path segment `segment`.
    template <class T>
    bool ReadValueAt(const Json& value, const std::string& segment, T& out) {
        PathScope scope(ctx, segment);
        if (FieldCodec<T>::Read(value, out, ctx))
            return true;
        ok = false;
        return false;
    }

    // The array under `key` (absent is fine: nothing to do): `each(element)` inside "key/i".
    template <class F>
    void Each(const Json& parent, const char* key, F&& each) {
        const Json* list = Find(parent, key);
        if (!list)
            return;
        PathScope scope(ctx, key);
        if (!list->is_array()) {
            Error(std::string("expected an array, got ") + list->type_name());
            return;
        }
        for (size_t i = 0; i < list->size(); ++i) {
            PathScope index(ctx, i);
            each((*list)[i]);
        }
    }

    // `object[key]`, or null when `object` is not an object or has no such key.
    static const Json* Find(const Json& object, const char* key);

private:
    static bool IsKnown(const std::string& key, std::initializer_list<std::string_view> known);
    static std::string UnknownMessage(std::string_view unknown,
                                      std::initializer_list<std::string_view> known,
                                      KnownList list);
};

}  // namespace engine
