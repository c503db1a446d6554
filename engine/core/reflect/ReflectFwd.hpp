#pragma once

// What a component or record header needs to declare its `Reflect`, and to name its enumeration
// values, without pulling in the registry. The file that defines `Reflect` includes
// "engine/core/reflect/Registry.hpp"; the code that reads JSON into fields includes
// "engine/content/FieldCodec.hpp".

namespace engine {

template <class T>
class TypeBuilder;
template <class R>
class RecordBuilder;
// Specialise with: static constexpr std::pair<E, const char*> values[] = {...};
template <class E>
struct EnumNames;
// An asset that reads itself declares `void ReadJson(const JsonValue&, ReadContext&)`.
class JsonValue;
class ReadContext;

}  // namespace engine
