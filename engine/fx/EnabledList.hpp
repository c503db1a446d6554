#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

// Where an item is in an EnabledList; kept by the item, one per list it can be in.
struct ListSlot {
    static constexpr uint32_t kNone = ~0u;
    uint32_t at = kNone;
};

// The items of a kind that are enabled, in the order they were enabled. Taking one out leaves a
// hole that the next read closes, so that a level torn down (thousands out at once) costs a
// pass over the list instead of a search and a shift for each. Nobody may read the list (a
// headless run draws nothing), so adding closes the holes too once they are half of it: an item
// switched on and off every frame keeps the list at twice what is enabled, not growing for ever.
// Adding may thus move items down; a loop by index over items() must not add.
template <class T>
class EnabledList {
public:
    void Add(T* item, ListSlot& slot) {
        if (holes_ > 0 && holes_ * 2 >= items_.size())
            Close();
        slot.at = static_cast<uint32_t>(items_.size());
        items_.push_back(item);
        slots_.push_back(&slot);
    }
    void Remove(const T* item, ListSlot& slot) {
        if (slot.at < items_.size() && items_[slot.at] == item) {
            items_[slot.at] = nullptr;
            slots_[slot.at] = nullptr;
            ++holes_;
        }
        slot.at = ListSlot::kNone;
    }
    // In the order enabled, without those taken out.
    const std::vector<T*>& items() const {
        if (holes_ > 0)
            Close();
        return items_;
    }
    // The room in use, holes included: what the list holds on to until it is next read.
    size_t slotsHeld() const { return items_.size(); }

private:
    void Close() const {
        size_t kept = 0;
        for (size_t i = 0; i < items_.size(); ++i) {
            if (!items_[i])
                continue;
            items_[kept] = items_[i];
            slots_[kept] = slots_[i];
            slots_[kept]->at = static_cast<uint32_t>(kept);
            ++kept;
        }
        items_.resize(kept);
        slots_.resize(kept);
        holes_ = 0;
    }

    mutable std::vector<T*> items_;
    mutable std::vector<ListSlot*> slots_;
    mutable size_t holes_ = 0;
};

}  // namespace engine
