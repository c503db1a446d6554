/*
 * Records what field reading reports so that tests can compare it, prefixing each error with the
 * path segments pushed at the moment it is raised.
 */
#pragma once

#include <string>
#include <vector>

#include "engine/content/FieldCodec.hpp"

namespace engine::testing {

// A stand-in for the content loader: keeps the JSON path and the errors as "path: message".
class TestReadContext : public ReadContext {
public:
    void Error(const std::string& message) override { errors.push_back(Path() + ": " + message); }
    void PushPath(const std::string& s) override { path.push_back(s); }
    // Pushes and pops must pair up; popping an empty path is undefined.
    void PopPath() override { path.pop_back(); }
    void DeferReference(const std::string& reference, const char*,
                        std::function<bool(Object*)>) override {
        // The resolver is dropped, so the reference is recorded but never filled in.
        references.push_back(reference);
    }
    std::string Path() const {
        std::string p;
        // Index segments bring their own bracket: "blendShapeWeights" then "[2]" gives
        // "/blendShapeWeights[2]".
        for (const auto& s : path)
            p += (s.starts_with("[") ? "" : "/") + s;
        return p;
    }
    bool Mentions(const std::string& text) const {
        for (const auto& e : errors)
            if (e.find(text) != std::string::npos)
                return true;
        return false;
    }

    std::vector<std::string> path;
    std::vector<std::string> errors;
    std::vector<std::string> references;
};

}  // namespace engine::testing
