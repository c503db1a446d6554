/*
 * Builds an animator's parameters, clips, bones and layers from JSON, and samples a clip's bone
 * curves at a given time. The lists refer to each other by index, so loading goes in dependency
 * order: parameters and clips first, then layers, whose states look up clips and whose transitions
 * look up states and parameters. Reading carries on past most errors to report as many as it can
 * in one go, and a load that failed ends with an empty controller. Sampling relies on what loading
 * enforces, above all that key times increase.
 */
#include "engine/anim/AnimatorController.hpp"

#include "engine/content/ObjectReader.hpp"

#include <algorithm>
#include <cmath>

namespace engine {

// FNV-1a over the bytes of the name, in 32 bits. The unsigned arithmetic wraps by design, and the
// result may be negative as an int, so a negative hash is no sign of an error.
int AnimatorStringToHash(std::string_view name) {
    uint32_t h = 2166136261u;
    for (char c : name) {
        // The cast keeps bytes above 127 from being sign-extended where char is signed, which
        // would make the hash differ between platforms.
        h ^= static_cast<uint8_t>(c);
        h *= 16777619u;
    }
    return static_cast<int>(h);
}

namespace {

float Shape(KeyInterpolation mode, float t) {
    return mode == KeyInterpolation::Smooth ? t * t * (3.0f - 2.0f * t) : t;
}

// The value of sorted keys at `time`: held at the ends, blended by `blend` between two keys.
template <class T, class Blend>
T SampleKeys(const std::vector<Keyframe<T>>& k, float time, KeyInterpolation mode, Blend blend) {
    // The list must not be empty, as front() is read without a check. These two early returns also
    // ensure that a later key exists for the blend below.
    if (time <= k.front().time)
        return k.front().value;
    if (time >= k.back().time)
        return k.back().value;
    // The last key at or before `time`.
    auto it = std::upper_bound(k.begin(), k.end(), time,
                               [](float t, const Keyframe<T>& key) { return t < key.time; });
    // upper_bound finds the first key after the time, so the one before it starts the span. With
    // keys at 0, 0.5 and 1 and time 0.6 it finds index 2, so i = 1 and t = 0.1 / 0.5 = 0.2, which
    // Smooth turns into 0.104.
    const size_t i = static_cast<size_t>(it - k.begin()) - 1;
    const float span = k[i + 1].time - k[i].time;
    const float t = span > 0 ? (time - k[i].time) / span : 1.0f;
    return blend(k[i].value, k[i + 1].value, Shape(mode, t));
}

}  // namespace

// The curve must have rotation keys. A curve loaded from content may carry a position track only,
// so callers check before asking; the same goes for SamplePosition and its own track.
Quaternion AnimationClip::SampleRotation(const BoneCurve& c, float time) const {
    return SampleKeys(c.rotation, time, interpolation,
                      [](const Quaternion& a, const Quaternion& b, float t) {
                          return Quaternion::Slerp(a, b, t);
                      });
}

Vector3 AnimationClip::SamplePosition(const BoneCurve& c, float time) const {
    return SampleKeys(c.position, time, interpolation,
                      [](const Vector3& a, const Vector3& b, float t) {
                          // No clamping is needed, since SampleKeys hands over a share that is
                          // already within 0 to 1.
                          return Vector3::LerpUnclamped(a, b, t);
                      });
}

// Compares hashes alone, so two names with the same hash count as one parameter. ReadJson uses
// this lookup to refuse duplicates, which keeps the first match the only one.
int AnimatorController::FindParameter(int hash) const {
    for (size_t i = 0; i < parameters_.size(); ++i)
        if (parameters_[i].hash == hash)
            return static_cast<int>(i);
    return -1;
}

int AnimatorController::FindClip(std::string_view name) const {
    for (size_t i = 0; i < clips_.size(); ++i)
        if (clips_[i].name == name)
            return static_cast<int>(i);
    return -1;
}

// Returns the index that conditions store. The default is kept for a Bool only; a trigger starts
// unset whatever is passed. Duplicates are not checked here but in ReadJson.
int AnimatorController::AddParameter(const std::string& name, AnimatorParameterType type,
                                     bool defaultValue) {
    parameters_.push_back({name, AnimatorStringToHash(name), type,
                           type == AnimatorParameterType::Bool && defaultValue});
    return static_cast<int>(parameters_.size()) - 1;
}

// Returns the existing index when the path is already listed, so curves from different clips that
// move the same bone share one slot.
int AnimatorController::AddBone(const std::string& path) {
    for (size_t i = 0; i < bones_.size(); ++i)
        if (bones_[i] == path)
            return static_cast<int>(i);
    bones_.push_back(path);
    return static_cast<int>(bones_.size()) - 1;
}

int AnimatorController::AddClip(AnimationClip clip) {
    // A stable sort keeps events with equal times in authored order: A at 0.5, B at 0.2 and C at
    // 0.5 become B, A, C.
    std::stable_sort(
        clip.events.begin(), clip.events.end(),
        [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
    clips_.push_back(std::move(clip));
    return static_cast<int>(clips_.size()) - 1;
}

// Fills in the state hashes from the names, so a layer built in code need not set them itself.
int AnimatorController::AddLayer(AnimatorLayer layer) {
    for (auto& s : layer.states)
        s.hash = AnimatorStringToHash(s.name);
    layers_.push_back(std::move(layer));
    return static_cast<int>(layers_.size()) - 1;
}

// Indices and pointers into these lists that were taken earlier no longer hold after this call.
void AnimatorController::Clear() {
    parameters_.clear();
    bones_.clear();
    clips_.clear();
    layers_.clear();
}

// --- content ------------------------------------------------------------------------------

namespace {

// A name the content must give, not empty: a parameter's, a clip's, a layer's, a state's.
bool ReadName(ObjectReader& r, const Json& parent, std::string& out, const char* what) {
    if (!r.Read(parent, "name", out, true))
        return false;
    if (out.empty()) {
        PathScope scope(r.ctx, "name");
        r.Error(std::string("a ") + what + " name must not be empty");
        return false;
    }
    return true;
}

template <class T, class Parse>
void ReadKeys(ObjectReader& r, const Json& track, float length, std::vector<Keyframe<T>>& out,
              Parse&& parse) {
    // An empty track is refused because SampleKeys reads the first and last key unchecked.
    if (!track.is_array() || track.empty()) {
        r.Error("expected a non-empty array of [time, value] keys");
        return;
    }
    for (size_t i = 0; i < track.size(); ++i) {
        PathScope index(r.ctx, i);
        const Json& k = track[i];
        if (!k.is_array() || k.size() != 2 || !k[0].is_number()) {
            // A bad key is skipped rather than ending the track, so the keys after it are still
            // checked and reported.
            r.Error("expected a key [time, value], got " + k.dump());
            continue;
        }
        Keyframe<T> key;
        key.time = k[0].get<float>();
        if (key.time < 0.0f || key.time > length) {
            r.Error("key time " + k[0].dump() + " is outside the clip (0 to " +
                    Json(length).dump() + ")");
            continue;
        }
        // Compares with the last key accepted, and equal times are refused too. After 0 and 0.5,
        // both 0.3 and 0.4 are reported, even though 0.4 follows 0.3. The strict order is what the
        // binary search in SampleKeys depends on.
        if (!out.empty() && key.time <= out.back().time) {
            r.Error("key times must increase, got " + k[0].dump() + " after " +
                    Json(out.back().time).dump());
            continue;
        }
        PathScope value(r.ctx, "[1]");
        if (!parse(k[1], key.value)) {
            // The parser works on the context, not on this reader, so its failure is recorded
            // here; otherwise the final check in ReadJson would not learn of it.
            r.ok = false;
            continue;
        }
        out.push_back(key);
    }
}

}  // namespace

void AnimatorController::ReadJson(const JsonValue& value, ReadContext& ctx) {
    const Json& json = value.json();
    // Cleared before anything is read, so loading again replaces the old content instead of adding
    // to it, and a value that is not an object leaves the controller empty.
    Clear();
    ObjectReader r(ctx);
    if (!r.IsObject(json, "a controller"))
        return;
    r.Known(json, {"type", "name", "parameters", "clips", "layers"},
            "unknown field of this controller");

    // Read before the layers, because transition conditions are turned into parameter indices on
    // the spot.
    r.Each(json, "parameters", [&](const Json& p) {
        if (!r.IsObject(p, "a parameter"))
            return;
        r.Known(p, {"name", "type", "default"}, "unknown field of this parameter");
        std::string name;
        if (!ReadName(r, p, name, "parameter"))
            return;
        if (FindParameter(AnimatorStringToHash(name)) >= 0) {
            PathScope scope(ctx, "name");
            r.Error("parameter \"" + name + "\" is declared twice");
            return;
        }
        std::string type;
        if (!r.Read(p, "type", type, true))
            return;
        if (type != "Bool" && type != "Trigger") {
            PathScope scope(ctx, "type");
            r.Error("expected \"Bool\" or \"Trigger\", got \"" + type + "\"");
            return;
        }
        bool def = false;
        r.Read(p, "default", def);
        // After this error the parameter is still added, so that conditions naming it do not cause
        // further errors about an unknown parameter.
        if (type == "Trigger" && p.contains("default")) {
            PathScope scope(ctx, "default");
            r.Error("a trigger has no default (it starts unset)");
        }
        AddParameter(name,
                     type == "Bool" ? AnimatorParameterType::Bool : AnimatorParameterType::Trigger,
                     def);
    });

    // Read before the layers, since a state's clip name is resolved as the state is read.
    r.Each(json, "clips", [&](const Json& c) {
        if (!r.IsObject(c, "a clip"))
            return;
        r.Known(c, {"name", "length", "interpolation", "bones", "events"},
                "unknown field of this clip");
        AnimationClip clip;
        if (!ReadName(r, c, clip.name, "clip"))
            return;
        if (FindClip(clip.name) >= 0) {
            PathScope scope(ctx, "name");
            r.Error("clip \"" + clip.name + "\" is declared twice");
            return;
        }
        // Written as a negated comparison so that anything not above 0 is refused. The clip is
        // then dropped, as the range checks on its keys and events would have no meaning.
        if (r.Read(c, "length", clip.length, true) && !(clip.length > 0.0f)) {
            PathScope scope(ctx, "length");
            r.Error("a clip's length must be above 0");
            return;
        }
        std::string interp = "Smooth";
        if (r.Read(c, "interpolation", interp) && interp != "Smooth" && interp != "Linear") {
            PathScope scope(ctx, "interpolation");
            r.Error("expected \"Smooth\" or \"Linear\", got \"" + interp + "\"");
        }
        // An unknown mode has been reported above and falls back to Smooth, so the rest of the
        // clip can still be checked.
        clip.interpolation =
            interp == "Linear" ? KeyInterpolation::Linear : KeyInterpolation::Smooth;
        if (c.contains("bones")) {
            PathScope scope(ctx, "bones");
            const Json& bones = c["bones"];
            if (!bones.is_object()) {
                r.Error(std::string("expected an object of bone paths, got ") + bones.type_name());
            } else {
                for (auto it = bones.begin(); it != bones.end(); ++it) {
                    PathScope bone(ctx, it.key());
                    if (it.key().empty()) {
                        r.Error("a bone path must not be empty");
                        continue;
                    }
                    if (!r.IsObject(it.value(), "a bone's tracks"))
                        continue;
                    r.Known(it.value(), {"rotation", "position"}, "unknown field of this bone");
                    BoneCurve curve;
                    if (it.value().contains("rotation")) {
                        PathScope track(ctx, "rotation");
                        ReadKeys(r, it.value()["rotation"], clip.length, curve.rotation,
                                 [&](const Json& v, Quaternion& q) {
                                     return FieldCodec<Quaternion>::Read(v, q, ctx);
                                 });
                    }
                    if (it.value().contains("position")) {
                        PathScope track(ctx, "position");
                        ReadKeys(r, it.value()["position"], clip.length, curve.position,
                                 [&](const Json& v, Vector3& p) {
                                     return FieldCodec<Vector3>::Read(v, p, ctx);
                                 });
                    }
                    // Also reached when tracks were given but every key in them was refused. One
                    // track is enough; the other may stay empty.
                    if (curve.rotation.empty() && curve.position.empty()) {
                        r.Error("a bone needs a \"rotation\" or \"position\" track");
                        continue;
                    }
                    // The path is registered only once the curve has a usable key, so a refused
                    // bone takes no slot in the shared list.
                    curve.bone = AddBone(it.key());
                    clip.curves.push_back(std::move(curve));
                }
            }
        }
        r.Each(c, "events", [&](const Json& e) {
            if (!r.IsObject(e, "an event"))
                return;
            r.Known(e, {"time", "function"}, "unknown field of this event");
            AnimationEvent ev;
            // Both ends are allowed: in a clip of length 1, events at 0 and at 1 pass while one at
            // 1.01 is refused.
            if (r.Read(e, "time", ev.time, true) && (ev.time < 0.0f || ev.time > clip.length)) {
                PathScope scope(ctx, "time");
                r.Error("event time " + Json(ev.time).dump() + " is outside the clip (0 to " +
                        Json(clip.length).dump() + ")");
                return;
            }
            if (r.Read(e, "function", ev.function, true) && ev.function.empty()) {
                PathScope scope(ctx, "function");
                r.Error("an event needs a function name");
                return;
            }
            clip.events.push_back(std::move(ev));
        });
        // The clip is added even if some of its keys or events were refused, so that states naming
        // it still find it.
        AddClip(std::move(clip));
    });

    // Checked separately because an empty array gives the loop below nothing to visit, and so
    // nothing to complain about.
    if (!json.contains("layers") || !json["layers"].is_array() || json["layers"].empty()) {
        PathScope scope(ctx, "layers");
        r.Error("a controller needs a non-empty \"layers\" array");
    }
    r.Each(json, "layers", [&](const Json& l) {
        if (!r.IsObject(l, "a layer"))
            return;
        r.Known(l, {"name", "weight", "defaultState", "states", "transitions"},
                "unknown field of this layer");
        AnimatorLayer layer;
        if (!ReadName(r, l, layer.name, "layer"))
            return;
        // A repeated name is reported but the layer is still read, so its own errors show up in
        // the same load.
        for (const auto& other : layers_)
            if (other.name == layer.name) {
                PathScope scope(ctx, "name");
                r.Error("layer \"" + layer.name + "\" is declared twice");
            }
        if (r.Read(l, "weight", layer.defaultWeight) &&
            (layer.defaultWeight < 0.0f || layer.defaultWeight > 1.0f)) {
            PathScope scope(ctx, "weight");
            r.Error("a layer weight runs from 0 to 1");
        }
        // Searches the states added so far, as the layer is captured by reference. It therefore
        // serves both the duplicate check while states are being read and the lookups afterwards.
        auto findState = [&](const std::string& n) {
            for (size_t i = 0; i < layer.states.size(); ++i)
                if (layer.states[i].name == n)
                    return static_cast<int>(i);
            return -1;
        };
        auto stateList = [&] {
            std::string s;
            for (const auto& st : layer.states)
                s += (s.empty() ? "" : ", ") + st.name;
            return s;
        };
        r.Each(l, "states", [&](const Json& s) {
            if (!r.IsObject(s, "a state"))
                return;
            r.Known(s, {"name", "clip", "speed", "loop"}, "unknown field of this state");
            AnimatorState state;
            if (!ReadName(r, s, state.name, "state"))
                return;
            // The name Any is reserved because a transition's from field uses it for every state;
            // a state bearing it could not be told apart there.
            if (state.name == "Any" || findState(state.name) >= 0) {
                PathScope scope(ctx, "name");
                r.Error(state.name == "Any" ? "\"Any\" stands for any state and cannot name one"
                                            : "state \"" + state.name + "\" is declared twice");
                return;
            }
            std::string clipName;
            if (r.Read(s, "clip", clipName)) {
                // With an unknown clip the index stays -1 and the state is still added, so
                // transitions to it resolve; the failed load discards it at the end.
                state.clip = FindClip(clipName);
                if (state.clip < 0) {
                    PathScope scope(ctx, "clip");
                    r.Error("no clip named \"" + clipName + "\"");
                }
            }
            r.Read(s, "speed", state.speed);
            r.Read(s, "loop", state.loop);
            state.hash = AnimatorStringToHash(state.name);
            layer.states.push_back(std::move(state));
        });
        // A layer without states is dropped here, which is what lets the fallback to state 0 below
        // point at a real state.
        if (layer.states.empty()) {
            r.Error("layer \"" + layer.name + "\" needs at least one state");
            return;
        }
        std::string def;
        if (r.Read(l, "defaultState", def)) {
            layer.defaultState = findState(def);
            if (layer.defaultState < 0) {
                PathScope scope(ctx, "defaultState");
                r.Error("no state named \"" + def + "\" (states: " + stateList() + ")");
                layer.defaultState = 0;
            }
        }
        // Handled after all the states, so a transition may name any state of the layer, whatever
        // the order in the content.
        r.Each(l, "transitions", [&](const Json& t) {
            if (!r.IsObject(t, "a transition"))
                return;
            r.Known(t, {"from", "to", "conditions", "exitTime", "duration", "canTransitionToSelf"},
                    "unknown field of this transition");
            AnimatorTransition tr;
            std::string from, to;
            // For Any the lookup is skipped and the field keeps its initial value; the exit time
            // check below treats a negative one as any state.
            if (r.Read(t, "from", from, true) && from != "Any") {
                tr.from = findState(from);
                if (tr.from < 0) {
                    PathScope scope(ctx, "from");
                    r.Error("no state named \"" + from + "\" (states: " + stateList() +
                            "; \"Any\" for any state)");
                }
            }
            if (r.Read(t, "to", to, true)) {
                // Any gets no special treatment as a target. No state can have that name, so it is
                // reported as unknown.
                tr.to = findState(to);
                if (tr.to < 0) {
                    PathScope scope(ctx, "to");
                    r.Error("no state named \"" + to + "\" (states: " + stateList() + ")");
                }
            }
            r.Each(t, "conditions", [&](const Json& c) {
                if (!r.IsObject(c, "a condition"))
                    return;
                r.Known(c, {"parameter", "value"}, "unknown field of this condition");
                std::string param;
                if (!r.Read(c, "parameter", param, true))
                    return;
                AnimatorCondition cond;
                cond.parameter = FindParameter(AnimatorStringToHash(param));
                if (cond.parameter < 0) {
                    PathScope scope(ctx, "parameter");
                    std::string known;
                    for (const auto& p : parameters_)
                        known += (known.empty() ? "" : ", ") + p.name;
                    r.Error("unknown parameter \"" + param + "\" (parameters: " + known + ")");
                    return;
                }
                r.Read(c, "value", cond.value);
                // The index was checked just above, so the list can be read directly. A condition
                // waiting for false is refused on a trigger, which can only be tested for being
                // set.
                if (!cond.value && parameters_[static_cast<size_t>(cond.parameter)].type ==
                                       AnimatorParameterType::Trigger) {
                    PathScope scope(ctx, "value");
                    r.Error("a trigger condition holds while the trigger is set; it has no value");
                }
                tr.conditions.push_back(cond);
            });
            if (t.contains("exitTime")) {
                // Set from the outcome of the read, so an exit time that cannot be read counts as
                // none. Zero is a valid exit time, and the flag tells it apart from an absent one.
                tr.hasExitTime = r.Read(t, "exitTime", tr.exitTime);
                if (tr.hasExitTime && tr.exitTime < 0.0f) {
                    PathScope scope(ctx, "exitTime");
                    r.Error("an exit time cannot be negative");
                }
                // The text is compared as well because a misspelt state name also leaves a
                // negative index; without that, one typo would bring a second, misleading error.
                if (tr.from < 0 && from == "Any") {
                    PathScope scope(ctx, "exitTime");
                    r.Error("an any-state transition has no exit time");
                }
            }
            if (r.Read(t, "duration", tr.duration) && tr.duration < 0.0f) {
                PathScope scope(ctx, "duration");
                r.Error("a duration cannot be negative");
            }
            r.Read(t, "canTransitionToSelf", tr.canTransitionToSelf);
            // Conditions that were refused above are not in the list, so a transition whose only
            // condition names an unknown parameter is reported here too.
            if (!tr.hasExitTime && tr.conditions.empty()) {
                r.Error("a transition needs conditions or an exit time, or it fires every frame");
            }
            layer.transitions.push_back(std::move(tr));
        });
        AddLayer(std::move(layer));
    });
    // All or nothing: after errors the lists may hold -1 for a clip or a target state, so none of
    // the partly read content is kept for playback.
    if (!r.ok)
        Clear();
}

}  // namespace engine
