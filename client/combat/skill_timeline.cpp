/*
 * Steps a show from the timeline down to its casters and their units. Each caster counts down its
 * delay, casts, then steps its units until they finish and go back to the effect pool. The results
 * travel back up as booleans, and once all casters are done the timeline restarts or empties
 * itself. A stop is only a flag, read at the start of a step.
 */
#include "client/combat/skill_timeline.h"

#include "client/combat/skill_effect_pool.h"
#include "client/combat/skill_manager.h"
#include "client/units/step_driven.h"
#include "engine/anim/legacy_animation.h"
#include "engine/core/guard.h"
#include "engine/core/time.h"
#include "lua/binder.h"

namespace corva {

void DeliverHit(const OnDamageCall& callback, engine::Transform* target) {
    if (!callback) return;
    engine::Guarded(engine::LogType::Exception,
                    "SkillManager: hit callback failed: ", [&] { callback(target); });
}

void DeliverAction(const Action& callback, const char* what) {
    if (!callback) return;
    engine::Guarded(engine::LogType::Exception, what, [&] { callback(); });
}

// ---- units ----

SkillUnit::SkillUnit(engine::GameObject* g) : go(g), goTrans(g ? g->transform() : nullptr) {}

// Dropping both references makes a second call do nothing, so the object is handed back once.
void SkillUnit::Destroy() {
    if (go) SkillEffectPool::GetInstance()->DestroyObj(go.get());
    go.Reset();
    goTrans.Reset();
}

void SkillUnit::CheckStepDriven() {
    if (!go) return;
    if (SkillManager::GetInstance()->timeUpdateMode == SkillUpdateMode::Manual) {
        stepParticle = go->GetOrAddComponent<StepDrivenParticleSystemController>();
        stepParticle->SetEnabled(true);
    } else if (auto* c = go->GetComponent<StepDrivenParticleSystemController>()) {
        stepParticle = c;
        c->SetEnabled(false);
    }
}

void SkillUnit::Pause(bool b) {
    if (!go) return;
    if (b) {
        paused_.clear();
        for (engine::ParticleSystem* p : go->GetComponentsInChildren<engine::ParticleSystem>()) {
            if (!p->isPlaying()) continue;
            p->Pause(false);
            paused_.emplace_back(p);
        }
    } else {
        for (auto& p : paused_)
            if (p) p->Play(false);
        paused_.clear();
    }
}

void SkillUnit::OnUpdate(float dt) {
    if (!go) return;
    auto* c = go->GetOrAddComponent<StepDrivenParticleSystemController>();
    stepParticle = c;
    c->SetEnabled(true);
    const float frame = engine::Time::deltaTime;
    // Scales the particles to the step: a dt of 0.04 in a frame of 0.02 gives speed 2. A zero
    // frame time gives 0 and avoids a division by zero.
    c->speed = frame > 0 ? dt / frame : 0;
    c->OnUpdate(dt);
}

void SkillUnit::StopStepDriven() {
    if (stepParticle) stepParticle->SetEnabled(false);
}

// ---- casters ----

UnitCaster::UnitCaster() : self_(std::make_shared<UnitCaster*>(this)) {}

UnitCaster::~UnitCaster() {
    // Units still owned go back to the pool with their caster.
    for (auto& u : units)
        if (u) u->Destroy();
}

// A delay of 0.05 with steps of 0.02 casts on the third step; a delay of 0 casts on the first.
// Cast has to move state off None, or the next step casts again. A stop sends a waiting caster
// straight to Casted without casting, but leaves one in Casting alone until its state changes.
void UnitCaster::CheckTrigger(bool isStop, float dt) {
    if (isStop) {
        if (state != UnitState::Casting) state = UnitState::Casted;
    } else if (state == UnitState::None) {
        triggeringTime -= dt;
        if (triggeringTime <= 0) Cast();
    }
}

bool UnitCaster::Check(bool isStop, float dt) {
    // The trigger goes first, so units of a Cast that ends in Casted get their first update in
    // this same step.
    CheckTrigger(isStop, dt);
    return CheckUnits(dt, isStop);
}

bool UnitCaster::CheckUnits(float dt, bool isStop) {
    if (state != UnitState::Casted) return false;
    // Walking backwards keeps the indexes still to visit valid after an erase. On a stop each unit
    // gets one last update before its release.
    for (size_t i = units.size(); i-- > 0;) {
        const bool finished = units[i]->FixedUpdate(dt);
        if (finished || isStop) {
            units[i]->Destroy();
            units.erase(units.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    return units.empty();
}

// Leaves the units in place; they are not stepped again until state is back at Casted.
void UnitCaster::Reset() {
    state = UnitState::None;
    triggeringTime = totalTime;
}

void UnitCaster::Pause(bool b) {
    for (auto& u : units) u->Pause(b);
}

void UnitCaster::OnUpdate(float dt) {
    for (auto& u : units) u->OnUpdate(dt);
}

void UnitCaster::StopStepDriven() {
    for (auto& u : units) u->StopStepDriven();
}

// ---- timelines ----

bool SkillTimeLine::Check(float dt) {
    if (casters.empty()) return false;
    // A callback that stops this timeline takes effect at its next step, not halfway.
    const bool stop = isStop;
    // In a turn-based timeline finished casters are not counted, so it never ends by itself: it
    // restarts on the countdown until stopped.
    const bool turnBased = totalTime > 0;
    size_t done = 0;
    const size_t n = casters.size();
    for (size_t i = 0; i < n; ++i) {
        // Casters, their unit lists and their units lie apart on the heap: ask for them a
        // few casters ahead, so a step over thousands of them waits less on memory.
        if (i + 8 < n) __builtin_prefetch(casters[i + 8].get());
        if (i + 4 < n && !casters[i + 4]->units.empty())
            __builtin_prefetch(casters[i + 4]->units.data());
        if (i + 2 < n && !casters[i + 2]->units.empty())
            __builtin_prefetch(casters[i + 2]->units.front().get());
        // The count starts afresh each step. A caster with no units left keeps answering true, so
        // casters that finish at different times still add up.
        if (casters[i]->Check(stop, dt) && (!turnBased || stop)) ++done;
    }
    if (done == casters.size()) {
        if (!stop && isLoop)
            Reset();
        else
            casters.clear();
        // Still true after the clear; the next step finds no casters and returns false, so
        // destruction comes one step later.
        return true;
    }
    if (turnBased) {
        // From a turn length of 2, steps of 0.5 bring the reset on the fourth. Any overshoot is
        // dropped, because Reset sets the full length again.
        nextTurnTime -= dt;
        // A stopped timeline is finishing; a reset would put its casters back to waiting.
        if (nextTurnTime <= 0 && !stop) Reset();
    }
    return true;
}

void SkillTimeLine::Reset() {
    nextTurnTime = totalTime;
    for (auto& c : casters) c->Reset();
}

// Reaches only the units' particles. The delays and the turn countdown stand still only while
// Check is not called.
void SkillTimeLine::Pause(bool b) {
    for (auto& c : casters) c->Pause(b);
}

void SkillTimeLine::OnUpdate(float dt) {
    for (auto& c : casters) c->OnUpdate(dt);
}

void SkillTimeLine::StopStepDriven() {
    for (auto& c : casters) c->StopStepDriven();
}

// Releases nothing itself; units still held go back to the pool when their casters are destroyed.
void SkillTimeLine::Destroy() {
    DeliverAction(onDestroyCallback, "SkillManager: destroy callback failed: ");
}

}  // namespace corva
