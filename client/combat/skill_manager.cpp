/*
 * Builds a timeline of timed actions for a skill or effect cast, steps the running timelines and
 * removes the finished ones. A cast reads a cached configuration, adds caster objects with their
 * start times and files the timeline under a number that is returned as text. UpdateTimeLines is
 * driven by the fixed update or by ManualUpdate, depending on the mode. Hits reach the caller
 * through onDamage, either from an action or directly during the cast. The PlayEffect functions
 * fetch pooled objects and place them. Init must run before fixed stepping works and before
 * despawned units can stop their skills.
 */
#include "client/combat/skill_manager.h"

#include <charconv>

#include "client/combat/skill_casters.h"
#include "client/combat/skill_effect_pool.h"
#include "client/content/resource_helper.h"
#include "client/core/sched.h"
#include "client/core/service_slot.h"
#include "client/core/update_registration.h"
#include "client/units/obj_controller.h"
#include "engine/assets/data_asset.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/math/random.h"

namespace corva {

namespace {
ServiceSlot<SkillManager> sInstance;

std::string PathOf(const char* pattern, int id) {
    std::string p(pattern);
    // The pattern must contain {0}, otherwise replace throws. "Skill/{0}.Asset" with id 12 gives
    // "Skill/12.Asset".
    p.replace(p.find("{0}"), 3, std::to_string(id));
    return p;
}

// Between a and b, both included, in either order.
float Stagger(engine::Vector2 range) {
    return range.x + (range.y - range.x) * engine::Random::value();
}
}  // namespace

SkillManager* SkillManager::GetInstance() {
    return sInstance.Get();
}

void SkillManager::ResetInstance() {
    sInstance.Reset();
    // BulletMaxTime is not part of the instance, so it has to be put back by hand.
    BulletMaxTime = 10;
}

SkillManager::~SkillManager() {
    // Cleared only while it still points at this manager, so a delegate bound since then to
    // another one survives.
    if (ObjController::stopSkill.target() == this) ObjController::stopSkill = nullptr;
}

void SkillManager::Init() {
    UpdateRegistration::AddFixedUpdateDelegate(Action::Bind<&SkillManager::FixedUpdate>(this));
    // Despawned units stop their bound skill through this.
    ObjController::stopSkill =
        Delegate<void(const std::string&)>::Bind<&SkillManager::StopSkill>(this);
}

void SkillManager::FixedUpdate() {
    // This and ManualUpdate test for opposite modes, so the timelines are not advanced by both
    // drivers at once.
    if (timeUpdateMode == SkillUpdateMode::GameTime) UpdateTimeLines(engine::Time::fixedDeltaTime);
}

void SkillManager::ManualUpdate(float dt) {
    if (timeUpdateMode == SkillUpdateMode::Manual) UpdateTimeLines(dt);
}

void SkillManager::UpdateTimeLines(float dt) {
    // Callbacks run inside the step; a nested step would walk lists being changed.
    if (isPause || updating_) return;
    updating_ = true;
    // The step walks a copy of the list, because callbacks may add timelines to the map. The raw
    // pointers hold during the walk since StopSkill leaves a live timeline in the map and finished
    // ones are destroyed only afterwards.
    stepping_.clear();
    for (auto& [id, tl] : timeLines) stepping_.emplace_back(id, tl.get());
    destroyList_.clear();
    // Timelines cast from a callback are not in stepping_, so they wait for the next step.
    for (auto& [id, tl] : stepping_)
        if (!tl->Check(dt)) destroyList_.push_back(id);
    // updating_ is still set here, so a destroy callback that asks for another step gets none.
    for (int64_t id : destroyList_) DestroyTimeLine(id);
    // This walks the map itself, so a timeline cast from a callback in this step gets OnUpdate
    // now, ahead of its first Check.
    if (timeUpdateMode == SkillUpdateMode::Manual)
        for (auto& [id, tl] : timeLines) tl->OnUpdate(dt);
    stepping_.clear();
    updating_ = false;
}

// ---- configurations ----

const SkillDisplayConfig* SkillManager::GetSkillConfig(int id) {
    auto it = skillConfigs.find(id);
    if (it == skillConfigs.end()) {
        // A missing or malformed asset is stored as an empty optional, so it is loaded and
        // reported once and later calls return null straight away. AnimationCaster keeps the
        // returned pointer, so entries must stay put while timelines use them.
        std::optional<SkillDisplayConfig> cfg;
        if (auto* a = ResourceHelper::GetInstance()->Load<engine::DataAsset>(PathOf(skillPath, id)))
            cfg = ReadSkillConfig(*a);
        it = skillConfigs.emplace(id, std::move(cfg)).first;
    }
    return it->second ? &*it->second : nullptr;
}

const EffectDisplayConfig* SkillManager::GetEffectConfig(int id) {
    auto it = effectConfigs.find(id);
    if (it == effectConfigs.end()) {
        std::optional<EffectDisplayConfig> cfg;
        if (auto* a =
                ResourceHelper::GetInstance()->Load<engine::DataAsset>(PathOf(effectPath, id)))
            cfg = ReadEffectConfig(*a);
        it = effectConfigs.emplace(id, std::move(cfg)).first;
    }
    return it->second ? &*it->second : nullptr;
}

int SkillManager::GetEffectHangingPoint(int effectId) {
    const EffectDisplayConfig* c = GetEffectConfig(effectId);
    // Without a configuration the answer is 0, the same as the field's default.
    return c ? c->hangingPoint : 0;
}

// ---- ids ----

std::optional<int64_t> SkillManager::ParseId(const std::string& id) {
    int64_t v = 0;
    const char* end = id.data() + id.size();
    auto r = std::from_chars(id.data(), end, v);
    // The whole text must be a number: "12" gives 12, while "12a" stops at the letter and is
    // refused. An empty id, as returned by a cast over the limit, is refused too, so passing it to
    // StopSkill does nothing.
    if (id.empty() || r.ec != std::errc() || r.ptr != end) return std::nullopt;
    return v;
}

std::string SkillManager::AddTimeLine(std::unique_ptr<SkillTimeLine> timeline) {
    // Ids only count up, so a stale id held by a caller does not hit a later timeline.
    const int64_t id = ++nowId;
    timeLines.emplace(id, std::move(timeline));
    return std::to_string(id);
}

SkillTimeLine* SkillManager::FindTimeLine(const std::string& id) const {
    std::optional<int64_t> n = ParseId(id);
    if (!n) return nullptr;
    auto it = timeLines.find(*n);
    return it == timeLines.end() ? nullptr : it->second.get();
}

int SkillManager::SkillCount(int skillId) const {
    auto it = skillCounter.find(skillId);
    return it == skillCounter.end() ? 0 : it->second;
}

// ---- casts ----

std::optional<std::string> SkillManager::CastSkillGroup(int skillId, engine::Transform* caster,
                                                        engine::Transform* commander,
                                                        Targets targets,
                                                        engine::Vector3 targetOffset,
                                                        float delayTime, OnDamageCall onDamage,
                                                        Action onDestroy, bool needHit) {
    const SkillDisplayConfig* cfg = GetSkillConfig(skillId);
    if (!cfg) return std::nullopt;
    // With a limit of 3 and three running, the fourth cast shows nothing, but its targets still
    // get their hits; it returns an empty id and does not run onDestroy. The test for an entry
    // lets the first cast through even when the limit is 0.
    if (SkillCount(skillId) >= skillLimit && skillCounter.count(skillId)) {
        for (engine::Transform* t : targets) DeliverHit(onDamage, t);
        return std::string();
    }
    auto tl = std::make_unique<SkillTimeLine>();
    tl->skillId = skillId;
    tl->isLoop = cfg->isLoop;
    tl->nextTurnTime = cfg->nextTurnTime;
    tl->totalTime = cfg->nextTurnTime;
    tl->onDestroyCallback = std::move(onDestroy);
    // d is the start time of the current target's actions. A configured delay of 0.5 and an
    // argument of 0.1 start the first target at 0.6.
    float d = cfg->delayTime + delayTime;
    if (!cfg->castingAnim.empty() || !cfg->commanderAnim.empty()) {
        auto a = std::make_unique<AnimationCaster>(caster, commander, cfg);
        a->triggeringTime = d;
        a->totalTime = 0;
        tl->Add(std::move(a));
    }
    if (!cfg->castingEffect.effectPath.empty()) {
        auto e = std::make_unique<EffectCaster>(cfg->castingEffect, caster, engine::Vector3{},
                                                engine::Vector3{}, nullptr, nullptr);
        // triggeringTime is the wait of the first run and includes d; totalTime is the wait that
        // comes back on a reset and holds the action's own delay alone. Repeats therefore drop the
        // initial delay and the stagger between targets.
        e->triggeringTime = d + cfg->castingEffect.delayTime;
        e->totalTime = cfg->castingEffect.delayTime;
        tl->Add(std::move(e));
    }
    for (engine::Transform* target : targets) {
        // With no cast entries there is no action to carry the hit, so it is delivered before this
        // call returns.
        if (cfg->castList.empty()) DeliverHit(onDamage, target);
        for (size_t j = 0; j < cfg->castList.size(); ++j) {
            const Cast& c = cfg->castList[j];
            // hitEffect is matched to castList by index and may be shorter: with three casts and
            // two hit effects, the entry at j = 2 has none.
            const bool hasHit = needHit && j < cfg->hitEffect.size();
            // This effect gets no callback, as the hit of the entry belongs to the branches below.
            if (!c.effect.effectPath.empty()) {
                auto e = std::make_unique<EffectCaster>(
                    c.effect, c.effect.isPosTarget ? target : caster, engine::Vector3{},
                    engine::Vector3{}, target, nullptr);
                e->triggeringTime = d + c.effect.delayTime;
                e->totalTime = c.effect.delayTime;
                tl->Add(std::move(e));
            }
            // Exactly one of the three branches takes onDamage for each entry and target, so two
            // entries mean two hits per target. An entry marked as having a bullet but lacking a
            // bullet path falls through to the immediate hit. Without needHit the bullet still
            // flies, but carries no hit effect.
            if (c.hasBullet && !c.bullet.bulletPath.empty()) {
                auto b = std::make_unique<BulletCaster>(
                    c.bullet, caster, target, targetOffset, onDamage,
                    hasHit ? std::optional<Effect>(cfg->hitEffect[j]) : std::nullopt);
                b->triggeringTime = d + c.bullet.delayTime;
                b->totalTime = c.bullet.delayTime;
                tl->Add(std::move(b));
            } else if (!c.hasBullet && hasHit && !cfg->hitEffect[j].effectPath.empty()) {
                const Effect& h = cfg->hitEffect[j];
                auto e = std::make_unique<EffectCaster>(h, target, engine::Vector3{}, targetOffset,
                                                        target, onDamage);
                e->triggeringTime = d + h.delayTime;
                e->totalTime = h.delayTime;
                tl->Add(std::move(e));
            } else {
                DeliverHit(onDamage, target);
            }
        }
        // With an interval of 0.2 to 0.6 and a random value of 0.5, d grows by 0.4, so a first
        // target at 0.6 is followed by the next at 1.0. The stagger adds up over the targets.
        d += Stagger(cfg->castingInterval);
    }
    std::string id = AddTimeLine(std::move(tl));
    // Counted and uncounted under the same condition, so no id is limited for good.
    if (skillId > 0) ++skillCounter[skillId];
    return id;
}

std::optional<std::string> SkillManager::CastSkill(int skillId, engine::Transform* caster,
                                                   engine::Transform* commander,
                                                   engine::Transform* target,
                                                   engine::Vector3 targetOffset, float delayTime,
                                                   OnDamageCall onDamage) {
    // The targets are read only during the call, so a local array of one is enough.
    engine::Transform* one[] = {target};
    return CastSkillGroup(skillId, caster, commander, one, targetOffset, delayTime,
                          std::move(onDamage), nullptr, true);
}

std::optional<std::string> SkillManager::CastAttackSkill(int skillId, engine::Transform* caster,
                                                         engine::Transform* target,
                                                         engine::Vector3 targetOffset,
                                                         float delayTime) {
    // There is no hit callback, but CastSkill asks for hits, so the hit effects are still shown.
    return CastSkill(skillId, caster, nullptr, target, targetOffset, delayTime, nullptr);
}

std::optional<std::string> SkillManager::PreCastSkillGroup(int skillId, engine::Transform* caster,
                                                           engine::Transform* commander,
                                                           Targets targets,
                                                           engine::Vector3 targetOffset,
                                                           float delayTime) {
    // Passing false for needHit leaves out the hit effects and keeps the animations, cast effects
    // and bullets.
    return CastSkillGroup(skillId, caster, commander, targets, targetOffset, delayTime, nullptr,
                          nullptr, false);
}

std::optional<std::string> SkillManager::CastSkillHitGroup(int skillId, Targets targets,
                                                           engine::Vector3 targetOffset,
                                                           float delayTime, OnDamageCall onDamage) {
    const SkillDisplayConfig* cfg = GetSkillConfig(skillId);
    if (!cfg) return std::nullopt;
    // The timeline is given no skillId and skillCounter is left alone, so the limit in
    // CastSkillGroup neither applies to these casts nor counts them.
    auto tl = std::make_unique<SkillTimeLine>();
    tl->isLoop = cfg->isLoop;
    tl->nextTurnTime = cfg->nextTurnTime;
    tl->totalTime = cfg->nextTurnTime;
    for (engine::Transform* target : targets) {
        // Hits follow the number of hit effects: three entries pass onDamage on three times per
        // target, and an empty list gives one hit at once.
        if (cfg->hitEffect.empty()) DeliverHit(onDamage, target);
        for (const Effect& h : cfg->hitEffect) {
            if (h.effectPath.empty()) {
                DeliverHit(onDamage, target);
                continue;
            }
            auto e = std::make_unique<EffectCaster>(h, target, engine::Vector3{}, targetOffset,
                                                    target, onDamage);
            // The first run waits for the argument alone; the effect's own delay comes back
            // with each reset.
            e->triggeringTime = delayTime;
            e->totalTime = h.delayTime;
            tl->Add(std::move(e));
        }
    }
    return AddTimeLine(std::move(tl));
}

std::optional<std::string> SkillManager::CastEffectGroup(int effectId, Targets targets,
                                                         engine::Vector3 targetOffset,
                                                         float delayTime, OnDamageCall onDamage) {
    const EffectDisplayConfig* cfg = GetEffectConfig(effectId);
    if (!cfg) return std::nullopt;
    auto tl = std::make_unique<SkillTimeLine>();
    tl->isLoop = cfg->isLoop;
    tl->nextTurnTime = cfg->nextTurnTime;
    tl->totalTime = cfg->nextTurnTime;
    float d = delayTime;
    for (engine::Transform* target : targets) {
        for (const Effect& ef : cfg->effectList) {
            if (ef.effectPath.empty()) continue;
            auto e = std::make_unique<EffectCaster>(ef, target, engine::Vector3{}, targetOffset,
                                                    target, nullptr);
            e->triggeringTime = d + ef.delayTime;
            e->totalTime = ef.delayTime;
            tl->Add(std::move(e));
        }
        // The hit comes once per target during the cast itself, whatever the effects' delays and
        // even when there are no effects; that is why the casters above get no callback.
        DeliverHit(onDamage, target);
        d += Stagger(cfg->castingInterval);
    }
    return AddTimeLine(std::move(tl));
}

std::optional<std::string> SkillManager::CastEffect(int effectId, engine::Transform* target,
                                                    engine::Vector3 targetOffset, float delayTime,
                                                    OnDamageCall onDamage) {
    engine::Transform* one[] = {target};
    return CastEffectGroup(effectId, one, targetOffset, delayTime, std::move(onDamage));
}

std::optional<std::string> SkillManager::CastEffectGroupByPos(
    int effectId, std::span<const engine::Vector3> positions, engine::Vector3, float delayTime) {
    const EffectDisplayConfig* cfg = GetEffectConfig(effectId);
    if (!cfg) return std::nullopt;
    auto tl = std::make_unique<SkillTimeLine>();
    tl->isLoop = cfg->isLoop;
    tl->nextTurnTime = cfg->nextTurnTime;
    tl->totalTime = cfg->nextTurnTime;
    float d = delayTime;
    for (engine::Vector3 pos : positions) {
        for (const Effect& ef : cfg->effectList) {
            if (ef.effectPath.empty()) continue;
            // Without a transform the caster plays at pos; there is no unit here to hit or look
            // at, so target and callback are null.
            auto e = std::make_unique<EffectCaster>(ef, nullptr, pos, engine::Vector3{}, nullptr,
                                                    nullptr);
            e->triggeringTime = d + ef.delayTime;
            e->totalTime = ef.delayTime;
            tl->Add(std::move(e));
        }
        d += Stagger(cfg->castingInterval);
    }
    return AddTimeLine(std::move(tl));
}

std::optional<std::string> SkillManager::CastEffectByPos(int effectId, engine::Vector3 pos,
                                                         engine::Vector3 targetOffset,
                                                         float delayTime) {
    const engine::Vector3 one[] = {pos};
    return CastEffectGroupByPos(effectId, one, targetOffset, delayTime);
}

// ---- life ----

void SkillManager::DestroyTimeLine(int64_t id) {
    auto it = timeLines.find(id);
    if (it == timeLines.end()) return;
    // Out of the map first: the destroy callback may cast or stop.
    std::unique_ptr<SkillTimeLine> tl = std::move(it->second);
    timeLines.erase(it);
    // The count is given back before Destroy runs the callback, so a recast of the same skill from
    // there is not held back by this timeline.
    TimeLineRemoveSkill(tl->skillId);
    tl->Destroy();
}

void SkillManager::TimeLineRemoveSkill(int skillId) {
    if (skillId <= 0) return;
    auto it = skillCounter.find(skillId);
    if (it == skillCounter.end()) return;
    // The last one removes the entry instead of leaving a 0, because CastSkillGroup also tests
    // whether an entry exists.
    if (it->second < 2)
        skillCounter.erase(it);
    else
        --it->second;
}

void SkillManager::StopSkill(const std::string& timeLineId) {
    std::optional<int64_t> n = ParseId(timeLineId);
    if (!n) return;
    auto it = timeLines.find(*n);
    if (it == timeLines.end()) return;
    if (!it->second) {
        timeLines.erase(it);
        return;
    }
    // The entry stays in the map, which lets callbacks stop skills in the middle of a step.
    // UpdateTimeLines removes it once Check returns false.
    it->second->Stop();
}

void SkillManager::Pause(bool b) {
    // An unchanged state is ignored, so timelines do not get the same pause twice. Those cast
    // during a pause wait as well, since UpdateTimeLines returns early.
    if (b == isPause) return;
    isPause = b;
    for (auto& [id, tl] : timeLines) tl->Pause(b);
}

void SkillManager::SetSkillUpdateMode(SkillUpdateMode mode) {
    if (mode == timeUpdateMode) return;
    timeUpdateMode = mode;
    // OnUpdate is called in Manual mode only, so on leaving that mode the timelines must stop
    // whatever relied on it.
    if (mode == SkillUpdateMode::GameTime)
        for (auto& [id, tl] : timeLines) tl->StopStepDriven();
}

// ---- effect placement ----

void SkillManager::PlayEffect(const Effect& effect, engine::Transform* trans,
                              engine::Vector3 transOffset, engine::Transform* target,
                              const ObjCallback& callback) {
    // With no transform the callback is not run at all, unlike a failed load, which runs it with
    // null.
    if (!trans) return;
    // The object may arrive after this call has returned, so the closure holds references that
    // turn null when their objects die, and a copy of the effect.
    engine::Ref<engine::Transform> tr(trans), tg(target);
    Effect ef = effect;
    SkillEffectPool::GetInstance()->GetObjAsync(
        effect.effectPath, [tr, tg, ef, transOffset, callback](engine::GameObject* go) {
            // The transform may have gone while the object was on its way.
            if (!go || !tr) {
                // An object that arrives too late goes back to the pool, or it would stay handed
                // out with no owner.
                if (go) SkillEffectPool::GetInstance()->DestroyObj(go);
                if (callback) callback(nullptr);
                return;
            }
            engine::Transform* t = go->transform();
            // Both offsets turn with the transform. At (10,0,0), turned 180 degrees about y,
            // offsets (0,1,0) and (0,0,2) add up to (0,1,2), turn into (0,1,-2) and give
            // (10,1,-2).
            const engine::Vector3 p = tr->position() + tr->rotation() * (transOffset + ef.position);
            // The parent is set before the position, so that SetPosition has the last word on
            // where the object stands.
            t->SetParent(ef.isBindPos ? tr.get() : nullptr, false);
            t->SetPosition(p);
            if (ef.isLookTarget && tg)
                t->LookAt(tg.get());
            else
                t->SetLocalRotation(engine::Quaternion::identity());
            // A reused object still has the scale of its last use, so an effect without its own
            // scale is set back to one.
            t->SetLocalScale(ef.scale > 0 ? engine::Vector3{ef.scale, ef.scale, ef.scale}
                                          : engine::Vector3::one());
            // Shown only once it is placed, so it does not flash up where it was parked.
            go->SetActive(true);
            ef.PlayAudios(p);
            if (callback) callback(go);
        });
}

void SkillManager::PlayEffect(const Effect& effect, engine::Vector3 pos,
                              engine::Vector3 transOffset, const ObjCallback& callback) {
    Effect ef = effect;
    SkillEffectPool::GetInstance()->GetObjAsync(
        effect.effectPath, [ef, pos, transOffset, callback](engine::GameObject* go) {
            if (!go) {
                if (callback) callback(nullptr);
                return;
            }
            engine::Transform* t = go->transform();
            // There is no transform to turn with, so the offsets add along the world axes:
            // (5,0,5), (0,1,0) and (0,0,2) give (5,1,7). isBindPos and isLookTarget are not read
            // here.
            const engine::Vector3 p = pos + transOffset + ef.position;
            t->SetParent(nullptr, false);
            t->SetPosition(p);
            t->SetLocalRotation(engine::Quaternion::identity());
            if (ef.scale > 0) t->SetLocalScale(engine::Vector3{ef.scale, ef.scale, ef.scale});
            go->SetActive(true);
            ef.PlayAudios(p);
            if (callback) callback(go);
        });
}

void SkillManager::PlayEffect(const Effect& effect, engine::Transform* trans,
                              engine::Vector3 transOffset) {
    const float duration = effect.duration;
    PlayEffect(effect, trans, transOffset, nullptr, [duration](engine::GameObject* go) {
        if (!go) return;
        // The object may be destroyed during the wait, for instance along with the transform it is
        // bound to, so the delayed call checks a reference before returning it to the pool.
        engine::Ref<engine::GameObject> obj(go);
        Sched::Instance()->DelayedCall(duration, [obj] {
            if (obj) SkillEffectPool::GetInstance()->DestroyObj(obj.get());
        });
    });
}

}  // namespace corva
