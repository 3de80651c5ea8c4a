#pragma once
// The frame stopwatch and the frame budget.

#include <cstdint>

#include "engine/core/time.h"

namespace corva {

struct ProfilerTools {
    static constexpr int64_t kFrameAvgMs = 33;
    static constexpr int64_t kNetWorkCPUTimeMs = 10;
    static constexpr int64_t kMainThreadQueueCPUTimeMS = 10;

    static void FrameBegin() { stopwatch.Restart(); }
    static void FrameEnd() {}
    static int64_t FrameElapsedMS() { return stopwatch.ElapsedMilliseconds(); }
    // True once a drain begun at preMs has used limitMs, or the frame its whole budget.
    static bool CheckCostTimeOverflow(int64_t preMs, int64_t limitMs) {
        const int64_t now = FrameElapsedMS();
        return now - preMs >= limitMs || now >= kFrameAvgMs;
    }

    static inline engine::Stopwatch stopwatch;
};

}  // namespace corva
