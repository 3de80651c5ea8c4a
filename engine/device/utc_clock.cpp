/*
 * Reads the system clock until a value is pinned; from then on time moves only by hand.
 */
#include "engine/device/utc_clock.h"

#include <atomic>
#include <chrono>

namespace engine::device {

namespace {
std::atomic<bool> gPinned{false};
std::atomic<int64_t> gPinnedMs{0};
}  // namespace

int64_t UtcClock::NowMs() {
    if (gPinned) return gPinnedMs;
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}
void UtcClock::Set(int64_t ms) {
    // Value first, flag second: a reader that sees the flag turn true also sees this time.
    gPinnedMs = ms;
    gPinned = true;
}
void UtcClock::Advance(int64_t ms) {
    if (!gPinned) Set(NowMs());
    gPinnedMs += ms;
}
void UtcClock::UseReal() {
    gPinned = false;
}

}  // namespace engine::device
