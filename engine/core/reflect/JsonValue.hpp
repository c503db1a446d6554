#pragma once

#include <nlohmann/json_fwd.hpp>

namespace engine {

using Json = nlohmann::json;

// A JSON value handed to an asset that reads itself, so that its header can declare ReadJson
// with ReflectFwd.hpp alone and the registry can pass one on without the JSON library's full
// header. Made from a Json where one is passed, and read back as one.
class JsonValue {
public:
    JsonValue(const Json& json) : json_(json) {}  // implicit: callers pass the Json itself
    const Json& json() const { return json_; }
    operator const Json&() const { return json_; }

private:
    const Json& json_;
};

}  // namespace engine
