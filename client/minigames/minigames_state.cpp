#include "client/minigames/minigames_state.h"

#include "client/minigames/vorn_war_thread_pool.h"

namespace corva {

void ResetMinigamesState() {
    // The pool itself is a singleton: the core reset disposes it (stopping its workers).
    VornWarThreadPool::sMaxWorkers = 0;
}

}  // namespace corva
