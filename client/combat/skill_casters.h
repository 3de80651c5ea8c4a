#pragma once
// The concrete actions of a skill timeline: animator triggers, an effect shown on a
// transform or at a position, and a bullet flown from the caster to the target. Effect and
// bullet actions deliver the hit callback of a cast. Main thread only.

#include <optional>

#include "client/combat/skill_config.h"
#include "client/combat/skill_timeline.h"
#include "engine/math/vector.h"

namespace corva {

class AnimationCaster : public UnitCaster {
  public:
    AnimationCaster(engine::Transform* caster, engine::Transform* commander,
                    const SkillDisplayConfig* config);

    engine::Ref<engine::Transform> caster;
    engine::Ref<engine::Transform> commander;
    const SkillDisplayConfig* config;  // cached by the manager for the process

    void Cast() override;
    // Sets one trigger on the first animator of the transform's object or active children.
    static void PlayerAnimation(engine::Transform* tr, const std::string& animName);
};

class EffectCaster : public UnitCaster {
  public:
    // On a transform (bound) or, with trans null, at attachPos.
    EffectCaster(const Effect& effect, engine::Transform* trans, engine::Vector3 attachPos,
                 engine::Vector3 transOffset, engine::Transform* target, OnDamageCall callback);

    Effect effect;
    engine::Ref<engine::Transform> trans;
    engine::Vector3 attachPos;
    engine::Vector3 transOffset;
    engine::Ref<engine::Transform> target;

    void Cast() override;

  private:
    bool bound_;  // played on a transform rather than at a position
};

class BulletCaster : public UnitCaster {
  public:
    BulletCaster(const Bullet& bullet, engine::Transform* caster, engine::Transform* target,
                 engine::Vector3 targetOffset, OnDamageCall callback,
                 std::optional<Effect> hitEffect);

    Bullet bullet;
    std::optional<Effect> hitEffect;
    engine::Ref<engine::Transform> caster;
    engine::Ref<engine::Transform> target;
    engine::Vector3 targetOffset;

    void Cast() override;
};

class EffectUnit : public SkillUnit {
  public:
    EffectUnit(engine::GameObject* go, float time);
    float endTime;  // seconds left; exactly -1 is endless
    bool FixedUpdate(float dt) override;
};

class BulletUnit : public SkillUnit {
  public:
    BulletUnit(engine::GameObject* go, const Bullet& bullet, engine::Transform* caster,
               engine::Transform* target, engine::Vector3 targetOffset,
               std::optional<Effect> hitEffect, OnDamageCall callback);

    engine::Ref<engine::Transform> target;
    engine::Vector3 targetOffset;
    const engine::AnimationCurve* curve;  // the bullet's, owned by its configuration
    engine::Vector3 vSpeed;
    float curTime = 0;
    float totalTime = 0;
    engine::Vector3 offset;
    engine::Vector3 now;
    std::optional<Effect> hitEffect;
    OnDamageCall hitCallback;

    bool FixedUpdate(float dt) override;
    void OnHit();
};

}  // namespace corva
