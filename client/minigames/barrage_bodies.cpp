/*
 * Moves two kinds of scene object each frame: a body that follows a target through a navigation
 * agent, and a pickup drawn to a magnet. The body's agent and obstacle exclude each other through
 * their setters, and its collision events pass to callbacks. The pickup's progress is kept in
 * flags that Update sets but does not clear: caught within reach, pushed back along a curve, then
 * pulled in until the magnet is told of its arrival.
 */
#include "client/minigames/barrage_bodies.h"

#include <algorithm>

#include "engine/core/time.h"
#include "engine/math/quaternion.h"
#include "engine/physics/physics.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"

namespace corva {

using engine::Quaternion;
using engine::Vector3;

void BarrageShotColliderController::Init() {
    // Later calls do nothing. References set beforehand are kept; only empty ones are looked up on
    // the object.
    if (isInit_) return;
    isInit_ = true;
    engine::GameObject* go = gameObject();
    if (!myCollider_)
        myCollider_ = engine::Ref<engine::Collider>(go->GetComponent<engine::Collider>());
    if (!agent) agent = engine::Ref<engine::NavMeshAgent>(go->GetComponent<engine::NavMeshAgent>());
    if (!obstacle)
        obstacle =
            engine::Ref<engine::NavMeshObstacle>(go->GetComponent<engine::NavMeshObstacle>());
    if (agent) agent->stoppingDistance = 0.1f;
    if (obstacle) obstacle->SetEnabled(false);
}

void BarrageShotColliderController::SetColiderEnable(bool b) {
    if (myCollider_) myCollider_->SetEnabled(b);
}

// The obstacle goes off before the agent comes on, and the obstacle's setter mirrors this. Each
// calls the other only when enabling, and with false, so they cannot recurse.
void BarrageShotColliderController::SetAgentEnable(bool b) {
    if (!agent) return;
    if (b) SetObstacleEnable(false);
    agent->SetEnabled(b);
}

void BarrageShotColliderController::SetObstacleEnable(bool b) {
    if (!obstacle) return;
    if (b) SetAgentEnable(false);
    obstacle->SetEnabled(b);
}

float BarrageShotColliderController::GetTargetDistance() const {
    if (!targetTrf) return 0;
    return Vector3::Distance(transform()->position(), targetTrf->position());
}

void BarrageShotColliderController::Update() {
    engine::Transform* t = transform();
    const float dt = engine::Time::deltaTime;
    if (targetTrf) {
        const Vector3 goal = targetTrf->position();
        if (autoLocation) {
            targetDistance = Vector3::Distance(t->position(), goal);
            // A body left too far behind is put down again on the target's forward side. With
            // autoLocationDistance 30 it jumps when beyond 30 and lands at most 25 away, so it
            // does not jump again at once.
            if (targetDistance > autoLocationDistance) {
                const float turn = static_cast<float>(barrage::RandomWhole(-90, 89));
                Vector3 dir = (Quaternion::AngleAxis(turn, Vector3::up()) * targetTrf->forward())
                                  .normalized();
                dir.y = 0;
                t->SetPosition(goal + dir * (autoLocationDistance - 5));
            }
        }
        if (!forbidRot && speed == 0) t->LookAt(goal);
        if (agent && agent->enabled()) {
            agent->speed = forbidMove ? 0 : speed;
            const Vector3 to = goal - t->position();
            // Facing more than 90 degrees away from the target cuts the speed to a fifth, 5
            // becoming 1. The length test keeps a zero vector out of LookRotation.
            if (to.magnitude() > 0 && repelledTime <= 0 &&
                Quaternion::Angle(t->rotation(), Quaternion::LookRotation(to)) > 90)
                agent->speed = forbidMove ? 0 : speed * 0.2f;
            agent->SetDestination(goal);
        }
    }
    // Runs without a target too, in whole frames: 0.05 left at 0.02 a frame makes three moves.
    if (repelledTime > 0) {
        t->SetPosition(t->position() + repelled * dt);
        repelledTime -= dt;
    }
}

void BarrageShotColliderController::OnCollisionEnter(const engine::Collision& c) {
    if (onCollisionEnter) onCollisionEnter(c);
}
void BarrageShotColliderController::OnCollisionStay(const engine::Collision& c) {
    if (onCollisionStay) onCollisionStay(c);
}
void BarrageShotColliderController::OnCollisionExit(const engine::Collision& c) {
    if (onCollisionExit) onCollisionExit(c);
}
void BarrageShotColliderController::OnTriggerEnter(engine::Collider& other) {
    if (onTriggerEnter) onTriggerEnter(&other);
}
void BarrageShotColliderController::OnTriggerExit(engine::Collider& other) {
    if (onTriggerExit) onTriggerExit(&other);
}

void BarrageShotColliderController::OnDestroy() {
    onCollisionEnter = onCollisionStay = onCollisionExit = nullptr;
    onTriggerEnter = onTriggerStay = onTriggerExit = nullptr;
}

float BarrageShotExpMagnet::GetDistance(Vector3 pos) const {
    return Vector3::Distance(pos, transform()->position());
}

Vector3 BarrageShotExpMagnet::GetForward(Vector3 pos) const {
    return (transform()->position() - pos).normalized();
}

void BarrageShotExpMagnet::ArriveMe(BarrageShotExp* exp) {
    if (onArriveExp) onArriveExp(exp);
}

// Needs targetMagnet to be set; both callers check it.
void BarrageShotExp::TakeStart() {
    started_ = true;
    startDis_ = targetMagnet->GetDistance(transform()->position());
    startPos_ = transform()->position();
}

void BarrageShotExp::Start() {
    if (targetMagnet) TakeStart();
}

void BarrageShotExp::Update() {
    if (!targetMagnet) return;
    // A magnet given after the start: its first frame stands in for the start.
    if (!started_) TakeStart();
    BarrageShotExpMagnet& magnet = *targetMagnet;
    engine::Transform* t = transform();
    const float dt = engine::Time::deltaTime;
    const float dist = magnet.GetDistance(t->position());
    const float reach = lockDistance ? magnet.minRadius : magnet.radius;
    // Reach decides only the first catch. Once isMagent_ is set, the pickup follows however far
    // the magnet moves away.
    const bool inReach = dist <= reach && dist > minDis;
    if (inReach || isMagent_) {
        isMagent_ = true;
        if (repelFinish_) {
            // Radius 8 and distance 2 give 0.25, so the move curve is read at 0.75; at or beyond
            // the radius it is read at 0.
            const float k = magnet.radius > 0 ? std::min(1.0f, dist / magnet.radius) : 0.0f;
            // A pickup that started nearer than scaleDis uses its start distance, so the scale
            // curve begins at 0 and not partway.
            const float near = std::min(startDis_, scaleDis);
            const float s =
                dist <= scaleDis ? (near > 0 ? std::min(1.0f, dist / near) : 0.0f) : 1.0f;
            // Never past the magnet: a step longer than what is left would circle it.
            const float step = std::min(moveCurve.Evaluate(1 - k) * dt, dist);
            t->SetPosition(t->position() + magnet.GetForward(t->position()) * step);
            const float scale = scaleCurve.Evaluate(1 - s);
            t->SetLocalScale({scale, scale, scale});
        } else {
            startRepel_ = true;
        }
    }
    if (startRepel_ && !repelFinish_) {
        const Vector3 d = magnet.GetForward(t->position());
        // Offsets are taken from startPos_ and not added up, so frame length does not build up
        // error. Pulling begins in the next Update, as its branch comes earlier.
        repelTime_ += dt;
        const float end = barrage::LastKeyTime(repelCurve);
        if (repelTime_ > end) {
            t->SetPosition(startPos_ - d * repelCurve.Evaluate(end));
            repelFinish_ = true;
        } else {
            t->SetPosition(startPos_ - d * repelCurve.Evaluate(repelTime_));
        }
    }
    // Measured again after the move, and reported every frame the pickup stays this near with a
    // magnet set.
    if (repelFinish_ && magnet.GetDistance(t->position()) <= minDis) magnet.ArriveMe(this);
}

}  // namespace corva
