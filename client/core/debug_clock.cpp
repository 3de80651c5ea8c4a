/*
 * Gives the local time from an installed source or, while none is set, from the system clock. One
 * mutex guards the source slot.
 */
#include "client/core/debug_clock.h"

#include <ctime>
#include <mutex>

namespace corva {

namespace {

std::mutex& SourceMutex() {
    static std::mutex m;
    return m;
}

LocalClock::Source& Installed() {
    static LocalClock::Source source;
    return source;
}

}  // namespace

LocalDateTime LocalClock::SystemNow() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local{};
    localtime_r(&ts.tv_sec, &local);
    // The C library counts years from 1900 and months from 0: July 2024 arrives as 124 and 6.
    return LocalDateTime{local.tm_year + 1900,
                         local.tm_mon + 1,
                         local.tm_mday,
                         local.tm_hour,
                         local.tm_min,
                         local.tm_sec,
                         static_cast<int>(ts.tv_nsec / 1000000)};
}

LocalDateTime LocalClock::Now() {
    Source source;
    {
        // The source is copied under the lock but called outside it, so a source that itself calls
        // SetSource cannot deadlock.
        std::lock_guard lock(SourceMutex());
        source = Installed();
    }
    return source ? source() : SystemNow();
}

void LocalClock::SetSource(Source source) {
    std::lock_guard lock(SourceMutex());
    Installed() = std::move(source);
}

}  // namespace corva
