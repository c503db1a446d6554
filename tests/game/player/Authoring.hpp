#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "engine/content/FieldCodec.hpp"

namespace bridgewood_test {

// Sets a component's authored fields through the registry, as content does; a reference is
// written as a key of `refs` naming the object it points to.
class AuthoringContext final : public engine::ReadContext {
public:
    explicit AuthoringContext(std::map<std::string, engine::Object*> refs)
        : refs_(std::move(refs)) {}
    void Error(const std::string& message) override { ADD_FAILURE() << message; }
    void PushPath(const std::string&) override {}
    void PopPath() override {}
    void DeferReference(const std::string& reference, const char*,
                        std::function<bool(engine::Object*)> assign) override {
        auto it = refs_.find(reference);
        if (it == refs_.end())
            ADD_FAILURE() << "no object for reference " << reference;
        else if (!assign(it->second))
            ADD_FAILURE() << "reference " << reference << " is of the wrong type";
    }

private:
    std::map<std::string, engine::Object*> refs_;
};

template <class T>
void Author(T& component, const std::string& typeName, const std::string& json,
            std::map<std::string, engine::Object*> refs = {}) {
    auto& info = engine::Registry::Instance().Register<T>(typeName);
    AuthoringContext ctx(std::move(refs));
    engine::ReadFields(info.fields, &component, engine::Json::parse(json), ctx, "component");
}

}  // namespace bridgewood_test
