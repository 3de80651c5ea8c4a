/*
 * Walks city people toward targets, shortens the life of off-screen clouds, starts a bird effect
 * once and steers animals. A walker needs SetGameObject first; MoveTo then stores the target, and
 * the caller repeats UpdateMove until it returns false. The other three run from engine callbacks,
 * which look up their component first and skip the work that needs it when it was not found.
 */
#include "client/map/scene_life.h"

#include <algorithm>
#include <cmath>

#include "client/units/animator_hash_id.h"
#include "engine/core/application.h"
#include "engine/core/time.h"
#include "engine/math/quaternion.h"
#include "engine/render/camera.h"
#include "engine/scene/transform.h"
#include "lua/binder.h"

namespace corva {

// A null object leaves the earlier binding in place. Resetting moveType to -1 and isMoving to
// false lets the next SetMoveState with a type of 0 or more reach the new animator instead of
// passing for a repeat.
void CityPeopleController::SetGameObject(engine::GameObject* go) {
    if (!go) return;
    _go = go;
    _transform = go->transform();
    _animator = go->GetComponentInChildren<engine::Animator>();
    _sprite = go->GetComponentInChildren<engine::SpriteRenderer>();
    _spriteTrans = _sprite ? _sprite->transform() : nullptr;
    _shadow = go->GetComponentInChildren<engine::MeshRenderer>();
    if (_shadow) _shadow->transform()->SetLocalPosition({0, 0, 0.03f});
    moveType = -1;
    isMoving = false;
}

void CityPeopleController::SetProperty(bool simpleMove, float speed, float stop) {
    isSimpleMove = simpleMove;
    moveSpeed = speed;
    stopDistance = stop;
}

void CityPeopleController::SetSpriteRenderQueue(int queue) {
    if (_sprite)
        if (engine::Material* m = _sprite->material()) m->renderQueue = queue;
}

void CityPeopleController::SetShadowRenderQueue(int queue) {
    if (_shadow)
        if (engine::Material* m = _shadow->material()) m->renderQueue = queue;
}

// Returns false with facing, speed and target unchanged when nothing is bound or the point is
// already within stopDistance. Otherwise it only sets up the walk.
bool CityPeopleController::MoveTo(engine::Vector3 point, int type, float speed) {
    if (!_transform) return false;
    if (engine::Vector3::Distance(_transform->position(), point) <= stopDistance) return false;
    moveSpeed = speed;
    LookAt(point);
    moveTarget = point;
    SetMoveState(true, type);
    return true;
}

void CityPeopleController::LookAt(engine::Vector3 lookAtPoint) {
    if (!_transform) return;
    const engine::Vector3 d = lookAtPoint - _transform->position();
    const engine::Vector3 dir = engine::Quaternion::LookRotation(d) * engine::Vector3::forward();
    const float a = engine::Vector3::Angle(dir, engine::Vector3::forward());
    // Rounds the unsigned angle of 0 to 180 degrees to the nearest of five steps, 0 to 4. For 100
    // degrees, 122.5 / 45 is 2.72, which truncates to 2.
    const int orientation = static_cast<int>((a + 22.5f) / 45.0f);
    if (_animator)
        _animator->SetFloat(AnimatorHashID::orientation, static_cast<float>(orientation));
    // Left and right share an orientation because the angle has no sign, so dir.x decides the
    // mirroring. Steps 0 and 4 are never mirrored.
    if (_sprite) _sprite->flipX = orientation >= 1 && orientation <= 3 && dir.x > 0;
}

void CityPeopleController::SetMoveState(bool moving, int type) {
    if (moving == isMoving && type == moveType) return;
    isMoving = moving;
    moveType = type;
    if (!_animator) return;
    _animator->SetBool(AnimatorHashID::move, moving);
    if (!isSimpleMove) _animator->SetFloat(AnimatorHashID::moveType, static_cast<float>(type));
}

bool CityPeopleController::UpdateMove() {
    if (!_transform) return false;
    const engine::Vector3 pos = _transform->position();
    const engine::Vector3 d = moveTarget - pos;
    const float len = d.magnitude();
    // Arrival only returns false; isMoving and the animator keep their state until the caller uses
    // SetMoveState.
    if (len <= stopDistance) return false;
    // At speed 3 and a 0.02 s frame the step is 0.06; with 0.05 left, min cuts it to 0.05.
    const float step = std::min(len, moveSpeed * engine::Time::deltaTime);
    // The last step lands on the target itself, not a rounding short of it.
    _transform->SetPosition(step >= len ? moveTarget : pos + d / len * step);
    return true;
}

void CityPeopleController::Destroy() {
    if (_go) engine::Destroy(_go.get());
    _go.Reset();
}

void CityPeopleController::SetColor(engine::Color color) {
    if (_sprite) _sprite->SetColor(color);
}

void CityPeopleController::PlayAnimation(const std::string& animation) {
    if (_animator) _animator->SetBool(animation, true);
}

void CityPeopleController::StopAnimation(const std::string& animation) {
    if (_animator) _animator->SetBool(animation, false);
}

void CityPeopleController::Bind(lua::Module& m) {
    using C = CityPeopleController;
    // Scripts use these strings as names. moveTarget is not among them, so scripts set it through
    // MoveTo.
    lua::Class<C>(m, "CityPeopleController")
        .Ctor<>()
        .Field("_go", &C::_go)
        .Field("_transform", &C::_transform)
        .Field("_animator", &C::_animator)
        .Field("_sprite", &C::_sprite)
        .Field("_spriteTrans", &C::_spriteTrans)
        .Field("_shadow", &C::_shadow)
        .Field("isMoving", &C::isMoving)
        .Field("isSimpleMove", &C::isSimpleMove)
        .Field("moveType", &C::moveType)
        .Field("stopDistance", &C::stopDistance)
        .Field("moveSpeed", &C::moveSpeed)
        .Method("SetGameObject", &C::SetGameObject)
        .Method("SetProperty", &C::SetProperty)
        .Method("SetSpriteRenderQueue", &C::SetSpriteRenderQueue)
        .Method("SetShadowRenderQueue", &C::SetShadowRenderQueue)
        .Method("MoveTo", &C::MoveTo)
        .Method("LookAt", &C::LookAt)
        .Method("SetMoveState", &C::SetMoveState)
        .Method("UpdateMove", &C::UpdateMove)
        .Method("Destroy", &C::Destroy)
        .Method("SetColor", &C::SetColor)
        .Method("PlayAnimation", &C::PlayAnimation)
        .Method("StopAnimation", &C::StopAnimation);
}

void CloudController::Awake() {
    system_ = gameObject()->GetComponent<engine::ParticleSystem>();
}

void CloudController::Start() {
    screenRect = {0, 0, static_cast<float>(engine::Screen::width + 100),
                  static_cast<float>(engine::Screen::height + 100)};
}

void CloudController::Update() {
    engine::Camera* camera = engine::Camera::main();
    if (!camera || !system_) return;
    const size_t max = static_cast<size_t>(std::max(system_->main.maxParticles, 0));
    if (buffer_.size() < max) buffer_.resize(max);
    const int n = system_->GetParticles(buffer_);
    bool changed = false;
    for (int i = 0; i < n; ++i) {
        auto& p = buffer_[static_cast<size_t>(i)];
        // Without this check an off-screen cloud would be put back to fadeTime every frame and
        // never end. With fadeTime 2, a cloud with 9 s left drops to 2 s and is skipped from then
        // on.
        if (!(p.remainingLifetime > fadeTime)) continue;
        const engine::Vector3 s = camera->WorldToScreenPoint(p.position);
        if (!screenRect.Contains(engine::Vector2{s.x, s.y})) {
            p.remainingLifetime = fadeTime;
            changed = true;
        }
    }
    // Only the first n entries come from this frame's read; the buffer can be longer and hold old
    // data.
    if (changed) system_->SetParticles(std::span(buffer_).first(static_cast<size_t>(n)));
}

void BirdController::Awake() {
    system_ = gameObject()->GetComponent<engine::ParticleSystem>();
}

void BirdController::Start() {
    const int w = engine::Screen::width, h = engine::Screen::height;
    // The middle quarter of each axis: at a width of 1920, x runs from 720 to 1200.
    _screenRect = {static_cast<float>(3 * w / 8), static_cast<float>(3 * h / 8),
                   static_cast<float>(w / 4), static_cast<float>(h / 4)};
}

void BirdController::Update() {
    engine::Camera* camera = engine::Camera::main();
    if (!camera || !system_ || isHasPlay) return;
    const engine::Vector3 s = camera->WorldToScreenPoint(transform()->position());
    if (!_screenRect.Contains(engine::Vector2{s.x, s.y})) return;
    isHasPlay = true;
    system_->Clear();
    system_->Play();
}

void AnimalMove::Start() {
    animator = gameObject()->GetComponent<engine::Animator>();
}

void AnimalMove::FixedUpdate() {
    if (isRotating) {
        // Turns 2 degrees per fixed step, and min trims the last one. An angle of 45 takes 22
        // steps of 2 and one of 1, then the leftover -1 is set to 0.
        transform()->Rotate(engine::Vector3::up(), std::min(angle, 2.0f), engine::Space::Self);
        angle -= 2;
        if (angle <= 0) {
            isRotating = false;
            angle = 0;
        }
        // The animal stands still while it turns.
        return;
    }
    transform()->SetPosition(transform()->position() +
                             transform()->forward() * (moveSpeed * engine::Time::fixedDeltaTime));
}

void AnimalMove::Turn() {
    // Turns under 90 degrees are done by FixedUpdate, which uses the angle up. From 90 to 180 the
    // animator gets the range as 0 to 1, so 135 becomes 0.5, and angle keeps its value.
    if (angle <= 0 || angle > 180) return;
    if (angle < 90) {
        isRotating = true;
        return;
    }
    if (!animator) return;
    animator->SetFloat("angle", (angle - 90) / 90);
    animator->SetTrigger("turn");
}

}  // namespace corva
