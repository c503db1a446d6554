/*
 * Works out how many objects a piece of content would make, and refuses it when the load's budget
 * would be passed. CountNode and TemplateCount call each other to follow instances through
 * template files, and finished counts are kept in objectCounts. PlanObjects adds an accepted count
 * to objectsPlanned, and on refusal asks ExpansionChain which nested templates weigh most.
 */
#include "engine/content/LoadSession.hpp"

namespace engine {

using namespace loading;

uint64_t ContentLoader::Session::SaturatingAdd(uint64_t a, uint64_t b) {
    // Testing against the room left avoids overflow in the sum: with a cap of 100, 70 + 40 gives
    // 70 > 60 and so 100. `b` must not exceed the cap, or the subtraction wraps.
    return a > kCountCap - b ? kCountCap : a + b;
}

uint64_t ContentLoader::Session::CountTree(const GameObject* root) {
    uint64_t n = 1;
    for (const Transform* child : root->transform()->children())
        n = SaturatingAdd(n, CountTree(child->gameObject()));
    return n;
}

uint64_t ContentLoader::Session::CountNode(const Json& node) {
    if (!node.is_object())
        return 0;
    // An instance adds its template's whole count and no 1 of its own, since the copied root takes
    // the node's place.
    if (node.contains("instance"))
        return node["instance"].is_string() ? TemplateCount(node["instance"].get<std::string>())
                                            : 0;
    uint64_t n = 1;
    if (node.contains("children") && node["children"].is_array())
        for (const Json& child : node["children"])
            n = SaturatingAdd(n, CountNode(child));
    return n;
}

const ContentLoader::Session::TemplateFile* ContentLoader::Session::FindTemplateFile(
    const std::string& name) const {
    for (const TemplateFile& t : templateFiles)
        if (t.name == name)
            return &t;
    return nullptr;
}

uint64_t ContentLoader::Session::TemplateCount(const std::string& name) {
    if (auto it = objectCounts.find(name); it != objectCounts.end())
        return it->second;
    uint64_t n = 0;
    if (const TemplateFile* t = FindTemplateFile(name)) {
        // A template met again while its own count is still open adds 0, which ends the recursion
        // on a cycle.
        if (!counting.insert(name).second)
            return 0;
        n = CountNode(t->json);
        counting.erase(name);
    } else if (const GameObject* existing = FindTemplate(name)) {
        n = CountTree(existing);
    }
    objectCounts[name] = n;
    return n;
}

std::string ContentLoader::Session::ExpansionChain(const std::string& name) {
    std::string chain;
    std::unordered_set<std::string> seen;
    std::string at = name;
    // Stops at a name already visited, so templates that hold each other can't loop forever.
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
            // Dividing first keeps count * each from overflowing. By share, 3 uses of a 500-object
            // template (1500) outweigh 10 uses of a 100-object one (1000).
            const uint64_t share = each == 0                  ? 0
                                   : count > kCountCap / each ? kCountCap
                                                              : count * each;
            if (share > largestShare) {
                largestShare = share;
                largest = dep;
            }
        }
        if (largest.empty())
            break;
        chain += (chain.empty() ? "" : ", ") + at + " holds " + std::to_string(times[largest]) +
                 " " + largest;
        at = largest;
    }
    return chain;
}

bool ContentLoader::Session::PlanObjects(FileContext& ctx, uint64_t count, const std::string& what,
                                         const std::string& chainFrom) {
    if (SaturatingAdd(objectsPlanned, count) <= maxObjects) {
        // Only an accepted count is added; a refused one leaves the budget as it was.
        objectsPlanned += count;
        return true;
    }
    const std::string chain = chainFrom.empty() ? std::string() : ExpansionChain(chainFrom);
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

}  // namespace engine
