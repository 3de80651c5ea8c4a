#pragma once
// The local wall-clock time that diagnostics and log lines are stamped with. Tests install a
// fixed source; any thread may read it.

#include <functional>

namespace corva {

struct LocalDateTime {
    int year = 1970;
    int month = 1;  // 1-12
    int day = 1;    // 1-31
    int hour = 0;   // 0-23
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

class LocalClock {
  public:
    using Source = std::function<LocalDateTime()>;

    static LocalDateTime Now();
    // An empty source restores the system's local time.
    static void SetSource(Source source);
    // The system's local time, whatever source is installed.
    static LocalDateTime SystemNow();
};

}  // namespace corva
