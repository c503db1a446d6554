#include "game/levels/LevelData.hpp"

#include <string>

#include "engine/core/GameObject.hpp"
#include "game/levels/LevelEnvironment.hpp"

namespace Quorvel {

void LevelData::Reflect(engine::RecordBuilder<LevelData>& r) {
    r.Field("levelEnvironment", &LevelData::levelEnvironment);
}

}  // namespace Quorvel

namespace engine {

namespace {
Quorvel::LevelEnvironment* LevelEnvironmentOf(Object* o) {
    if (auto* level = dynamic_cast<Quorvel::LevelEnvironment*>(o))
        return level;
    if (auto* object = dynamic_cast<GameObject*>(o))
        return object->GetComponent<Quorvel::LevelEnvironment>();
    if (auto* component = dynamic_cast<Component*>(o))
        return component->GetComponent<Quorvel::LevelEnvironment>();
    return nullptr;
}
}  // namespace

bool FieldCodec<Ref<Quorvel::LevelEnvironment>>::Read(const Json& j, R& out, ReadContext& ctx) {
    if (j.is_null()) {
        out.reset();
        return true;
    }
    if (!j.is_string()) {
        ctx.Error("expected a reference string, got " + std::string(j.type_name()));
        return false;
    }
    R* slot = &out;
    ctx.DeferReference(j.get<std::string>(), "LevelEnvironment", [slot](Object* o) {
        if (!o) {
            slot->reset();
            return true;
        }
        Quorvel::LevelEnvironment* level = LevelEnvironmentOf(o);
        if (!level)
            return false;
        *slot = level;
        return true;
    });
    return true;
}

Json FieldCodec<Ref<Quorvel::LevelEnvironment>>::Write(const R& r, WriteContext& ctx) {
    if (!r)
        return nullptr;
    return ctx.ReferenceName(r->gameObject());
}

void FieldCodec<Ref<Quorvel::LevelEnvironment>>::Copy(const R& a, R& b, const CloneMap& map) {
    Quorvel::LevelEnvironment* level = a.get();
    b = level ? dynamic_cast<Quorvel::LevelEnvironment*>(map.Remap(level)) : nullptr;
}

}  // namespace engine
