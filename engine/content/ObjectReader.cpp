/*
 * Checks JSON objects against the keys a reader expects and words the errors. Problems are
 * reported through the reader's context, so they carry the current path, and the caller gets a
 * bool or a null to act on.
 */
#include "engine/content/ObjectReader.hpp"

namespace engine {

bool ObjectReader::IsObject(const Json& j, std::string_view what) {
    if (j.is_object())
        return true;
    Error("expected " + std::string(what) + " object, got " + j.type_name());
    return false;
}

bool ObjectReader::Known(const Json& object, std::initializer_list<std::string_view> known,
                         std::string_view unknown, KnownList list) {
    bool allKnown = true;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (IsKnown(it.key(), known))
            continue;
        // The key joins the path for this one error, which therefore points at the unknown key
        // itself; the loop goes on to report the rest.
        PathScope scope(ctx, it.key());
        Error(UnknownMessage(unknown, known, list));
        allKnown = false;
    }
    return allKnown;
}

const Json* ObjectReader::Find(const Json& object, const char* key) {
    if (!object.is_object())
        return nullptr;
    auto it = object.find(key);
    // Null means the key is absent; a key whose value is JSON null still gives a pointer. It
    // points into `object` and must not outlive it.
    return it == object.end() ? nullptr : &*it;
}

bool ObjectReader::IsKnown(const std::string& key, std::initializer_list<std::string_view> known) {
    for (std::string_view k : known)
        if (key == k)
            return true;
    return false;
}

std::string ObjectReader::UnknownMessage(std::string_view unknown,
                                         std::initializer_list<std::string_view> known,
                                         KnownList list) {
    std::string message(unknown);
    if (list == KnownList::Hidden)
        return message;
    std::string names;
    // Known keys "a" and "b" turn "unknown key" into "unknown key (known: a, b)".
    for (std::string_view k : known)
        names += (names.empty() ? "" : ", ") + std::string(k);
    return message + " (known: " + names + ")";
}

}  // namespace engine
