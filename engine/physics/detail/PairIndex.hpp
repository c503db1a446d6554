#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace engine::physics_detail {

// Pair key to its place in the pair list, in one flat table: a pair that starts or ends costs
// no heap allocation once the table has grown to the largest number of pairs seen.
class PairIndex {
public:
    uint32_t* Find(uint64_t key) {
        if (slots_.empty())
            return nullptr;
        for (size_t i = Home(key);; i = (i + 1) & mask_) {
            Slot& s = slots_[i];
            if (!s.used)
                return nullptr;
            if (s.key == key)
                return &s.value;
        }
    }
    // The value for `key`, inserted as `value` when new; second is whether it was.
    std::pair<uint32_t*, bool> Insert(uint64_t key, uint32_t value) {
        if ((count_ + 1) * 2 > slots_.size())
            Grow();
        for (size_t i = Home(key);; i = (i + 1) & mask_) {
            Slot& s = slots_[i];
            if (!s.used) {
                s = {key, value, true};
                ++count_;
                return {&s.value, true};
            }
            if (s.key == key)
                return {&s.value, false};
        }
    }
    void Erase(uint64_t key) {
        if (slots_.empty())
            return;
        size_t i = Home(key);
        while (slots_[i].used && slots_[i].key != key)
            i = (i + 1) & mask_;
        if (!slots_[i].used)
            return;
        // Backward shift: later entries of the run move up, so no tombstones are left.
        size_t hole = i;
        for (size_t j = (i + 1) & mask_; slots_[j].used; j = (j + 1) & mask_) {
            const size_t home = Home(slots_[j].key);
            const bool between =
                hole <= j ? (home > hole && home <= j) : (home > hole || home <= j);
            if (!between) {
                slots_[hole] = slots_[j];
                hole = j;
            }
        }
        slots_[hole].used = false;
        --count_;
    }

private:
    struct Slot {
        uint64_t key = 0;
        uint32_t value = 0;
        bool used = false;
    };
    size_t Home(uint64_t key) const {
        key ^= key >> 33;
        key *= 0xff51afd7ed558ccdULL;
        key ^= key >> 33;
        return static_cast<size_t>(key) & mask_;
    }
    void Grow() {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(old.empty() ? 64 : old.size() * 2, Slot{});
        mask_ = slots_.size() - 1;
        count_ = 0;
        for (const Slot& s : old)
            if (s.used)
                Insert(s.key, s.value);
    }
    std::vector<Slot> slots_;
    size_t mask_ = 0;
    size_t count_ = 0;
};

}  // namespace engine::physics_detail
