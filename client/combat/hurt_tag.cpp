/*
 * Everything runs from one clock, curTime: StartAnim zeroes it and picks the rise, and Update
 * turns it into one fraction for the height and another for the scale.
 */
#include "client/combat/hurt_tag.h"

#include <algorithm>

#include "client/combat/skill_timeline.h"
#include "engine/core/time.h"
#include "engine/math/random.h"
#include "engine/scene/game_object.h"

namespace corva {

void HurtTag::SetText(const std::string& t) {
    if (textMesh) textMesh->SetText(t);
}

void HurtTag::SetColor(engine::Color c) {
    if (textMesh) textMesh->SetColor(c);
}

void HurtTag::StartAnim() {
    curTime = 0;
    // Between the two, in either order.
    moveOffset = {0, offsetMin + (offsetMax - offsetMin) * engine::Random::value(), 0};
    // Placed at once, so the tag does not show at its previous spot until the next Update.
    if (followTarget) transform()->SetPosition(followTarget->position());
    transform()->SetLocalScale(startScale);
}

void HurtTag::Update() {
    if (!followTarget) {
        DeliverAction(onDisableCallback, "HurtTag: callback failed: ");
        return;
    }
    curTime += engine::Time::deltaTime;
    // With moveTime 1.5, curTime 0.75 gives 0.5, half the chosen rise; a length of zero or less
    // counts as finished.
    const float move = moveTime > 0 ? std::min(curTime / moveTime, 1.0f) : 1.0f;
    transform()->SetPosition(followTarget->position() + moveOffset * move);
    const float grow = scaleTime > 0 ? std::min(curTime / scaleTime, 1.0f) : 1.0f;
    transform()->SetLocalScale(engine::Vector3::Lerp(startScale, endScale, grow));
    if (curTime >= moveTime) {
        DeliverAction(onDisableCallback, "HurtTag: callback failed: ");
        if (autoDestroy) engine::Destroy(this);
    }
}

}  // namespace corva
