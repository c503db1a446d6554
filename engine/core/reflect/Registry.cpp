/*
 * Keeps the type descriptions that Register builds and copies field values by their described
 * kind. Add puts each description in types_, which owns it, while three maps hold raw pointers to
 * it for lookup. CopyValue and the header's CopyField call each other to descend through lists and
 * records.
 */
#include "engine/core/reflect/Registry.hpp"

#include <stdexcept>

namespace engine {

Registry& Registry::Instance() {
    static Registry registry;
    return registry;
}

TypeInfo& Registry::Add(std::unique_ptr<TypeInfo> info, const std::type_info& type) {
    TypeInfo* raw = info.get();
    // Checked before any map is touched, so a duplicate name throws with the registry unchanged.
    if (byName_.count(raw->name))
        throw std::logic_error("Registry: two types registered as '" + raw->name + "'");
    byName_[raw->name] = raw;
    byType_[raw->type] = raw;
    byAddress_[&type] = raw;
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
    // Gives the object's dynamic type, so a derived object doesn't find its base's entry; an
    // unregistered type ends in null.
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

void CopyValue(const ValueType& type, const void* from, void* to, const CloneMap& map) {
    switch (type.kind) {
        case ValueKind::String:
            *static_cast<std::string*>(to) = *static_cast<const std::string*>(from);
            return;
        case ValueKind::List: {
            const size_t n = type.listSize(from);
            // Sized first so that listAt has a slot for each element: 3 copied over 5 leaves 3.
            type.listResize(to, n);
            void* source = const_cast<void*>(from);
            for (size_t i = 0; i < n; ++i)
                CopyValue(*type.element, type.listAt(source, i), type.listAt(to, i), map);
            return;
        }
        case ValueKind::Reference: {
            // An empty reference, or an object that assign refuses for its type, leaves the target
            // cleared; one outside the tree is kept.
            const Object* o = type.target(from);
            // A reference inside the copied tree points at the copy.
            if (!o || !type.assign(to, map.Remap(o)))
                type.assign(to, nullptr);
            return;
        }
        case ValueKind::Record:
            for (const FieldInfo& f : type.fields())
                CopyField(f, from, to, map);
            return;
        default:
            // Every other kind is plain bytes.
            std::memcpy(to, from, type.size);
            return;
    }
}

}  // namespace engine
