/*
 * Supplies the components, assets and helpers that content tests load JSON into and check against.
 * Each type's Reflect function ties JSON keys to its members, and RegisterTestTypes gives the
 * component and asset types the names that the JSON "type" key uses, so it must run before any
 * text is loaded. TempContent puts files on disk for tests that load a whole folder, and the error
 * helpers turn the loader's error list into readable output or search it.
 */
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/content/ContentLoader.hpp"
#include "engine/core/MonoBehaviour.hpp"
#include "engine/core/reflect/Registry.hpp"

namespace contenttest {

using namespace engine;

enum class Gait { Walk, Run };

}  // namespace contenttest

// Gives the enumerators the texts that content uses, so "gait": "Run" is read as Gait::Run. A new
// enumerator needs its own pair here.
template <>
struct engine::EnumNames<contenttest::Gait> {
    static constexpr std::pair<contenttest::Gait, const char*> values[] = {
        {contenttest::Gait::Walk, "Walk"}, {contenttest::Gait::Run, "Run"}};
};

namespace contenttest {

// A plain value held inside Body. It is described with a RecordBuilder and reached through Body's
// "stride" field, so it needs no registered name of its own.
struct Stride {
    float length = 1.0f;
    int steps = 0;
    static void Reflect(RecordBuilder<Stride>& b) {
        b.Field("length", &Stride::length).Min(0.0f);
        b.Field("steps", &Stride::steps);
    }
};

// A data asset that can point at another one.
class Cargo : public Asset {
public:
    float weight = 0.0f;
    Ref<Cargo> next;
    // Filled from "template:" text, which lets an asset refer to a template while templates refer
    // to assets.
    Ref<GameObject> spawn;
    static void Reflect(TypeBuilder<Cargo>& t) {
        t.Field("weight", &Cargo::weight).Range(0.0f, 10.0f);
        t.Field("next", &Cargo::next);
        t.Field("spawn", &Cargo::spawn);
    }
};

class Marker : public MonoBehaviour {
public:
    int id = 0;
    static void Reflect(TypeBuilder<Marker>& t) { t.Field("id", &Marker::id); }
};

// One field of every kind content can author.
class Body : public MonoBehaviour {
public:
    float mass = 1.0f;
    int lives = 3;
    bool floats = false;
    std::string label;
    Vector3 offset;
    Quaternion tilt;
    Color tint;
    Gait gait = Gait::Walk;
    Stride stride;
    std::vector<float> weights;
    // This field and prefab have the same type; the text of the reference, a path or a "template:"
    // name, decides which kind of object they end up holding.
    Ref<GameObject> target;
    Ref<Transform> anchor;
    Ref<Marker> marker;
    Ref<Body> partner;
    std::vector<Ref<GameObject>> items;
    Ref<Cargo> cargo;
    Ref<GameObject> prefab;

    // The first argument is the JSON key and the second the member it fills. A new member must be
    // listed here before content can set it.
    static void Reflect(TypeBuilder<Body>& t) {
        t.Field("mass", &Body::mass).Range(0.0f, 100.0f);
        t.Field("lives", &Body::lives).Min(0);
        t.Field("floats", &Body::floats);
        t.Field("label", &Body::label);
        t.Field("offset", &Body::offset);
        t.Field("tilt", &Body::tilt);
        t.Field("tint", &Body::tint);
        t.Field("gait", &Body::gait);
        t.Field("stride", &Body::stride);
        t.Field("weights", &Body::weights);
        t.Field("target", &Body::target);
        t.Field("anchor", &Body::anchor);
        t.Field("marker", &Body::marker);
        t.Field("partner", &Body::partner);
        t.Field("items", &Body::items);
        t.Field("cargo", &Body::cargo);
        t.Field("prefab", &Body::prefab);
    }
};

// Writes what its lifecycle calls see, to check the wake order of a loaded scene.
class Recorder : public MonoBehaviour {
public:
    // One log is shared by all Recorders, so the order of its entries is the order of calls across
    // objects. It lasts for the whole process and must be cleared between tests.
    static std::vector<std::string>& Log() {
        static std::vector<std::string> log;
        return log;
    }
    void Awake() override { Log().push_back("Awake " + gameObject()->name()); }
    void OnEnable() override { Log().push_back("OnEnable " + gameObject()->name()); }
    void Start() override { Log().push_back("Start " + gameObject()->name()); }
};

// The fixture calls this for each test, so the same types are registered again and again within
// one process.
inline void RegisterTestTypes() {
    auto& r = Registry::Instance();
    r.Register<Cargo>("Cargo");
    r.Register<Marker>("Marker");
    r.Register<Body>("Body");
    r.Register<Recorder>("Recorder");
}

// A content folder made for one test and removed after it.
class TempContent {
public:
    TempContent() {
        // mkdtemp replaces the six X characters in place, so it needs a writable string, and dir_
        // can be set only after the call has filled in the real name.
        std::string pattern =
            (std::filesystem::temp_directory_path() / "bridgewood-content-XXXXXX").string();
        // When this throws, the object was never fully built, so the destructor doesn't run and no
        // folder is removed.
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a temp folder");
        dir_ = pattern;
    }
    ~TempContent() {
        // The overload with an error code reports failure without throwing, which matters because
        // an exception leaving a destructor ends the program.
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    // Two copies would own the same folder, and the first to be destroyed would remove it under
    // the other.
    TempContent(const TempContent&) = delete;
    TempContent& operator=(const TempContent&) = delete;

    void Write(const std::string& rel, const std::string& text) const {
        const auto path = dir_ / rel;
        // Parent folders are made on demand, so a test can write "data/cargo/planks.json" straight
        // away.
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    const std::filesystem::path& dir() const { return dir_; }

private:
    std::filesystem::path dir_;
};

inline std::string Report(const std::vector<ContentError>& errors) {
    std::string out;
    for (const auto& e : errors)
        out += "  " + e.ToString() + "\n";
    return out.empty() ? "  (no errors)\n" : out;
}

// True when some error names this file and JSON path and says `fragment`.
inline bool HasError(const std::vector<ContentError>& errors, const std::string& file,
                     const std::string& path, const std::string& fragment) {
    // The file and path must match exactly, while the fragment may sit anywhere in the message. An
    // empty list gives false.
    for (const auto& e : errors)
        if (e.file == file && e.path == path && e.message.find(fragment) != std::string::npos)
            return true;
    return false;
}

}  // namespace contenttest
