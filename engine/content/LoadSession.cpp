/*
 * Gives a load its message texts, its per-file contexts, its name lookups and its two endings.
 * While a file is read, its context grows and shrinks a JSON path and queues references together
 * with the path they came from. Lookups see this load's content ahead of the engine's. Settings
 * and assets reach the engine only in Commit, whereas templates are made there directly, so
 * Rollback has to remove them.
 */
#include "engine/content/LoadSession.hpp"

#include "engine/core/ShownText.hpp"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>

namespace engine {

namespace loading {

std::vector<std::string>& TypeNamePrefixes() {
    static std::vector<std::string> prefixes{"engine::"};
    return prefixes;
}

std::string ReadableTypeName(const char* mangled) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : mangled;
    // The demangler allocates its result with malloc, so it is freed here after the copy into
    // `name`; on failure the pointer is null, which free accepts.
    std::free(demangled);
    for (const std::string& prefix : TypeNamePrefixes())
        if (name.rfind(prefix, 0) == 0)
            name = name.substr(prefix.size());
    return name;
}

std::string EscapePointerSegment(const std::string& s) {
    std::string out;
    // Works one character at a time, so the "~" it writes is not escaped again: "a/b~c" becomes
    // "a~1b~0c".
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

// A name or value from a file, in quotes: a 20 MB tag is shown by its first line's worth.
std::string Quoted(const std::string& s) {
    return "'" + (NeedsShowing(s) ? ShownText(s) : s) + "'";
}

void FileContext::PushPath(const std::string& segment) {
    // The length before the slash is kept so that PopPath can cut back to it: "/objects" stores 8,
    // "[3]" makes it "/objects/3", and the pop resizes to 8.
    ends_.push_back(path_.size());
    path_ += '/';
    // Array readers name elements "[3]"; a JSON pointer says "3". A key is shown as a
    // message shows it: a huge or unprintable one would otherwise fill the error.
    if (NeedsShowing(segment))
        path_ += EscapePointerSegment(ShownText(segment));
    else if (segment.size() > 2 && segment.front() == '[' && segment.back() == ']')
        path_.append(segment, 1, segment.size() - 2);
    else if (std::none_of(segment.begin(), segment.end(),
                          [](char c) { return c == '~' || c == '/'; }))
        path_ += segment;
    else
        path_ += EscapePointerSegment(segment);
}

void FileContext::DeferReference(const std::string& reference, const char* wantedType,
                                 std::function<bool(Object*)> assign) {
    // The pointer is copied now, because the path will have moved on by the time the reference is
    // resolved.
    deferred_.push_back({reference, ReadableTypeName(wantedType), std::move(assign), Pointer()});
}

}  // namespace loading

using namespace loading;

FileContext& ContentLoader::Session::NewFile(const std::string& rel) {
    // Contexts are held by unique_ptr, so references and pointers to them stay valid when the
    // vector grows.
    files.push_back(std::make_unique<FileContext>(rel, errors));
    return *files.back();
}

bool ContentLoader::Session::Parse(FileContext& ctx, std::string_view text, Json& out) {
    JsonTextError e;
    if (ParseJsonText(text, out, e))
        return true;
    ctx.ErrorAt("line " + std::to_string(e.line) + ", column " + std::to_string(e.column),
                e.message);
    return false;
}

GameObject* ContentLoader::Session::FindTemplate(const std::string& name) const {
    if (name.empty())
        return nullptr;
    auto it = templatesByName.find(name);
    if (it != templatesByName.end())
        return it->second;
    GameObject* t = engine.FindTemplate(name);
    // The scene's root is made with CreateTemplate too, so it is filtered out here and cannot be
    // instanced by name.
    return t && t != scene ? t : nullptr;
}

std::vector<Asset*> ContentLoader::Session::FindAssets(const std::string& name) const {
    std::vector<Asset*> out;
    if (name.empty())
        return out;
    for (const auto& a : assets)
        if (a->name() == name)
            out.push_back(a.get());
    for (Asset* a : engine.FindAssets(name))
        out.push_back(a);
    return out;
}

void ContentLoader::Session::Rollback() {
    for (GameObject* root : templateRoots)
        engine.RemoveTemplate(root);
    // The lists are emptied and `scene` is nulled below, so a second call does not remove the same
    // roots twice.
    templateRoots.clear();
    templatesByName.clear();
    if (scene)
        engine.RemoveTemplate(scene);
    scene = nullptr;
    assets.clear();
}

void ContentLoader::Session::Commit() {
    engine.settings() = settings;
    // Ownership moves to the engine; the null pointers left behind are cleared afterwards.
    for (auto& a : assets)
        engine.AddAsset(std::move(a));
    assets.clear();
}

}  // namespace engine
