/*
 * Moves projectiles and effects frame by frame. Start, where a mover has one, turns settings into
 * working values such as a distance, a direction or a random curve; Update then advances by the
 * frame time, writes the transform and raises the end event through Raise. No mover stops or
 * destroys itself at the end, so whoever handles the event has to remove it. Curves are read in
 * two ways: the bullet and the fly-to-target mover pass a share from 0 to 1, the others pass
 * seconds.
 */
#include "client/minigames/barrage_movers.h"

#include <algorithm>

#include "engine/core/time.h"
#include "engine/math/mathf.h"
#include "engine/math/quaternion.h"
#include "engine/math/random.h"
#include "engine/scene/transform.h"

namespace corva {

using engine::Quaternion;
using engine::Vector3;

namespace barrage {

// The length test comes first because back() on an empty key list is undefined.
float LastKeyTime(const engine::AnimationCurve& curve) {
    return curve.length() > 0 ? curve.keys().back().time : 0.0f;
}

// Interpolates from x, so order does not matter: for {5, 2} a draw of 0.5 gives 5 - 3 * 0.5 = 3.5.
float RandomIn(engine::Vector2 range) {
    // The engine's own draw gives min for a reversed range; authored ranges may be reversed.
    return range.x + (range.y - range.x) * engine::Random::Range(0.0f, 1.0f);
}

// The engine's whole-number draw leaves out its upper bound, hence b + 1: (0, 359) can give 359
// but not 360. b must be below the largest int.
int RandomWhole(int a, int b) {
    return engine::Random::Range(a, b + 1);
}

namespace {
// An event nobody has set is skipped, so movers need not test for one.
void Raise(const MoverEvent& event, const std::string& id) {
    if (event) event(id);
}
}  // namespace

}  // namespace barrage

using barrage::LastKeyTime;
using barrage::Raise;

// In target mode the distance and the yaw are worked out from the two points, overwriting
// forwardAngle; from (0, 0, 0) to (3, 0, 4) the way is 5. Otherwise the shot stays where it was
// placed and uses the given angle and targetDistance.
void BarrageShotBullet::Start() {
    engine::Transform* t = transform();
    if (isTargetPosition) {
        t->SetPosition(startPos);
        totalDistance = Vector3::Distance(startPos, targetPosition);
        const Vector3 dir = (targetPosition - startPos).normalized();
        forwardAngle = Quaternion::FromToRotation(Vector3::forward(), dir).eulerAngles().y;
    } else {
        totalDistance = targetDistance;
    }
    t->SetLocalEulerAngles({0, forwardAngle, 0});
    // If rotateTarget is a child of the shot, the negated yaw cancels the turn just given to the
    // parent, so the child keeps the same 60 degree tilt whichever way the shot flies.
    if (rotateTarget) rotateTarget->SetLocalEulerAngles({60, -forwardAngle, 0});
}

void BarrageShotBullet::Update() {
    engine::Transform* t = transform();
    const float dt = engine::Time::deltaTime;
    // The last step is cut to what is left: at speed 10 and 0.05 s a step is 0.5, but with 0.2 to
    // go it is 0.2. The lower bound keeps the shot from moving backwards once the distance is used
    // up.
    const float step = std::max(0.0f, std::min(speed * dt, totalDistance - moveDistance));
    moveDistance += step;
    t->SetPosition(t->position() + t->forward() * step);
    // A shot of no length is done: its curve is read at its end.
    const float share = totalDistance > 0 ? moveDistance / totalDistance : 1.0f;
    Vector3 local = t->localPosition();
    // Local height comes from the curve alone and replaces whatever the step or the start position
    // put there.
    local.y = moveCurve.Evaluate(share);
    t->SetLocalPosition(local);
    if (isCanRotate && rotateTarget) {
        Vector3 e = rotateTarget->localEulerAngles();
        e.z += rotateSpeed * dt;
        rotateTarget->SetLocalEulerAngles(e);
    }
    if (moveDistance >= totalDistance)
        Raise(isTargetPosition ? onArriveTargetEvent : onAutoDestroyEvent, id);
}

void BarrageShotCircleEject::Start() {
    if (followTrf) transform()->SetPosition(followTrf->position());
    moveDir =
        Quaternion::AngleAxis(static_cast<float>(barrage::RandomWhole(0, 359)), Vector3::up()) *
        Vector3::forward();
}

void BarrageShotCircleEject::Update() {
    // A lost leader ends the motion just as a used-up bounce count does. The test precedes the
    // move, so the object stands still while the event is raised.
    if (!followTrf || useJumpCount >= jumpCount) {
        Raise(onJumpFinishEvent, id);
        return;
    }
    engine::Transform* t = transform();
    const Vector3 pos = t->position() + moveDir * (speed * engine::Time::deltaTime);
    t->SetPosition(pos);
    const Vector3 centre = followTrf->position();
    const Vector3 out = pos - centre;
    // The direction test keeps one crossing from counting twice. With radius 10, an object at 10.5
    // is turned inward; if it is still at 10.1 a frame later, its direction points inward, the dot
    // product is negative and no bounce is added.
    if (out.magnitude() >= radius && Vector3::Dot(moveDir, out.normalized()) >= 0) {
        ++useJumpCount;
        // Aims at the centre, turned by -40 to 39 whole degrees, so bounces vary but still lead
        // back inside.
        moveDir = Quaternion::AngleAxis(static_cast<float>(barrage::RandomWhole(-40, 39)),
                                        Vector3::up()) *
                  (centre - pos).normalized();
    }
}

void BarrageShotFlurryBoost::Start() {
    if (!followTrf) return;
    // Half the initial offset becomes the orbit: an object placed 4 units to the side circles at
    // 2.
    posOffset = (transform()->position() - followTrf->position()) / 2.0f;
    // The lower bound drops with a small maxHigh so the range stays in order: 6 draws from 1.5 to
    // 6, while 1 gives exactly 1.
    const float h = engine::Random::Range(std::min(1.5f, maxHigh), maxHigh);
    // Both default curves share h, so the fall (0.2 s) begins at the height where the rise (0.5 s)
    // ended.
    if (upCurve.length() == 0) upCurve = engine::AnimationCurve{{0, 0, 0, 0}, {0.5f, h, 0, 0}};
    if (downCurve.length() == 0) downCurve = engine::AnimationCurve{{0, h, 0, 0}, {0.2f, 0, 0, 0}};
}

void BarrageShotFlurryBoost::Update() {
    if (!followTrf) return;
    engine::Transform* t = transform();
    const float dt = engine::Time::deltaTime;
    const Vector3 leader = followTrf->position();
    t->SetPosition(leader + posOffset);
    t->RotateAround(leader, Vector3::up(), comRotateSpeed * dt);
    // The turned offset is kept, so the orbit goes on around the leader instead of turning
    // one frame's angle away from the same place every frame.
    const Vector3 turned = t->position() - leader;
    posOffset = {turned.x, posOffset.y, turned.z};
    t->Rotate(Vector3::up(), selfRotateSpeed * dt, engine::Space::Self);
    float height = flyHigh;
    // The rise stores its final height in flyHigh, which then serves as the height while holding.
    // Nothing here leaves stage 1; StartDown does, and it resets curTime so that the down curve is
    // read from its beginning.
    if (stage == 0) {
        height = upCurve.Evaluate(curTime);
        if (curTime >= LastKeyTime(upCurve)) {
            flyHigh = height;
            stage = 1;
        }
    } else if (stage == 2) {
        height = downCurve.Evaluate(curTime);
    }
    Vector3 p = t->position();
    p.y = height;
    t->SetPosition(p);
    // Tested before the clock advances, so the object already stands at the curve's last height
    // when the event is raised.
    if (stage == 2 && curTime >= LastKeyTime(downCurve)) Raise(onDownFinishEvent, id);
    curTime += dt;
}

void BarrageShotFly::Update() {
    curTime += engine::Time::deltaTime;
    engine::Transform* t = transform();
    // Computed afresh from startPos instead of added up, so frame times cause no drift. The
    // forward axis is read each frame, so turning the object swings its whole path.
    t->SetPosition(startPos + t->forward() * moveCure.Evaluate(curTime));
    if (curTime >= LastKeyTime(moveCure)) Raise(onFlyFinishEvent, id);
}

void BarrageShotFlyToTarget::Start() {
    transform()->SetPosition(startPos);
    curDir = (targetPos - startPos).normalized();
    distance = Vector3::Distance(targetPos, startPos);
    // No speed or no way to go: the flight is over at once.
    needTime = speed > 0 ? distance / speed : 0.0f;
}

void BarrageShotFlyToTarget::Update() {
    const float dt = engine::Time::deltaTime;
    curTime += dt;
    const float t = needTime > 0 ? std::min(1.0f, curTime / needTime) : 1.0f;
    const float h = highCure.Evaluate(t);
    engine::Transform* tr = transform();
    const Vector3 old = tr->position();
    // The step's own height is dropped below in favour of the curve. The end is decided by time,
    // not position: 10 units at speed 20 finish after 0.5 s.
    const Vector3 next = old + curDir * std::min(Vector3::Distance(old, targetPos), speed * dt);
    const Vector3 now{next.x, h, next.z};
    const Vector3 heading = (now - old).normalized();
    // A frame without movement has no direction, so the old heading is kept.
    if (heading.sqrMagnitude() > 0) tr->SetForward(heading);
    tr->SetPosition(now);
    if (t >= 1) Raise(onFlyFinishEvent, id);
}

void BarrageShotFollowBullet::Start() {
    transform()->SetPosition(startPos);
}

void BarrageShotFollowBullet::Update() {
    if (!targetTrf) {
        Raise(onAutoDestroyEvent, id);
        return;
    }
    engine::Transform* t = transform();
    const Vector3 goal = targetTrf->position();
    const float d = Vector3::Distance(t->position(), goal);
    // Checked before and after the step. The first covers a shot that is already there, the second
    // one that arrives in this frame, and both return before steering towards a goal that may have
    // no direction left.
    if (d <= 0.05f) {
        Raise(onArriveTargetEvent, id);
        return;
    }
    // Moves along its own heading, not straight at the goal. Steering comes after the step, so it
    // takes effect in the next frame.
    t->SetPosition(t->position() + t->forward() * std::min(speed * engine::Time::deltaTime, d));
    if (Vector3::Distance(t->position(), goal) <= 0.05f) {
        Raise(onArriveTargetEvent, id);
        return;
    }
    const Quaternion aim =
        Quaternion::FromToRotation(Vector3::forward(), (goal - t->position()).normalized());
    t->SetRotation(Quaternion::RotateTowards(t->rotation(), aim, rotateSpeed));
}

void BarrageShotParabolaStone::Start() {
    moveTime = barrage::RandomIn(endOffsetTime);
    const float midTime = barrage::RandomIn(midOffsetTime);
    const float midValue = barrage::RandomIn(midOffsetY);
    // Each key is time, height, tangent in, tangent out: the stone leaves steeply upwards, levels
    // off at the middle key and comes down steeply at the end.
    moveCurve = engine::AnimationCurve{
        {0, startOffsetY, 0, 15}, {midTime, midValue, 0, 0}, {moveTime, endOffsetY, -12, 0}};
    moveDis = barrage::RandomIn(moveDistanceRange);
    // Kept from the start because Update turns the stone along its path with LookAt; reading
    // forward again there would bend the flight.
    moveForward = transform()->forward();
    transform()->SetPosition(startPos + Vector3{0, startOffsetY, 0});
}

void BarrageShotParabolaStone::Update() {
    curTime += engine::Time::deltaTime;
    const float t = moveTime > 0 ? std::min(1.0f, curTime / moveTime) : 1.0f;
    // The way forward grows evenly with the share of time, while the height curve is read in
    // seconds, matching its keys.
    const Vector3 p =
        startPos + moveForward * (t * moveDis) + Vector3{0, moveCurve.Evaluate(curTime), 0};
    engine::Transform* tr = transform();
    // Looking at the point it stands on would drop its heading.
    if ((p - tr->position()).sqrMagnitude() > 0) tr->LookAt(p);
    tr->SetPosition(p);
    if (t >= 1) Raise(onArriveTargetEvent, id);
}

void BarrageShotTargetFollow::Start() {
    // A world-space offset: the target's turning does not swing the follower around it. Without a
    // target, Update leaves the object where it is.
    offset = target ? transform()->position() - target->position() : Vector3::zero();
}

void BarrageShotTargetFollow::Update() {
    if (target) transform()->SetPosition(target->position() + offset);
}

}  // namespace corva
