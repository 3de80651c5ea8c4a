/*
 * Removal only flags an entry, and Sweep erases flagged entries once no pass is running, so an
 * action may add, remove or clear during Invoke without shifting the indexes being walked. Passes
 * may nest: depth_ counts them, and the outermost one does the sweep as it ends.
 */
#include "client/core/scheduler_service.h"

#include <algorithm>

namespace corva {

bool ActionList::Contains(const Action& action) const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const Entry& e) { return !e.removed && e.action == action; });
}

void ActionList::Add(const Action& action) {
    if (!action || Contains(action)) return;
    entries_.push_back({action, false});
}

void ActionList::Remove(const Action& action) {
    for (auto& e : entries_) {
        if (!e.removed && e.action == action) {
            e.removed = true;
            dirty_ = true;
            break;
        }
    }
    Sweep();
}

void ActionList::Clear() {
    for (auto& e : entries_) e.removed = true;
    dirty_ = true;
    Sweep();
}

size_t ActionList::size() const {
    return std::count_if(entries_.begin(), entries_.end(),
                         [](const Entry& e) { return !e.removed; });
}

void ActionList::Sweep() {
    // Entries stay in place while a pass walks them by index.
    if (depth_ > 0 || !dirty_) return;
    std::erase_if(entries_, [](const Entry& e) { return e.removed; });
    dirty_ = false;
}

void ActionList::Invoke() {
    const size_t n = entries_.size();
    ++depth_;
    // Done in a destructor so that it also happens when an action throws; a depth_ left above zero
    // would block every later Sweep.
    struct Leave {
        ActionList& list;
        ~Leave() {
            --list.depth_;
            list.Sweep();
        }
    } leave{*this};
    for (size_t i = 0; i < n; ++i) {
        // Copy: the action may remove itself, and growth may move the entries.
        if (entries_[i].removed) continue;
        const Action& a = entries_[i].action;
        if (!a) continue;
        Action copy = a;
        copy();
    }
}

}  // namespace corva
