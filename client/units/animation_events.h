#pragma once
// Relays that carry animation events and state moments to the scripts, the per-component
// event registry, the random start phase and the parameter transfers. Main thread only.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "client/core/delegate.h"
#include "client/units/script_callback.h"
#include "engine/anim/animator.h"
#include "engine/anim/legacy_animation.h"
#include "engine/scene/component.h"

namespace lua {
class Module;
}

namespace corva {

enum class AnimationType { Animation = 0, Animator = 1 };

// Randomises the start phase of the object's legacy clip or animator each time it is
// enabled.
class RandomAnimation : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "RandomAnimation";
    std::string_view TypeName() const override { return kTypeName; }

    AnimationType type = AnimationType::Animation;

    void Awake() override;
    void OnEnable() override;

    // "type" names the component in a template, so the field is stored as "animationType".
    template <class D>
    static void Describe(D& d) {
        using R = RandomAnimation;
        d.template Base<engine::Component>();
        d.Stored("animationType", &R::type);
        d.ScriptProperty(
            "type", [](const R& r) { return static_cast<int>(r.type); },
            [](R& r, int t) { r.type = static_cast<AnimationType>(t); });
    }

  private:
    engine::Ref<engine::Animation> _animation;  // its first state is the one randomised
    engine::Ref<engine::Animator> _animator;
};

// Clip events "PlayAudio" and "PlayAudioOverride" (int id) to the Lua function
// "PlayHeroAudio"(id, override), while enabled.
class AnimationClipAudioEvent : public engine::Component, public engine::AnimatorListener {
  public:
    static constexpr std::string_view kTypeName = "AnimationClipAudioEvent";
    std::string_view TypeName() const override { return kTypeName; }

    void PlayAudio(int id);
    void PlayAudioOverride(int id);
    void OnAnimationEvent(const engine::AnimationEvent& e) override;

    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
        d.Method("PlayAudio", &AnimationClipAudioEvent::PlayAudio);
        d.Method("PlayAudioOverride", &AnimationClipAudioEvent::PlayAudioOverride);
    }
};

// Clip event "PostEvent"(name) to the callback registered under that name.
class AnimationClipEvent : public engine::Component, public engine::AnimatorListener {
  public:
    using EventCallBack = Delegate<void()>;
    static constexpr std::string_view kTypeName = "AnimationClipEvent";
    std::string_view TypeName() const override { return kTypeName; }

    engine::Ref<engine::Animation> animation;
    std::unordered_map<std::string, EventCallBack> callBackDict;

    void SetCallBack(EventCallBack callback, const std::string& en);
    void PostEvent(const std::string& name);
    void OnAnimationEvent(const engine::AnimationEvent& e) override;
    void OnDestroy() override { callBackDict.clear(); }

    // Stored: "animation" (a reference).
    template <class D>
    static void Describe(D& d) {
        using C = AnimationClipEvent;
        d.template Base<engine::Component>();
        d.Property(
            "animation", [](const C& c) { return c.animation.get(); },
            [](C& c, engine::Animation* a) { c.animation = a; });
        d.Method("SetCallBack", [](C& c, const lua::Function<void()>& f, const std::string& en) {
            c.SetCallBack(FromLua(f), en);
        });
        d.Method("PostEvent", &C::PostEvent);
    }
};

// Handlers per component. Keyed by the component's instance id, never its address, so a new
// component at a reused address inherits nothing; entries of destroyed components are
// dropped on the next registration.
class AnimationEventMgr {
  public:
    using Handler = Delegate<void(const std::string&, const std::string&)>;

    static void AddAnimationEvent(engine::Component* com, Handler handler);
    static void RemoveAnimationEvent(engine::Component* com);
    static void BroadcastEvent(engine::Component* com, const std::string& eventName,
                               const std::string& eventParam);
    static size_t entryCount();
    static void Clear();

    static void Bind(lua::Module& m);
};

// Clip event "TriggerEvent"(name) broadcast under this component, while enabled.
class AnimationEventListener : public engine::Component, public engine::AnimatorListener {
  public:
    static constexpr std::string_view kTypeName = "AnimationEventListener";
    std::string_view TypeName() const override { return kTypeName; }

    void TriggerEvent(const std::string& eventName);
    void OnAnimationEvent(const engine::AnimationEvent& e) override;
    void OnDestroy() override;

    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
        d.Method("TriggerEvent", &AnimationEventListener::TriggerEvent);
    }
};

// Passes the state moments of the states it is placed on to its handlers.
class StateEventDispatcher : public engine::StateMachineBehaviourOf<StateEventDispatcher> {
  public:
    using Handler = Delegate<void(const engine::AnimatorStateInfo&)>;
    Handler OnAnimatorStateEnter, OnAnimatorStateUpdate, OnAnimatorStateExit;

    void OnStateEnter(engine::Animator&, const engine::AnimatorStateInfo& info, int) override;
    void OnStateUpdate(engine::Animator&, const engine::AnimatorStateInfo& info, int) override;
    void OnStateExit(engine::Animator&, const engine::AnimatorStateInfo& info, int) override;
};

// Connects the dispatchers of its object's animator to script callbacks (short name hashes),
// and relays root motion and the string clip event "AnimationClipEvent".
class AnimatorEventConnector : public engine::Component, public engine::AnimatorListener {
  public:
    static constexpr std::string_view kTypeName = "AnimatorEventConnector";
    std::string_view TypeName() const override { return kTypeName; }

    engine::Ref<engine::Animator> m_Animator;
    Delegate<void(int)> OnAnimatorStateEnter, OnAnimatorStateUpdate, OnAnimatorStateExit;
    Delegate<void()> OnAnimatorMoveHandler;
    Delegate<void(const std::string&)> OnAnimationClipEvent;

    void Awake() override;
    void OnDestroy() override;
    // Sets every dispatcher's handlers to this connector's (replacing what they held).
    void RegisterEvents();
    void AnimationClipEvent(const std::string& s);

    void OnAnimationEvent(const engine::AnimationEvent& e) override;
    void OnAnimatorMove() override;

    // The callbacks are set from the scripts and read as 0.
    template <class D>
    static void Describe(D& d) {
        using C = AnimatorEventConnector;
        using FI = lua::Function<void(int)>;
        d.template Base<engine::Component>();
        d.Property("m_Animator", [](const C& c) { return c.m_Animator.get(); });
        d.Method("RegisterEvents", &C::RegisterEvents);
        d.ScriptProperty(
            "OnAnimatorStateEnter", [](const C&) { return 0; },
            [](C& c, const FI& f) { c.OnAnimatorStateEnter = FromLua(f); });
        d.ScriptProperty(
            "OnAnimatorStateUpdate", [](const C&) { return 0; },
            [](C& c, const FI& f) { c.OnAnimatorStateUpdate = FromLua(f); });
        d.ScriptProperty(
            "OnAnimatorStateExit", [](const C&) { return 0; },
            [](C& c, const FI& f) { c.OnAnimatorStateExit = FromLua(f); });
        d.ScriptProperty(
            "OnAnimatorMoveHandler", [](const C&) { return 0; },
            [](C& c, const lua::Function<void()>& f) { c.OnAnimatorMoveHandler = FromLua(f); });
        d.ScriptProperty(
            "OnAnimationClipEvent", [](const C&) { return 0; },
            [](C& c, const lua::Function<void(const std::string&)>& f) {
                c.OnAnimationClipEvent = FromLua(f);
            });
    }

  private:
    void StateEnter(const engine::AnimatorStateInfo& info);
    void StateUpdate(const engine::AnimatorStateInfo& info);
    void StateExit(const engine::AnimatorStateInfo& info);
};

// Copies one value into a parameter of several animators every frame.
class AnimatorParameterTransfer : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "AnimatorParameterTransfer";

    std::vector<engine::Ref<engine::Animator>> Animators;
    std::string ParamerName;
    int ParamerNameID = 0;

    void OnEnable() override;
    void Update() override;
    void GetAnimatorsFromChildren();

    // Stored: "Animators" (references), "ParamerName", "ParamerNameID".
    template <class D>
    static void Describe(D& d) {
        using T = AnimatorParameterTransfer;
        d.template Base<engine::Component>();
        d.Stored("Animators", &T::Animators);
        d.Field("ParamerName", &T::ParamerName);
        d.Field("ParamerNameID", &T::ParamerNameID);
        d.Property("Animators", [](const T& t) {
            std::vector<engine::Animator*> out;
            for (auto& a : t.Animators) out.push_back(a.get());
            return out;
        });
        d.Method("GetAnimatorsFromChildren", &T::GetAnimatorsFromChildren);
    }

  protected:
    virtual void Write(engine::Animator& a) = 0;
};

class AnimatorBoolParameterTransfer : public AnimatorParameterTransfer {
  public:
    static constexpr std::string_view kTypeName = "AnimatorBoolParameterTransfer";
    std::string_view TypeName() const override { return kTypeName; }

    bool Value = false;

    template <class D>
    static void Describe(D& d) {
        d.template Base<AnimatorParameterTransfer>();
        d.Field("Value", &AnimatorBoolParameterTransfer::Value);
    }

  protected:
    void Write(engine::Animator& a) override { a.SetBool(ParamerNameID, Value); }
};

class AnimatorFloatParameterTransfer : public AnimatorParameterTransfer {
  public:
    static constexpr std::string_view kTypeName = "AnimatorFloatParameterTransfer";
    std::string_view TypeName() const override { return kTypeName; }

    float Value = 0;

    template <class D>
    static void Describe(D& d) {
        d.template Base<AnimatorParameterTransfer>();
        d.Field("Value", &AnimatorFloatParameterTransfer::Value);
    }

  protected:
    void Write(engine::Animator& a) override { a.SetFloat(ParamerNameID, Value); }
};

}  // namespace corva
