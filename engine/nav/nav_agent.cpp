/*
 * Moves enabled agents along planned paths. Enabling puts an agent in one shared list, which the
 * frame system walks after the update phase, calling Step on each entry. SetDestination only
 * records a request; the next Step plans it from wherever the agent then stands, and that same
 * Step begins walking. Walking uses up the front of the corner list, so the remaining distance,
 * the braking and the heading all follow from the corners left.
 */
#include "engine/nav/nav_agent.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/component_types.h"
#include "engine/core/time.h"
#include "engine/math/quaternion.h"
#include "engine/scene/player.h"
#include "engine/scene/transform.h"

namespace engine {

namespace {

std::vector<Ref<NavMeshAgent>>& Agents() {
    static std::vector<Ref<NavMeshAgent>> agents;
    return agents;
}

}  // namespace

// Any earlier entry for this agent goes first, so it is listed once and stepped once a frame.
void NavMeshAgent::OnEnable() {
    auto& list = Agents();
    std::erase_if(list, [this](const Ref<NavMeshAgent>& a) { return !a || a.get() == this; });
    list.emplace_back(this);
}

// The path and destination survive, so an agent enabled again walks on along its old corners.
void NavMeshAgent::OnDisable() {
    std::erase_if(Agents(), [this](const Ref<NavMeshAgent>& a) { return !a || a.get() == this; });
    velocity_ = {};
    currentSpeed_ = 0;
}

bool NavMeshAgent::SetDestination(Vector3 target) {
    if (!isActiveAndEnabled()) return false;
    // A failed plan leaves hasPath_ false, so asking again for the same unreachable point plans
    // again.
    if (hasPath_ && !pathPending_ && target == destination_) return true;
    destination_ = target;
    pathPending_ = true;
    return true;
}

float NavMeshAgent::remainingDistance() const {
    // While a new request is pending, this still measures the previous path.
    if (!hasPath_ || corners_.empty()) return 0;
    float d = Vector3::Distance(transform()->position(), corners_.front());
    for (size_t i = 1; i < corners_.size(); ++i)
        d += Vector3::Distance(corners_[i - 1], corners_[i]);
    return d;
}

void NavMeshAgent::SetIsStopped(bool stopped) {
    stopped_ = stopped;
    if (stopped) {
        velocity_ = {};
        currentSpeed_ = 0;
    }
}

bool NavMeshAgent::isOnNavMesh() const {
    if (!gameObject()) return false;
    NavMeshHit hit;
    return NavMesh::SamplePosition(transform()->position(), hit, kOnMeshDistance, areaMask);
}

bool NavMeshAgent::Warp(Vector3 position) {
    NavMeshHit hit;
    if (!gameObject() || !NavMesh::SamplePosition(position, hit, kWarpDistance, areaMask))
        return false;
    transform()->SetPosition(hit.position);
    ResetPath();
    return true;
}

void NavMeshAgent::ResetPath() {
    corners_.clear();
    hasPath_ = false;
    pathPending_ = false;
    status_ = NavMeshPathStatus::PathInvalid;
    velocity_ = {};
    currentSpeed_ = 0;
}

// The pending flag drops even when planning fails, so an unreachable target costs one search, not
// one every frame. A partial path counts as a path.
void NavMeshAgent::Plan() {
    pathPending_ = false;
    hasPath_ = false;
    corners_.clear();
    const bool found =
        NavMesh::CalculatePath(transform()->position(), destination_, areaMask, scratch_);
    status_ = scratch_.status;
    if (!found || scratch_.corners.empty()) return;
    // The first corner is where the agent stands on the mesh.
    if (scratch_.corners.size() == 1)
        corners_.push_back(scratch_.corners.front());
    else
        corners_.assign(scratch_.corners.begin() + 1, scratch_.corners.end());
    hasPath_ = true;
}

void NavMeshAgent::Turn(Vector3 heading, float deltaTime) {
    // Flattening the heading keeps the agent upright; it turns about the vertical only.
    heading.y = 0;
    if (heading.sqrMagnitude() < 1e-10f || angularSpeed <= 0) return;
    Transform* t = transform();
    t->SetRotation(Quaternion::RotateTowards(t->rotation(), Quaternion::LookRotation(heading),
                                             angularSpeed * deltaTime));
}

void NavMeshAgent::Step(float deltaTime) {
    if (!isActiveAndEnabled()) return;
    if (pathPending_) Plan();
    velocity_ = {};
    // The negated test also catches NaN. A zero-length frame keeps currentSpeed_, so walking
    // resumes at the same pace.
    if (!hasPath_ || stopped_ || corners_.empty() || !(deltaTime > 0)) {
        if (!hasPath_ || stopped_) currentSpeed_ = 0;
        return;
    }
    const float toStop = remainingDistance() - stoppingDistance;
    if (toStop <= 0) {
        currentSpeed_ = 0;  // arrived; the path stays until another is asked for
        return;
    }
    // Up to speed, and no faster than lets the agent, slowing by its acceleration frame by
    // frame, come to rest at the stopping point: v dt / 2 + v^2 / 2a = the distance left.
    float wanted = std::max(speed, 0.0f);
    if (acceleration > 0) {
        const float a = acceleration, h = deltaTime / 2;
        // This solves the equation above for v. With acceleration 8, dt 0.02 and 0.25 left, v is
        // about 1.92.
        wanted = std::min(wanted, a * (std::sqrt(h * h + 2 * toStop / a) - h));
        const float change = acceleration * deltaTime;
        currentSpeed_ = std::clamp(wanted, currentSpeed_ - change, currentSpeed_ + change);
    } else {
        currentSpeed_ = wanted;
    }
    // The cap prevents overshooting the stopping point when the speed cannot drop fast enough.
    float step = std::min(currentSpeed_ * deltaTime, toStop);
    Transform* t = transform();
    const Vector3 start = t->position();
    Vector3 pos = start, heading;
    // One step may round several corners: with 0.5 to go and a corner 0.2 away, 0.3 carries on
    // toward the next. The last corner is never erased, so front() stays valid.
    while (step > 0) {
        const Vector3 to = corners_.front() - pos;
        const float d = to.magnitude();
        if (d > step) {
            heading = to / d;
            pos += heading * step;
            break;
        }
        if (d > 0) heading = to / d;
        pos = corners_.front();
        step -= d;
        if (corners_.size() == 1) break;
        corners_.erase(corners_.begin());
    }
    t->SetPosition(pos);
    velocity_ = (pos - start) / deltaTime;
    Turn(heading, deltaTime);
}

void NavMeshAgent::StepAll(float deltaTime) {
    auto& list = Agents();
    for (size_t i = 0; i < list.size(); ++i)
        if (NavMeshAgent* a = list[i].get()) a->Step(deltaTime);
}

void RegisterNavTypes() {
    ComponentTypes::Register<NavMeshAgent>();
    ComponentTypes::Register<NavMeshObstacle>();
}

// A second registration would step every agent twice a frame.
void RegisterNavFrameSystem() {
    static bool done = false;
    if (done) return;
    done = true;
    Player::AddSystem(Player::Phase::AfterUpdate, [] { NavMeshAgent::StepAll(Time::deltaTime); });
}

void ResetNavAgents() {
    Agents().clear();
}

}  // namespace engine
