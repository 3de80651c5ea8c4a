#pragma once
// Frame-stepped routines as C++20 coroutines.
//
//   engine::Routine Blink(Foo* self) {
//       co_await engine::WaitSeconds{0.5f};
//       co_await engine::NextFrame{};
//   }
//   component->StartRoutine(Blink(this));
//
// A routine runs to its first wait at once, then resumes in the routine step of a later
// frame (after Update, before LateUpdate; end-of-frame waits after LateUpdate).

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace engine {

namespace detail {
struct World;
}

struct NextFrame {};
struct WaitSeconds {
    float seconds;
};
struct WaitRealtime {
    float seconds;
};
struct WaitEndOfFrame {};
struct WaitUntil {
    std::function<bool()> condition;
};
struct WaitWhile {
    std::function<bool()> condition;
};

class Routine;

// What a suspended routine waits for; checked once per routine step.
struct RoutineWait {
    enum class Kind { NextFrame, ScaledTime, RealTime, EndOfFrame, Condition, Child };
    Kind kind = Kind::NextFrame;
    double until = 0;             // time for the two time kinds
    int64_t frame = 0;            // frame of suspension: never resume in the same frame
    bool nextEndOfFrame = false;  // asked for inside an end-of-frame step
    std::function<bool()> condition;
    std::coroutine_handle<> child;  // a nested routine run in place
};

class Routine {
  public:
    struct promise_type {
        RoutineWait wait;
        std::exception_ptr error;
        std::coroutine_handle<> parent;

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }

        struct Awaiter {
            promise_type* promise;
            RoutineWait wait;
            bool await_ready() const noexcept { return false; }
            void await_suspend(std::coroutine_handle<>) { promise->wait = std::move(wait); }
            void await_resume() const noexcept {}
        };

        Awaiter await_transform(NextFrame);
        Awaiter await_transform(WaitSeconds w);
        Awaiter await_transform(WaitRealtime w);
        Awaiter await_transform(WaitEndOfFrame);
        Awaiter await_transform(WaitUntil w);
        Awaiter await_transform(WaitWhile w);
        Awaiter await_transform(Routine&& child);
        Awaiter await_transform(Routine& child) { return await_transform(std::move(child)); }

        // Any asynchronous operation with isDone(), held by pointer or shared pointer.
        template <class T>
        requires requires(const T& t) {
            { t.isDone() } -> std::convertible_to<bool>;
        }
        Awaiter await_transform(const std::shared_ptr<T>& op) {
            return await_transform(WaitUntil{[op] { return op->isDone(); }});
        }
        template <class T>
        requires requires(const T& t) {
            { t.isDone() } -> std::convertible_to<bool>;
        }
        Awaiter await_transform(T* op) {
            return await_transform(WaitUntil{[op] { return op->isDone(); }});
        }
    };

    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h);
    // A moved-from routine keeps its serial, so the object it was started from can stop it.
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})), serial_(o.serial_) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            Reset();
            handle_ = std::exchange(o.handle_, {});
            serial_ = o.serial_;
        }
        return *this;
    }
    ~Routine() { Reset(); }

    bool valid() const { return static_cast<bool>(handle_); }
    Handle Release() { return std::exchange(handle_, {}); }
    // Unique per coroutine made; 0 for an empty routine.
    uint64_t serial() const { return serial_; }

  private:
    void Reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
    uint64_t serial_ = 0;
};

// Identifies a running routine; 0 is none.
struct RoutineHandle {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    friend bool operator==(RoutineHandle, RoutineHandle) = default;
};

}  // namespace engine
