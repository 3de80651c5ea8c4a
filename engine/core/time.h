#pragma once
// Frame time as the frame loop publishes it, and the clocks behind it. Every clock is
// injectable so tests step frames of a chosen length.

#include <chrono>
#include <cstdint>
#include <memory>

namespace engine {

struct Time {
    static inline float deltaTime = 0;  // scaled, capped by maximumDeltaTime
    static inline float unscaledDeltaTime = 0;
    static inline float smoothDeltaTime = 0;
    static inline double time = 0;  // scaled time since start
    static inline double unscaledTime = 0;
    static inline double realtimeSinceStartup = 0;  // refreshed by Now() reads too
    static inline float timeScale = 1;
    static inline float fixedDeltaTime = 0.05f;
    static inline float fixedTime = 0;
    static inline float maximumDeltaTime = 1.0f / 3.0f;
    static inline int64_t frameCount = 0;
    static inline bool inFixedTimeStep = false;

    static void Reset();
};

// Seconds since an arbitrary start; monotonic.
class Clock {
  public:
    virtual ~Clock() = default;
    virtual double Now() const = 0;
};

class RealClock : public Clock {
  public:
    RealClock() : start_(std::chrono::steady_clock::now()) {}
    double Now() const override {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }

  private:
    std::chrono::steady_clock::time_point start_;
};

class ManualClock : public Clock {
  public:
    double Now() const override { return now_; }
    void Advance(double seconds) { now_ += seconds; }
    void Set(double seconds) { now_ = seconds; }

  private:
    double now_ = 0;
};

// The process clock everyone reads (real by default; tests install a manual one).
Clock& SystemClock();
void SetSystemClock(std::shared_ptr<Clock> clock);  // null restores the real clock

// A millisecond stopwatch over the system clock.
class Stopwatch {
  public:
    void Restart() {
        start_ = SystemClock().Now();
        running_ = true;
    }
    void Start() {
        if (!running_) Restart();
    }
    int64_t ElapsedMilliseconds() const {
        return running_ ? static_cast<int64_t>((SystemClock().Now() - start_) * 1000.0) : 0;
    }
    double ElapsedSeconds() const { return running_ ? SystemClock().Now() - start_ : 0; }

  private:
    double start_ = 0;
    bool running_ = false;
};

}  // namespace engine
