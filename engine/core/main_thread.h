#pragma once
// The main thread: the one that runs frames (and, until a frame loop says otherwise, the one
// that started the process). Code that must only run there asserts it in debug builds.

namespace engine::MainThread {

// Makes the calling thread the main thread; the frame loop calls it when it starts.
void Set();
bool IsCurrent();

// Debug builds: stops the process with the caller's place when not on the main thread.
// (The builtins give the caller's place; clang 14 has no std::source_location.)
#ifdef NDEBUG
inline void Assert(const char* = nullptr, int = 0, const char* = nullptr) {}
#else
void Assert(const char* file = __builtin_FILE(), int line = __builtin_LINE(),
            const char* function = __builtin_FUNCTION());
#endif

}  // namespace engine::MainThread
