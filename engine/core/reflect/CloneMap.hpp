#pragma once

#include <algorithm>
#include <vector>

namespace engine {

class Object;

// Maps the objects of a copied tree to their copies, so that references inside it follow.
// Filled while the tree is copied and read once it is whole: a list, sorted between the two.
class CloneMap {
public:
    void Add(const Object* from, Object* to) {
        entries_.push_back({from, to});
        sorted_ = false;
    }
    // Makes the lookups that follow a binary search; until then they search one by one.
    void Sort() {
        std::stable_sort(entries_.begin(), entries_.end(),
                         [](const Entry& a, const Entry& b) { return a.from < b.from; });
        sorted_ = true;
    }
    // The copy of `o` when it is inside the copied tree, otherwise `o` itself.
    Object* Remap(const Object* o) const {
        if (sorted_) {
            // The last one added for `o`, as in the search one by one.
            auto it = std::upper_bound(entries_.begin(), entries_.end(), o,
                                       [](const Object* x, const Entry& e) { return x < e.from; });
            if (it != entries_.begin() && (--it)->from == o)
                return it->to;
        } else {
            for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
                if (it->from == o)
                    return it->to;
        }
        return const_cast<Object*>(o);
    }

private:
    struct Entry {
        const Object* from;
        Object* to;
    };
    std::vector<Entry> entries_;
    bool sorted_ = true;
};

}  // namespace engine
