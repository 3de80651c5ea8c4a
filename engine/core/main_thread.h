#pragma once
// The main thread: the one that runs frames (and, until a frame loop says otherwise, the one
// that started the process). Code that must only run there asserts it in debug builds.

#include <source_location>

namespace engine::MainThread {

// Makes the calling thread the main thread; the frame loop calls it when it starts.
void Set();
bool IsCurrent();

// Debug builds: stops the process with the caller's place when not on the main thread.
#ifdef NDEBUG
inline void Assert(std::source_location = std::source_location::current()) {}
#else
void Assert(std::source_location where = std::source_location::current());
#endif

}  // namespace engine::MainThread
