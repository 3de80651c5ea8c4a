/*
 * Moves the runner over the course frame by frame and drives the scenery and triggers around it.
 * The agent's Update finds the ground, turns the model, builds a velocity from the turned model
 * and hands it to the character controller. With a follow camera set, it then passes its own
 * transform and the camera's to the barriers it detects, whose own Update works out their fade.
 * Contacts go straight to the script callbacks, while the effect trigger and the transform
 * components act by themselves from their Start values.
 */
#include "client/minigames/runner_agent.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "client/minigames/runner_camera.h"
#include "client/ui/ui_changers.h"
#include "client/units/physics_relays.h"
#include "engine/core/time.h"
#include "engine/imgui/gui.h"
#include "engine/math/mathf.h"
#include "engine/math/quaternion.h"
#include "engine/render/material.h"
#include "engine/scene/transform.h"

namespace corva {

using engine::Mathf;
using engine::Quaternion;
using engine::Vector3;

// A slope of 1 at both keys keeps the curve straight between them: 0.25 evaluates to 0.25.
engine::AnimationCurve runner::LinearCurve() {
    return engine::AnimationCurve{{0, 0, 1, 1}, {1, 1, 1, 1}};
}

namespace {

// The shortest text that reads back as the same float.
std::string FormatNumber(float v) {
    // The shortest form of a float fits well within 32 characters, so the result needs no error
    // check. to_chars writes no terminator, hence the string is cut at the returned pointer.
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// Height is left out: from (0, 5, 0) to (3, 9, 4) the result is 5.
float FlatDistance(Vector3 a, Vector3 b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

}  // namespace

// While the controller is off, Update still turns the model and computes the speed; it just skips
// the Move.
void ParkourGameActorAgent::DisableController() {
    if (controller) controller->SetEnabled(false);
}

void ParkourGameActorAgent::EnableController() {
    if (controller) controller->SetEnabled(true);
}

// The order matters: the model is turned first, because the travel direction below is read from
// its new forward.
void ParkourGameActorAgent::Update() {
    engine::Transform* model = modelTransform_.get();
    if (!model) return;
    engine::Transform* t = transform();
    const float dt = engine::Time::deltaTime;
    const Vector3 up = Vector3::up();
    const bool grounded = controller && controller->isGrounded();
    // Clears the fall speed gathered in the air, which would otherwise carry over into the next
    // fall.
    if (grounded) currentVelocity.y = 0;

    Vector3 n = up;
    engine::RaycastHit hit;
    // The ray starts half a unit above the position so that ground level with the feet lies below
    // its start. The mask has just bit 20 set; with no hit the ground counts as level.
    if (engine::Physics::Raycast(t->position() + up * 0.5f, Vector3::down(), hit, 300,
                                 kRunnerGroundMask))
        n = hit.normal;
    // F is the wanted direction laid onto the slope, S a level sideways axis and U the up that
    // goes with them. On flat ground facing +z, S is (-1, 0, 0) and U is (0, 1, 0).
    const Vector3 F = Vector3::ProjectOnPlane(expectForward, n).normalized();
    const Vector3 S = Vector3::Cross(F, up).normalized();
    const Vector3 U = Vector3::Cross(S, F).normalized();

    const Quaternion target = Quaternion::LookRotation(
        Quaternion::AngleAxis(offsetMaxAngle + collisonOffsetAngle, U) * F, U);
    const Quaternion current = Quaternion::LookRotation(model->forward(), model->up());
    const Vector3 te = target.eulerAngles(), ce = current.eulerAngles();
    float turn = 1;
    const float maxTurn = dt * maxAngleSpeed * maxAngleSpeedMulti;
    const float delta = std::abs(Mathf::DeltaAngle(ce.y, te.y));
    // Limits the yaw step. At 180 degrees a second and a 0.02 s frame maxTurn is 3.6, so a gap of
    // 36 degrees gives turn 0.1. A maxAngleSpeed of zero turns the whole way at once.
    if (maxAngleSpeed > 0 && delta > maxTurn) turn = maxTurn / delta;
    const float yaw = Mathf::LerpAngle(ce.y, te.y, turn);
    const float pitch = Mathf::LerpAngle(ce.x, te.x, smoothTime > 0 ? dt / smoothTime : 1.0f);
    const Vector3 facing{pitch, yaw, 0};
    if (Vector3::Distance(model->eulerAngles(), facing) > 0.01f) model->SetEulerAngles(facing);

    // Saved before H overwrites currentVelocity, and put back into its y at the end for the next
    // frame.
    float vy = currentVelocity.y;
    const Vector3 H =
        (Quaternion::Euler(moveRotation) * model->forward()) * expectSpeed.magnitude() +
        S * horSpeed;
    currentVelocity = H;
    if (!grounded) vy += gravityValue * dt;
    // A positive UpSpeed replaces the fall speed and loses height to gravity in the air: 5 becomes
    // 4.804 after 0.02 s at -9.8.
    if (UpSpeed > 0) {
        if (!grounded) UpSpeed += gravityValue * dt;
        vy = UpSpeed;
    } else {
        // A zero or negative UpSpeed is added once and cleared, so a negative value set by a
        // script acts as a single downward push.
        vy += UpSpeed;
        UpSpeed = 0;
    }
    // Holds vy without H.y, the rise or dip of the model's facing, which the Move below does
    // include.
    speed = {H.x, vy, H.z};
    if (controller && controller->enabled()) controller->Move((H + up * vy) * dt);
    currentVelocity.y = vy;
    if (cameraFollow) DetectBarriers();
}

void ParkourGameActorAgent::DetectBarriers() {
    engine::Transform* self = transform();
    // May be null when called without a follow camera; the barriers then get no lookTrf and their
    // Update returns early.
    engine::Transform* camera = cameraFollow ? cameraFollow->transform() : nullptr;
    engine::Physics::SphereCastNonAlloc(self->position(), detectRadius, Vector3::down(), hits_, 1);
    for (const engine::RaycastHit& h : hits_) {
        engine::GameObject* go = h.collider->gameObject();
        // Components are looked up on the first hit of an object and remembered by instance ID, so
        // a barrier added to it later is not picked up.
        auto it = seen_.find(go->GetInstanceID());
        if (it == seen_.end()) {
            HitObject entry;
            for (ParkourGameBarrierAlpha* b :
                 go->GetComponentsInChildren<ParkourGameBarrierAlpha>(true))
                entry.barriers.emplace_back(b);
            entry.hide = go->GetComponent<ParkourGameHide>() != nullptr;
            it = seen_.emplace(go->GetInstanceID(), std::move(entry)).first;
        }
        for (const auto& b : it->second.barriers) {
            // A remembered barrier may have been destroyed since it was found.
            if (!b) continue;
            b->targetTrf = engine::Ref<engine::Transform>(self);
            b->lookTrf = engine::Ref<engine::Transform>(camera);
        }
        if (it->second.hide) go->SetActive(false);
    }
}

void ParkourGameActorAgent::OnTriggerEnter(engine::Collider& other) {
    if (onTriggerEnter) onTriggerEnter(&other);
}

void ParkourGameActorAgent::OnTriggerExit(engine::Collider& other) {
    if (onTriggerExit) onTriggerExit(&other);
}

void ParkourGameActorAgent::OnCollisionEnter(const engine::Collision& c) {
    // Counts contacts instead of setting a flag, so leaving one of two walls still reads as
    // blocked.
    ++isBlock;
    if (onCollisionEnter) onCollisionEnter(c);
}

void ParkourGameActorAgent::OnCollisionExit(const engine::Collision& c) {
    --isBlock;
    if (onCollisionExit) onCollisionExit(c);
}

void ParkourGameActorAgent::OnControllerColliderHit(const engine::ControllerColliderHit& hit) {
    if (onColliderEnter) onColliderEnter(hit);
}

// Empties the delegates so that the destroyed agent no longer holds on to script functions.
void ParkourGameActorAgent::OnDestroy() {
    onTriggerEnter = onTriggerExit = nullptr;
    onCollisionEnter = onCollisionExit = nullptr;
    onColliderEnter = onColliderExit = nullptr;
}

// Overwrites a meshRender set earlier. A plain mesh is preferred to a skinned one, and with
// neither Update does nothing.
void ParkourGameBarrierAlpha::Start() {
    engine::GameObject* go = gameObject();
    matChanegr = engine::Ref<ui::MaterialChanger>(go->GetComponent<ui::MaterialChanger>());
    engine::Renderer* r = go->GetComponent<engine::MeshRenderer>();
    if (!r) r = go->GetComponent<engine::SkinnedMeshRenderer>();
    meshRender = engine::Ref<engine::Renderer>(r);
}

void ParkourGameBarrierAlpha::Update() {
    if (!matChanegr || !meshRender || !targetTrf || !lookTrf) return;
    const Vector3 camera = lookTrf->position();
    const float toCharacter = FlatDistance(targetTrf->position(), camera);
    // With the character on the camera's spot there is nothing in between.
    float a = toCharacter > 0
                  ? std::min(1.0f, FlatDistance(transform()->position(), camera) / toCharacter)
                  : 1.0f;
    // Example: character 10 from the camera and barrier 4 gives 0.4, which the default curve
    // leaves as alpha 0.4. At 10 or beyond the ratio is 1 and the curve is skipped.
    if (a < 1) {
        // Comes before the material is fetched below, so the colour goes to the one in place after
        // the change.
        matChanegr->ChangeToIndex(1);
        a = curve.Evaluate(a);
    }
    engine::Color c = startColor;
    c.a = a;
    if (engine::Material* m = meshRender->material()) m->SetColor("_BaseColor", c);
}

void ParkourGameColliderController::OnTriggerEnter(engine::Collider& other) {
    if (onTriggerEnter) onTriggerEnter(&other);
}
void ParkourGameColliderController::OnTriggerStay(engine::Collider& other) {
    if (onTriggerStay) onTriggerStay(&other);
}
void ParkourGameColliderController::OnTriggerExit(engine::Collider& other) {
    if (onTriggerExit) onTriggerExit(&other);
}

void ParkourGameTrigger::OnTriggerEnter(engine::Collider& other) {
    if (onTriggerEnter) onTriggerEnter(&other);
}
void ParkourGameTrigger::OnTriggerStay(engine::Collider& other) {
    if (onTriggerStay) onTriggerStay(&other);
}
void ParkourGameTrigger::OnTriggerExit(engine::Collider& other) {
    if (onTriggerExit) onTriggerExit(&other);
}

namespace {
// Tolerates an empty reference, so a trigger may be set up with just one of its two effects.
void SetActive(const engine::Ref<engine::GameObject>& go, bool on) {
    if (go) go->SetActive(on);
}
}  // namespace

// Puts the effects into the state opposite to the one entering will bring.
void ParkourGameEffectTrigger::Start() {
    switch (triggerType) {
        case ParkourGameEffectTriggerType::ActiveTarget:
            SetActive(targetEffect, false);
            SetActive(switchEffect, false);
            break;
        case ParkourGameEffectTriggerType::SwitchTarget:
            SetActive(targetEffect, true);
            SetActive(switchEffect, false);
            break;
        case ParkourGameEffectTriggerType::HideTarget:
            SetActive(targetEffect, true);
            break;
    }
}

void ParkourGameEffectTrigger::OnTriggerEnter(engine::Collider& other) {
    NodeTag* tag = other.gameObject()->GetComponent<NodeTag>();
    // Entry counts just for an object with a NodeTag of type 0; other colliders pass through
    // without effect.
    if (!tag || tag->type != 0) return;
    isActive = true;
    switch (triggerType) {
        case ParkourGameEffectTriggerType::ActiveTarget:
            SetActive(targetEffect, true);
            break;
        case ParkourGameEffectTriggerType::SwitchTarget:
            SetActive(targetEffect, false);
            SetActive(switchEffect, true);
            break;
        case ParkourGameEffectTriggerType::HideTarget:
            SetActive(targetEffect, false);
            break;
    }
}

// The clock starts with the first accepted entry and a later entry does not restart it. At the end
// the trigger's own object goes off too.
void ParkourGameEffectTrigger::Update() {
    if (!isActive || timeLife <= 0) return;
    curTime += engine::Time::deltaTime;
    if (curTime < timeLife) return;
    SetActive(targetEffect, false);
    SetActive(switchEffect, false);
    gameObject()->SetActive(false);
}

void ParkourGameFreezeRotate::Start() {
    const Vector3 e = transform()->eulerAngles();
    if (freezeX) freezeXValue = e.x;
    if (freezeY) freezeYValue = e.y;
    if (freezeZ) freezeZValue = e.z;
    lastEurle = e;
}

void ParkourGameFreezeRotate::LateUpdate() {
    const Vector3 now = transform()->eulerAngles();
    Vector3 out = now;
    if (isSmooth) {
        // Every frozen axis eases from last frame's angle toward the current one, the short
        // way round; the factor stays within one step.
        const float k = Mathf::Clamp01(engine::Time::deltaTime * smoothTime);
        // From 350 to 10 with k at 0.5 the short way is +20, giving 360 and not 180.
        auto ease = [&](float last, float cur) { return last + Mathf::DeltaAngle(last, cur) * k; };
        if (freezeX) out.x = ease(lastEurle.x, now.x);
        if (freezeY) out.y = ease(lastEurle.y, now.y);
        if (freezeZ) out.z = ease(lastEurle.z, now.z);
        // Keeps the angle read at the top of this call, not the eased one.
        lastEurle = now;
    } else {
        if (freezeX) out.x = freezeXValue;
        if (freezeY) out.y = freezeYValue;
        if (freezeZ) out.z = freezeZValue;
    }
    transform()->SetEulerAngles(out);
}

void ParkourGameLockY::Start() {
    const Vector3 p = transform()->position();
    OffsetY = p.y;
    OffsetX = p.x;
}

// Holds x as well as y at their start values; z alone stays free.
void ParkourGameLockY::Update() {
    pos = {OffsetX, OffsetY, transform()->position().z};
    transform()->SetPosition(pos);
}

void ParkourGameLookAtCamera::Update() {
    if (lookAt) transform()->LookAt(lookAt->position(), Vector3::up());
}

void ParkourGameGimosCube::Start() {
    oldX = transform()->position().x - 2;
    info =
        engine::Ref<ParkourGameDampingWall>(gameObject()->GetComponent<ParkourGameDampingWall>());
}

// The drawer captures this, so it must be removed under the same key in OnDisable.
void ParkourGameGimosCube::OnEnable() {
    engine::Gui::AddDrawer(this, [this] { OnGUI(); });
}

void ParkourGameGimosCube::OnDisable() {
    engine::Gui::RemoveDrawer(this);
}

void ParkourGameGimosCube::OnGUI() {
    engine::Gui::Label({10, 210, 200, 20},
                       "当前阻尼范围宽度: " + FormatNumber(transform()->localScale().x));
}

}  // namespace corva
