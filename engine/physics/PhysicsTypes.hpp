#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/math/Vector3.hpp"
#include "engine/core/reflect/ReflectFwd.hpp"

namespace engine {

class Collider;
class GameObject;
class Rigidbody;
class Transform;

// How AddForce and AddTorque change a body's motion.
enum class ForceMode {
    Force,           // continuous, scaled by the step time and the mass
    Acceleration,    // continuous, scaled by the step time, mass ignored
    Impulse,         // instant, scaled by the mass
    VelocityChange,  // instant, mass ignored
};

template <>
struct EnumNames<ForceMode> {
    static constexpr std::pair<ForceMode, const char*> values[] = {
        {ForceMode::Force, "Force"},
        {ForceMode::Acceleration, "Acceleration"},
        {ForceMode::Impulse, "Impulse"},
        {ForceMode::VelocityChange, "VelocityChange"},
    };
};

// Freeze flags of a rigid body, combinable with | and &.
enum class RigidbodyConstraints : uint32_t {
    None = 0,
    FreezePositionX = 2,
    FreezePositionY = 4,
    FreezePositionZ = 8,
    FreezeRotationX = 16,
    FreezeRotationY = 32,
    FreezeRotationZ = 64,
    FreezePosition = 2 | 4 | 8,
    FreezeRotation = 16 | 32 | 64,
    FreezeAll = 2 | 4 | 8 | 16 | 32 | 64,
};

constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
constexpr RigidbodyConstraints operator&(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<uint32_t>(a) & static_cast<uint32_t>(b));
}
constexpr RigidbodyConstraints operator~(RigidbodyConstraints a) {
    return static_cast<RigidbodyConstraints>(
        ~static_cast<uint32_t>(a) & static_cast<uint32_t>(RigidbodyConstraints::FreezeAll));
}
constexpr RigidbodyConstraints& operator|=(RigidbodyConstraints& a, RigidbodyConstraints b) {
    return a = a | b;
}
constexpr RigidbodyConstraints& operator&=(RigidbodyConstraints& a, RigidbodyConstraints b) {
    return a = a & b;
}
constexpr bool HasAny(RigidbodyConstraints set, RigidbodyConstraints flags) {
    return (static_cast<uint32_t>(set) & static_cast<uint32_t>(flags)) != 0;
}

// Freeze flags are authored as one name ("FreezeRotation"), a list of names
// (["FreezePositionX", "FreezePositionZ", "FreezeRotation"]) or their integer value.
template <>
struct EnumNames<RigidbodyConstraints> {
    static constexpr bool flags = true;
    static constexpr std::pair<RigidbodyConstraints, const char*> values[] = {
        {RigidbodyConstraints::None, "None"},
        {RigidbodyConstraints::FreezePositionX, "FreezePositionX"},
        {RigidbodyConstraints::FreezePositionY, "FreezePositionY"},
        {RigidbodyConstraints::FreezePositionZ, "FreezePositionZ"},
        {RigidbodyConstraints::FreezeRotationX, "FreezeRotationX"},
        {RigidbodyConstraints::FreezeRotationY, "FreezeRotationY"},
        {RigidbodyConstraints::FreezeRotationZ, "FreezeRotationZ"},
        {RigidbodyConstraints::FreezePosition, "FreezePosition"},
        {RigidbodyConstraints::FreezeRotation, "FreezeRotation"},
        {RigidbodyConstraints::FreezeAll, "FreezeAll"},
    };
};

// Whether queries report trigger colliders.
enum class QueryTriggerInteraction { UseGlobal, Ignore, Collide };

// One point where two colliders touch. The normal points from the other collider towards the
// one receiving the callback, the way that one is pushed.
struct ContactPoint {
    Vector3 point;
    Vector3 normal;
    float separation = 0.0f;  // negative while the shapes overlap
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
};

// The contact points of a collision as the side told sees them. During the callback they are
// read from where physics keeps them and copied out the first time they are looked at, so a
// listener that never looks costs nothing; a copy of the list has its own points.
class ContactList {
public:
    using const_iterator = std::vector<ContactPoint>::const_iterator;

    ContactList() = default;
    ContactList(const ContactList& other) : own_(other.Points()), count_(other.count_) {}
    ContactList& operator=(const ContactList& other) {
        if (this != &other) {
            own_ = other.Points();
            count_ = other.count_;
            shown_ = false;
        }
        return *this;
    }

    size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    const ContactPoint& operator[](size_t i) const { return Points()[i]; }
    const ContactPoint& at(size_t i) const { return Points().at(i); }
    const_iterator begin() const { return Points().begin(); }
    const_iterator end() const { return Points().end(); }

    // For the physics world: no points, or points kept elsewhere (`first`, then `more`, which
    // may be null), as their other side sees them when `turned` (normals reversed, the two
    // colliders swapped). They must stay put until the list is cleared, shown anew or kept.
    void Clear() {
        own_.clear();
        count_ = 0;
        shown_ = false;
    }
    void Show(const ContactPoint* first, size_t firstCount, const std::vector<ContactPoint>* more,
              bool turned) {
        first_ = first;
        firstCount_ = firstCount;
        more_ = more;
        turned_ = turned;
        count_ = firstCount + (more ? more->size() : 0);
        shown_ = true;
    }
    // Copies the shown points into the list itself, before where they lie changes.
    void Keep() const;
    void Reserve(size_t n) { own_.reserve(n); }

private:
    const std::vector<ContactPoint>& Points() const {
        if (shown_)
            Keep();
        return own_;
    }

    mutable std::vector<ContactPoint> own_;
    mutable bool shown_ = false;
    const ContactPoint* first_ = nullptr;
    size_t firstCount_ = 0;
    const std::vector<ContactPoint>* more_ = nullptr;
    bool turned_ = false;
    size_t count_ = 0;
};

// What a collision callback is told about the other side of the pair. Valid for the call only.
struct Collision {
    Collider* collider = nullptr;    // the other collider
    Rigidbody* rigidbody = nullptr;  // the other collider's body, null when it is static
    GameObject* gameObject = nullptr;
    Transform* transform = nullptr;  // the other body's transform, else the other collider's
    // Velocity of the other side seen from this one (other minus this).
    Vector3 relativeVelocity;
    ContactList contacts;  // empty in OnCollisionExit

    int contactCount() const { return static_cast<int>(contacts.size()); }
    const ContactPoint& GetContact(int index) const {
        return contacts.at(static_cast<size_t>(index));
    }
};

struct RaycastHit {
    Vector3 point;
    Vector3 normal;
    float distance = 0.0f;
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr;
    Transform* transform = nullptr;  // the body's transform when the collider has one
};

}  // namespace engine
