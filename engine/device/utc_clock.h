#pragma once
// Wall-clock UTC time in milliseconds since the epoch, as scheduling of phone
// notifications needs it. Tests pin it and move it by hand.

#include <cstdint>

namespace engine::device {

struct UtcClock {
    static int64_t NowMs();
    // Pins the clock at `ms` until UseReal().
    static void Set(int64_t ms);
    static void Advance(int64_t ms);
    static void UseReal();
};

}  // namespace engine::device
