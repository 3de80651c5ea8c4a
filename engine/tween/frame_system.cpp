/*
 * Hooks the shared tween manager into the player's frame loop, after Update, and sends its errors
 * to the log; repeated calls are ignored, which keeps tweens from advancing twice per frame.
 */
#include <string>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/scene/player.h"
#include "engine/tween/tween.h"

namespace engine::tween {

void RegisterFrameSystem() {
    static bool done = false;
    if (done) return;
    done = true;
    Tweens::SetErrorHandler([](std::string_view m) { Log::Exception("tween: " + std::string(m)); });
    Player::AddSystem(Player::Phase::AfterUpdate,
                      [] { Tweens::Update(Time::deltaTime, Time::unscaledDeltaTime); });
}

}  // namespace engine::tween
