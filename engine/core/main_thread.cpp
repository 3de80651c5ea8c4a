#include "engine/core/main_thread.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace engine::MainThread {

namespace {
// Static initialisation runs on the thread that starts the process.
std::atomic<std::thread::id> sMain{std::this_thread::get_id()};
}  // namespace

void Set() {
    sMain.store(std::this_thread::get_id());
}

bool IsCurrent() {
    return std::this_thread::get_id() == sMain.load();
}

#ifndef NDEBUG
void Assert(const char* file, int line, const char* function) {
    if (IsCurrent()) return;
    // Not through the log: the log itself hands lines of other threads to the main thread.
    std::fprintf(stderr, "%s:%d: %s: main thread only, called from another thread\n", file, line,
                 function);
    std::abort();
}
#endif

}  // namespace engine::MainThread
