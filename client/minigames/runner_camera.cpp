/*
 * Drives the runner's view as a chain. ParkourGameCameraFollow::LateUpdate moves and turns the
 * look target and writes the offsets into the body and aim components, whose own LateUpdate place
 * the camera and turn it from that target. StartFollow has to run first, because it wires the
 * chain and sets the flag that LateUpdate checks. SwitchCameraOffset only starts a change of
 * preset; LateUpdate carries it out over time, while Update switches scenery materials to match.
 * The fog and sun components stand apart from the chain.
 */
#include "client/minigames/runner_camera.h"

#include <algorithm>
#include <cmath>

#include "client/ui/ui_changers.h"
#include "engine/core/time.h"
#include "engine/math/mathf.h"
#include "engine/math/quaternion.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"

namespace corva {

using engine::Mathf;
using engine::Quaternion;
using engine::Vector3;

void VirtualCameraBody::LateUpdate() {
    auto* vcam = gameObject()->GetComponent<VirtualCamera>();
    if (vcam && vcam->Follow) transform()->SetPosition(vcam->Follow->position() + followOffset);
}

void VirtualCameraAim::LateUpdate() {
    auto* vcam = gameObject()->GetComponent<VirtualCamera>();
    if (!vcam || !vcam->LookAt) return;
    const Vector3 aim = vcam->LookAt->position() + trackedObjectOffset;
    // With the camera exactly on the aim point there is no direction to face, so the rotation is
    // left as it was.
    if ((aim - transform()->position()).sqrMagnitude() > 0) transform()->LookAt(aim);
}

// Components already on the object are reused and absent ones added, so a repeated call does not
// stack duplicates. Without a target or curCamera it returns before isStart is set, and LateUpdate
// stays idle.
void ParkourGameCameraFollow::StartFollow() {
    if (!target || !curCamera) return;
    isStart = true;
    engine::GameObject* go = gameObject();
    auto* vcam = go->GetComponent<VirtualCamera>();
    if (!vcam) vcam = go->AddComponent<VirtualCamera>();
    vcam->Follow = lookTarget;
    vcam->LookAt = lookTarget;
    if (lookTarget) lookTarget->SetPosition(target->position());
    auto* body = go->GetComponent<VirtualCameraBody>();
    if (!body) body = go->AddComponent<VirtualCameraBody>();
    auto* aim = go->GetComponent<VirtualCameraAim>();
    if (!aim) aim = go->AddComponent<VirtualCameraAim>();
    transposer = engine::Ref<VirtualCameraBody>(body);
    composer = engine::Ref<VirtualCameraAim>(aim);
    // The first preset is read from the body and aim as they stand now, so they must already hold
    // its values. Whatever these two fields held before is overwritten.
    followOffset = body->followOffset;
    trackedOffset = aim->trackedObjectOffset;
}

// Only the timer and the index change here. The offsets follow as LateUpdate runs the timer down,
// but Update sees the new index at its next call and does not wait for the blend.
void ParkourGameCameraFollow::SwitchCameraOffset() {
    curCameraTransition = cameraTransition;
    followOffsetIndex = followOffsetIndex == 0 ? 1 : 0;
}

void ParkourGameCameraFollow::LateUpdate() {
    if (!target || !curCamera || !lookTarget || !isStart) return;
    const float dt = engine::Time::deltaTime;
    const Vector3 up = Vector3::up();
    const Vector3 F = expectForward.normalized();
    // This is the part of up that is square to F, so the look rotation gets perpendicular axes
    // even when the track slopes. An expectForward of (0, 0, 1) gives U = (0, 1, 0) and R = (1, 0,
    // 0).
    const Vector3 U = Vector3::Cross(F, Vector3::Cross(up, F));
    const Vector3 R = Vector3::Cross(up, expectForward).normalized();
    auto yawed = [&](float a) {
        return Quaternion::LookRotation(Quaternion::AngleAxis(a, up) * F, U);
    };
    if (curCameraTransition > 0) {
        curCameraTransition = std::max(0.0f, curCameraTransition - dt);
        // The timer counts down, so the blend share is its complement: with cameraTransition 1 and
        // 0.75 left, r is 0.25. The fallback of 1 avoids dividing by zero if the duration is set
        // to 0 during a blend.
        const float r = cameraTransition > 0 ? 1 - curCameraTransition / cameraTransition : 1.0f;
        const bool toSecond = followOffsetIndex == 1;
        const Vector3 f0 = toSecond ? followOffset : followOffset2;
        const Vector3 f1 = toSecond ? followOffset2 : followOffset;
        const Vector3 t0 = toSecond ? trackedOffset : trackedOffset2;
        const Vector3 t1 = toSecond ? trackedOffset2 : trackedOffset;
        if (transposer) transposer->followOffset = Vector3::Lerp(f0, f1, r);
        if (composer) composer->trackedObjectOffset = Vector3::Lerp(t0, t1, r);
        angleOffsetDir = toSecond ? lookTargetEurle2 : lookTargetEurle;
        const float a0 = toSecond ? lookTargetEurle : lookTargetEurle2;
        lookTarget->SetRotation(Quaternion::Slerp(yawed(a0), yawed(angleOffsetDir), r));
    } else {
        angleOffsetDir = followOffsetIndex == 1 ? lookTargetEurle2 : lookTargetEurle;
    }
    // The clamp above lands the timer on exactly 0, so this equality holds from the very frame in
    // which the blend ends.
    if (curCameraTransition == 0) {
        if (angleOffsetDir == 0) {
            lookTarget->SetRotation(Quaternion::RotateTowards(
                lookTarget->rotation(), Quaternion::LookRotation(F, U), angleOffsetBackSpeed * dt));
        } else {
            const Quaternion goal = yawed(angleOffsetDir);
            lookTarget->SetRotation(
                Quaternion::RotateTowards(lookTarget->rotation(), goal, angleOffsetSpeed * dt));
            if (lookTarget->rotation() == goal) angleOffsetDir = 0;
        }
    }
    // The lateral lead.
    const Vector3 T = target->position();
    const Vector3 D = lookTarget->position() - T;
    const float c = Vector3::Dot(D.normalized(), R);
    // m is the sideways distance alone. D also carries forward travel and ground height, which
    // must not count toward the lead, and c serves only to tell which side the look target is on.
    const float m = std::abs(Vector3::Dot(D, R));
    const float L = std::abs(xOffset * maxXOffset);
    Vector3 next = T;
    if (L > 0.1f) {
        const float s = xOffset < 0 ? -1.0f : 1.0f;
        // Reusing m keeps the look target at its old place across the track while the character
        // moves sideways, until the gap reaches L and it is carried along. With maxXOffset 2 and
        // xOffset 0.5, L is 1: a gap of 0.4 is kept, a gap of 1.3 becomes 1. On the side opposite
        // to xOffset the gap is kept too, capped at maxXOffset.
        if (s * c < 0)
            next = T + R * ((c < 0 ? -1.0f : 1.0f) * std::min(m, std::abs(maxXOffset)));
        else if (m < L)
            next = T + R * (s * m);
        else
            next = T + R * (xOffset * maxXOffset);
    } else if (m - L > 0.1f) {
        // The return never crosses the character's line: a frame longer than the way back
        // stops on it instead of swinging to the other side.
        const float back = std::max(0.0f, std::min(m, maxXOffset) - targetMaxSpeed * dt);
        // With m = 1, targetMaxSpeed 4 and a frame of 0.02 s, the gap shrinks by 0.08 to 0.92.
        // Once it is within 0.1 of L this branch is skipped and next stays on the character.
        next = T + R * ((c > 0 ? 1.0f : -1.0f) * back);
    }
    // Set before the ray is cast so that a miss, as over a gap in the ground, leaves the look
    // target at the character's height.
    lookTarget->SetPosition(next);
    engine::RaycastHit hit;
    if (engine::Physics::Raycast(next + up * 20.0f, Vector3::down(), hit, 300, kRunnerGroundMask))
        lookTarget->SetPosition(hit.point);
}

void ParkourGameCameraFollow::Update() {
    if (followOffsetIndex == 1) {
        if (!lookTarget) return;
        const Vector3 here = transform()->position();
        const float radius = Vector3::Distance(here, lookTarget->position());
        engine::Physics::SphereCastNonAlloc(here, radius, Vector3::down(), hits_, 3,
                                            kRunnerGroundMask);
        for (const engine::RaycastHit& h : hits_) {
            engine::GameObject* go = h.collider->gameObject();
            if (!go->CompareTag("StoneAlpha")) continue;
            // The map doubles as a visited set: emplace fails for a stone already recorded, so its
            // material is switched once and not on every frame it stays in range.
            if (!stones_
                     .emplace(go->GetInstanceID(), engine::Ref<engine::Transform>(go->transform()))
                     .second)
                continue;
            auto* changer = go->GetComponent<ui::MaterialChanger>();
            if (changer && go->GetComponent<engine::MeshRenderer>()) changer->ChangeToIndex(1);
        }
    } else if (!stones_.empty()) {
        for (const auto& [id, stone] : stones_) {
            // A stone may have been destroyed since it was recorded, which leaves its reference
            // empty.
            if (!stone) continue;
            engine::GameObject* go = stone->gameObject();
            auto* changer = go->GetComponent<ui::MaterialChanger>();
            if (changer && go->GetComponent<engine::MeshRenderer>()) changer->ChangeToIndex(0);
        }
        stones_.clear();
    }
}

void ParkourGameFogController::Apply() const {
    engine::RenderSettings::fog = open;
    engine::RenderSettings::fogMode = fogMode;
    engine::RenderSettings::fogColor = fogColor;
    engine::RenderSettings::fogDensity = fogDensity;
    engine::RenderSettings::fogStartDistance = startDistance;
    engine::RenderSettings::fogEndDistance = endDistance;
}

void ParkourGameFogController::Start() {
    oldOpen = engine::RenderSettings::fog;
    oldMode = engine::RenderSettings::fogMode;
    oldFogColor = engine::RenderSettings::fogColor;
    oldFogDensity = engine::RenderSettings::fogDensity;
    oldStartDistance = engine::RenderSettings::fogStartDistance;
    oldEndDistance = engine::RenderSettings::fogEndDistance;
    saved_ = true;
    // Applied only after the old values are stored; the other way round, OnDestroy would restore
    // this controller's own fog.
    Apply();
}

// Writing every frame lets changes to the fields show at once, and overrides fog settings made
// elsewhere in the meantime.
void ParkourGameFogController::Update() {
    Apply();
}

void ParkourGameFogController::OnDestroy() {
    // A controller that never started has nothing of the scene's to give back.
    if (!saved_) return;
    engine::RenderSettings::fog = oldOpen;
    engine::RenderSettings::fogMode = oldMode;
    engine::RenderSettings::fogColor = oldFogColor;
    engine::RenderSettings::fogDensity = oldFogDensity;
    engine::RenderSettings::fogStartDistance = oldStartDistance;
    engine::RenderSettings::fogEndDistance = oldEndDistance;
}

void ParkourGameSunEffect::Update() {
    if (!sunTrf || !mainCamera || !effectParticle) return;
    const Vector3 sun = sunTrf->position();
    engine::Transform* cam = mainCamera->transform();
    // A zero offset means that it has not been taken yet. The first usable frame stores the
    // direction to the sun and stops; later frames keep it, so the glare's direction does not
    // shift as the camera travels.
    if (sunOffset.x == 0 && sunOffset.y == 0 && sunOffset.z == 0) {
        sunOffset = sun - cam->position();
        return;
    }
    const Vector3 d = sunOffset.normalized();
    const float dt = engine::Time::deltaTime;
    const Vector3 v = mainCamera->WorldToViewportPoint(sun);
    const float k = Vector3::Dot(cam->forward(), d);
    // The margin of 0.3 keeps the glare alive just past the screen's edge, and k > 0 rejects a sun
    // behind the camera.
    bool seen = v.x >= -0.3f && v.x <= 1.3f && v.y >= -0.3f && v.y <= 1.3f && k > 0;
    if (seen) {
        engine::RaycastHit hit;
        seen = !engine::Physics::Raycast(
            cam->position(), d, hit, Vector3::Distance(cam->position(), sun), kRunnerGroundMask);
    }
    engine::Renderer* r =
        effectParticle->gameObject()->GetComponentInChildren<engine::Renderer>(true);
    // A hidden sun drops the glare to the minimum at once but leaves lastIntensity alone, so the
    // fade resumes from there when the sun is seen again.
    float value = intensityMin;
    if (seen) {
        // The larger of the two distances from the view's centre counts. With the default offsets
        // half is 0.8, so a sun at v = (0.9, 0.5) has e = 0.4 and share 0.5, and one at the centre
        // has share 1.
        const float e = std::max(std::abs(v.x - 0.5f), std::abs(v.y - 0.5f));
        const float half = (maxViewOffset - minViewOffset) / 2;
        const float share = half != 0 ? 1 - e / half : 0.0f;
        const float goal = intensityMin + factor * share * (intensityMax - intensityMin);
        lastIntensity = Mathf::Lerp(lastIntensity, goal, dt);
        value = lastIntensity;
    }
    if (!r) return;
    if (engine::Material* m = r->material()) m->SetFloat("_Intensity", value);
    // With the sun square to the view the glare's place is at infinity: it stays put.
    if (k <= 1e-6f) return;
    // Dividing by k puts the point on the near plane: with a near distance of 0.3 and k = 0.5 it
    // lies 0.6 along d, which is 0.3 deep along the view.
    const Vector3 place = cam->position() + d * (mainCamera->nearClipPlane / k);
    effectParticle->SetPosition(
        Vector3::Lerp(effectParticle->position(), place, dt * followStrength));
    effectParticle->SetForward(d);
}

}  // namespace corva
