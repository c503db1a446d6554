/*
 * Turns a content folder, or one JSON string, into engine settings, assets, templates and a staged
 * scene, or else into a list of errors with their JSON paths. A Session gathers the results of one
 * load: settings and assets are read first, template roots are made empty and then filled in
 * dependency order, and the scene comes last. References met while reading fields are queued in
 * the file's context and resolved after the reading. An error rolls the whole load back; otherwise
 * Commit hands settings and assets to the engine, and LoadScene clones and wakes the staged scene.
 */
#include "engine/content/ContentLoader.hpp"

#include <cxxabi.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <new>
#include <sstream>
#include <typeindex>
#include <unordered_map>
#include <unordered_set>

#include "engine/content/JsonText.hpp"
#include "engine/core/reflect/Registry.hpp"

namespace engine {

namespace fs = std::filesystem;

namespace {
std::vector<std::string>& TypeNamePrefixes();
}  // namespace

void AddTypeNamePrefix(std::string prefix) {
    auto& prefixes = TypeNamePrefixes();
    if (std::find(prefixes.begin(), prefixes.end(), prefix) == prefixes.end())
        prefixes.push_back(std::move(prefix));
}

// Without a path the text is "scene.json: message"; with one it is "scene.json: /objects/2/name:
// message".
std::string ContentError::ToString() const {
    return file + ": " + (path.empty() ? "" : path + ": ") + message;
}

namespace {

// The list is built on the first call, so AddTypeNamePrefix also works from another file's static
// initialiser.
std::vector<std::string>& TypeNamePrefixes() {
    static std::vector<std::string> prefixes{"engine::"};
    return prefixes;
}

// "Rigidbody" rather than the mangled name, for messages.
std::string ReadableTypeName(const char* mangled) {
    int status = 0;
    // The demangler returns a malloc'ed buffer, or null when it fails. The text is copied into
    // `name` before the buffer is freed, the mangled name stands in on failure, and free accepts
    // null.
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : mangled;
    std::free(demangled);
    // Each prefix is tried once, in the order added, on what the earlier ones left. With "ui::"
    // added after the built-in "engine::", "engine::ui::Panel" becomes "Panel", but
    // "ui::engine::Panel" only becomes "engine::Panel".
    for (const std::string& prefix : TypeNamePrefixes())
        if (name.rfind(prefix, 0) == 0)
            name = name.substr(prefix.size());
    return name;
}

// In a JSON pointer '/' separates segments and '~' starts an escape, so both must be replaced
// inside a key: "a/b~c" becomes "a~1b~0c".
std::string EscapePointerSegment(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '~')
            out += "~0";
        else if (c == '/')
            out += "~1";
        else
            out += c;
    }
    return out;
}

std::string Quoted(const std::string& s) {
    return "'" + s + "'";
}

// A reference met while reading, kept until the file has been read. `assign` is offered an object
// and returns whether it took it, which lets Resolve try several candidates in turn. `path` is
// stored because the context's own path has moved on by the time an error is known.
struct Deferred {
    std::string reference;
    std::string wantedType;
    std::function<bool(Object*)> assign;
    std::string path;
};

// One file being read: where errors go, the JSON path so far, and its pending references.
class FileContext final : public ReadContext {
public:
    // The error list is shared by all files of a load and held by reference, so it must outlive
    // the context.
    FileContext(std::string file, std::vector<ContentError>& errors)
        : file_(std::move(file)), errors_(errors) {}

    void Error(const std::string& message) override { ErrorAt(Pointer(), message); }
    void ErrorAt(const std::string& path, const std::string& message) {
        errors_.push_back({file_, path, message});
    }
    // Builds the path in one string and notes its old length, so PopPath only has to cut it back.
    // Pushing "[3]" onto "/components" gives "/components/3" and stores 11. A bare "[]" has no
    // index inside and is kept as an ordinary key.
    void PushPath(const std::string& segment) override {
        ends_.push_back(path_.size());
        path_ += '/';
        // Array readers name elements "[3]"; a JSON pointer says "3".
        if (segment.size() > 2 && segment.front() == '[' && segment.back() == ']')
            path_.append(segment, 1, segment.size() - 2);
        else if (std::none_of(segment.begin(), segment.end(),
                              [](char c) { return c == '~' || c == '/'; }))
            path_ += segment;
        else
            path_ += EscapePointerSegment(segment);
    }
    void PopPath() override {
        if (!ends_.empty()) {
            path_.resize(ends_.back());
            ends_.pop_back();
        }
    }
    // Must be called while the path still points at the field, since the pointer is copied here
    // for later errors. The wanted type serves only for messages; whether a target fits is decided
    // by `assign`.
    void DeferReference(const std::string& reference, const char* wantedType,
                        std::function<bool(Object*)> assign) override {
        deferred_.push_back(
            {reference, ReadableTypeName(wantedType), std::move(assign), Pointer()});
    }

    const std::string& Pointer() const { return path_; }
    const std::string& file() const { return file_; }
    std::vector<Deferred>& deferred() { return deferred_; }

    // A component or asset with requirements (references, lists, what its tree must hold),
    // checked after the file's references.
    struct Requirement {
        // `self` is the pointer that TypeInfo::self gave, which the field callbacks take; `object`
        // is the same instance as an Object, from which ObjectOf finds the GameObject. Both are
        // plain pointers, so the instance must live until RunLateChecks is over.
        const void* self;
        const Object* object;
        const TypeInfo* info;
        std::string path;
    };
    void Require(const void* self, const Object* object, const TypeInfo& info) {
        requirements_.push_back({self, object, &info, Pointer()});
    }
    std::vector<Requirement>& requirements() { return requirements_; }

    // What path references start from: a template's root, or the holder of the scene's roots.
    GameObject* root = nullptr;
    // True when `root` is only the holder of the staged scene. The holder is not cloned into the
    // game, so Resolve refuses a reference to it.
    bool sceneRoots = false;

private:
    std::string file_;
    std::vector<ContentError>& errors_;
    std::string path_;          // the JSON pointer so far
    std::vector<size_t> ends_;  // where it ended before each segment
    std::vector<Deferred> deferred_;
    std::vector<Requirement> requirements_;
};

// Keeps a path segment pushed for the length of a block. The destructor pops it on early returns,
// on `continue` and during a throw, so pushes and pops stay paired.
struct Scope {
    Scope(ReadContext& c, const std::string& s) : ctx(c) { ctx.PushPath(s); }
    Scope(ReadContext& c, size_t index) : Scope(c, IndexSegment(index)) {}
    ~Scope() { ctx.PopPath(); }
    ReadContext& ctx;
};

// `out` is written only on success. An empty file is a success with an empty text: copying nothing
// sets the fail bit of `ss`, not of `in`, and the JSON parser is left to judge the text.
bool ReadText(const fs::path& file, std::string& out) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad())
        return false;
    out = ss.str();
    return true;
}

// The .json files of a folder (all levels below it when `recursive`), sorted.
std::vector<fs::path> JsonFiles(const fs::path& dir, bool recursive) {
    std::vector<fs::path> out;
    std::error_code ec;
    // A missing folder gives an empty list and no error, so content needs only the folders it
    // uses.
    if (!fs::is_directory(dir, ec))
        return out;
    auto take = [&](const fs::directory_entry& e) {
        std::error_code fec;
        if (e.is_regular_file(fec) && e.path().extension() == ".json")
            out.push_back(e.path());
    };
    if (recursive) {
        for (auto it = fs::recursive_directory_iterator(dir, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
            take(*it);
    } else {
        for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator();
             it.increment(ec))
            take(*it);
    }
    // Directory iteration has no set order. Sorting makes the load order repeatable, and with it
    // the order of errors and which of two files with the same name is refused.
    std::sort(out.begin(), out.end());
    return out;
}

// Used only in messages. They name the keys that FillObject and BuildInstance handle, and must be
// changed together with the branches there.
const char* const kObjectKeys = "name, tag, layer, active, transform, components, children";
const char* const kInstanceKeys = "instance, name, active, transform, overrides";

}  // namespace

// Everything one load builds before it is known to be sound. Template objects live in the
// engine's template space (outside the scene, never updated) and are removed again on failure;
// assets and settings are kept here until the commit.
struct ContentLoader::Session {
    // A template between AddTemplate and BuildTemplates: its root exists but is still empty, and
    // its JSON waits here to be read. `dependencies` may hold a name several times, once per
    // instance, and ExpansionChain relies on those repeats for its counts.
    struct TemplateFile {
        FileContext* ctx = nullptr;
        Json json;
        std::string name;
        GameObject* root = nullptr;
        std::vector<std::string> dependencies;
    };

    Session(Engine& e, std::vector<ContentError>& errs, size_t limit)
        : engine(e), errors(errs), maxObjects(limit) {
        // The load works on a copy. Objects built later in the load are checked against the new
        // tags and layers, while the engine keeps its old settings until Commit.
        settings = engine.settings();
    }

    Engine& engine;
    std::vector<ContentError>& errors;
    ProjectSettings settings;
    // Held through unique_ptr so that a context keeps its address while the vector grows;
    // dataFiles, templateFiles and lateChecks all store plain pointers to them.
    std::vector<std::unique_ptr<FileContext>> files;
    std::vector<FileContext*> dataFiles;
    std::vector<std::unique_ptr<Asset>> assets;
    // Not owned here: the engine makes these objects, and Rollback gives them back through
    // RemoveTemplate.
    std::vector<GameObject*> templateRoots;
    std::unordered_map<std::string, GameObject*> templatesByName;
    std::vector<TemplateFile> templateFiles;
    std::unordered_map<std::string, std::string> cycles;  // template name -> the cycle it is on
    // The holder of the staged scene's roots. It is made as a template but kept out of
    // templateRoots, so Rollback removes it separately and LoadTemplateFromString cannot return
    // it.
    GameObject* scene = nullptr;
    // Objects this load may make, and has made so far: counted from the JSON before anything is
    // made, so a few small files that instance each other many times over are refused up front.
    size_t maxObjects;
    uint64_t objectsPlanned = 0;
    std::unordered_map<std::string, uint64_t> objectCounts;  // per template name
    std::unordered_set<std::string> counting;                // names on the counting stack
    struct LateCheck {
        FileContext* ctx;
        FileContext::Requirement requirement;
    };
    std::vector<LateCheck> lateChecks;

    FileContext& NewFile(const std::string& rel) {
        files.push_back(std::make_unique<FileContext>(rel, errors));
        return *files.back();
    }

    bool Parse(FileContext& ctx, std::string_view text, Json& out) {
        JsonTextError e;
        if (ParseJsonText(text, out, e))
            return true;
        ctx.ErrorAt("line " + std::to_string(e.line) + ", column " + std::to_string(e.column),
                    e.message);
        return false;
    }

    // A failing type reader must not take the loader down; its throw becomes an error.
    template <class F>
    void Guarded(FileContext& ctx, F&& f) {
        try {
            f();
        } catch (const std::bad_alloc&) {
            // Out of memory is not a content error: going on would only fail again further in.
            throw;
        } catch (const std::exception& e) {
            // The Scopes opened inside `f` have been unwound by now, so the error carries the path
            // at which Guarded was called, not that of the value that threw.
            ctx.Error(std::string("could not be read: ") + e.what());
        }
    }

    // Looks among this load's templates first and then in the engine, so new content can use
    // templates from earlier loads. An empty name finds nothing.
    GameObject* FindTemplate(const std::string& name) const {
        if (name.empty())
            return nullptr;
        auto it = templatesByName.find(name);
        if (it != templatesByName.end())
            return it->second;
        GameObject* t = engine.FindTemplate(name);
        // The staged scene is in the engine's template space too, and must not be found as a
        // template to instance or refer to.
        return t && t != scene ? t : nullptr;
    }
    // Assets of different types may share a name (the "Gate" mesh and the "Gate" material); a
    // reference picks the one of the type it wants.
    std::vector<Asset*> FindAssets(const std::string& name) const {
        std::vector<Asset*> out;
        if (name.empty())
            return out;
        // Assets of this load come before those the engine already holds, so Resolve offers them
        // first.
        for (const auto& a : assets)
            if (a->name() == name)
                out.push_back(a.get());
        for (Asset* a : engine.FindAssets(name))
            out.push_back(a);
        return out;
    }

    // Templates are put into the engine as they are made, so they have to be taken out again.
    // Settings need no undoing because only the session's copy was changed, and the assets are
    // still owned here. With nothing built yet the call does nothing.
    void Rollback() {
        for (GameObject* root : templateRoots)
            engine.RemoveTemplate(root);
        templateRoots.clear();
        templatesByName.clear();
        if (scene)
            engine.RemoveTemplate(scene);
        scene = nullptr;
        assets.clear();
    }
    // Must run only when the error list is empty. Templates are in the engine already, so just
    // settings and assets are handed over; the clear drops the pointers left empty by the moves.
    void Commit() {
        engine.settings() = settings;
        for (auto& a : assets)
            engine.AddAsset(std::move(a));
        assets.clear();
    }

    // --- project settings -----------------------------------------------------------------

    void ReadSettings(FileContext& ctx, const Json& j) {
        if (!j.is_object()) {
            ctx.Error("expected an object with \"tags\", \"layers\" and \"collisionMatrix\", got " +
                      std::string(j.type_name()));
            return;
        }
        // Unknown keys are reported but do not stop the reading, so that one load can show several
        // problems at once.
        for (auto it = j.begin(); it != j.end(); ++it)
            if (it.key() != "tags" && it.key() != "layers" && it.key() != "collisionMatrix") {
                Scope s(ctx, it.key());
                ctx.Error("unknown key (known: tags, layers, collisionMatrix)");
            }
        if (j.contains("tags"))
            ReadTags(ctx, j["tags"]);
        if (j.contains("layers"))
            ReadLayers(ctx, j["layers"]);
        // Comes after the layers whatever the order of keys in the file, because ReadMatrix looks
        // layer names up in the settings that ReadLayers has just filled.
        if (j.contains("collisionMatrix"))
            ReadMatrix(ctx, j["collisionMatrix"]);
    }

    void ReadTags(FileContext& ctx, const Json& tags) {
        Scope s(ctx, "tags");
        if (!tags.is_array()) {
            ctx.Error("expected an array of tag names, got " + std::string(tags.type_name()));
            return;
        }
        // Every object starts "Untagged", so that tag exists whether it is listed or not.
        std::vector<std::string> out = {"Untagged"};
        // Holds the names as written, apart from `out`, so that "Untagged" may be listed once
        // without being added again. ["Untagged", "Enemy", "Enemy"] gives the tags Untagged and
        // Enemy, and one error at "/tags/2".
        std::unordered_set<std::string> listed;
        for (size_t i = 0; i < tags.size(); ++i) {
            Scope e(ctx, i);
            if (!tags[i].is_string() || tags[i].get<std::string>().empty()) {
                ctx.Error("expected a tag name, got " + ShortJson(tags[i]));
                continue;
            }
            const std::string tag = tags[i].get<std::string>();
            if (!listed.insert(tag).second) {
                ctx.Error("tag " + Quoted(tag) + " is listed twice");
                continue;
            }
            if (tag != "Untagged")
                out.push_back(tag);
        }
        // Replaces the tags copied from the engine instead of adding to them. Without a "tags" key
        // this is not reached and the engine's tags stay.
        settings.tags = std::move(out);
    }

    void ReadLayers(FileContext& ctx, const Json& layers) {
        Scope s(ctx, "layers");
        if (!layers.is_object()) {
            ctx.Error("expected an object of layer index to name, got " +
                      std::string(layers.type_name()));
            return;
        }
        // Starts from empty names, so the file replaces the whole table. Only layer 0 has a name
        // without being listed, and the file may give it another.
        std::array<std::string, 32> out;
        out[0] = "Default";
        for (auto it = layers.begin(); it != layers.end(); ++it) {
            Scope e(ctx, it.key());
            // The key must be one or two digits. This keeps signs and spaces out and stoi from
            // overflowing: "31" gives 31 and "07" gives 7, while "32" fails the range test and
            // "007" stays at -1 for its length.
            int index = -1;
            const std::string& key = it.key();
            if (!key.empty() && key.size() <= 2 &&
                std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; }))
                index = std::stoi(key);
            if (index < 0 || index > 31) {
                ctx.Error("expected a layer index 0-31 as the key");
                continue;
            }
            if (!it.value().is_string() || it.value().get<std::string>().empty()) {
                ctx.Error("expected a layer name, got " + ShortJson(it.value()));
                continue;
            }
            out[static_cast<size_t>(index)] = it.value().get<std::string>();
        }
        // NameToLayer can answer with only one index, so two layers of one name could not be told
        // apart. Empty names are unused slots and may repeat. Each pair is compared once and
        // reported at the higher index.
        for (size_t i = 0; i < out.size(); ++i)
            for (size_t k = 0; k < i; ++k)
                if (!out[i].empty() && out[i] == out[k]) {
                    Scope e(ctx, std::to_string(i));
                    ctx.Error("layer name " + Quoted(out[i]) + " is also layer " +
                              std::to_string(k));
                }
        settings.layers = out;
    }

    void ReadMatrix(FileContext& ctx, const Json& matrix) {
        Scope s(ctx, "collisionMatrix");
        // Starts with every pair colliding, so the file needs to list only the exceptions. It also
        // clears exceptions copied from the engine's settings, which would otherwise survive from
        // an earlier load.
        settings.collisionMatrix.fill(0xFFFFFFFFu);
        if (!matrix.is_array()) {
            ctx.Error("expected an array of {\"a\", \"b\", \"collide\"}, got " +
                      std::string(matrix.type_name()));
            return;
        }
        for (size_t i = 0; i < matrix.size(); ++i) {
            Scope e(ctx, i);
            const Json& pair = matrix[i];
            if (!pair.is_object()) {
                ctx.Error("expected {\"a\": layer, \"b\": layer, \"collide\": boolean}, got " +
                          ShortJson(pair));
                continue;
            }
            int layer[2] = {-1, -1};
            // A pair without "collide" means true, which restates the default.
            bool collide = true;
            // Gathers the faults of all keys, so that each is reported and only a sound pair
            // reaches SetLayersCollide.
            bool ok = true;
            for (auto it = pair.begin(); it != pair.end(); ++it) {
                Scope k(ctx, it.key());
                if (it.key() == "a" || it.key() == "b") {
                    const int slot = it.key() == "a" ? 0 : 1;
                    if (!it.value().is_string()) {
                        ctx.Error("expected a layer name, got " + ShortJson(it.value()));
                        ok = false;
                        continue;
                    }
                    layer[slot] = settings.NameToLayer(it.value().get<std::string>());
                    if (layer[slot] < 0) {
                        ctx.Error("unknown layer " + Quoted(it.value().get<std::string>()));
                        ok = false;
                    }
                } else if (it.key() == "collide") {
                    // The read stands first in the `&&` so that the value is checked even when an
                    // earlier key of the pair has already failed.
                    ok = FieldCodec<bool>::Read(it.value(), collide, ctx) && ok;
                } else {
                    ctx.Error("unknown key (known: a, b, collide)");
                    ok = false;
                }
            }
            // The loop visits only keys that are there, so a missing one has to be looked for
            // separately.
            if (!pair.contains("a") || !pair.contains("b")) {
                ctx.Error("a pair needs both \"a\" and \"b\"");
                ok = false;
            }
            if (ok && layer[0] >= 0 && layer[1] >= 0)
                settings.SetLayersCollide(layer[0], layer[1], collide);
        }
    }

    // --- data assets ----------------------------------------------------------------------

    void ReadAssetFile(FileContext& ctx, const Json& j) {
        // Noted before any check. Load resolves the references of these files only after all
        // assets have been read and the template roots made, since an asset may name one that
        // comes in a later file.
        dataFiles.push_back(&ctx);
        if (!j.is_object()) {
            ctx.Error("expected an asset {\"type\", \"name\", ...} or {\"assets\": [...]}, got " +
                      std::string(j.type_name()));
            return;
        }
        // The "assets" key alone decides the form: without it the whole object is read as one
        // asset, with it no other key may stand beside the list.
        if (!j.contains("assets")) {
            ReadAsset(ctx, j);
            return;
        }
        for (auto it = j.begin(); it != j.end(); ++it)
            if (it.key() != "assets") {
                Scope s(ctx, it.key());
                ctx.Error("unknown key beside \"assets\"");
            }
        Scope s(ctx, "assets");
        const Json& list = j["assets"];
        if (!list.is_array()) {
            ctx.Error("expected an array of assets, got " + std::string(list.type_name()));
            return;
        }
        for (size_t i = 0; i < list.size(); ++i) {
            Scope e(ctx, i);
            ReadAsset(ctx, list[i]);
        }
    }

    // Finds the type, checks the name, creates the asset and then fills it from the remaining
    // keys. A fault in type or name stops before anything is created; a fault in the fields leaves
    // the asset in `assets`, where Rollback drops it.
    void ReadAsset(FileContext& ctx, const Json& a) {
        if (!a.is_object()) {
            ctx.Error("expected an asset {\"type\", \"name\", ...}, got " + ShortJson(a));
            return;
        }
        const TypeInfo* info = nullptr;
        {
            Scope s(ctx, "type");
            if (!a.contains("type") || !a["type"].is_string()) {
                ctx.Error("an asset needs a \"type\" string");
                return;
            }
            const std::string type = a["type"].get<std::string>();
            info = Registry::Instance().Find(type);
            if (!info) {
                ctx.Error("unknown asset type " + Quoted(type));
                return;
            }
            // The registry holds components as well, so the type must be marked as an asset and
            // have a factory.
            if (!info->isAsset || !info->create) {
                ctx.Error(Quoted(type) + " is not a data asset type");
                return;
            }
        }
        std::string name;
        {
            Scope s(ctx, "name");
            if (!a.contains("name") || !a["name"].is_string() ||
                a["name"].get<std::string>().empty()) {
                ctx.Error("an asset needs a non-empty \"name\" string");
                return;
            }
            name = a["name"].get<std::string>();
            // The search includes assets the engine already holds, so an asset of the same type
            // and name as one from an earlier load is refused too.
            for (Asset* other : FindAssets(name))
                if (Registry::Instance().FindFor(*other) == info) {
                    ctx.Error("another " + info->name + " asset is already named " + Quoted(name));
                    return;
                }
        }
        std::unique_ptr<Object> made = info->create();
        // `made` still owns the object here, so the early return below deletes it. It is released
        // only once the cast has succeeded.
        auto* asset = dynamic_cast<Asset*>(made.get());
        if (!asset) {
            ctx.Error(Quoted(info->name) + " is not a data asset type");
            return;
        }
        made.release();
        assets.emplace_back(asset);
        asset->SetName(name);
        // "type" and "name" are dealt with, so they are taken out of a copy and the type's reader
        // sees only its own fields.
        Json body = a;
        body.erase("type");
        body.erase("name");
        void* self = info->self(asset);
        // A type with its own reader uses that instead of the field list, never both. A throw from
        // either becomes an error of this asset, and the next asset in the file is still read.
        Guarded(ctx, [&] {
            if (info->readCustom)
                info->readCustom(self, body, ctx);
            else
                ReadFields(info->fields, self, body, ctx, info->name.c_str());
        });
    }

    // --- templates ------------------------------------------------------------------------

    // Reads a template file's root enough to know its name and what it instances, and makes its
    // (empty) root so that "template:" references to it can be resolved in any order.
    void AddTemplate(FileContext& ctx, Json json) {
        if (!json.is_object()) {
            ctx.Error("expected an object (the template's root), got " +
                      std::string(json.type_name()));
            return;
        }
        // The root is made by CreateTemplate and filled in place, while an instance is always a
        // fresh clone, so a root cannot be one.
        if (json.contains("instance")) {
            Scope s(ctx, "instance");
            ctx.Error("a template's root must be an object, not an instance");
            return;
        }
        if (!json.contains("name") || !json["name"].is_string() ||
            json["name"].get<std::string>().empty()) {
            Scope s(ctx, "name");
            ctx.Error("a template's root needs a non-empty \"name\" (the template's name)");
            return;
        }
        const std::string name = json["name"].get<std::string>();
        // Also refuses the name of a template the engine holds from an earlier load.
        if (FindTemplate(name)) {
            Scope s(ctx, "name");
            ctx.Error("another template is already named " + Quoted(name));
            return;
        }
        TemplateFile t;
        t.ctx = &ctx;
        t.name = name;
        // Must come before the move below, which takes the content out of `json`.
        CollectInstances(json, t.dependencies);
        t.json = std::move(json);
        t.root = engine.CreateTemplate(name);
        // From here on, references in this file without a "template:" or "asset:" prefix are paths
        // that start at this root.
        ctx.root = t.root;
        templateRoots.push_back(t.root);
        templatesByName[name] = t.root;
        templateFiles.push_back(std::move(t));
    }

    // Walks the children depth first and keeps repeats: a root with two "Wall" instances among its
    // children adds "Wall" twice. Values of the wrong type are passed over here and reported when
    // the object is built.
    static void CollectInstances(const Json& node, std::vector<std::string>& out) {
        if (!node.is_object())
            return;
        if (node.contains("instance") && node["instance"].is_string())
            out.push_back(node["instance"].get<std::string>());
        if (node.contains("children") && node["children"].is_array())
            for (const Json& c : node["children"])
                CollectInstances(c, out);
    }

    // Templates that others instance come first; instance cycles are found and named.
    std::vector<size_t> BuildOrder() {
        // A depth-first search that puts a template in `order` only after those it instances, so
        // that BuildInstance clones finished trees. If A instances B and B instances C, the order
        // is C, B, A, whichever file came first.
        std::unordered_map<std::string, size_t> index;
        for (size_t i = 0; i < templateFiles.size(); ++i)
            index[templateFiles[i].name] = i;
        std::vector<int> state(templateFiles.size(), 0);  // 0 new, 1 on the stack, 2 done
        std::vector<size_t> stack;
        std::vector<size_t> order;
        std::function<void(size_t)> visit = [&](size_t i) {
            state[i] = 1;
            stack.push_back(i);
            for (const std::string& dep : templateFiles[i].dependencies) {
                auto it = index.find(dep);
                // Not a file of this load. The engine may hold the template already; if not,
                // BuildInstance reports it.
                if (it == index.end())
                    continue;
                const size_t j = it->second;
                // `j` is still on the stack, so the stack from `j` onward is the loop. With Level,
                // A, B on the stack and B instancing A, the text is "A -> B -> A"; A and B are
                // marked with it, while Level only leads to the cycle and is not.
                if (state[j] == 1) {
                    const auto from = std::find(stack.begin(), stack.end(), j);
                    std::string cycle;
                    for (auto k = from; k != stack.end(); ++k)
                        cycle += templateFiles[*k].name + " -> ";
                    cycle += templateFiles[j].name;
                    // emplace does not overwrite, so a template that lies on several cycles keeps
                    // the first one found.
                    for (auto k = from; k != stack.end(); ++k)
                        cycles.emplace(templateFiles[*k].name, cycle);
                } else if (state[j] == 0) {
                    visit(j);
                }
            }
            stack.pop_back();
            state[i] = 2;
            order.push_back(i);
        };
        for (size_t i = 0; i < templateFiles.size(); ++i)
            if (state[i] == 0)
                visit(i);
        return order;
    }

    // --- how many objects a load makes ----------------------------------------------------

    static uint64_t SaturatingAdd(uint64_t a, uint64_t b) {
        // Comparing with the difference avoids computing a sum that could wrap. This needs `b` to
        // be at most kCountCap, which holds because the counts are themselves built up through
        // this function or capped.
        return a > kCountCap - b ? kCountCap : a + b;
    }
    // Stands for "too many to count". At 2^62, even the plain sum of two capped counts would still
    // fit in 64 bits.
    static constexpr uint64_t kCountCap = uint64_t(1) << 62;

    // For templates from earlier loads, which have objects but no JSON here. The root counts as
    // one, and everything below it is added.
    static uint64_t CountTree(const GameObject* root) {
        uint64_t n = 1;
        for (const Transform* child : root->transform()->children())
            n = SaturatingAdd(n, CountTree(child->gameObject()));
        return n;
    }

    // The objects one object or instance in the JSON makes, its children included.
    uint64_t CountNode(const Json& node) {
        if (!node.is_object())
            return 0;
        // An instance adds its template's count and nothing for itself, since the clone's root
        // takes its place. An object with two plain children and an instance of a five-object
        // template counts 1 + 1 + 1 + 5 = 8.
        if (node.contains("instance"))
            return node["instance"].is_string() ? TemplateCount(node["instance"].get<std::string>())
                                                : 0;
        uint64_t n = 1;
        if (node.contains("children") && node["children"].is_array())
            for (const Json& child : node["children"])
                n = SaturatingAdd(n, CountNode(child));
        return n;
    }

    const TemplateFile* FindTemplateFile(const std::string& name) const {
        for (const TemplateFile& t : templateFiles)
            if (t.name == name)
                return &t;
        return nullptr;
    }

    // Unknown templates and cycles count nothing here; they are errors of their own.
    uint64_t TemplateCount(const std::string& name) {
        // Each result is kept, so a template's JSON is not walked again for every instance of it.
        // That keeps the count cheap for content whose instances multiply into huge numbers.
        if (auto it = objectCounts.find(name); it != objectCounts.end())
            return it->second;
        uint64_t n = 0;
        if (const TemplateFile* t = FindTemplateFile(name)) {
            // The name is already being counted further up, so the templates form a cycle. Adding
            // 0 ends a recursion that would otherwise never stop.
            if (!counting.insert(name).second)
                return 0;
            // With Level holding ten Block and Block holding ten Brick of one object, Brick counts
            // 1, Block 1 + 10 * 1 = 11 and Level 1 + 10 * 11 = 111.
            n = CountNode(t->json);
            counting.erase(name);
        } else if (const GameObject* existing = FindTemplate(name)) {
            n = CountTree(existing);
        }
        objectCounts[name] = n;
        return n;
    }

    // "Level holds 10 Block, Block holds 10 Brick": the instances that make `name` large, one
    // template at a time down to the largest share.
    std::string ExpansionChain(const std::string& name) {
        std::string chain;
        std::unordered_set<std::string> seen;
        std::string at = name;
        // The insert fails when the walk returns to a template it has been through, which ends the
        // chain on a cycle.
        while (seen.insert(at).second) {
            const TemplateFile* t = FindTemplateFile(at);
            if (!t || t->dependencies.empty())
                break;
            std::unordered_map<std::string, uint64_t> times;
            for (const std::string& dep : t->dependencies)
                ++times[dep];
            std::string largest;
            uint64_t largestShare = 0;
            for (const auto& [dep, count] : times) {
                const uint64_t each = TemplateCount(dep);
                // The share is count * each, capped. Dividing first tells whether the product
                // would pass the cap, and a zero must be kept out of that division. Three Lamp of
                // 40 objects make 120 and fifty Brick of one make 50, so the chain goes on through
                // Lamp.
                const uint64_t share = each == 0                  ? 0
                                       : count > kCountCap / each ? kCountCap
                                                                  : count * each;
                if (share > largestShare) {
                    largestShare = share;
                    largest = dep;
                }
            }
            // All shares were 0, as when only unknown templates are instanced, so there is nothing
            // further to name.
            if (largest.empty())
                break;
            chain += (chain.empty() ? "" : ", ") + at + " holds " + std::to_string(times[largest]) +
                     " " + largest;
            at = largest;
        }
        return chain;
    }

    // Adds `count` objects to the load's plan; false, with an error naming what makes them, when
    // that goes past the limit.
    bool PlanObjects(FileContext& ctx, uint64_t count, const std::string& what,
                     const std::string& chainFrom) {
        // The plan grows only when the count fits, so each count is judged against those accepted
        // before it. With a limit of 100, counts of 60, 50 and 30 are accepted, refused (110) and
        // accepted (90).
        if (SaturatingAdd(objectsPlanned, count) <= maxObjects) {
            objectsPlanned += count;
            return true;
        }
        const std::string chain = chainFrom.empty() ? std::string() : ExpansionChain(chainFrom);
        // A capped count is not exact, so it is worded as "more than".
        const std::string amount =
            count >= kCountCap ? "more than " + std::to_string(kCountCap) : std::to_string(count);
        ctx.Error(what + " would make " + amount + " objects, past the loader's limit of " +
                  std::to_string(maxObjects) + " for one load" +
                  (objectsPlanned > 0
                       ? " (" + std::to_string(objectsPlanned) + " made by the files before it)"
                       : std::string()) +
                  (chain.empty() ? std::string() : ": " + chain));
        return false;
    }

    void BuildTemplates() {
        const std::vector<size_t> order = BuildOrder();
        // Every template is counted before the first is made; past the limit nothing is made.
        bool withinLimit = true;
        for (size_t i : order) {
            const TemplateFile& t = templateFiles[i];
            // PlanObjects stands first in the `&&` so that it runs for every template, and reports
            // each one that does not fit, even after an earlier one was refused.
            withinLimit =
                PlanObjects(*t.ctx, TemplateCount(t.name), "template " + Quoted(t.name), t.name) &&
                withinLimit;
        }
        for (size_t i : order) {
            TemplateFile& t = templateFiles[i];
            // One refused template keeps all of them from being filled. The roots stay empty until
            // Rollback removes them, which is certain because the refusal has left an error.
            if (!withinLimit) {
                t.json = Json();
                continue;
            }
            Guarded(*t.ctx, [&] { FillObject(t.root, t.json, *t.ctx); });
            // Resolved now, so a later template that instances this one copies them too.
            ResolveReferences(*t.ctx);
            t.json = Json();
        }
    }

    // --- objects --------------------------------------------------------------------------

    void BuildNode(const Json& j, Transform* parent, FileContext& ctx) {
        // Errors here are filed under the caller's index scope, so they point at the entry in
        // "children" or "objects". The bad entry is skipped and its siblings are still built.
        if (!j.is_object()) {
            ctx.Error("expected an object or an instance, got " + ShortJson(j));
            return;
        }
        if (j.contains("instance")) {
            BuildInstance(j, parent, ctx);
            return;
        }
        // The name is a placeholder that FillObject replaces when the JSON gives a valid one.
        GameObject* go = engine.CreateGameObject("GameObject", parent);
        FillObject(go, j, ctx);
    }

    void FillObject(GameObject* go, const Json& j, FileContext& ctx) {
        // Reported at the object's own path, as there is no "name" key to point at. Reading goes
        // on so that the rest of the object is checked too.
        if (!j.contains("name"))
            ctx.Error("an object needs a \"name\"");
        // Keys come in the JSON object's iteration order, so no branch may count on another having
        // run. A component may still refer to a child that is built after it, because references
        // are resolved only when the whole file has been read.
        for (auto it = j.begin(); it != j.end(); ++it) {
            const std::string& key = it.key();
            const Json& v = it.value();
            Scope s(ctx, key);
            if (key == "name") {
                if (v.is_string() && !v.get<std::string>().empty())
                    go->SetName(v.get<std::string>());
                else
                    ctx.Error("expected a non-empty name, got " + ShortJson(v));
            } else if (key == "tag") {
                ReadTag(go, v, ctx);
            } else if (key == "layer") {
                ReadLayer(go, v, ctx);
            } else if (key == "active") {
                bool active = true;
                if (FieldCodec<bool>::Read(v, active, ctx))
                    go->SetActive(active);
            } else if (key == "transform") {
                ReadTransform(go->transform(), v, ctx);
            } else if (key == "components") {
                if (!v.is_array()) {
                    ctx.Error("expected an array of components, got " + std::string(v.type_name()));
                    continue;
                }
                for (size_t i = 0; i < v.size(); ++i) {
                    Scope e(ctx, i);
                    ReadComponent(go, v[i], ctx);
                }
            } else if (key == "children") {
                if (!v.is_array()) {
                    ctx.Error("expected an array of objects and instances, got " +
                              std::string(v.type_name()));
                    continue;
                }
                for (size_t i = 0; i < v.size(); ++i) {
                    Scope e(ctx, i);
                    BuildNode(v[i], go->transform(), ctx);
                }
            } else {
                ctx.Error(std::string("unknown key of an object (known: ") + kObjectKeys + ")");
            }
        }
    }

    void ReadTag(GameObject* go, const Json& v, FileContext& ctx) {
        if (!v.is_string()) {
            ctx.Error("expected a tag name, got " + ShortJson(v));
            return;
        }
        const std::string tag = v.get<std::string>();
        // Uses the session's settings, so a tag added by this load's ProjectSettings.json is
        // already known here, before the engine has it.
        if (!settings.HasTag(tag)) {
            std::string known;
            for (const auto& t : settings.tags)
                known += (known.empty() ? "" : ", ") + t;
            ctx.Error("unknown tag " + Quoted(tag) + " (known: " + known + ")");
            return;
        }
        go->SetTag(tag);
    }

    void ReadLayer(GameObject* go, const Json& v, FileContext& ctx) {
        if (v.is_string()) {
            const int layer = settings.NameToLayer(v.get<std::string>());
            if (layer < 0) {
                ctx.Error("unknown layer " + Quoted(v.get<std::string>()));
                return;
            }
            go->SetLayer(layer);
        } else if (v.is_number_integer() && v.get<long long>() >= 0 && v.get<long long>() < 32) {
            // An index from 0 to 31 is taken as it is, even when that layer has no name; only
            // names have to be known.
            go->SetLayer(static_cast<int>(v.get<long long>()));
        } else {
            ctx.Error("expected a layer name, got " + ShortJson(v));
        }
    }

    // Only the keys given change: an instance keeps the rest of its template's transform.
    // A flat or huge scale breaks the physics shapes and every conversion through the inverse
    // transform; a negative one mirrors, which the mesh code allows.
    static constexpr float kMinScale = 0.001f;
    static constexpr float kMaxScale = 1000.0f;
    static bool SaneScale(const Vector3& scale, FileContext& ctx) {
        // The range test is negated as a whole so that NaN, which fails every comparison, is
        // refused too. An axis of 1 or -1 passes; 0 and 2000 do not. Checking stops at the first
        // bad axis, so a scale gives at most one error.
        for (const float axis : {scale.x, scale.y, scale.z})
            if (!(std::abs(axis) >= kMinScale && std::abs(axis) <= kMaxScale)) {
                ctx.Error("each axis of a scale must be between " + std::to_string(kMinScale) +
                          " and " + std::to_string(kMaxScale) + " (or as far below zero)");
                return false;
            }
        return true;
    }

    void ReadTransform(Transform* t, const Json& v, FileContext& ctx) {
        if (!v.is_object()) {
            ctx.Error("expected {\"position\", \"rotation\", \"scale\"}, got " + ShortJson(v));
            return;
        }
        for (auto it = v.begin(); it != v.end(); ++it) {
            Scope s(ctx, it.key());
            if (it.key() == "position") {
                // Each part starts from the present value and is set only after a successful read,
                // so a faulty one leaves that part as it was while the others still apply.
                Vector3 p = t->localPosition();
                if (FieldCodec<Vector3>::Read(it.value(), p, ctx))
                    t->SetLocalPosition(p);
            } else if (it.key() == "rotation") {
                Quaternion q = t->localRotation();
                if (FieldCodec<Quaternion>::Read(it.value(), q, ctx))
                    t->SetLocalRotation(q);
            } else if (it.key() == "scale") {
                Vector3 sc = t->localScale();
                if (FieldCodec<Vector3>::Read(it.value(), sc, ctx) && SaneScale(sc, ctx))
                    t->SetLocalScale(sc);
            } else {
                ctx.Error("unknown key of a transform (known: position, rotation, scale)");
            }
        }
    }

    // Shared by new components and override keys, so "Transform" is refused in both and the
    // "transform" key is the one way to write it. A reference may still name a Transform; Resolve
    // handles that itself. Returns null after reporting the error.
    static const TypeInfo* ComponentType(const std::string& type, FileContext& ctx) {
        if (type == "Transform") {
            ctx.Error("the transform is written as the object's \"transform\" key");
            return nullptr;
        }
        const TypeInfo* info = Registry::Instance().Find(type);
        if (!info) {
            ctx.Error("unknown component type " + Quoted(type));
            return nullptr;
        }
        if (info->isAsset) {
            ctx.Error(Quoted(type) + " is a data asset type, not a component");
            return nullptr;
        }
        return info;
    }

    void ReadComponent(GameObject* go, const Json& c, FileContext& ctx) {
        if (!c.is_object()) {
            ctx.Error("expected a component {\"type\": ..., fields}, got " + ShortJson(c));
            return;
        }
        const TypeInfo* info = nullptr;
        {
            Scope s(ctx, "type");
            if (!c.contains("type") || !c["type"].is_string()) {
                ctx.Error("a component needs a \"type\" string");
                return;
            }
            info = ComponentType(c["type"].get<std::string>(), ctx);
            if (!info)
                return;
            // A type without a factory can still be overridden in an instance or referred to, but
            // JSON cannot add one.
            if (!info->create) {
                ctx.Error(Quoted(info->name) + " cannot be added from content");
                return;
            }
        }
        std::unique_ptr<Object> made = info->create();
        // As in ReadAsset, `made` keeps ownership until the cast has succeeded, so a wrong type is
        // deleted on return.
        auto* comp = dynamic_cast<Component*>(made.get());
        if (!comp) {
            ctx.Error(Quoted(info->name) + " is not a component");
            return;
        }
        made.release();
        // The object owns the component before its fields are read. If its reader throws, the
        // component stays attached and goes with the tree on rollback, and its requirement entry
        // still points at a live object.
        go->AddComponent(std::unique_ptr<Component>(comp));
        Json body = c;
        body.erase("type");
        // A behaviour can be authored switched off, unless its type has an "enabled" field.
        if (auto* b = dynamic_cast<Behaviour*>(comp);
            b && body.contains("enabled") && !info->FindField("enabled")) {
            Scope s(ctx, "enabled");
            bool enabled = true;
            if (FieldCodec<bool>::Read(body["enabled"], enabled, ctx))
                b->SetEnabled(enabled);
            // Taken out so that the type's reader does not meet a key the type has not declared.
            body.erase("enabled");
        }
        ReadBody(*info, comp, body, ctx);
    }

    void ReadBody(const TypeInfo& info, Object* object, const Json& body, FileContext& ctx) {
        void* self = info.self(object);
        // Recorded before the reading, so a reader that throws does not skip the checks. Overrides
        // come through here as well, so an overridden component is checked again on the instance,
        // with errors at the override's path.
        if (HasRequirements(info))
            ctx.Require(self, object, info);
        Guarded(ctx, [&] {
            if (info.readCustom)
                info.readCustom(self, body, ctx);
            else
                ReadFields(info.fields, self, body, ctx, info.name.c_str());
        });
    }

    static bool HasRequirements(const TypeInfo& info) {
        if (!info.treeNeeds.empty())
            return true;
        // A marker counts only together with the callback that can check it. These tests mirror
        // those in ResolveReferences and RunLateChecks; a new kind of requirement has to be added
        // here too, or components that have only that kind are never recorded.
        for (const FieldInfo& f : info.fields)
            if (((f.markers & FieldInfo::Required) && f.isSet) ||
                ((f.markers & FieldInfo::NonEmpty) && f.count) ||
                (!f.targetNeeds.empty() && f.target))
                return true;
        return false;
    }

    void BuildInstance(const Json& j, Transform* parent, FileContext& ctx) {
        GameObject* source = nullptr;
        {
            Scope s(ctx, "instance");
            const Json& name = j["instance"];
            if (!name.is_string()) {
                ctx.Error("expected a template name, got " + ShortJson(name));
                return;
            }
            const std::string n = name.get<std::string>();
            // Must come before FindTemplate, which would find the root of a template on a cycle
            // while it is still empty or half filled, and the clone would be of that.
            if (auto it = cycles.find(n); it != cycles.end()) {
                ctx.Error("template " + Quoted(n) + " instances itself: " + it->second);
                return;
            }
            source = FindTemplate(n);
            if (!source) {
                ctx.Error("unknown template " + Quoted(n));
                return;
            }
        }
        // The whole template is cloned first and the keys of the instance are then laid over the
        // copy, so what is not mentioned stays as in the template. The template itself is not
        // changed.
        GameObject* copy = engine.CloneTrees({source}, parent, true).front();
        for (auto it = j.begin(); it != j.end(); ++it) {
            const std::string& key = it.key();
            const Json& v = it.value();
            Scope s(ctx, key);
            if (key == "instance")
                continue;
            if (key == "name") {
                if (v.is_string() && !v.get<std::string>().empty())
                    copy->SetName(v.get<std::string>());
                else
                    ctx.Error("expected a non-empty name, got " + ShortJson(v));
            } else if (key == "active") {
                bool active = true;
                if (FieldCodec<bool>::Read(v, active, ctx))
                    copy->SetActive(active);
            } else if (key == "transform") {
                ReadTransform(copy->transform(), v, ctx);
            } else if (key == "overrides") {
                ApplyOverrides(copy, v, ctx);
            } else {
                ctx.Error(std::string("unknown key of an instance (known: ") + kInstanceKeys + ")");
            }
        }
    }

    void ApplyOverrides(GameObject* instance, const Json& overrides, FileContext& ctx) {
        if (!overrides.is_object()) {
            ctx.Error("expected {\"<path>:<ComponentType>\": {fields}}, got " +
                      ShortJson(overrides));
            return;
        }
        for (auto it = overrides.begin(); it != overrides.end(); ++it) {
            Scope s(ctx, it.key());
            const std::string& key = it.key();
            // Splits at the last colon, so object names may contain colons: "Base/Gate:Left:Light"
            // means the Light on "Base/Gate:Left". A key such as ":Light" has an empty path and
            // means the instance's root.
            const size_t colon = key.rfind(':');
            if (colon == std::string::npos) {
                ctx.Error(
                    "expected \"<object path>:<ComponentType>\" (\"\" for the instance root)");
                continue;
            }
            std::string error;
            GameObject* target = FindInTree(instance, key.substr(0, colon), error);
            if (!target) {
                ctx.Error(error + " inside the instance");
                continue;
            }
            const TypeInfo* info = ComponentType(key.substr(colon + 1), ctx);
            if (!info)
                continue;
            Component* comp = FindComponent(target, *info);
            if (!comp) {
                ctx.Error(Quoted(target->name()) + " has no " + info->name + " to override");
                continue;
            }
            if (!it.value().is_object()) {
                ctx.Error("expected an object of fields, got " + ShortJson(it.value()));
                continue;
            }
            // An override uses the same reader as a new component, so its references are queued
            // with those of the file that holds the instance and their paths start at that file's
            // root, not at the instance.
            ReadBody(*info, comp, it.value(), ctx);
        }
    }

    // A non-null result from TypeInfo::self serves as the type test. With several components that
    // fit, the first in component order is the one found.
    static Component* FindComponent(GameObject* go, const TypeInfo& info) {
        for (const auto& c : go->components())
            if (info.self(c.get()))
                return c.get();
        return nullptr;
    }

    // Follows a "/"-separated path of child names from `from`; "" and "." are `from` itself.
    static GameObject* FindInTree(GameObject* from, const std::string& path, std::string& error) {
        if (path.empty() || path == ".")
            return from;
        GameObject* at = from;
        std::string walked;
        size_t start = 0;
        // The `<=` is needed to catch a trailing slash: for "a/" the second round starts at 2,
        // which equals the size, and finds an empty step. After a proper last step `start` is one
        // past the size and the loop ends.
        while (start <= path.size()) {
            size_t end = path.find('/', start);
            if (end == std::string::npos)
                end = path.size();
            const std::string name = path.substr(start, end - start);
            if (name.empty()) {
                error = "the path " + Quoted(path) + " has an empty step";
                return nullptr;
            }
            GameObject* found = nullptr;
            int count = 0;
            // Goes through all children instead of stopping at the first match, because a second
            // one of the same name makes the path ambiguous. Inactive objects are found like
            // others.
            for (Transform* c : at->transform()->children())
                if (c->gameObject()->name() == name) {
                    found = c->gameObject();
                    ++count;
                }
            const std::string under = walked.empty() ? "" : " under " + Quoted(walked);
            if (count == 0) {
                error =
                    "no object " + Quoted(path) + " (nothing named " + Quoted(name) + under + ")";
                return nullptr;
            }
            if (count > 1) {
                error = "the path " + Quoted(path) + " is ambiguous: " + std::to_string(count) +
                        " objects are named " + Quoted(name) + under;
                return nullptr;
            }
            at = found;
            walked += (walked.empty() ? "" : "/") + name;
            start = end + 1;
        }
        return at;
    }

    // --- references -----------------------------------------------------------------------

    void ResolveReferences(FileContext& ctx) {
        // Paths already reported, so that a required field whose reference failed does not get a
        // second error below.
        std::unordered_set<std::string> broken;
        for (Deferred& d : ctx.deferred()) {
            std::string error;
            Guarded(ctx, [&] { error = Resolve(ctx, d); });
            if (!error.empty()) {
                ctx.ErrorAt(d.path, error);
                broken.insert(d.path);
            }
        }
        ctx.deferred().clear();
        // Required references, once every reference of the file has had its chance; a broken
        // one has been reported already.
        for (const FileContext::Requirement& r : ctx.requirements())
            for (const FieldInfo& f : r.info->fields) {
                // Has to be spelled just as PushPath spells it, since it is compared with the
                // paths stored when the references were deferred.
                const std::string path = r.path + "/" + EscapePointerSegment(f.name);
                if ((f.markers & FieldInfo::Required) && f.isSet && !f.isSet(r.self) &&
                    !broken.count(path))
                    ctx.ErrorAt(path, "a reference is required here (" + f.typeName + ")");
            }
        // What trees hold is known only once every template of the load is built.
        for (FileContext::Requirement& r : ctx.requirements())
            lateChecks.push_back({&ctx, std::move(r)});
        ctx.requirements().clear();
    }

    // --- what the game cannot run without -------------------------------------------------

    static const GameObject* ObjectOf(const Object* o) {
        // A reference may hold an object or one of its components; both lead to the object whose
        // tree is searched. For anything else, such as an asset or null, the result is null.
        if (const auto* go = dynamic_cast<const GameObject*>(o))
            return go;
        if (const auto* c = dynamic_cast<const Component*>(o))
            return c->gameObject();
        return nullptr;
    }

    // Whether `root` or something below it holds what `need` asks for.
    bool TreeHolds(const GameObject* root, const TreeRequirement& need) const {
        // An empty layer name means any layer, kept as -1. A name that the settings do not know is
        // different: nothing can be on that layer, so the need is unmet.
        const int layer = need.layer.empty() ? -1 : settings.NameToLayer(need.layer);
        if (!need.layer.empty() && layer < 0)
            return false;
        std::vector<const GameObject*> open = {root};
        while (!open.empty()) {
            const GameObject* o = open.back();
            open.pop_back();
            // The layer limits only which objects are looked at for a match. Children are searched
            // even when their parent is on another layer, and inactive objects count as well.
            if (layer < 0 || o->layer() == layer)
                for (const auto& c : o->components())
                    if (need.matches(*c))
                        return true;
            for (const Transform* child : o->transform()->children())
                open.push_back(child->gameObject());
        }
        return false;
    }

    static std::string Needs(const TreeRequirement& need) {
        return need.what + (need.layer.empty() ? "" : " on the " + Quoted(need.layer) + " layer");
    }

    void RunLateChecks() {
        // Runs when templates and scene are complete, so the trees include what instances brought
        // in. It only reads objects and adds errors, so the callers run it just before they look
        // at the error list.
        for (const LateCheck& check : lateChecks) {
            const FileContext::Requirement& r = check.requirement;
            FileContext& ctx = *check.ctx;
            for (const FieldInfo& f : r.info->fields) {
                const std::string path = r.path + "/" + EscapePointerSegment(f.name);
                if ((f.markers & FieldInfo::NonEmpty) && f.count && f.count(r.self) == 0)
                    ctx.ErrorAt(path, "the game needs at least one element here");
                if (f.targetNeeds.empty() || !f.target)
                    continue;
                // The field may refer to a component; the search then covers the whole tree of
                // that component's object.
                const GameObject* target = ObjectOf(f.target(r.self));
                if (!target)
                    continue;  // an empty or broken reference is reported on its own
                for (const TreeRequirement& need : f.targetNeeds)
                    if (!TreeHolds(target, need))
                        ctx.ErrorAt(path, Quoted(target->name()) + " must hold " + Needs(need) +
                                              " on itself or below it");
            }
            // Needs of the type itself are looked for from the component's own object downward,
            // not from the root of its file.
            const GameObject* holder = ObjectOf(r.object);
            if (!holder)
                continue;
            for (const TreeRequirement& need : r.info->treeNeeds)
                if (!TreeHolds(holder, need))
                    ctx.ErrorAt(r.path, "a " + r.info->name + " needs " + Needs(need) +
                                            " on its object or below it, and " +
                                            Quoted(holder->name()) + " has none");
        }
        lateChecks.clear();
    }

    // Empty on success, else what is wrong.
    std::string Resolve(FileContext& ctx, Deferred& d) {
        const std::string wanted = "expected a reference to " + d.wantedType;
        const std::string& ref = d.reference;
        if (ref.rfind("template:", 0) == 0) {
            // Nine characters is the length of "template:"; the asset branch below skips the six
            // of "asset:".
            const std::string name = ref.substr(9);
            GameObject* t = FindTemplate(name);
            if (!t)
                return "no template named " + Quoted(name);
            // `assign` takes only what fits its field, so candidates are offered in turn and the
            // first accepted one ends the search.
            if (d.assign(t) || d.assign(t->transform()))
                return "";
            // A reference to a component type names the template by the component on its root
            // (a level list holds its levels' LevelEnvironment).
            for (const auto& c : t->components())
                if (d.assign(c.get()))
                    return "";
            return wanted + ", got the template " + Quoted(name);
        }
        if (ref.rfind("asset:", 0) == 0) {
            const std::string name = ref.substr(6);
            const std::vector<Asset*> found = FindAssets(name);
            if (found.empty())
                return "no asset named " + Quoted(name);
            // Gathers the types that did not fit, for the message: a mesh and a material of the
            // same name read as "is a Mesh or Material".
            std::string types;
            for (Asset* a : found) {
                if (d.assign(a))
                    return "";
                const TypeInfo* info = Registry::Instance().FindFor(*a);
                types += (types.empty() ? "" : " or ") +
                         (info ? info->name : std::string("different type"));
            }
            return wanted + ", but asset " + Quoted(name) + " is a " + types;
        }
        // Only template and scene files set a root, so a path in a data asset has nothing to start
        // from.
        if (!ctx.root)
            return "a data asset can only refer to \"asset:<name>\" and \"template:<name>\"";
        // The last colon parts the path from the type, as in override keys. "Body/Arm:Light" asks
        // for the Light on Arm, while "Body/Arm" takes whatever on Arm fits the field. In a
        // template ":Light" means the Light on its root.
        const size_t colon = ref.rfind(':');
        const std::string path = colon == std::string::npos ? ref : ref.substr(0, colon);
        if (ctx.sceneRoots && (path.empty() || path == "."))
            return "a scene reference starts with a root object's name";
        std::string error;
        GameObject* go = FindInTree(ctx.root, path, error);
        if (!go)
            return error;
        if (colon != std::string::npos) {
            const std::string type = ref.substr(colon + 1);
            // Taken straight from the object, without asking the registry.
            if (type == "Transform") {
                if (d.assign(go->transform()))
                    return "";
                return wanted + ", got a Transform";
            }
            const TypeInfo* info = Registry::Instance().Find(type);
            if (!info || info->isAsset)
                return "unknown component type " + Quoted(type);
            Component* c = FindComponent(go, *info);
            if (!c)
                return Quoted(path) + " has no " + type;
            // Only the first component of the named type is offered; if the field does not take
            // it, no other one is tried.
            if (d.assign(c))
                return "";
            return wanted + ", got a " + type;
        }
        // Without a component type: the object, its transform, or its first component that fits.
        if (d.assign(go) || d.assign(go->transform()))
            return "";
        for (const auto& c : go->components())
            if (d.assign(c.get()))
                return "";
        return wanted + ", and " + Quoted(path) + " has none";
    }

    // --- the scene ------------------------------------------------------------------------

    void StageScene(FileContext& ctx, const Json& j) {
        if (!j.is_object()) {
            ctx.Error("expected {\"objects\": [...]}, got " + std::string(j.type_name()));
            return;
        }
        for (auto it = j.begin(); it != j.end(); ++it)
            if (it.key() != "objects") {
                Scope s(ctx, it.key());
                ctx.Error("unknown key of the scene (known: objects)");
            }
        if (!j.contains("objects")) {
            ctx.Error("the scene needs an \"objects\" array");
            return;
        }
        Scope s(ctx, "objects");
        const Json& objects = j["objects"];
        if (!objects.is_array()) {
            ctx.Error("expected an array of objects and instances, got " +
                      std::string(objects.type_name()));
            return;
        }
        // The scene is counted as a whole before anything is made. `chain` keeps the instance with
        // the largest single count, so that a refusal can name what makes the scene so big.
        uint64_t count = 0;
        std::string chain;
        uint64_t largest = 0;
        for (const Json& o : objects) {
            const uint64_t n = CountNode(o);
            count = SaturatingAdd(count, n);
            if (n > largest && o.is_object() && o.contains("instance") &&
                o["instance"].is_string()) {
                largest = n;
                chain = o["instance"].get<std::string>();
            }
        }
        // The templates' counts are already in the plan, so one limit covers both: with a limit of
        // 1000 and templates of 700 objects, a scene of 400 is refused.
        if (!PlanObjects(ctx, count, "the scene", chain))
            return;
        // Staged as a template, which keeps the scene out of the running game until LoadScene and
        // lets Rollback remove it like the others.
        scene = engine.CreateTemplate("scene");
        ctx.root = scene;
        ctx.sceneRoots = true;
        // Component bodies have their own guard in ReadBody. This one covers the building around
        // them, and a throw that reaches it ends the list of objects.
        Guarded(ctx, [&] {
            for (size_t i = 0; i < objects.size(); ++i) {
                Scope e(ctx, i);
                BuildNode(objects[i], scene->transform(), ctx);
            }
        });
        ResolveReferences(ctx);
    }

    // Every type the game needs in its scene (its managers) is there at least once.
    void CheckRequiredTypes(FileContext& ctx) const {
        // StageScene gave up before making a scene and has reported why, so a list of missing
        // types would only add noise.
        if (!scene)
            return;
        // Collects the exact class of each component, so one derived from a required type does not
        // count as that type. The active state is not looked at.
        std::unordered_set<std::type_index> present;
        std::vector<const GameObject*> open = {scene};
        while (!open.empty()) {
            const GameObject* o = open.back();
            open.pop_back();
            for (const auto& c : o->components()) {
                // typeid of a reference to a polymorphic base gives the class of the object
                // itself; typeid of the pointer would give the same type for all of them.
                const Component& component = *c;
                present.insert(std::type_index(typeid(component)));
            }
            for (const Transform* child : o->transform()->children())
                open.push_back(child->gameObject());
        }
        for (const TypeInfo* t : Registry::Instance().All())
            if (t->requiredInScene && !present.count(t->type))
                ctx.ErrorAt("/objects", "the scene needs a " + t->name + " and has none");
    }
};

// --- the loader ---------------------------------------------------------------------------------

ContentLoader::ContentLoader(Engine& engine) : engine_(engine) {}

// Removes a scene that was staged but never taken by LoadScene, which would otherwise stay in the
// engine's template space. The engine must therefore outlive the loader.
ContentLoader::~ContentLoader() {
    DropStagedScene();
}

void ContentLoader::DropStagedScene() {
    if (stagedScene_)
        engine_.RemoveTemplate(stagedScene_);
    stagedScene_ = nullptr;
}

// True from a load that staged a scene until LoadScene takes it or it is dropped.
bool ContentLoader::hasScene() const {
    return stagedScene_ != nullptr;
}

std::string ContentLoader::ErrorReport() const {
    std::string out;
    for (const auto& e : errors_)
        out += e.ToString() + "\n";
    return out;
}

// Works in phases that build on each other: settings, data assets, template roots, the references
// of data assets, template contents, the scene and the late checks. Errors pile up through all of
// them and are judged once at the end, so one run shows as much as it can. The previous errors and
// staged scene are dropped first, even if this load then fails.
bool ContentLoader::Load(const fs::path& contentDir) {
    errors_.clear();
    DropStagedScene();
    std::error_code ec;
    if (!fs::is_directory(contentDir, ec)) {
        errors_.push_back({contentDir.string(), "", "the content folder does not exist"});
        return false;
    }
    Session s(engine_, errors_, maxObjects_);
    // Out of memory (or any other throw) leaves the engine as it was before passing on.
    try {
        auto relative = [&](const fs::path& p) {
            return p.lexically_relative(contentDir).generic_string();
        };
        // Parses one file; the callback gets its context and JSON when it is sound JSON.
        auto withFile = [&](const fs::path& p, auto&& use) {
            FileContext& ctx = s.NewFile(relative(p));
            std::string text;
            if (!ReadText(p, text)) {
                ctx.Error("cannot read the file");
                return;
            }
            Json j;
            if (s.Parse(ctx, text, j))
                use(ctx, std::move(j));
        };

        const fs::path settingsFile = contentDir / "data" / "ProjectSettings.json";
        if (fs::exists(settingsFile, ec))
            withFile(settingsFile, [&](FileContext& ctx, Json j) { s.ReadSettings(ctx, j); });
        for (const fs::path& p : JsonFiles(contentDir / "data", true)) {
            // Has been read as settings above and is not an asset, but the listing of the data
            // folder finds it again.
            if (p == settingsFile)
                continue;
            withFile(p, [&](FileContext& ctx, Json j) {
                s.Guarded(ctx, [&] { s.ReadAssetFile(ctx, j); });
            });
        }
        // Templates and levels are read alike and share one set of names. Only empty roots are
        // made here; filling waits until all names and what they instance are known.
        for (const char* folder : {"templates", "levels"})
            for (const fs::path& p : JsonFiles(contentDir / folder, false))
                withFile(p, [&](FileContext& ctx, Json j) { s.AddTemplate(ctx, std::move(j)); });
        for (FileContext* data : s.dataFiles)
            s.ResolveReferences(*data);
        s.BuildTemplates();
        const fs::path sceneFile = contentDir / "scene.json";
        if (fs::exists(sceneFile, ec))
            withFile(sceneFile, [&](FileContext& ctx, Json j) {
                s.StageScene(ctx, j);
                s.CheckRequiredTypes(ctx);
            });
        else if (sceneRequired_)
            errors_.push_back(
                {"scene.json", "",
                 "the content folder has no scene.json (the game has nothing to play)"});
        s.RunLateChecks();

        if (!errors_.empty()) {
            s.Rollback();
            return false;
        }
        s.Commit();
        // Stays null when there is no scene.json and none is required; the load succeeds all the
        // same.
        stagedScene_ = s.scene;
        return true;
    } catch (...) {
        s.Rollback();
        throw;
    }
}

// Gives the scene once: the staged copy is spent by the call, so a second one returns an empty
// list until another scene has been loaded.
std::vector<GameObject*> ContentLoader::LoadScene() {
    if (!stagedScene_)
        return {};
    // The holder is left behind. Its children are cloned without a parent and become the top-level
    // objects of the scene.
    std::vector<const GameObject*> originals;
    for (Transform* c : stagedScene_->transform()->children())
        originals.push_back(c->gameObject());
    std::vector<GameObject*> roots = engine_.CloneTrees(originals, nullptr, false);
    // The staged tree goes before the clones are woken, so only one copy of the scene is left when
    // their own code starts to run.
    DropStagedScene();
    engine_.AwakeTrees(roots);
    return roots;
}

// `file` is only the name that errors carry. Unlike Load, this leaves a scene staged earlier in
// place, and the text may instance templates the engine already holds.
GameObject* ContentLoader::LoadTemplateFromString(std::string_view json, const std::string& file) {
    errors_.clear();
    Session s(engine_, errors_, maxObjects_);
    // Out of memory (or any other throw) leaves the engine as it was before passing on.
    try {
        FileContext& ctx = s.NewFile(file);
        Json j;
        if (s.Parse(ctx, json, j))
            s.AddTemplate(ctx, std::move(j));
        // Does nothing when the text was refused, as there is then no template file to build.
        s.BuildTemplates();
        s.RunLateChecks();
        if (!errors_.empty()) {
            s.Rollback();
            return nullptr;
        }
        s.Commit();
        return s.templateRoots.empty() ? nullptr : s.templateRoots.front();
    } catch (...) {
        s.Rollback();
        throw;
    }
}

// Stages the scene from text and takes it at once. Unlike Load, it does not call
// CheckRequiredTypes, so a small scene needs none of the types a full one must have. An empty
// result can mean errors or a scene without objects; the error list tells which.
std::vector<GameObject*> ContentLoader::LoadSceneFromString(std::string_view json,
                                                            const std::string& file) {
    errors_.clear();
    DropStagedScene();
    Session s(engine_, errors_, maxObjects_);
    // Out of memory (or any other throw) leaves the engine as it was before passing on.
    try {
        FileContext& ctx = s.NewFile(file);
        Json j;
        if (s.Parse(ctx, json, j))
            s.StageScene(ctx, j);
        s.RunLateChecks();
        if (!errors_.empty()) {
            s.Rollback();
            return {};
        }
        s.Commit();
        stagedScene_ = s.scene;
    } catch (...) {
        s.Rollback();
        throw;
    }
    // Outside the try block on purpose: the load is committed by now, so a throw while cloning or
    // waking must not roll it back.
    return LoadScene();
}

// Reads one asset or an "assets" list, in the same forms as a file of the data folder. Like
// LoadTemplateFromString, it leaves a staged scene alone.
bool ContentLoader::LoadAssetsFromString(std::string_view json, const std::string& file) {
    errors_.clear();
    Session s(engine_, errors_, maxObjects_);
    // Out of memory (or any other throw) leaves the engine as it was before passing on.
    try {
        FileContext& ctx = s.NewFile(file);
        Json j;
        if (s.Parse(ctx, json, j))
            s.Guarded(ctx, [&] { s.ReadAssetFile(ctx, j); });
        // References can reach the assets of this text, in any order, and what the engine already
        // holds. No late checks follow, because ReadAsset records no requirements.
        s.ResolveReferences(ctx);
        if (!errors_.empty()) {
            s.Rollback();
            return false;
        }
        s.Commit();
        return true;
    } catch (...) {
        s.Rollback();
        throw;
    }
}

std::vector<ContentError> ValidateContent(const fs::path& contentDir) {
    // A throwaway engine, so the content is loaded in full without touching a running game. It is
    // declared before the loader and thus destroyed after it, as the loader's destructor still
    // removes the staged scene from it. The registry is shared, so the game's types must be
    // registered before the call.
    Engine scratch;
    ContentLoader loader(scratch);
    loader.SetSceneRequired(true);
    // The result is not needed: Load fails exactly when the error list is not empty.
    loader.Load(contentDir);
    return loader.errors();
}

}  // namespace engine
