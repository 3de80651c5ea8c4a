/*
 * Moves a troop as an invisible pivot with units that walk to places around it. MoveTo turns the
 * rotation node, works out where the formation will stand at the target and sends the units there;
 * Update then walks the pivot, the units and any shape moves, in that order. Way-points, battle
 * shapes and spawning build on the same two nodes: positionNode carries the place, rotationNode
 * the facing. Units keep a local position in the rotation node's frame, so a world place can be
 * recomputed whenever the pivot moves or turns.
 */
#include "client/units/troop_controller.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

#include "client/units/troop_shape_config.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/math/random.h"

namespace corva {

using engine::Matrix4x4;
using engine::Quaternion;
using engine::Vector3;

namespace {

// Finds the entry of a kind or appends an empty one. Use the returned reference at once: adding
// another kind may move the entries.
template <class V>
V& KindEntry(TroopController::ByKind<V>& list, int kind) {
    for (auto& [k, v] : list)
        if (k == kind) return v;
    list.emplace_back(kind, V{});
    return list.back().second;
}

template <class V>
V* FindKind(TroopController::ByKind<V>& list, int kind) {
    for (auto& [k, v] : list)
        if (k == kind) return &v;
    return nullptr;
}

Vector3 UnitPosition(const ObjController& u) {
    return u._transform ? u._transform->position() : Vector3{};
}

}  // namespace

// Units are given this shared handle to the troop, not a bare pointer; RemoveSoldier and
// ClearSoldier take it back from them.
TroopController::TroopController() : self_(std::make_shared<TroopController*>(this)) {}

TroopController::~TroopController() {
    // The fade's lambdas capture this, so the tween has to end with the troop.
    fadeTweener.Kill();
}

void TroopController::SetGameObject(engine::GameObject* go) {
    if (!go) return;
    _go = go;
    _transform = go->transform();
    // The expected tree is positionNode with rotationNode and lastRotationNode below it, and
    // calcNode below lastRotationNode. The names are looked up one level at a time.
    _positionNode = _transform->Find("positionNode");
    if (!_positionNode) return;
    _rotationNode = _positionNode->Find("rotationNode");
    _lastRotationNode = _positionNode->Find("lastRotationNode");
    if (_lastRotationNode) _calcNode = _lastRotationNode->Find("calcNode");
}

void TroopController::AddSoldierLocalPos(int type, Vector3 localPosition) {
    if (type <= 0) return;
    // The distance to the forward point is the sort key: slots nearer to it are filled first in
    // CheckLocalPosition. Kinds of zero or below have no slots.
    KindEntry(soldierLocalPosList, type)
        .push_back({localPosition, Vector3::Distance(forward, localPosition)});
    isLocalPosDrty = true;
}

void TroopController::AddSoldierLocalPosFix(int type, Vector3 localPosition) {
    if (HasOffsetY()) localPosition.y = _offsetY;
    AddSoldierLocalPos(type, localPosition);
}

// The rotation node's frame as if it already stood at the given point. It lets units be sent to
// their final places while the pivot is still on its way. The rotation node must exist.
Matrix4x4 TroopController::Frame(Vector3 at) const {
    return Matrix4x4::TRS(at, _rotationNode->rotation(), _rotationNode->lossyScale());
}

void TroopController::Send(ObjController& u, Vector3 local, const Matrix4x4& next,
                           const Matrix4x4* mid, bool lookAtTarget, float delay) {
    const Vector3 q = next.MultiplyPoint3x4(local);
    if (!mid) {
        u.MoveTo(q, lookAtTarget, delay);
        return;
    }
    // With a middle frame the unit walks there first and the final place is queued behind it. If
    // the first order leaves the unit standing, nothing would work through the queue, so it is
    // sent to the final place directly.
    u.MoveTo(mid->MultiplyPoint3x4(local), true, delay);
    if (!u.moving)
        u.MoveTo(q, true, delay);
    else
        u.PushPathPoint(q);
}

void TroopController::AddSoldier(const Unit& soldier, Vector3 localPosition, int type,
                                 float spaceSizeX, float spaceSizeY) {
    if (!soldier) return;
    Vector3 p = localPosition;
    if (HasOffsetY()) p.y = _offsetY;
    AddSoldierLocalPos(type, p);
    ObjController& u = *soldier;
    u.troopId = troopId;
    u.SetMoveState(false);
    u.type = type;
    u.spaceSizeX = spaceSizeX;
    u.spaceSizeY = spaceSizeY;
    u.SetLocalPos(p);
    // The spacing and the local position must be set before this, since the scatter is computed
    // from them. Kinds of zero or below stand exactly where they were put.
    if (type > 0) RandomSoldier(u);
    u.SetMoveSpeed(soldierMoveSpeed);
    KindEntry(soldiers, type).push_back(soldier);
    u.troopController = self_;
    if (!_positionNode || !_rotationNode || !u._transform) return;
    // The parent is the troop's root, not the rotation node, so turning the node does not swing
    // the units around; they walk to their new places instead.
    u._transform->SetParent(_transform.get(), true);
    u.SetPosition(_rotationNode->TransformPoint(u.localPosition));
    u.SetRotation(_rotationNode->rotation(), true);
    u.OnStart(sortingOrder);
    // In a standing troop the unit's target is its own position, so it stays put. In a marching
    // one it heads for its place at the destination, like the others.
    if (!moving)
        u.SetMoveTarget(UnitPosition(u));
    else
        u.MoveTo(Frame(moveTarget).MultiplyPoint3x4(u.localPosition), true, 0);
}

void TroopController::RemoveSoldier(const Unit& soldier) {
    if (!soldier) return;
    // The lookup goes by the unit's current type, which must still be the one it was added with.
    // The slot added for it stays in soldierLocalPosList.
    if (auto* list = FindKind(soldiers, soldier->type)) {
        const auto before = list->size();
        std::erase(*list, soldier);
        // A unit no longer in the troop must not write to it.
        if (list->size() != before) soldier->troopController.reset();
    }
}

void TroopController::ClearSoldierLocalPos() {
    soldierLocalPosList.clear();
}

void TroopController::ClearSoldier() {
    ClearSoldierLocalPos();
    ClearSoldierBattleLocalPos();
    fadeTweener.Kill();
    fadeTweener = engine::tween::Tween();
    // The handles are taken back before the lists are emptied, while the units can still be
    // reached.
    ForEachUnit([](int, const Unit& u) { u->troopController.reset(); });
    soldiers.clear();
}

void TroopController::RandomSoldier(ObjController& u) {
    if (u.spaceSizeY > 0) {
        // The scatter starts from the default position, not the current one, so repeated calls do
        // not make a unit drift. It reaches a quarter of the spacing each way: a spaceSizeX of 2
        // gives -0.5 to 0.5. A spaceSizeY of zero turns it off on both axes.
        const Vector3 d = u.defaultLocalPos;
        u.localPosition =
            Vector3{d.x + engine::Random::Range(-u.spaceSizeX / 4, u.spaceSizeX / 4), d.y,
                    d.z + engine::Random::Range(-u.spaceSizeY / 4, u.spaceSizeY / 4)};
    }
    // Slightly different speeds keep the units from animating in unison.
    u.SetSpeed(engine::Random::Range(0.8f, 1.2f));
}

void TroopController::MoveTo(Vector3 point, bool keepRotation, bool reset) {
    moveTarget = point;
    if (!_rotationNode || !_lastRotationNode) {
        SetMoveState(true);
        return;
    }
    // The old facing is saved before LookAt turns the rotation node; the difference between the
    // two nodes is the turn angle used below. With keepRotation the two stay equal and the turn is
    // 0.
    _lastRotationNode->SetLocalPosition(_rotationNode->localPosition());
    _lastRotationNode->SetLocalRotation(_rotationNode->localRotation());
    if (!keepRotation) LookAt(point, false);
    SetMoveState(true);
    if (reset) {
        CheckLocalPosition(0);
        return;
    }
    // Adding 360 before the remainder keeps the angle at zero or above: from 350 to 10 degrees
    // gives -340 + 360 = 20.
    const float turn = std::fmod(
        _rotationNode->eulerAngles().y - _lastRotationNode->eulerAngles().y + 360.0f, 360.0f);
    // A small turn to the other side shows up just below 360, for example 355 for -5, so both ends
    // of the range count as small. Small turns keep the units in their slots; larger ones deal the
    // slots out again.
    if (turn < ignoreAngle || turn > 360.0f - ignoreAngle)
        CheckKeepLocalPosition(turn, keepRotation);
    else
        CheckLocalPosition(turn);
}

void TroopController::CheckKeepLocalPosition(float turn, bool keepRotation) {
    const Vector3 from = _rotationNode->position();
    // On a long march with a noticeable turn the units first form up 5 units ahead in the new
    // facing and then go on. A march of 12 with a turn of 40 gets the extra leg; one with a turn
    // of 10 goes straight.
    const bool firstLeg = turn > 15 && turn < 345 && Vector3::Distance(from, moveTarget) > 10;
    const Matrix4x4 next = Frame(moveTarget);
    Matrix4x4 mid;
    if (firstLeg) mid = Frame(from + (moveTarget - from).normalized() * 5);
    ForEachUnit([&](int, const Unit& u) {
        if (firstLeg)
            Send(*u, u->localPosition, next, &mid, true, 0);
        else
            Send(*u, u->localPosition, next, nullptr, !keepRotation, 0);
    });
}

void TroopController::CheckLocalPosition(float turn) {
    float s = turn;
    // Snaps the turn to a multiple of offsetAngle within 15 degrees, and leaves it as it is when
    // none is that close. With an offsetAngle of 45, a turn of 100 becomes 90. offsetAngle must be
    // above zero for the loop to end.
    for (int k = 0; k * offsetAngle < 360; ++k) {
        if (std::fabs(k * offsetAngle - turn) <= 15) {
            s = k * offsetAngle;
            break;
        }
    }
    const Vector3 from = _rotationNode->position();
    const bool firstLeg = Vector3::Distance(from, moveTarget) > 10;
    const Matrix4x4 next = Frame(moveTarget);
    Matrix4x4 mid;
    if (firstLeg) mid = Frame(from + (moveTarget - from).normalized() * 5);
    const Matrix4x4* leg = firstLeg ? &mid : nullptr;
    if (!_calcNode) return;
    const float rad = s * static_cast<float>(M_PI) / 180.0f;
    // Places a trial formation 10 units from the old pivot in the direction of the turn, in the
    // old facing's frame: 90 degrees gives (10, 0, 0). It then takes the new facing. Units are
    // matched to slots by their distance to this trial formation, not to the real destination.
    _calcNode->SetLocalPosition({10 * std::sin(rad), 0, 10 * std::cos(rad)});
    _calcNode->SetEulerAngles(_rotationNode->eulerAngles());
    if (isLocalPosDrty)
        for (auto& [kind, slots] : soldierLocalPosList)
            std::stable_sort(slots.begin(), slots.end(),
                             [](const SoldierLocal& a, const SoldierLocal& b) {
                                 return a.distance < b.distance;
                             });
    for (auto& [kind, units] : soldiers) {
        if (kind <= 0) {
            for (const Unit& u : units) Send(*u, u->localPosition, next, leg, true, 0);
            continue;
        }
        auto* slots = FindKind(soldierLocalPosList, kind);
        if (!slots) continue;
        currentScratch_.clear();
        slotScratch_.clear();
        for (const SoldierLocal& sl : *slots)
            slotScratch_.push_back(_calcNode->TransformPoint(sl.localPos));
        for (const Unit& u : units) currentScratch_.push_back(UnitPosition(*u));
        usedScratch_.assign(units.size(), 0);
        mapIndex2Index_.assign(slots->size(), -1);
        size_t used = 0;
        // Greedy matching: each slot, front first, takes the nearest unit still free.
        // mapIndex2Index_ maps a slot to a unit index, with -1 for unfilled. Slots are filled from
        // the front without gaps, which lets the loop that sends the units stop at the first -1.
        for (size_t j = 0; j < slots->size() && used < units.size(); ++j) {
            float best = FLT_MAX;
            for (size_t k = 0; k < units.size(); ++k) {
                if (usedScratch_[k]) continue;
                const float d = Vector3::Distance(currentScratch_[k], slotScratch_[j]);
                if (d < best) {
                    mapIndex2Index_[j] = static_cast<int>(k);
                    best = d;
                }
            }
            // Reached when no distance compares below FLT_MAX, as with a position that is not a
            // number; the index -1 must not be used below.
            if (mapIndex2Index_[j] < 0) break;
            usedScratch_[mapIndex2Index_[j]] = 1;
            ++used;
        }
        const float slotCount = static_cast<float>(slots->size());
        for (size_t j = 0; j < slots->size() && mapIndex2Index_[j] >= 0; ++j) {
            ObjController& u = *units[mapIndex2Index_[j]];
            u.SetLocalPos((*slots)[j].localPos);
            RandomSoldier(u);
            // The start is staggered from the front: with 4 slots the delays are 0, 0.25, 0.5 and
            // 0.75.
            const float delay = notDelay ? 0 : static_cast<float>(j) / slotCount;
            Send(u, u.localPosition, next, leg, true, delay);
        }
    }
}

// ---- march ----

void TroopController::PushMovePosition(Vector3 position, float speed, bool keepRotation,
                                       Action callback) {
    movePath.push_back({position, speed});
    // The leg being walked stays in movePath until the march ends, so a size of 1 means the troop
    // had no march queued. Otherwise the point just waits for NextWayPoint.
    if (movePath.size() == 1) {
        movePathIndex = 0;
        SetMoveSpeed(speed);
        MoveTo(position, keepRotation, false);
    }
    onMoveEndCallback = std::move(callback);
}

void TroopController::PushMovePositionList(const std::vector<Vector3>& positions, float speed,
                                           bool keepRotation, Action callback) {
    for (const Vector3& p : positions) movePath.push_back({p, speed});
    // Unlike a single push, this starts from the head of the path, so way-points queued earlier
    // come before the new ones.
    movePathIndex = 0;
    SetMoveSpeed(speed);
    if (movePath.empty()) return;
    MoveTo(movePath.front().position, keepRotation, false);
    onMoveEndCallback = std::move(callback);
}

void TroopController::ClearMovePoint() {
    // Ends the march without calling onMoveEndCallback. movePathIndex may stay stale here, because
    // the next push into an empty path sets it to 0.
    movePath.clear();
    SetMoveState(false);
}

void TroopController::SetMoveState(bool isMoving) {
    if (isMoving == moving) return;
    // Set before the callback runs, so a handler that reads the state or starts a new move sees
    // the new value.
    moving = isMoving;
    if (onMoveStateChange) onMoveStateChange(isMoving);
}

void TroopController::SetMoveSpeed(float speed) {
    // An unchanged speed returns early, so a new soldierMoveSpeedScale takes effect with the next
    // different speed. A scale of 1.5 at speed 2 gives the units 3.
    if (speed == moveSpeed) return;
    moveSpeed = speed;
    soldierMoveSpeed = soldierMoveSpeedScale * speed;
    if (onChangeSpeedCallback) onChangeSpeedCallback(speed);
    ForEachUnit([&](int, const Unit& u) { u->SetMoveSpeed(soldierMoveSpeed); });
}

void TroopController::SetAnimationSpeed(float speed) {
    ForEachUnit([&](int, const Unit& u) { u->SetSpeed(speed); });
}

void TroopController::UpdateMove() {
    if (!_positionNode) return;
    const Vector3 at = _positionNode->position();
    const Vector3 v = moveTarget - at;
    Vector3 flat{v.x, 0, v.z};
    const float flatDistance = flat.magnitude();
    // The pivot walks on its own plane: a way-point above or below it counts as reached
    // once the pivot stands under or over it, instead of stepping to and fro for ever.
    if (v.magnitude() <= stoppingDistance || flatDistance <= stoppingDistance) {
        NextWayPoint();
        return;
    }
    // Capped at the remaining distance so the pivot cannot overshoot: speed 2 over 0.1 s is 0.2,
    // but with 0.05 left it moves 0.05. Its height is unchanged.
    const float step = std::min(flatDistance, moveSpeed * engine::Time::deltaTime);
    _positionNode->SetPosition(at + flat.normalized() * step);
}

void TroopController::NextWayPoint() {
    const size_t i = static_cast<size_t>(movePathIndex) + 1;
    if (i < movePath.size()) {
        movePathIndex = static_cast<int>(i);
        SetMoveSpeed(movePath[i].speed);
        MoveTo(movePath[i].position, false, false);
        return;
    }
    movePathIndex = 0;
    // Emptied before the callbacks run, so a handler that pushes a new way-point finds an empty
    // path and starts it at once.
    movePath.clear();
    // The end callback is owed even when the state callback fails; the first failure then
    // goes on to the caller.
    std::exception_ptr failure;
    try {
        SetMoveState(false);
    } catch (...) {
        failure = std::current_exception();
    }
    if (onMoveEndCallback) {
        // The copy keeps the handler alive if it replaces onMoveEndCallback while it runs.
        Action end = onMoveEndCallback;
        end();
        onMoveEndCallback = nullptr;
    }
    if (failure) std::rethrow_exception(failure);
}

void TroopController::Update() {
    if (!_rotationNode) return;
    if (moving) {
        UpdateMove();
        // Set while the pivot moves, so the units' pass goes on after the pivot has arrived and
        // until the last unit stops.
        soldierMoving = true;
    }
    if (soldierRotating) {
        // Cleared before the loop, not after it, so a request made while the units are being
        // turned is not lost.
        soldierRotating = false;
        bool any = false;
        // UpdateRotate stands first in the expression on purpose: the other way round, the short
        // circuit would skip the remaining units once one is turning.
        ForEachUnit([&](int, const Unit& u) { any = u->UpdateRotate() || any; });
        if (any) soldierRotating = true;
    }
    if (soldierMoving) {
        const float r =
            _positionNode ? Vector3::Distance(_positionNode->position(), moveTarget) : 0.0f;
        bool anyMoving = false;
        ForEachUnit([&](int, const Unit& u) {
            if (!u->moving) return;
            u->UpdateMove(moving, r, _rotationNode.get());
            // True in the step in which the unit arrives. It then takes the troop's facing, and in
            // a battle shape the extra yaw of its group: with the list {0, 135, 225}, group 1 is
            // turned by 135 degrees.
            if (!u->moving) {
                Quaternion q = _rotationNode->rotation();
                const int group = u->battlePosMask;
                if (shapeMask >= 1 && group >= 0 &&
                    group < static_cast<int>(battleRotationList.size()))
                    q = Quaternion::Euler(0, static_cast<float>(battleRotationList[group]), 0) * q;
                u->SetRotation(q, false);
            }
            if (u->moving) anyMoving = true;
        });
        if (!anyMoving && !moving) soldierMoving = false;
        // Shape moves wait until the ordinary walk has ended, so the two do not steer a unit in
        // the same step.
        return;
    }
    if (shapeMove) {
        bool any = false;
        ForEachUnit([&](int, const Unit& u) {
            if (u->UpdateShapeMove(_rotationNode.get()))
                any = true;
            else
                u->SetRotation(_rotationNode->rotation(), false);
        });
        if (!any) shapeMove = false;
    }
}

void TroopController::LookAt(Vector3 point, bool bSoldiers) {
    if (!_positionNode || !_rotationNode) return;
    const Vector3 dir = point - _positionNode->position();
    // A zero vector gives no direction to look in, so the present facing is kept.
    if (dir.x == 0 && dir.y == 0 && dir.z == 0) return;
    targetRotation = Quaternion::LookRotation(dir, Vector3::up());
    _rotationNode->SetRotation(targetRotation);
    if (!bSoldiers) return;
    ForEachUnit([&](int, const Unit& u) { u->SetRotation(targetRotation, false); });
    // Makes Update run the units' pass even when the troop itself stands still.
    soldierMoving = true;
}

void TroopController::LookAtMoveTarget() {
    LookAt(moveTarget, true);
}

void TroopController::SetRotation(Quaternion rotation, bool resetSoldier) {
    if (!_rotationNode) return;
    // The node turns first, because the units' places are computed from it.
    _rotationNode->SetRotation(rotation);
    if (!resetSoldier) return;
    ForEachUnit([&](int, const Unit& u) {
        u->SetPosition(_rotationNode->TransformPoint(u->localPosition));
        u->SetRotation(rotation, false);
    });
}

void TroopController::SetPosition(Vector3 position, bool resetSoldier, bool immediately) {
    if (!_positionNode) return;
    _positionNode->SetPosition(position);
    if (!resetSoldier) return;
    if (immediately)
        ResetSoldiersPosition();
    else
        soldierMoving = true;
}

void TroopController::ResetSoldiersPosition() {
    if (!_rotationNode) return;
    ForEachUnit([&](int, const Unit& u) {
        u->SetPosition(_rotationNode->TransformPoint(u->localPosition));
    });
}

void TroopController::OnSpawn() {
    if (!_offsetPool.empty()) {
        _offsetY = _offsetPool.back();
        _offsetPool.pop_back();
        return;
    }
    const int n = s_offsetYCount;
    // Heights alternate around zero as the counter grows: 0, -1, 1, -2, 2 times _StepY. After
    // count 100 it starts again at 0. Offsets returned by OnDeSpawn are reused before a new one is
    // made.
    const float x = static_cast<float>(n / 2) * _StepY;
    _offsetY = n % 2 == 0 ? x : -(x + _StepY);
    s_offsetYCount = n + 1 > 100 ? 0 : n + 1;
}

void TroopController::OnDeSpawn() {
    if (HasOffsetY()) {
        // The offset goes back to the pool once; FLT_MAX then takes its place in the troop.
        _offsetPool.push_back(_offsetY);
        _offsetY = FLT_MAX;
    }
    if (_positionNode) _positionNode->SetLocalPosition(Vector3::zero());
    if (_rotationNode) _rotationNode->SetRotation(Quaternion::identity());
    shapeMask = 0;
    movePath.clear();
    movePathIndex = 0;
    // Dropped before the moving flag is cleared directly below, so no handler hears of the reset.
    // Units and slots are not touched here; ClearSoldier removes those.
    onRotationCallback = nullptr;
    onMoveEndCallback = nullptr;
    onChangeSpeedCallback = nullptr;
    onMoveStateChange = nullptr;
    moveTarget = Vector3::zero();
    notDelay = false;
    moveSpeed = 2;
    soldierMoveSpeedScale = 1;
    soldierMoveSpeed = 2;
    soldierMoving = soldierRotating = shapeMove = moving = false;
    targetRotation = Quaternion::identity();
}

void TroopController::Destroy() {
    if (_go) engine::Destroy(_go.get());
    _go.Reset();
    _transform.Reset();
}

// ---- battle shapes and appearance ----

void TroopController::AddBattleLocalPos(int key, int index, Vector3 localPos) {
    auto& list = KindEntry(battleLocalPosList, key);
    // An index inside the list replaces that slot; any other is appended, so index 5 in a list of
    // two lands at position 2.
    if (index >= 0 && index < static_cast<int>(list.size()))
        list[index] = localPos;
    else
        list.push_back(localPos);
}

void TroopController::ApplyShapeConfig(TroopShapeConfig* config, int key) {
    if (!config) {
        engine::Log::Error("TroopController.ApplyShapeConfig: no shape config");
        return;
    }
    // Keys start at 1 because MoveToBattleShape maps bit b of its mask to key b + 1. The checks
    // come before the list is cleared, so a rejected call leaves the old shape as it was.
    if (key < 1) {
        engine::Log::Error("TroopController.ApplyShapeConfig: battle group key " +
                           std::to_string(key) + " is below 1");
        return;
    }
    int count = 0;
    ForEachUnit([&](int kind, const Unit& u) {
        if (kind > 0 && u) ++count;
    });
    auto& list = KindEntry(battleLocalPosList, key);
    list.clear();
    for (const TroopSoldier& s : config->soldiers)
        if (s.visibleCount <= count) list.push_back({s.localPos.x, 0, s.localPos.y});
}

void TroopController::ClearSoldierBattleLocalPos() {
    battleLocalPosList.clear();
}

void TroopController::MoveToBattleShape(int mask, bool immediately) {
    if (mask < 1 || !_rotationNode) return;
    const unsigned bits = static_cast<unsigned>(mask);
    // Each set bit selects a group: mask 5 has bits 0 and 2, so keys 1 and 3 are used. A positive
    // int has no bit above 30, hence the limit.
    for (int b = 0; b < 31 && (bits >> b) != 0; ++b) {
        if (!(bits & (1u << b))) continue;
        auto* slots = FindKind(battleLocalPosList, b + 1);
        if (!slots) continue;
        candidatesScratch_.clear();
        ForEachUnit([&](int kind, const Unit& u) {
            if (kind > 0) candidatesScratch_.push_back(u);
        });
        for (const Vector3& slot : *slots) {
            // With fewer units than slots, the later slots stay empty.
            if (candidatesScratch_.empty()) break;
            const Vector3 t = _rotationNode->TransformPoint(slot);
            size_t best = 0;
            float bestDistance = FLT_MAX;
            for (size_t k = 0; k < candidatesScratch_.size(); ++k) {
                const float d = Vector3::Distance(UnitPosition(*candidatesScratch_[k]), t);
                if (d < bestDistance) {
                    bestDistance = d;
                    best = k;
                }
            }
            // Copied, because the entry is erased from the candidates right after the unit is
            // sent.
            const Unit chosen = candidatesScratch_[best];
            MoveToSoldierLocalPos(chosen, slot, b, immediately);
            candidatesScratch_.erase(candidatesScratch_.begin() + static_cast<long>(best));
        }
        soldierMoving = true;
        candidatesScratch_.clear();
    }
}

void TroopController::MoveToSoldierLocalPos(const Unit& soldier, Vector3 localPos,
                                            int battlePosMask, bool immediately) {
    if (!soldier || !_rotationNode) return;
    ObjController& u = *soldier;
    // Holds the zero-based group index, which Update uses to pick the extra yaw from
    // battleRotationList.
    u.battlePosMask = battlePosMask;
    if (HasOffsetY()) localPos.y = _offsetY;
    u.SetLocalPos(localPos);
    if (u.type > 0) RandomSoldier(u);
    // On the march the place is taken at the destination, since the node is still on its way;
    // immediately has no effect then.
    if (moving) {
        u.MoveTo(Frame(moveTarget).MultiplyPoint3x4(u.localPosition), true, 0);
        return;
    }
    const Vector3 q = _rotationNode->TransformPoint(u.localPosition);
    if (immediately)
        u.SetPosition(q);
    else
        u.MoveTo(q, true, 0);
}

std::string TroopController::GetDebugInfo() const {
    std::string text;
    for (const auto& [key, slots] : battleLocalPosList)
        for (const Vector3& v : slots)
            text += "\n " + std::to_string(key) + "-" + engine::ToString(v);
    return text;
}

void TroopController::SetColor(engine::Color color) {
    ForEachUnit([&](int, const Unit& u) { u->SetColor(color); });
}

void TroopController::SetSoldiersColor(engine::Color color) {
    ForEachUnit([&](int kind, const Unit& u) {
        // Leaves out the units of kind zero or below, which SetColor does reach.
        if (kind > 0) u->SetColor(color);
    });
}

void TroopController::SetAlpha(float a) {
    ForEachUnit([&](int, const Unit& u) { u->SetAlpha(a); });
}

void TroopController::ScaleSoldiers(float scale) {
    ForEachUnit([&](int, const Unit& u) {
        if (u->_transform) u->_transform->SetLocalScale({scale, scale, scale});
    });
}

void TroopController::Fade(float time, bool isFadeIn) {
    // Two fades would write the same fadeValue_, so the earlier one ends first.
    fadeTweener.Kill();
    fadeValue_ = isFadeIn ? 0.0f : 1.0f;
    fadeTweener = engine::tween::Tweens::To<float>(
        [this] { return fadeValue_; },
        [this](float v) {
            fadeValue_ = v;
            // The colour is white with the fading alpha, so a tint set through SetColor is
            // replaced.
            ForEachUnit([&](int, const Unit& u) { u->SetColor(engine::Color{1, 1, 1, v}); });
        },
        isFadeIn ? 1.0f : 0.0f, time);
}

void TroopController::ResetShared() {
    battleRotationList = {0, 135, 225};
    stoppingDistance = 0.01f;
    angularSpeed = 180;
    sortingOrder = 0;
    // The counter and the pool are reset together: with a leftover offset in the pool, a restarted
    // counter would hand out the same height a second time.
    s_offsetYCount = 0;
    _offsetPool.clear();
}

}  // namespace corva
