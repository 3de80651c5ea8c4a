#pragma once
// Displays that advance only by the step their owner gives: an animator driven through its
// manual update, and a particle effect simulated step by step. Neither looks at its own
// enabled flag. Main thread only.

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "client/core/delegate.h"
#include "client/units/script_callback.h"
#include "engine/anim/animator.h"
#include "engine/anim/legacy_animation.h"
#include "engine/scene/component.h"

namespace corva {

class StepDrivenController : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "StepDrivenController";

    virtual void OnUpdate(float dt) = 0;

    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
        d.Method("OnUpdate", &StepDrivenController::OnUpdate);
    }
};

struct StateLengthItem {
    StateLengthItem() = default;
    StateLengthItem(std::string name, float length) : Name(std::move(name)), Length(length) {}
    std::string Name;
    float Length = 0;

    template <class D>
    static void Describe(D& d) {
        d.ScriptName("StateLengthItem");
        d.template Ctor<std::string, float>();
        d.Field("Name", &StateLengthItem::Name);
        d.Field("Length", &StateLengthItem::Length);
    }
};

class StepDrivenAnimatorController : public StepDrivenController {
  public:
    static constexpr std::string_view kTypeName = "StepDrivenAnimatorController";
    std::string_view TypeName() const override { return kTypeName; }

    engine::Ref<engine::Animator> animator;
    std::vector<StateLengthItem> stateLengthArray;
    std::unordered_map<std::string, float> stateLengthDict;
    bool isInit = false;

    // Finds the animator (inactive children too), keeps it animating unseen and disables
    // it, so that only OnUpdate advances it.
    void Awake() override;
    void Start() override;

    void OnUpdate(float dt) override;
    float GetStateLength(const std::string& stateName);
    void Play(const std::string& stateName);
    void Play(const std::string& stateName, float inTime);
    void SetCurStateSpeed(const std::string& stateName, float b);
    void CrossFade(int stateHashName, float normalizedTransitionDuration);
    void CrossFade(const std::string& stateName, float normalizedTransitionDuration);
    void SetTrigger(const std::string& name);
    void SetTrigger(int id);
    void InitStateTime();

    // Stored: "animator" (a reference), "stateLengthArray".
    template <class D>
    static void Describe(D& d) {
        using C = StepDrivenAnimatorController;
        d.template Base<StepDrivenController>();
        d.Property(
            "animator", [](const C& c) { return c.animator.get(); },
            [](C& c, engine::Animator* a) { c.animator = a; });
        d.Field("stateLengthArray", &C::stateLengthArray);
        d.Method("GetStateLength", &C::GetStateLength);
        d.Method("Play", static_cast<void (C::*)(const std::string&)>(&C::Play));
        d.Method("Play", static_cast<void (C::*)(const std::string&, float)>(&C::Play));
        d.Method("SetCurStateSpeed", &C::SetCurStateSpeed);
        d.Method("CrossFade", static_cast<void (C::*)(int, float)>(&C::CrossFade));
        d.Method("CrossFade", static_cast<void (C::*)(const std::string&, float)>(&C::CrossFade));
        d.Method("SetTrigger", static_cast<void (C::*)(int)>(&C::SetTrigger));
        d.Method("SetTrigger", static_cast<void (C::*)(const std::string&)>(&C::SetTrigger));
        d.Method("InitStateTime", &C::InitStateTime);
    }
};

class StepDrivenParticleSystemController : public StepDrivenController {
  public:
    static constexpr std::string_view kTypeName = "StepDrivenParticleSystemController";
    std::string_view TypeName() const override { return kTypeName; }

    float speed = 1;
    float effectLength = 1;
    std::vector<engine::ParticleSystem*> particleSystems;
    engine::ParticleSystem* mainParticle = nullptr;

    // Collects the particle systems, inactive ones included.
    void Awake() override;
    void OnUpdate(float dt) override;
    // Registered once: a second registration of an equal handler moves it to the end.
    void RegUpdateEvent(Delegate<void(float)> e);
    void InitRandomSeed();

    template <class D>
    static void Describe(D& d) {
        using C = StepDrivenParticleSystemController;
        d.template Base<StepDrivenController>();
        d.Field("speed", &C::speed);
        d.Field("effectLength", &C::effectLength);
        d.Property("particleSystems", [](const C& c) { return c.particleSystems; });
        d.Method("RegUpdateEvent",
                 [](C& c, const lua::Function<void(float)>& f) { c.RegUpdateEvent(FromLua(f)); });
        d.Method("InitRandomSeed", &C::InitRandomSeed);
    }

  private:
    std::vector<Delegate<void(float)>> updateEvent_;
    std::vector<Delegate<void(float)>> running_;  // reused copy while the handlers run
};

}  // namespace corva
