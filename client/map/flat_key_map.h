#pragma once
// A hash map from 64-bit keys to ints with open addressing: clearing keeps its table, so a
// map refilled with about as many keys as before allocates nothing. Keys must not be
// kEmpty.

#include <cstdint>
#include <limits>
#include <vector>

namespace corva {

class FlatKeyMap {
  public:
    static constexpr int64_t kEmpty = std::numeric_limits<int64_t>::min();

    void Clear() {
        if (size_ == 0) return;
        for (auto& s : slots_) s.key = kEmpty;
        size_ = 0;
    }
    size_t size() const { return size_; }

    // The value slot of key, or null.
    int* Find(int64_t key) {
        if (slots_.empty()) return nullptr;
        for (size_t i = Home(key);; i = (i + 1) & mask_) {
            if (slots_[i].key == key) return &slots_[i].value;
            if (slots_[i].key == kEmpty) return nullptr;
        }
    }
    bool Contains(int64_t key) { return Find(key) != nullptr; }

    // Inserts with `value` unless present; returns the value slot and whether it was added.
    std::pair<int*, bool> Insert(int64_t key, int value) {
        if ((size_ + 1) * 2 > slots_.size()) Grow();
        for (size_t i = Home(key);; i = (i + 1) & mask_) {
            if (slots_[i].key == key) return {&slots_[i].value, false};
            if (slots_[i].key == kEmpty) {
                slots_[i] = {key, value};
                ++size_;
                return {&slots_[i].value, true};
            }
        }
    }

    bool Erase(int64_t key) {
        if (slots_.empty()) return false;
        size_t i = Home(key);
        for (;; i = (i + 1) & mask_) {
            if (slots_[i].key == key) break;
            if (slots_[i].key == kEmpty) return false;
        }
        // Backward shift: later entries of the probe run move into the hole.
        for (size_t j = (i + 1) & mask_; slots_[j].key != kEmpty; j = (j + 1) & mask_) {
            const size_t home = Home(slots_[j].key);
            const bool between = i <= j ? (home > i && home <= j) : (home > i || home <= j);
            if (!between) {
                slots_[i] = slots_[j];
                i = j;
            }
        }
        slots_[i].key = kEmpty;
        --size_;
        return true;
    }

    // Gives the memory back (state resets between tests).
    void Release() {
        std::vector<Slot>().swap(slots_);
        size_ = 0;
        mask_ = 0;
    }

  private:
    struct Slot {
        int64_t key = kEmpty;
        int value = 0;
    };
    size_t Home(int64_t key) const {
        uint64_t h = static_cast<uint64_t>(key) * 0x9E3779B97F4A7C15ull;
        return static_cast<size_t>(h >> 32) & mask_;
    }
    void Grow() {
        std::vector<Slot> old;
        old.swap(slots_);
        slots_.assign(old.empty() ? 64 : old.size() * 2, Slot{});
        mask_ = slots_.size() - 1;
        size_ = 0;
        for (const auto& s : old) {
            if (s.key != kEmpty) Insert(s.key, s.value);
        }
    }

    std::vector<Slot> slots_;
    size_t size_ = 0;
    size_t mask_ = 0;
};

}  // namespace corva
