/*
 * Plays the steps of a skill: animation triggers, effects and bullets. A caster's Cast starts its
 * step and moves its state from Casting to Casted; for effects and bullets this normally happens
 * when the requested object arrives, which may be after the caster has gone, so the callbacks
 * check a weak handle first. An arrived object becomes a unit in the caster's list, and the unit's
 * FixedUpdate returns true once it is finished. Effects report their hit when cast, bullets when
 * they land.
 */
#include "client/combat/skill_casters.h"

#include <algorithm>

#include "client/audio/audio_manager.h"
#include "client/combat/skill_effect_pool.h"
#include "client/combat/skill_manager.h"
#include "client/scripting/game_helper.h"
#include "engine/anim/animator.h"

namespace corva {

// ---- animation ----

AnimationCaster::AnimationCaster(engine::Transform* c, engine::Transform* cmd,
                                 const SkillDisplayConfig* cfg)
    : caster(c), commander(cmd), config(cfg) {}

// A missing transform, an empty trigger name or an object without an animator is skipped silently,
// so a config may leave either animation out.
void AnimationCaster::PlayerAnimation(engine::Transform* tr, const std::string& animName) {
    if (!tr || animName.empty()) return;
    if (auto* a = tr->gameObject()->GetComponentInChildren<engine::Animator>())
        a->SetTrigger(animName);
}

// Only fires the triggers: Casted is reached within this call and does not mean the animations
// have ended. The config must not be null.
void AnimationCaster::Cast() {
    state = UnitState::Casting;
    PlayerAnimation(commander.get(), config->commanderAnim);
    PlayerAnimation(caster.get(), config->castingAnim);
    state = UnitState::Casted;
}

// ---- effects ----

EffectCaster::EffectCaster(const Effect& e, engine::Transform* t, engine::Vector3 pos,
                           engine::Vector3 offset, engine::Transform* tg, OnDamageCall cb)
    : effect(e), trans(t), attachPos(pos), transOffset(offset), target(tg), bound_(t != nullptr) {
    callback = std::move(cb);
}

void EffectCaster::Cast() {
    state = UnitState::Casting;
    // The landing moment of a hit effect: the scripts hear of it before anything shows.
    DeliverHit(callback, target.get());
    // Locking this handle tells whether the caster still exists, so the callback reaches the
    // caster through it and does not capture this.
    std::weak_ptr<UnitCaster*> self = self_;
    auto arrived = [self, duration = effect.duration](engine::GameObject* go) {
        auto alive = self.lock();
        if (!alive) {
            // The timeline went while the object was on its way.
            if (go) SkillEffectPool::GetInstance()->DestroyObj(go);
            return;
        }
        UnitCaster* c = *alive;
        if (go) c->units.push_back(std::make_unique<EffectUnit>(go, duration));
        // Reached on a failed load too, so the caster does not stay in Casting; it just has no
        // unit.
        c->state = UnitState::Casted;
    };
    if (trans) {
        SkillManager::GetInstance()->PlayEffect(effect, trans.get(), transOffset, target.get(),
                                                arrived);
    } else if (!bound_) {
        // bound_ remembers whether a transform was given at all. It separates an effect meant for
        // a fixed position from one whose transform has since died, as trans is null in both
        // cases.
        SkillManager::GetInstance()->PlayEffect(effect, attachPos, transOffset, arrived);
    } else {
        // Its transform died (a unit destroyed mid-timeline): nothing to show it on.
        state = UnitState::Casted;
    }
}

EffectUnit::EffectUnit(engine::GameObject* g, float time) : SkillUnit(g), endTime(time) {
    CheckStepDriven();
}

// An endTime of -1 means the effect does not run out by itself. Otherwise it counts down: 0.05 s
// with steps of 0.02 s goes to 0.03, 0.01 and -0.01, and ends on the third step.
bool EffectUnit::FixedUpdate(float dt) {
    if (!go) return true;
    if (endTime == -1) return false;
    endTime -= dt;
    return endTime <= 0;
}

// ---- bullets ----

BulletCaster::BulletCaster(const Bullet& b, engine::Transform* c, engine::Transform* t,
                           engine::Vector3 offset, OnDamageCall cb, std::optional<Effect> hit)
    : bullet(b), hitEffect(std::move(hit)), caster(c), target(t), targetOffset(offset) {
    callback = std::move(cb);
}

void BulletCaster::Cast() {
    state = UnitState::Casting;
    if (!caster || !target) {
        state = UnitState::Casted;
        return;
    }
    std::weak_ptr<UnitCaster*> self = self_;
    // The callback captures this as well, but may use it only after the lock has succeeded.
    SkillEffectPool::GetInstance()->GetObjAsync(
        bullet.bulletPath, [self, this](engine::GameObject* go) {
            auto alive = self.lock();
            if (!alive) {
                if (go) SkillEffectPool::GetInstance()->DestroyObj(go);
                return;
            }
            if (go) {
                // Caster or target gone while the bullet was on its way: no flight, no hit.
                if (!caster || !target) {
                    SkillEffectPool::GetInstance()->DestroyObj(go);
                    state = UnitState::Casted;
                    return;
                }
                // Detached because the bullet is placed in world space from here on.
                go->transform()->SetParent(nullptr);
                units.push_back(std::make_unique<BulletUnit>(go, bullet, caster.get(), target.get(),
                                                             targetOffset, hitEffect, callback));
                if (!bullet.audio.audioPath.empty()) {
                    // The delayed call gets its own copies of the transform reference and the
                    // path, since the caster may be gone by the time the sound is due.
                    engine::Ref<engine::Transform> from = caster;
                    std::string path = bullet.audio.audioPath;
                    GameHelper::DelayedCall(bullet.audio.delayTime, [from, path] {
                        if (from) AudioManager::GetInstance()->PlayAudio3D(path, from->position());
                    });
                }
            }
            state = UnitState::Casted;
        });
}

// Caster and target must not be null here; Cast checks both just before. The curve is kept as a
// pointer into the given bullet, which therefore has to outlive this unit.
BulletUnit::BulletUnit(engine::GameObject* g, const Bullet& bullet, engine::Transform* caster,
                       engine::Transform* t, engine::Vector3 offs, std::optional<Effect> hit,
                       OnDamageCall cb)
    : SkillUnit(g),
      target(t),
      targetOffset(offs),
      curve(&bullet.curve),
      hitEffect(std::move(hit)),
      hitCallback(std::move(cb)) {
    CheckStepDriven();
    const engine::Vector3 s = caster->position() + caster->rotation() * bullet.position;
    const engine::Vector3 e = t->position() + t->rotation() * targetOffset;
    const float dist = engine::Vector3::Distance(s, e);
    // No distance: it lands at once; no speed: it takes the longest flight. Neither may
    // make the flight time NaN, or the bullet would never land.
    if (dist <= 0)
        totalTime = 0;
    else if (bullet.speed <= 0)
        totalTime = SkillManager::BulletMaxTime;
    else
        totalTime = std::min(dist / bullet.speed, SkillManager::BulletMaxTime);
    // Derived from the final flight time, so a flight cut to BulletMaxTime moves faster and still
    // covers the whole way. A distance of 20 at speed 10 takes 2 s if the limit allows it. The end
    // point is fixed at launch, so the bullet does not follow a moving target.
    vSpeed = totalTime > 0 ? (e - s) / totalTime : engine::Vector3{};
    if (goTrans) goTrans->SetPosition(s);
    now = s;
    if (go) go->SetActive(true);
}

bool BulletUnit::FixedUpdate(float dt) {
    if (!goTrans) return true;
    // Tested before moving, so a zero-length flight lands on its first step and the division by
    // totalTime below is not reached with zero.
    if (curTime >= totalTime) {
        OnHit();
        return true;
    }
    offset = vSpeed * dt;
    // Holds the straight-line position without the curve's height; adding the height here would
    // pile it up step after step.
    now = now + offset;
    const float h = curve->Evaluate(std::min(curTime / totalTime, 1.0f));
    const engine::Vector3 p{now.x, now.y + h, now.z};
    // Must come before the move: the bullet turns from its old position towards the new one, and
    // afterwards the two would coincide.
    goTrans->LookAt(p);
    goTrans->SetPosition(p);
    curTime += dt;
    return false;
}

// Runs once per bullet, since FixedUpdate reports the unit as finished right after it. The hit is
// delivered before the effect is requested, and the effect is placed on the target as it stands
// now.
void BulletUnit::OnHit() {
    DeliverHit(hitCallback, target.get());
    if (hitEffect && !hitEffect->effectPath.empty())
        SkillManager::GetInstance()->PlayEffect(*hitEffect, target.get(), targetOffset);
}

}  // namespace corva
