/*
 * Stages templates in two passes. AddTemplate first registers each file with an empty root and the
 * names it instances, so files may refer to each other in any order. BuildTemplates then orders
 * them by those names, plans the object counts of all of them, and only then fills the roots. An
 * instance copies its template, so a template has to be complete before others use it.
 */
#include "engine/content/LoadSession.hpp"

#include <algorithm>

namespace engine {

using namespace loading;

void ContentLoader::Session::AddTemplate(FileContext& ctx, Json json) {
    if (!json.is_object()) {
        ctx.Error("expected an object (the template's root), got " + std::string(json.type_name()));
        return;
    }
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
    // Covers both this load and the engine's existing templates, and runs before anything is
    // created, so a refused file leaves no root behind.
    if (FindTemplate(name)) {
        Scope s(ctx, "name");
        ctx.Error("another template is already named " + Quoted(name));
        return;
    }
    TemplateFile t;
    t.ctx = &ctx;
    t.name = name;
    // Must run before the JSON is moved into `t` on the next line.
    CollectInstances(json, t.dependencies);
    t.json = std::move(json);
    t.root = engine.CreateTemplate(name);
    ctx.root = t.root;
    templateRoots.push_back(t.root);
    templatesByName[name] = t.root;
    templateFiles.push_back(std::move(t));
}

void ContentLoader::Session::CollectInstances(const Json& node, std::vector<std::string>& out) {
    if (!node.is_object())
        return;
    // Repeated names are kept; they cost BuildOrder only a lookup, as a finished template is not
    // visited again.
    if (node.contains("instance") && node["instance"].is_string())
        out.push_back(node["instance"].get<std::string>());
    if (node.contains("children") && node["children"].is_array())
        for (const Json& c : node["children"])
            CollectInstances(c, out);
}

std::vector<size_t> ContentLoader::Session::BuildOrder() {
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
            // A name without a file in this load has no place in the order, so it is passed over.
            if (it == index.end())
                continue;
            const size_t j = it->second;
            if (state[j] == 1) {
                // The cycle is the part of the stack from `j` on. With Level, A, B on the stack
                // and B instancing A, it reads "A -> B -> A" and is stored for A and B but not for
                // Level.
                const auto from = std::find(stack.begin(), stack.end(), j);
                std::string cycle;
                for (auto k = from; k != stack.end(); ++k)
                    cycle += templateFiles[*k].name + " -> ";
                cycle += templateFiles[j].name;
                for (auto k = from; k != stack.end(); ++k)
                    cycles.emplace(templateFiles[*k].name, cycle);
            } else if (state[j] == 0) {
                visit(j);
            }
        }
        stack.pop_back();
        state[i] = 2;
        // Added after its dependencies: if Level instances Block and Block instances Brick, the
        // order is Brick, Block, Level.
        order.push_back(i);
    };
    for (size_t i = 0; i < templateFiles.size(); ++i)
        if (state[i] == 0)
            visit(i);
    return order;
}

void ContentLoader::Session::BuildTemplates() {
    const std::vector<size_t> order = BuildOrder();
    // Every template is counted before the first is made; past the limit nothing is made.
    bool withinLimit = true;
    for (size_t i : order) {
        const TemplateFile& t = templateFiles[i];
        // PlanObjects stands first so that it runs for every template, even once the limit is
        // passed.
        withinLimit =
            PlanObjects(*t.ctx, TemplateCount(t.name), "template " + Quoted(t.name), t.name) &&
            withinLimit;
    }
    for (size_t i : order) {
        TemplateFile& t = templateFiles[i];
        if (!withinLimit) {
            // Dropped as soon as it is no longer needed, so the parsed files do not all stay in
            // memory.
            t.json = Json();
            continue;
        }
        Guarded(*t.ctx, [&] { FillObject(t.root, t.json, *t.ctx); });
        // Resolved now, so a later template that instances this one copies them too.
        ResolveReferences(*t.ctx);
        t.json = Json();
    }
}

}  // namespace engine
