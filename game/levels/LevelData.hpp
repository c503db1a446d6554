#pragma once

#include "engine/core/Ref.hpp"
#include "engine/core/Registry.hpp"

namespace Quorvel {

class LevelEnvironment;

// One entry of the level list: a level template's root.
struct LevelData {
    engine::Ref<LevelEnvironment> levelEnvironment;

    static void Reflect(engine::RecordBuilder<LevelData>& r);
};

}  // namespace Quorvel

// A level list names its templates ("template:Level01"); the entry holds the LevelEnvironment at
// the template's root, which the plain reference reader, given only the root object, would refuse.
template <>
struct engine::FieldCodec<engine::Ref<Quorvel::LevelEnvironment>> {
    using R = engine::Ref<Quorvel::LevelEnvironment>;
    static const char* TypeName() { return "reference to a level template"; }
    static bool Read(const Json& j, R& out, ReadContext& ctx);
    static Json Write(const R& r, WriteContext& ctx);
    static void Copy(const R& a, R& b, const CloneMap& map);
};
