/*
 * Drives a unit's visible body from the state kept in ObjController: one controller fits animator
 * playback to the move speed, the other turns a heading into a sprite facing. SetGameObject finds
 * the components that later calls use, and those calls skip a step whose component is absent. A
 * SetRotation that is not immediate starts a turn held in rotateParam, and UpdateRotate carries it
 * on frame by frame through _SetRotation. RoleControl stands apart from both: it finds hooks by
 * name and raises a material value for a short time.
 */
#include "client/units/model_role_controllers.h"

#include <cmath>
#include <stdexcept>

#include "client/scripting/game_helper.h"
#include "client/units/animator_hash_id.h"
#include "engine/core/log.h"
#include "engine/core/time.h"

namespace corva {

using engine::Quaternion;
using engine::Vector3;

namespace {
// A divisor of 0 (an authored speed left at 0) plays at normal rate instead of inf.
float Ratio(float v, float d) {
    return d != 0 ? v / d : 1.0f;
}
}  // namespace

// The components are looked up before OnSpawn, which reads the animator and the authored speeds. A
// null object leaves the present model in place.
void ModelController::SetGameObject(engine::GameObject* go) {
    if (!go) return;
    _go = go;
    _transform = go->transform();
    _animator = go->GetComponentInChildren<engine::Animator>();
    _modelBaseMoveSpeed = go->GetComponentInChildren<ModelBaseMoveSpeed>();
    StartRandomAttack();
    StartRandomIdle(0);
    OnSpawn();
}

void ModelController::OnSpawn() {
    ObjController::OnSpawn();
    delayStop = true;
    if (!_animator) {
        // Outside the model contract: the animator steps are skipped.
        engine::Log::Warning("ModelController: no animator under " +
                             (_go ? _go->name() : std::string("?")));
    } else {
        _animator->SetFloat(AnimatorHashID::moveBlendParam, 0);
    }
    // Without authored speeds the base fields keep what they held, and moveBlend is not set.
    ModelBaseMoveSpeed* m = _modelBaseMoveSpeed.get();
    if (!m) return;
    baseMoveType = m->type;
    baseAnimMoveSpeed = m->value;
    bool zero = m->value == 0;
    if (m->type == ModelBaseMoveType::Switch) {
        baseAnimRunSpeed = m->runValue;
        baseAnimSwitchSpeed = m->switchValue;
        zero = zero || m->runValue == 0 || m->switchValue == 0;
    } else if (m->type == ModelBaseMoveType::Blend) {
        baseAnimRunSpeed = m->runValue;
        zero = zero || m->runValue == 0;
    }
    const std::string name = _go ? _go->name() : std::string();
    if (zero) engine::Log::Error("ModelBaseMoveSpeed Param Error wtih [" + name + "]");
    if (m->type == ModelBaseMoveType::Blend && !zero && m->runValue <= m->value) {
        // The blend divides by run - walk; without a gap it blends nothing.
        engine::Log::Error("ModelBaseMoveSpeed Param Error wtih [" + name + "]");
        baseMoveType = ModelBaseMoveType::Base;
    }
    if (_animator)
        _animator->SetBool(AnimatorHashID::moveBlend, baseMoveType != ModelBaseMoveType::Base);
}

// The playback rate is the move speed divided by the speed the clip was authored for, scaled with
// the model. With an authored walk of 2 and a scale of 2, a move speed of 4 plays at rate 1. A
// standing unit leaves early at rate 1 and keeps its last blend parameter.
void ModelController::CalcAnimatorSpeed() {
    if (!_animator) return;
    if (!moving) {
        _animator->speed = 1;
        return;
    }
    const float v = moveSpeed();
    // A mirrored model (negative scale) still plays forward.
    const float k = _transform ? std::fabs(_transform->lossyScale().x) : 1.0f;
    const float walk = baseAnimMoveSpeed * k;
    const float run = baseAnimRunSpeed * k;
    switch (baseMoveType) {
        // The parameter is 0 or 1 with nothing between. With walk 2, run 5 and switch 3 at scale
        // 1, speed 3 plays the walk at 1.5 and speed 4 the run at 0.8.
        case ModelBaseMoveType::Switch:
            if (v <= baseAnimSwitchSpeed * k) {
                _animator->speed = Ratio(v, walk);
                _animator->SetFloat(AnimatorHashID::moveBlendParam, 0);
            } else {
                _animator->speed = Ratio(v, run);
                _animator->SetFloat(AnimatorHashID::moveBlendParam, 1);
            }
            break;
        case ModelBaseMoveType::Blend: {
            // The place of v between walk and run, passed on unclamped. With walk 2 and run 6, v =
            // 4 gives 0.5 at rate 1, v = 1 gives -0.25 at rate 0.5, and v = 9 gives 1.75 at rate
            // 1.5.
            const float b = run != walk ? (v - walk) / (run - walk) : 0;
            _animator->SetFloat(AnimatorHashID::moveBlendParam, b);
            _animator->speed = b < 0 ? Ratio(v, walk) : b > 1 ? Ratio(v, run) : 1;
            break;
        }
        case ModelBaseMoveType::Base:
            _animator->speed = baseAnimMoveSpeed > 0 ? Ratio(v, walk) : 1;
            break;
    }
}

void ModelController::_SetRotation(Quaternion q) {
    if (_transform && !(_transform->rotation() == q)) _transform->SetRotation(q);
}

void ModelController::SetRotation(Quaternion q, bool immediately) {
    if (!isChangeForward) {
        rotateParam.rotating = false;
        _SetRotation(Quaternion::identity());
    } else if (immediately) {
        rotateParam.rotating = false;
        _SetRotation(q);
    } else if (_transform && !(_transform->rotation() == q)) {
        StartRotate(q, kTurnSpeed);
    } else {
        // Already facing q: an older turn must end here, or it would carry the model away again.
        rotateParam.rotating = false;
    }
}

// Time advances after the pose is set, and not at all while IsInStatic is true, so a held turn
// resumes where it stopped and still returns true.
bool ModelController::UpdateRotate() {
    ObjRotateParam& r = rotateParam;
    if (r.rotating && !IsInStatic()) {
        if (r.rotateTime < r.totalTime) {
            _SetRotation(Quaternion::Lerp(r.source, r.target, r.rotateTime / r.totalTime));
        } else {
            _SetRotation(r.target);
            r.rotating = false;
        }
        r.rotateTime += engine::Time::deltaTime;
    }
    return r.rotating;
}

void ModelController::OnColorChanged() {
    // The search runs once, on the first colour change that has an object; later changes reuse the
    // list.
    if (!renderersCollected_ && _go) {
        renderersCollected_ = true;
        for (auto* smr : _go->GetComponentsInChildren<engine::SkinnedMeshRenderer>(true))
            renderers.emplace_back(smr);
    }
    for (auto& r : renderers) {
        if (!r) continue;
        for (engine::Material* m : r->materials())
            if (m) m->SetColor(mainColorId, color);
    }
}

void ModelController::OnAnimationChanged() {
    CalcAnimatorSpeed();
    if (onAnimationEvent) onAnimationEvent("", 1);
}

void ModelController::OnDeSpawn() {
    ObjController::OnDeSpawn();
    // Cleared after the base call, so the handler is still set while that runs.
    onAnimationEvent = nullptr;
}

void RoleController::SetGameObject(engine::GameObject* go) {
    if (!go) return;
    _go = go;
    _transform = go->transform();
    _roleSprite = go->GetComponentInChildren<engine::SpriteRenderer>();
    if (_roleSprite) {
        _animator = _roleSprite->gameObject()->GetComponent<engine::Animator>();
        _spriteTrans = _roleSprite->transform();
    } else {
        engine::Log::Warning("RoleController: no sprite renderer under " + go->name());
    }
    if (auto* shadow = go->GetComponentInChildren<engine::MeshRenderer>()) {
        _shadowTrans = shadow->transform();
    }
}

void RoleController::Update() {
    if (moving) UpdateMove();
    if (rotateParam.rotating) UpdateRotate();
}

// Turns the unit, then derives the facing from the angle between its heading and world forward.
// That angle runs from 0 to 180, so i runs from 0 to 4, and the sign of f.x tells the two sides
// apart. An unchanged rotation leaves the sprite untouched.
void RoleController::_SetRotation(Quaternion q) {
    if (!_transform || _transform->rotation() == q) return;
    _transform->SetRotation(q);
    const Vector3 euler = _transform->eulerAngles();
    const Vector3 f = q * Vector3::forward();
    const float a = Vector3::Angle(f, Vector3::forward());
    // The angle comes out of float maths a few 1e-6 degrees off; a heading that close to a
    // sector edge counts as the edge itself, which belongs to the next sector.
    const int i = static_cast<int>((a + angleOffset) / 45.0f + 1e-5f);
    // What is left of the heading within its sector. At 100 degrees, (100 + 22.5) / 45 cuts to i =
    // 2 and r = 10; at 260 degrees a is 100 again, but f.x is negative and r becomes -10.
    float r = a - 45.0f * static_cast<float>(i);
    if (f.x < 0) r = -r;
    if (_spriteTrans) {
        // Subtracting the unit's yaw cancels the turn inherited from it, which leaves the tilt of
        // 45 and the remainder r.
        _spriteTrans->SetLocalEulerAngles({45, r - euler.y, euler.z});
        if (_shadowTrans)
            _shadowTrans->SetPosition(_spriteTrans->position() + Vector3{0, 0, 0.05f});
    }
    if (_animator) _animator->SetFloat(AnimatorHashID::orientation, static_cast<float>(i));
    // Sectors 0 and 4 lie along the forward axis and are not mirrored.
    SetFilpX(i >= 1 && i <= 3 && f.x > 0);
}

void RoleController::SetFilpX(bool filpX) {
    if (!_roleSprite) return;
    if (!scaleFlip) {
        _roleSprite->flipX = filpX;
        return;
    }
    if (_spriteTrans) {
        Vector3 s = _spriteTrans->localScale();
        // Taking fabs first makes the result independent of the current sign, so repeated calls do
        // not toggle it.
        s.x = filpX ? -std::fabs(s.x) : std::fabs(s.x);
        _spriteTrans->SetLocalScale(s);
    }
    // Cleared so that the two ways of mirroring cannot cancel each other.
    _roleSprite->flipX = false;
}

void RoleController::SetRotation(Quaternion q, bool immediately) {
    if (immediately) {
        rotateParam.rotating = false;
        _SetRotation(q);
    } else if (_transform && !(_transform->rotation() == q)) {
        StartRotate(q, kTurnSpeed);
    } else {
        rotateParam.rotating = false;
    }
}

// The turn waits until rotateTime reaches delayMove and counts its own time from there. With a
// delay of 0.1 and a total of 0.2, a rotateTime of 0.2 is half way.
bool RoleController::UpdateRotate() {
    ObjRotateParam& r = rotateParam;
    if (r.rotating) {
        if (r.rotateTime >= delayMove) {
            const float e = r.rotateTime - delayMove;
            if (e < r.totalTime) {
                _SetRotation(Quaternion::Lerp(r.source, r.target, e / r.totalTime));
            } else {
                _SetRotation(r.target);
                r.rotating = false;
            }
        }
        r.rotateTime += engine::Time::deltaTime;
    }
    return r.rotating;
}

void RoleController::OnColorChanged() {
    if (_roleSprite) _roleSprite->SetColor(color);
}

void RoleController::OnAnimationChanged() {
    if (_animator) _animator->Play("Default");
}

void RoleController::Destroy() {
    OnDestroy();
    if (_go) {
        engine::Destroy(_go.get());
        _go = nullptr;
    }
}

void RoleController::UpdateAnimation() {
    if (_animator) _animator->SetBool(AnimatorHashID::move, moving);
}

void RoleController::SetRandomSequence(const std::string& param, int id) {
    GameHelper::SetRandomSequence(_animator.get(), param, id);
}

// At a duplicate name the first entry stays and building stops, so hooks listed after it are not
// found.
void RoleControl::BuildHooks() {
    if (!hookDict)
        hookDict =
            std::make_unique<std::unordered_map<std::string, engine::Ref<engine::Transform>>>();
    hookDict->clear();
    for (const HookItem& h : hooks) {
        if (!hookDict->emplace(h.Name, h.Trf).second) {
            engine::Log::Error("RoleControl: duplicate hook \"" + h.Name + "\"");
            return;
        }
    }
}

engine::Transform* RoleControl::GetHookTrf(const std::string& name) {
    // Lets a lookup made before Start succeed.
    if (!hookDict) BuildHooks();
    auto it = hookDict->find(name);
    return it == hookDict->end() ? nullptr : it->second.get();
}

void RoleControl::SetFresnel(float v) {
    if (engine::Material* m = modeRenderer ? modeRenderer->material() : nullptr)
        m->SetFloat("_FresnelON", v);
}

namespace {
// The callback is taken by value, so the coroutine frame owns it across the wait.
engine::Routine Flash(RoleControl* self, float seconds, std::function<void()> done) {
    co_await engine::WaitSeconds{seconds};
    done();
}
}  // namespace

void RoleControl::HitFlash() {
    if (!modeRenderer) return;
    // The old routine must stop first, or its callback would end the effect early and clear the
    // new handle. With keepTime 0.1, a second hit at 0.06 lasts until 0.16.
    if (flash_) StopRoutine(flash_);
    SetFresnel(1);
    flash_ = StartRoutine(Flash(this, keepTime, [this] {
        SetFresnel(0);
        flash_ = {};
    }));
}

void RoleControl::StopHitFlash() {
    if (!flash_) return;
    StopRoutine(flash_);
    // A stopped routine does not reach its callback, so the effect is turned off here.
    SetFresnel(0);
    flash_ = {};
}

}  // namespace corva
