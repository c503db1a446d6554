#pragma once

#include <string>

#include "engine/core/Object.hpp"

namespace engine {

// A named data asset loaded from content (tree data, materials, meshes, controllers...). Assets
// are owned by the engine and referenced by name from content.
class Asset : public Object {
public:
    const std::string& name() const { return name_; }
    void SetName(std::string n) { name_ = std::move(n); }

protected:
    Asset() = default;

private:
    std::string name_;
};

}  // namespace engine
