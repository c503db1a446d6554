#include "engine/physics/Physics.hpp"

#include <string>

#include "engine/core/Engine.hpp"

namespace engine {

namespace {
PhysicsWorld& CurrentWorld() {
    return Engine::Current().GetOrAddSystem<PhysicsWorld>();
}

bool ConstraintByName(const std::string& name, RigidbodyConstraints& out) {
    for (const auto& [value, n] : EnumNames<RigidbodyConstraints>::values)
        if (name == n) {
            out = value;
            return true;
        }
    return false;
}

std::string ConstraintNames() {
    std::string names;
    for (const auto& [value, n] : EnumNames<RigidbodyConstraints>::values)
        names += (names.empty() ? "" : ", ") + std::string(n);
    return names;
}
}  // namespace

bool FieldCodec<RigidbodyConstraints>::Read(const Json& j, RigidbodyConstraints& out,
                                            ReadContext& ctx) {
    constexpr auto all = static_cast<long long>(RigidbodyConstraints::FreezeAll);
    if (j.is_number_integer()) {
        const long long v = j.get<long long>();
        if (v < 0 || (v & ~all) != 0) {
            ctx.Error("expected freeze flags within " + std::to_string(all) + ", got " + j.dump());
            return false;
        }
        out = static_cast<RigidbodyConstraints>(v);
        return true;
    }
    if (j.is_string()) {
        if (ConstraintByName(j.get<std::string>(), out))
            return true;
        ctx.Error("expected one of " + ConstraintNames() + ", got " + j.dump());
        return false;
    }
    if (j.is_array()) {
        RigidbodyConstraints sum = RigidbodyConstraints::None;
        bool ok = true;
        for (size_t i = 0; i < j.size(); ++i) {
            // Built by appending: GCC 12 warns falsely on "[" + to_string(i) in optimised builds.
            std::string segment = "[";
            segment += std::to_string(i);
            segment += ']';
            PathScope scope(ctx, segment);
            RigidbodyConstraints one;
            if (j[i].is_string() && ConstraintByName(j[i].get<std::string>(), one)) {
                sum |= one;
            } else {
                ctx.Error("expected one of " + ConstraintNames() + ", got " + j[i].dump());
                ok = false;
            }
        }
        if (ok)
            out = sum;
        return ok;
    }
    ctx.Error("expected freeze flags (a name or a list of names), got " +
              std::string(j.type_name()));
    return false;
}

Json FieldCodec<RigidbodyConstraints>::Write(RigidbodyConstraints v, WriteContext&) {
    for (const auto& [value, n] : EnumNames<RigidbodyConstraints>::values)
        if (value == v)
            return n;
    // A mix: the largest named groups first, then single flags.
    Json names = Json::array();
    RigidbodyConstraints left = v;
    for (RigidbodyConstraints group :
         {RigidbodyConstraints::FreezePosition, RigidbodyConstraints::FreezeRotation})
        if ((left & group) == group) {
            for (const auto& [value, n] : EnumNames<RigidbodyConstraints>::values)
                if (value == group)
                    names.push_back(n);
            left = left & ~group;
        }
    for (const auto& [value, n] : EnumNames<RigidbodyConstraints>::values) {
        const auto bits = static_cast<uint32_t>(value);
        if (bits != 0 && (bits & (bits - 1)) == 0 && HasAny(left, value))
            names.push_back(n);
    }
    return names;
}

void RegisterPhysicsTypes() {
    auto& r = Registry::Instance();
    r.Register<Rigidbody>("Rigidbody");
    r.Register<BoxCollider>("BoxCollider");
    r.Register<SphereCollider>("SphereCollider");
    r.Register<CapsuleCollider>("CapsuleCollider");
}

Vector3 Physics::gravity() {
    return CurrentWorld().gravity();
}
void Physics::SetGravity(const Vector3& g) {
    CurrentWorld().SetGravity(g);
}
bool Physics::queriesHitTriggers() {
    return CurrentWorld().queriesHitTriggers();
}
void Physics::SetQueriesHitTriggers(bool value) {
    CurrentWorld().SetQueriesHitTriggers(value);
}

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                      float maxDistance, uint32_t layerMask, QueryTriggerInteraction triggers) {
    return CurrentWorld().Raycast(origin, direction, &hit, maxDistance, layerMask, triggers);
}

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance,
                      uint32_t layerMask, QueryTriggerInteraction triggers) {
    return CurrentWorld().Raycast(origin, direction, nullptr, maxDistance, layerMask, triggers);
}

}  // namespace engine
