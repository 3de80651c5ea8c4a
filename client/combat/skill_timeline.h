#pragma once
// A skill show as a timeline: scheduled actions (casters) that trigger after their delays,
// spawn pooled scene objects (units: effects and bullets) and release them when done. The
// manager steps every live timeline; within a timeline the casters run in the order they
// were built, and a caster's units are stepped newest first. Main thread only.

#include <memory>
#include <vector>

#include "client/core/delegate.h"
#include "engine/scene/game_object.h"
#include "engine/scene/object.h"
#include "engine/scene/transform.h"

namespace engine {
class ParticleSystem;
}

namespace lua {
class Module;
}

namespace corva {

class StepDrivenParticleSystemController;

// The hit callback: the target whose hit lands.
using OnDamageCall = Delegate<void(engine::Transform*)>;

// Calls a script callback; a failure is logged and the step goes on.
void DeliverHit(const OnDamageCall& callback, engine::Transform* target);
void DeliverAction(const Action& callback, const char* what);

enum class UnitState { None = -1, Casting = 0, Casted = 1 };

// One pooled scene object spawned by an action.
class SkillUnit {
  public:
    explicit SkillUnit(engine::GameObject* go);
    SkillUnit(const SkillUnit&) = delete;
    SkillUnit& operator=(const SkillUnit&) = delete;
    virtual ~SkillUnit() = default;

    engine::Ref<engine::GameObject> go;
    engine::Ref<engine::Transform> goTrans;
    engine::Ref<StepDrivenParticleSystemController> stepParticle;

    // True when the unit is finished.
    virtual bool FixedUpdate(float dt) = 0;

    // Gives the object back to the effect pool.
    void Destroy();
    // Manual mode: the object's particles follow the steps; otherwise they run by themselves.
    void CheckStepDriven();
    void Pause(bool b);
    void OnUpdate(float dt);
    void StopStepDriven();

  private:
    // The systems that were playing when paused; only they are played again.
    std::vector<engine::Ref<engine::ParticleSystem>> paused_;
};

// One scheduled action of a timeline.
class UnitCaster {
  public:
    UnitCaster();
    UnitCaster(const UnitCaster&) = delete;
    UnitCaster& operator=(const UnitCaster&) = delete;
    virtual ~UnitCaster();

    OnDamageCall callback;
    float triggeringTime = 0;
    std::vector<std::unique_ptr<SkillUnit>> units;
    float totalTime = 0;  // the delay a reset brings back
    UnitState state = UnitState::None;

    virtual void Cast() = 0;

    // One step; true when the action is done.
    bool Check(bool isStop, float dt);
    // The trigger half of Check.
    void CheckTrigger(bool isStop, float dt);
    bool CheckUnits(float dt, bool isStop);
    void Reset();
    void Pause(bool b);
    void OnUpdate(float dt);
    void StopStepDriven();

  protected:
    // Held weakly by object arrivals: once the caster is gone, an object that arrives later
    // goes straight back to the pool.
    std::shared_ptr<UnitCaster*> self_;
};

class SkillTimeLine {
  public:
    SkillTimeLine() = default;
    SkillTimeLine(const SkillTimeLine&) = delete;
    SkillTimeLine& operator=(const SkillTimeLine&) = delete;

    int skillId = 0;  // the counted skill id; 0 when not counted
    bool isLoop = false;
    float nextTurnTime = 0;  // the running turn countdown
    float totalTime = 0;     // the turn length; above 0 makes the timeline turn-based
    Action onDestroyCallback;
    bool isStop = false;
    std::vector<std::unique_ptr<UnitCaster>> casters;

    void Add(std::unique_ptr<UnitCaster> caster) { casters.push_back(std::move(caster)); }
    // False when the timeline is to be destroyed.
    bool Check(float dt);
    void Reset();
    void Stop() { isStop = true; }
    void Pause(bool b);
    void OnUpdate(float dt);
    void StopStepDriven();
    void Destroy();

    static void Bind(lua::Module& m);
};

}  // namespace corva
