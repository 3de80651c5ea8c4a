/*
 * Runs once however often it is called: web errors then go to the log, and queued completions run
 * in the FrameStart phase.
 */
#include <string>

#include "engine/core/log.h"
#include "engine/scene/player.h"
#include "engine/web/web_request.h"

namespace engine::web {

void RegisterFrameSystem() {
    static bool done = false;
    if (done) return;
    done = true;
    SetErrorHandler([](std::string_view m) { Log::Error("web: " + std::string(m)); });
    Player::AddSystem(Player::Phase::FrameStart, [] { PumpCompletions(); });
}

}  // namespace engine::web
