#include "client/core/service_slot.h"

#include <algorithm>
#include <vector>

namespace corva {

namespace {

struct Tracked {
    void* slot;
    void (*drop)(void*);
};

std::vector<Tracked>& All() {
    static std::vector<Tracked> all;
    return all;
}

}  // namespace

namespace service_slot_detail {

void Track(void* slot, void (*drop)(void*)) {
    auto& all = All();
    if (std::none_of(all.begin(), all.end(), [slot](const Tracked& t) { return t.slot == slot; }))
        all.push_back({slot, drop});
}

void Untrack(void* slot) {
    std::erase_if(All(), [slot](const Tracked& t) { return t.slot == slot; });
}

}  // namespace service_slot_detail

void DropAllServices() {
    // A service's destructor may make or drop another; take one at a time.
    auto& all = All();
    while (!all.empty()) {
        Tracked last = all.back();
        last.drop(last.slot);
    }
}

}  // namespace corva
