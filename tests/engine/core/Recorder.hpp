/*
 * Provides a component that logs its own lifecycle calls, and a filter that picks one kind of call
 * out of that log.
 */
#pragma once

#include <string>
#include <vector>

#include "engine/core/Engine.hpp"
#include "engine/core/MonoBehaviour.hpp"
#include "engine/core/reflect/Registry.hpp"

// A behaviour that writes every lifecycle call into one shared log as "label.Call".
class Recorder : public engine::MonoBehaviour {
public:
    // A single log for the whole process, created on first use and returned by reference so that
    // tests can clear it as well as read it.
    static std::vector<std::string>& Log() {
        static std::vector<std::string> log;
        return log;
    }
    static void Reflect(engine::TypeBuilder<Recorder>& t) {
        t.Field("label", &Recorder::label);
        t.Field("partner", &Recorder::partner);
    }
    static void Register() { engine::Registry::Instance().Register<Recorder>("Recorder"); }

    std::string label = "r";
    engine::Ref<Recorder> partner;

    void Awake() override { Put("Awake"); }
    void OnEnable() override { Put("OnEnable"); }
    void Start() override { Put("Start"); }
    void FixedUpdate() override { Put("FixedUpdate"); }
    void Update() override { Put("Update"); }
    void LateUpdate() override { Put("LateUpdate"); }
    void OnDisable() override { Put("OnDisable"); }
    void OnDestroy() override { Put("OnDestroy"); }

    // The label is read at the moment of the call, so changing it affects later entries only.
    void Put(const char* what) { Log().push_back(label + "." + what); }
};

// Returns copies in log order. The size check comes first because the unsigned subtraction would
// wrap round for an entry shorter than the suffix.
inline std::vector<std::string> Only(const std::string& suffix) {
    std::vector<std::string> out;
    for (const auto& s : Recorder::Log())
        if (s.size() >= suffix.size() &&
            s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0)
            out.push_back(s);
    return out;
}
