/*
 * Holds the shared process clock, made on first use unless one was installed before, and puts the
 * published frame times back to their starting values.
 */
#include "engine/core/time.h"

#include <atomic>
#include <mutex>

namespace engine {

namespace {
std::mutex gClockMutex;
std::shared_ptr<Clock> gClock;
Clock* gClockRaw = nullptr;
}  // namespace

Clock& SystemClock() {
    if (!gClockRaw) {
        std::lock_guard lock(gClockMutex);
        if (!gClock) {
            gClock = std::make_shared<RealClock>();
            gClockRaw = gClock.get();
        }
    }
    return *gClockRaw;
}

// Null installs a new RealClock, which counts from zero again, so readings taken from the earlier
// clock do not compare with it.
void SetSystemClock(std::shared_ptr<Clock> clock) {
    std::lock_guard lock(gClockMutex);
    gClock = clock ? std::move(clock) : std::make_shared<RealClock>();
    gClockRaw = gClock.get();
}

void Time::Reset() {
    deltaTime = unscaledDeltaTime = smoothDeltaTime = 0;
    time = unscaledTime = realtimeSinceStartup = 0;
    timeScale = 1;
    fixedDeltaTime = 0.05f;
    fixedTime = 0;
    maximumDeltaTime = 1.0f / 3.0f;
    frameCount = 0;
    inFixedTimeStep = false;
}

}  // namespace engine
