#pragma once
// Equality and hashing of integer keys; one object serves as both the hasher and the
// key-equal of an unordered container: std::unordered_map<int, T, IntComparer, IntComparer>.

#include <cstddef>
#include <cstdint>

namespace corva {

struct IntComparer {
    bool Equals(int32_t x, int32_t y) const { return x == y; }
    int32_t GetHashCode(int32_t v) const { return v; }

    size_t operator()(int32_t v) const { return static_cast<size_t>(static_cast<uint32_t>(v)); }
    bool operator()(int32_t x, int32_t y) const { return x == y; }

    static const IntComparer Defaulte;
};

inline const IntComparer IntComparer::Defaulte{};

}  // namespace corva
