// The scripts' view of the skill shows: the manager and its cast interface, the timelines
// and the effect pool.

#include "client/combat/cue_tracks.h"
#include "client/combat/effect_components.h"
#include "client/combat/hurt_tag.h"
#include "client/combat/indicators.h"
#include "client/combat/skill_effect_pool.h"
#include "client/combat/skill_manager.h"
#include "client/combat/skill_markers.h"
#include "lua/binder.h"
#include "lua/describe.h"
#include "lua/value.h"

namespace corva {

namespace {
using Hit = lua::Function<void(engine::Transform*)>;
using Done = lua::Function<void()>;
using List = std::vector<engine::Transform*>;
using V = engine::Vector3;
using Id = std::optional<std::string>;

// An empty script function becomes a null delegate instead of being wrapped, so each lambda below
// that takes a hit function passes on either a real function or a plain null.
OnDamageCall OnHit(const Hit& f) {
    if (!f) return nullptr;
    return OnDamageCall(f);
}
// The same rule for the completion callback of the two CastSkillGroup forms: no function in means
// nullptr out, not an Action around nothing.
Action OnDone(const Done& f) {
    if (!f) return nullptr;
    return Action(f);
}
}  // namespace

// casterCount is worked out from the casters list on each read and has no setter. The list itself
// is not bound here, so this property gives scripts the number of casters but not the casters.
void SkillTimeLine::Bind(lua::Module& m) {
    using T = SkillTimeLine;
    lua::Class<T>(m, "SkillTimeLine")
        .Field("skillId", &T::skillId)
        .Field("isLoop", &T::isLoop)
        .Field("nextTurnTime", &T::nextTurnTime)
        .Field("totalTime", &T::totalTime)
        .Field("isStop", &T::isStop)
        .Property("casterCount", [](const T& t) { return static_cast<int>(t.casters.size()); })
        .Method("Stop", &T::Stop)
        .Method("Reset", &T::Reset)
        .Method("Pause", &T::Pause);
}

// Several casts are bound more than once under one name, a long form with offset and delay and a
// short form without. Lambdas are used there because a pointer to a member function carries no
// default arguments, and because script functions must first pass through OnHit and OnDone. A
// lambda's parameter list is therefore what scripts have to pass, and changing it changes their
// calls.
void SkillManager::Bind(lua::Module& m) {
    using S = SkillManager;
    lua::Enum(m, "SkillUpdateMode",
              {{"GameTime", SkillUpdateMode::GameTime}, {"Manual", SkillUpdateMode::Manual}});
    // The lambdas for the casts return an optional string, so callers must be ready for a cast
    // that yields no id. skillLimit and nowId are bound with getters only. nowId is handed over as
    // a double, which holds whole numbers exactly up to 2^53.
    lua::Class<S>(m, "SkillManager")
        .Static("GetInstance", &S::GetInstance)
        .Method("Init", &S::Init)
        .Method("FixedUpdate", &S::FixedUpdate)
        .Method("ManualUpdate", &S::ManualUpdate)
        .Method("UpdateTimeLines", &S::UpdateTimeLines)
        .Method("CastSkillGroup",
                [](S& s, int id, engine::Transform* caster, engine::Transform* commander,
                   const List& targets, V offset, float delay, const Hit& hit, const Done& done,
                   bool needHit) -> Id {
                    // The nine-argument form fills in nothing itself; offset, delay and needHit
                    // reach the manager as the script gave them.
                    return s.CastSkillGroup(id, caster, commander, targets, offset, delay,
                                            OnHit(hit), OnDone(done), needHit);
                })
        .Method("CastSkillGroup",
                [](S& s, int id, engine::Transform* caster, engine::Transform* commander,
                   const List& targets, const Hit& hit, const Done& done) -> Id {
                    // The six-argument form fixes a default-built offset, no delay and needHit
                    // true. A script that needs needHit false has to use the long form.
                    return s.CastSkillGroup(id, caster, commander, targets, V{}, 0, OnHit(hit),
                                            OnDone(done), true);
                })
        .Method("CastSkill",
                [](S& s, int id, engine::Transform* caster, engine::Transform* commander,
                   engine::Transform* target, V offset, float delay, const Hit& hit) -> Id {
                    return s.CastSkill(id, caster, commander, target, offset, delay, OnHit(hit));
                })
        .Method("CastSkill",
                [](S& s, int id, engine::Transform* caster, engine::Transform* commander,
                   engine::Transform* target, const Hit& hit) -> Id {
                    // Offset and delay are written out here as a default-built vector and 0, so
                    // this form does not follow a change of defaults in the manager.
                    return s.CastSkill(id, caster, commander, target, V{}, 0, OnHit(hit));
                })
        .Method("CastAttackSkill", &S::CastAttackSkill)
        .Method("PreCastSkillGroup",
                [](S& s, int id, engine::Transform* caster, engine::Transform* commander,
                   const List& targets) -> Id {
                    // Offset and delay are left to the C++ side's defaults, unlike in the short
                    // CastSkill form. Neither pre-cast form takes a script function, so no
                    // callback is passed on.
                    return s.PreCastSkillGroup(id, caster, commander, targets);
                })
        .Method("PreCastSkillGroup",
                [](S& s, int id, engine::Transform* caster, engine::Transform* commander,
                   const List& targets, V offset, float delay) -> Id {
                    return s.PreCastSkillGroup(id, caster, commander, targets, offset, delay);
                })
        .Method("CastSkillHitGroup",
                [](S& s, int id, const List& targets, V offset, float delay, const Hit& hit) -> Id {
                    return s.CastSkillHitGroup(id, targets, offset, delay, OnHit(hit));
                })
        .Method("CastSkillHitGroup",
                [](S& s, int id, const List& targets) -> Id {
                    // Offset, delay and hit function are all left to the C++ side, so a script
                    // that wants its own hit function called must use the five-argument form
                    // above.
                    return s.CastSkillHitGroup(id, targets);
                })
        .Method("CastEffectGroup",
                [](S& s, int id, const List& targets, V offset, float delay, const Hit& hit) -> Id {
                    return s.CastEffectGroup(id, targets, offset, delay, OnHit(hit));
                })
        .Method("CastEffect",
                [](S& s, int id, engine::Transform* target, V offset, float delay, const Hit& hit)
                    -> Id { return s.CastEffect(id, target, offset, delay, OnHit(hit)); })
        .Method("CastEffectGroupByPos",
                [](S& s, int id, const std::vector<V>& positions, V offset, float delay) -> Id {
                    // Takes points instead of transforms and has no hit function to hand on.
                    return s.CastEffectGroupByPos(id, positions, offset, delay);
                })
        .Method("CastEffectByPos", &S::CastEffectByPos)
        .Method("StopSkill", &S::StopSkill)
        .Method("Pause", &S::Pause)
        .Method("SwitchPause", &S::SwitchPause)
        .Method("SetSkillLimit", &S::SetSkillLimit)
        .Method("GetEffectHangingPoint", &S::GetEffectHangingPoint)
        .Method("GetTimeLine", &S::FindTimeLine)
        .Property(
            "timeUpdateMode", [](const S& s) { return static_cast<int>(s.timeUpdateMode); },
            [](S& s, int mode) {
                // Only 1 selects Manual; every other number, such as 0, 2 or -1, falls back to
                // GameTime, so a script cannot store a value outside the enum. The change goes
                // through SetSkillUpdateMode instead of a direct write to the field.
                s.SetSkillUpdateMode(mode == 1 ? SkillUpdateMode::Manual
                                               : SkillUpdateMode::GameTime);
            })
        .Field("skillEffctCullingMask", &S::skillEffctCullingMask)
        .Field("isPause", &S::isPause)
        .Property("skillLimit", [](const S& s) { return s.skillLimit; })
        .Property("nowId", [](const S& s) { return static_cast<double>(s.nowId); })
        .Static("BulletMaxTime", &SkillManager::BulletMaxTime);
}

// Types with a Bind of their own are called directly, the rest go through lua::BindType.
// WarningFan, WarningRing, Boss and SkillEffectLODGroup are registered as components in
// RegisterCombatTypes but have no BindType call here.
void BindCombat(lua::Module& m) {
    BindTimelineTracks(m);
    SkillTimeLine::Bind(m);
    SkillManager::Bind(m);
    SkillEffectPool::Bind(m);
    FadeParamConfig::Bind(m);
    lua::BindType<SkillRangeArea>(m);
    lua::BindType<SkillRangeController>(m);
    lua::BindType<WarningArea>(m);
    lua::BindType<BuffBar>(m);
    lua::BindType<HurtTag>(m);
    lua::BindType<EffectBaseParam>(m);
    lua::BindType<EffectMaskContoller>(m);
    lua::BindType<EffectSyncAnimatorSpeed>(m);
    lua::BindType<TrailRenderControl>(m);
    lua::BindType<ParticleColorModify>(m);
    lua::BindType<CustomCurveCfg>(m);
    lua::BindType<SkillHurtPoint>(m);
    lua::BindType<VirtualCamera>(m);
    lua::BindType<TurnBattleSkillParam>(m);
    lua::BindType<SkillPreviewManager>(m);
    lua::Enum(m, "LODType",
              {{"High", LODType::High}, {"Medium", LODType::Medium}, {"Low", LODType::Low}});
}

}  // namespace corva
