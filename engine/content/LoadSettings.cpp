/*
 * Reads the project's tags, layers and collision matrix into the session's copy of the engine
 * settings, which the engine does not see until the commit. Sections that are absent keep the
 * copied values. Layers are read before the matrix whatever the key order in the file, because the
 * matrix names its layers and they are looked up in the same copy. A bad entry is reported at its
 * own path and skipped, so one pass can report several mistakes.
 */
#include "engine/content/LoadSession.hpp"

#include <algorithm>
#include <array>

namespace engine {

using namespace loading;

void ContentLoader::Session::ReadSettings(FileContext& ctx, const Json& j) {
    if (!j.is_object()) {
        ctx.Error("expected an object with \"tags\", \"layers\" and \"collisionMatrix\", got " +
                  std::string(j.type_name()));
        return;
    }
    ObjectReader(ctx).Known(j, {"tags", "layers", "collisionMatrix"}, "unknown key");
    if (j.contains("tags"))
        ReadTags(ctx, j["tags"]);
    if (j.contains("layers"))
        ReadLayers(ctx, j["layers"]);
    if (j.contains("collisionMatrix"))
        ReadMatrix(ctx, j["collisionMatrix"]);
}

void ContentLoader::Session::ReadTags(FileContext& ctx, const Json& tags) {
    Scope s(ctx, "tags");
    if (!tags.is_array()) {
        ctx.Error("expected an array of tag names, got " + std::string(tags.type_name()));
        return;
    }
    // Every object starts "Untagged", so that tag exists whether it is listed or not.
    std::vector<std::string> out = {"Untagged"};
    // Kept apart from `out`, which already holds "Untagged": listing that tag once is allowed, and
    // only a second listing is an error. ["Untagged", "Enemy", "Enemy"] gives two tags and one
    // error at index 2.
    std::unordered_set<std::string> listed;
    for (size_t i = 0; i < tags.size(); ++i) {
        Scope e(ctx, i);
        // The string test must come first, since the value is only read as a string once it is
        // known to be one.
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
    settings.tags = std::move(out);
}

void ContentLoader::Session::ReadLayers(FileContext& ctx, const Json& layers) {
    Scope s(ctx, "layers");
    if (!layers.is_object()) {
        ctx.Error("expected an object of layer index to name, got " +
                  std::string(layers.type_name()));
        return;
    }
    // Starts from empty names rather than the current settings, so layers left out of the file
    // lose their old names. Layer 0 stays "Default" unless key "0" renames it.
    std::array<std::string, 32> out;
    out[0] = "Default";
    for (auto it = layers.begin(); it != layers.end(); ++it) {
        Scope e(ctx, it.key());
        int index = -1;
        const std::string& key = it.key();
        // At most two digits get through, so stoi can neither throw nor overflow. "7" gives 7,
        // "32" parses but fails the range test below, and "-1" or an empty key leaves the index at
        // -1.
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
    // Each pair is compared once and reported at the higher index; a name on layers 1, 2 and 3
    // gives three errors. Unnamed layers are left out, or they would all clash with each other.
    for (size_t i = 0; i < out.size(); ++i)
        for (size_t k = 0; k < i; ++k)
            if (!out[i].empty() && out[i] == out[k]) {
                Scope e(ctx, std::to_string(i));
                ctx.Error("layer name " + Quoted(out[i]) + " is also layer " + std::to_string(k));
            }
    settings.layers = out;
}

void ContentLoader::Session::ReadMatrix(FileContext& ctx, const Json& matrix) {
    Scope s(ctx, "collisionMatrix");
    // Every bit is set before anything is checked, so no pair from the copied settings survives,
    // even when the value turns out not to be an array.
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
        // -1 means not read or not known; 0 cannot serve, being a real layer.
        int layer[2] = {-1, -1};
        bool collide = true;
        bool ok = true;
        ObjectReader keys(ctx);
        keys.Keys(pair, {"a", "b", "collide"}, "unknown key",
                  [&](const std::string& key, const Json& value) {
                      if (key == "collide") {
                          // The read stands left of `&&` so that it runs, and can report its own
                          // error, even after an earlier key has failed.
                          ok = FieldCodec<bool>::Read(value, collide, ctx) && ok;
                          return;
                      }
                      // "collide" has already returned, so slot 1 stands for "b".
                      const int slot = key == "a" ? 0 : 1;
                      if (!value.is_string()) {
                          ctx.Error("expected a layer name, got " + ShortJson(value));
                          ok = false;
                          return;
                      }
                      layer[slot] = settings.NameToLayer(value.get<std::string>());
                      if (layer[slot] < 0) {
                          ctx.Error("unknown layer " + Quoted(value.get<std::string>()));
                          ok = false;
                      }
                  });
        ok = ok && keys.ok;
        // An absent key never reaches the callback, so it has to be tested for separately.
        if (!pair.contains("a") || !pair.contains("b")) {
            ctx.Error("a pair needs both \"a\" and \"b\"");
            ok = false;
        }
        if (ok && layer[0] >= 0 && layer[1] >= 0)
            settings.SetLayersCollide(layer[0], layer[1], collide);
    }
}

}  // namespace engine
