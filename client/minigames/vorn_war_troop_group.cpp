/*
 * Marches a troop group along its line's control points and moves each member towards its own slot
 * beside the point ahead. The march lives in a VornWarGroupState shared with queued worker steps,
 * and its lock guards everything but the atomic pending count. With useThread set, Update queues a
 * step and copies the latest results to the transform; otherwise it steps the group itself, and
 * members advance when they are asked for. SetMarchLine restarts the march and raises the
 * generation, which makes steps queued for the old line void.
 */
#include "client/minigames/vorn_war_troop_group.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "client/minigames/vorn_war_thread_pool.h"
#include "engine/core/time.h"
#include "engine/scene/transform.h"

namespace corva {

using engine::Quaternion;
using engine::Vector3;

namespace vorn_war {

// Moves g towards point curIndex + 1 and returns the facing, or nothing when there is no move to
// make: no points, a negative index, or the last point reached. The caller holds the group's lock.
std::optional<Quaternion> GroupStep(VornWarGroupState& s, Vector3& g, float dt) {
    const auto& pts = s.marchLine.ctrlPoints;
    const int n = static_cast<int>(pts.size());
    if (n == 0) return std::nullopt;
    const int k = s.curIndex;
    if (k < 0) return std::nullopt;
    if (k < n - 1) {
        const Vector3 target = pts[static_cast<size_t>(k + 1)].pos;
        s.curDir = (target - g).normalized();
        const Quaternion facing = Quaternion::LookRotation(s.curDir);
        const float d = (target - g).magnitude();
        const float move = s.moveSpeed * dt;
        // The move is cut to the distance left, so the group does not overshoot. With speed 2, dt
        // 0.5 and 0.4 to go, it moves 0.4 and the index advances; the unused 0.6 is not carried
        // into the next segment.
        g = g + s.curDir * std::min(move, d);
        if (d < move) s.curIndex = k + 1;
        return facing;
    }
    // Reached on the step after the index gets to the last point, so arrival is flagged one step
    // later than the move that ended there.
    s.IsArrived = true;
    return std::nullopt;
}

// Moves member i towards its slot: the target point plus the member's offset turned to the
// direction f. The group's curIndex picks the target, so members turn to the next point when the
// group does, wherever they are themselves. Position and rotation are left alone when the index or
// the member is out of range.
void MemberStep(const VornWarGroupState& s, int i, Vector3& p, Quaternion* r, float dt,
                bool withZeroTest) {
    const auto& pts = s.marchLine.ctrlPoints;
    const int n = static_cast<int>(pts.size());
    const int k = s.curIndex;
    if (i < 0 || i >= s.memberCount) return;
    Vector3 origin, f, offset;
    auto P = [&](int j) { return pts[static_cast<size_t>(j)].pos; };
    // The index i is below memberCount, the first point's offset count, and CheckMarchLine refused
    // lines where a later point has fewer. That is what keeps this access in range.
    auto Sub = [&](int j) { return pts[static_cast<size_t>(j)].subPoss[static_cast<size_t>(i)]; };
    // With 4 points and curIndex 0, the slot is at point 1, turned along the segment from 1 to 2,
    // so members form up for the leg to come.
    if (k >= 0 && k < n - 2) {
        origin = P(k + 1);
        f = (P(k + 2) - P(k + 1)).normalized();
        offset = Sub(k + 1);
    } else if (k >= 0 && k == n - 2) {
        origin = P(k + 1);
        // The target is the last point and has no next segment, so the direction from the member
        // to that point stands in.
        f = (P(k + 1) - p).normalized();
        offset = Sub(k + 1);
    } else if (k >= 0 && k == n - 1) {
        f = (P(k) - p).normalized();
        // A member exactly on the last point has no direction to turn its offset by; with the test
        // on, it stays put.
        if (withZeroTest && f.sqrMagnitude() == 0.0f) return;
        origin = P(k);
        offset = Sub(k);
    } else {
        return;
    }
    const Vector3 slot = origin + Quaternion::LookRotation(f) * offset;
    const float d = (slot - p).magnitude();
    const Vector3 u = (slot - p).normalized();
    p = p + u * std::min(d, s.moveSpeed * dt);
    // A member already on its slot keeps its last rotation, as a zero direction gives no facing.
    if (r && u.sqrMagnitude() != 0.0f) *r = Quaternion::LookRotation(u);
}

// Needs the group's lock, which the worker's loop takes. It touches only the shared state and no
// transform; Update copies the result over on its own thread.
void WorkerStep(VornWarGroupState& s, float dt) {
    if (s.marchLine.ctrlPoints.empty()) return;
    Vector3 g = s.curLocalPosition;
    // The group goes first, so members already use the index it may have advanced. On arrival
    // there is no facing and the last rotation stays.
    if (auto facing = GroupStep(s, g, dt)) s.curRotation = *facing;
    s.curLocalPosition = g;
    const int m = std::min(s.memberCount, static_cast<int>(s.curSubTrfList.size()));
    for (int i = 0; i < m; ++i) {
        VornWarTrfInfo& t = s.curSubTrfList[static_cast<size_t>(i)];
        MemberStep(s, i, t.Pos, &t.Rot, dt, true);
    }
}

}  // namespace vorn_war

std::optional<std::string> CheckMarchLine(const VornWarBuildMarchLine& line) {
    if (line.ctrlPoints.empty()) return std::nullopt;
    // The first point sets the member count. If it has 3 offsets, a later point with 5 passes and
    // its last two go unused, while one with 2 is refused.
    const size_t m = line.ctrlPoints.front().subPoss.size();
    auto finite = [](Vector3 v) {
        return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
    };
    for (size_t j = 0; j < line.ctrlPoints.size(); ++j) {
        const auto& pt = line.ctrlPoints[j];
        if (pt.subPoss.size() < m)
            return "control point " + std::to_string(j) + " has " +
                   std::to_string(pt.subPoss.size()) + " member offsets, the first has " +
                   std::to_string(m);
        if (!finite(pt.pos)) return "control point " + std::to_string(j) + " is not finite";
        for (const Vector3& o : pt.subPoss)
            if (!finite(o))
                return "a member offset of control point " + std::to_string(j) + " is not finite";
    }
    return std::nullopt;
}

VornWarTroopGroup::VornWarTroopGroup() : state_(std::make_shared<VornWarGroupState>()) {}

// The copy gets a state of its own with just the speed carried over; sharing the state would make
// both groups march as one. The line and progress are not copied.
VornWarTroopGroup::VornWarTroopGroup(const VornWarTroopGroup& other)
    : Component(), useThread(other.useThread), state_(std::make_shared<VornWarGroupState>()) {
    state_->moveSpeed = other.moveSpeed();
}

VornWarTroopGroup::~VornWarTroopGroup() {
    // Steps still queued keep the state alive and see it destroyed.
    std::lock_guard l(state_->lock);
    state_->destroyed = true;
}

void VornWarTroopGroup::ReleaseWorker() {
    curTaskThread.reset();
    releaseWhenIdle_ = false;
}

void VornWarTroopGroup::SetMarchLine(const VornWarBuildMarchLine& line) {
    // Checked before anything changes, so a refused line leaves the current march as it was.
    if (auto why = CheckMarchLine(line))
        throw std::invalid_argument("VornWarTroopGroup.SetMarchLine: the line '" + line.key +
                                    "' cannot be marched: " + *why);
    // The worker can be let go even with steps still queued: they carry the old generation, so
    // their order against the new line's steps does not matter.
    ReleaseWorker();
    engine::Transform* tr = transform();
    std::lock_guard l(state_->lock);
    VornWarGroupState& s = *state_;
    ++s.generation;  // steps queued for the old line do nothing
    s.marchLine = line;
    s.IsArrived = false;
    s.curSubPosList.clear();
    s.curSubTrfList.clear();
    s.memberCount = 0;
    // An empty line leaves the group where it stands, with no members; the step functions return
    // early for it.
    if (line.ctrlPoints.empty()) return;
    s.memberCount = static_cast<int>(line.ctrlPoints.front().subPoss.size());
    s.curIndex = 0;
    const Vector3 p0 = line.ctrlPoints.front().pos;
    tr->SetLocalPosition(p0);
    s.curLocalPosition = p0;
    // Member places in the group's parent space, where the line's points are.
    const Quaternion rot = tr->localRotation();
    const Vector3 scale = tr->localScale();
    for (const Vector3& o : line.ctrlPoints.front().subPoss) {
        // With p0 at (10, 0, 0), no rotation, a scale of 2 and an offset of (1, 0, 0), the member
        // starts at (12, 0, 0).
        const Vector3 p = p0 + rot * Vector3::Scale(scale, o);
        // Both lists start from the same places but advance apart: GetMemberVector moves this one,
        // the other member steps move curSubTrfList.
        s.curSubPosList.push_back(p);
        s.curSubTrfList.push_back({p, Quaternion::identity()});
    }
}

int VornWarTroopGroup::CheckedIndex(int index, size_t size) const {
    if (index < 0 || static_cast<size_t>(index) >= size)
        throw std::out_of_range("VornWarTroopGroup: member index " + std::to_string(index) +
                                " is outside the " + std::to_string(size) + " members");
    return index;
}

VornWarTrfInfo VornWarTroopGroup::GetMemberPosAndRot(int index) {
    std::lock_guard l(state_->lock);
    VornWarGroupState& s = *state_;
    VornWarTrfInfo& t =
        s.curSubTrfList[static_cast<size_t>(CheckedIndex(index, s.curSubTrfList.size()))];
    // Without threads, reading is what moves the member, by one frame's distance per call, so a
    // second call in the same frame moves it again. With threads this just returns what the worker
    // left.
    if (!useThread) vorn_war::MemberStep(s, index, t.Pos, &t.Rot, engine::Time::deltaTime, true);
    return t;
}

Vector3 VornWarTroopGroup::GetMemberVector(int index) {
    std::lock_guard l(state_->lock);
    VornWarGroupState& s = *state_;
    Vector3& p = s.curSubPosList[static_cast<size_t>(CheckedIndex(index, s.curSubPosList.size()))];
    // Moves the member whatever useThread says, and without a rotation or the zero test.
    vorn_war::MemberStep(s, index, p, nullptr, engine::Time::deltaTime, false);
    return p;
}

Vector3 VornWarTroopGroup::GetDir() {
    return curDir();
}

void VornWarTroopGroup::ExecSubPosAndRot(int index, float dt) {
    std::lock_guard l(state_->lock);
    VornWarGroupState& s = *state_;
    VornWarTrfInfo& t =
        s.curSubTrfList[static_cast<size_t>(CheckedIndex(index, s.curSubTrfList.size()))];
    vorn_war::MemberStep(s, index, t.Pos, &t.Rot, dt, true);
}

void VornWarTroopGroup::AddThreadTask() {
    // Read when queueing and carried in the task, so a step that runs late still covers the frame
    // it was queued for.
    const float dt = engine::Time::deltaTime;
    VornWarThreadPool* pool = VornWarThreadPool::GetInstance();
    if (!pool->IsInit()) pool->InitThreadCount(8);
    // A disable asked for a new worker: swap only once the old one has run every step
    // queued on it, so the group's steps keep their order.
    if (releaseWhenIdle_ && state_->pending.load() == 0) ReleaseWorker();
    if (!curTaskThread) {
        curTaskThread = pool->GetOneTaskThread();
        releaseWhenIdle_ = false;
        // With no worker to be had, this frame's step is skipped and the next Update tries again.
        if (!curTaskThread) return;
    }
    uint64_t generation;
    {
        std::lock_guard l(state_->lock);
        generation = state_->generation;
    }
    // Pushed with the group lock released: no lock is held inside another.
    curTaskThread->PushTask({state_, generation, dt, nullptr});
}

void VornWarTroopGroup::Start() {
    std::lock_guard l(state_->lock);
    VornWarGroupState& s = *state_;
    // Covers a line that is present but not begun. After SetMarchLine the index is no longer -1,
    // so the march is not restarted here.
    if (s.curIndex == -1 && !s.marchLine.ctrlPoints.empty()) {
        s.curIndex = 0;
        s.curLocalPosition = s.marchLine.ctrlPoints.front().pos;
        transform()->SetLocalPosition(s.curLocalPosition);
    }
}

void VornWarTroopGroup::Update() {
    engine::Transform* tr = transform();
    if (useThread) {
        AddThreadTask();
        // Taken after queueing, so the new step may or may not be in yet and the transform can
        // trail by a step. The lock keeps position and rotation from the same step.
        std::lock_guard l(state_->lock);
        // What the steps run so far left; the group and its members stay in parent space.
        tr->SetLocalPosition(state_->curLocalPosition);
        tr->SetLocalRotation(state_->curRotation);
        return;
    }
    std::lock_guard l(state_->lock);
    VornWarGroupState& s = *state_;
    if (s.marchLine.ctrlPoints.empty()) return;
    // Starts from the transform, so a position set from outside counts here, unlike in the
    // worker's step, which starts from curLocalPosition.
    Vector3 g = tr->localPosition();
    if (auto facing = vorn_war::GroupStep(s, g, engine::Time::deltaTime)) {
        s.curRotation = *facing;
        tr->SetLocalRotation(*facing);
    }
    tr->SetLocalPosition(g);
    // Kept in line with the transform so that switching useThread on carries on from this place.
    s.curLocalPosition = g;
}

void VornWarTroopGroup::OnDisable() {
    // Dropping the worker with steps pending would let a re-enabled group queue on another one and
    // have two workers run its steps out of order.
    if (state_->pending.load() == 0)
        ReleaseWorker();
    else
        releaseWhenIdle_ = true;
}

void VornWarTroopGroup::OnDestroy() {
    ReleaseWorker();
    // Waits for a step in progress; steps that come later see the flag and do nothing.
    std::lock_guard l(state_->lock);
    state_->destroyed = true;
}

// ---- fields under the lock ----

VornWarBuildMarchLine VornWarTroopGroup::marchLine() const {
    std::lock_guard l(state_->lock);
    // The getters return copies, since a reference would be read after the lock is gone.
    return state_->marchLine;
}
int VornWarTroopGroup::curIndex() const {
    std::lock_guard l(state_->lock);
    return state_->curIndex;
}
void VornWarTroopGroup::SetCurIndex(int v) {
    std::lock_guard l(state_->lock);
    // Not range checked: a negative index halts the group and its members, and one at or past the
    // last point makes the next group step flag arrival.
    state_->curIndex = v;
}
Vector3 VornWarTroopGroup::curDir() const {
    std::lock_guard l(state_->lock);
    return state_->curDir;
}
void VornWarTroopGroup::SetCurDir(Vector3 v) {
    std::lock_guard l(state_->lock);
    state_->curDir = v;
}
float VornWarTroopGroup::moveSpeed() const {
    std::lock_guard l(state_->lock);
    return state_->moveSpeed;
}
void VornWarTroopGroup::SetMoveSpeed(float v) {
    std::lock_guard l(state_->lock);
    state_->moveSpeed = v;
}
bool VornWarTroopGroup::IsArrived() const {
    std::lock_guard l(state_->lock);
    return state_->IsArrived;
}
void VornWarTroopGroup::SetIsArrived(bool v) {
    std::lock_guard l(state_->lock);
    // Clearing this while the index is at the last point does not last, as the next group step
    // sets it again.
    state_->IsArrived = v;
}
std::vector<Vector3> VornWarTroopGroup::curSubPosList() const {
    std::lock_guard l(state_->lock);
    return state_->curSubPosList;
}
std::vector<VornWarTrfInfo> VornWarTroopGroup::curSubTrfList() const {
    std::lock_guard l(state_->lock);
    return state_->curSubTrfList;
}
Quaternion VornWarTroopGroup::curRotation() const {
    std::lock_guard l(state_->lock);
    return state_->curRotation;
}
Vector3 VornWarTroopGroup::curLocalPosition() const {
    std::lock_guard l(state_->lock);
    // In threaded use this can be ahead of the transform until the next Update copies it.
    return state_->curLocalPosition;
}

}  // namespace corva
