#pragma once
// The animator: a state machine over a controller's layer 0, without poses.
//
// Play and CrossFade only record a request; the next Update(dt) applies it, so Update(0)
// applies it without advancing time. One Update runs, in this order:
//   1. the pending Play or CrossFade;
//   2. transitions of the current state (any-state ones first), when none is running;
//   3. time: normalised time += dt * speed * state speed / clip length;
//   4. OnStateExit of states left, OnStateEnter of states entered, OnStateUpdate of states
//      that were playing before this update and still play (once each);
//   5. clip events whose time was crossed, to the AnimatorListener components of the object;
//   6. OnAnimatorMove to those listeners.
// During a cross-fade the current state stays the source until the fade completes; the
// destination is entered when the fade starts and is the "next" state meanwhile. Playing
// the state that already plays keeps its time unless a time is given.
// The frame loop updates an enabled animator with the frame time; a disabled one advances
// only through explicit Update calls.

#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/animator_controller.h"
#include "engine/scene/component.h"

namespace engine {

enum class AnimatorCullingMode { AlwaysAnimate = 0, CullUpdateTransforms = 1, CullCompletely = 2 };

struct AnimatorStateInfo {
    int fullPathHash = 0;
    int shortNameHash = 0;
    int tagHash = 0;
    float normalizedTime = 0;
    float length = 0;  // seconds at speed 1
    float speed = 1;
    bool loop = false;

    bool IsName(std::string_view name) const;
    bool IsTag(std::string_view tag) const;
};

// Components that take clip events and the root-motion callback of their object's animator.
// Delivered whatever the component's enabled flag; receivers check it themselves.
class AnimatorListener {
  public:
    virtual ~AnimatorListener() = default;
    virtual void OnAnimationEvent(const AnimationEvent& e) {}
    virtual void OnAnimatorMove() {}
};

class Animator : public Component {
  public:
    static constexpr float kNoTime = -std::numeric_limits<float>::infinity();

    Animator();
    ~Animator() override;
    static constexpr std::string_view kTypeName = "Animator";
    std::string_view TypeName() const override { return kTypeName; }

    // Stored: "controller" (a reference), "speed", "cullingMode". A copy plays the same
    // controller from its start.
    template <class D>
    static void Describe(D& d) {
        using A = Animator;
        using SV = std::string_view;
        d.template Base<Component>();
        d.Static("StringToHash", [](const std::string& s) { return StringToHash(s); });
        d.Stored("controller", &A::runtimeAnimatorController, &A::SetRuntimeAnimatorController);
        d.ScriptProperty("runtimeAnimatorController", &A::runtimeAnimatorController,
                         &A::SetRuntimeAnimatorController);
        d.Field("speed", &A::speed);
        d.Property(
            "cullingMode", [](const A& a) { return static_cast<int>(a.cullingMode); },
            [](A& a, int v) { a.cullingMode = static_cast<AnimatorCullingMode>(v); });
        d.Property("parameters", &A::parameters);
        d.Property("parameterCount", &A::parameterCount);
        d.Property("layerCount", &A::layerCount);
        d.Method("SetFloat", static_cast<void (A::*)(int, float)>(&A::SetFloat));
        d.Method("SetFloat", [](A& a, const std::string& n, float v) { a.SetFloat(n, v); });
        d.Method("GetFloat", static_cast<float (A::*)(int) const>(&A::GetFloat));
        d.Method("GetFloat", [](const A& a, const std::string& n) { return a.GetFloat(n); });
        d.Method("SetInteger", static_cast<void (A::*)(int, int)>(&A::SetInteger));
        d.Method("SetInteger", [](A& a, const std::string& n, int v) { a.SetInteger(n, v); });
        d.Method("GetInteger", static_cast<int (A::*)(int) const>(&A::GetInteger));
        d.Method("GetInteger", [](const A& a, const std::string& n) { return a.GetInteger(n); });
        d.Method("SetBool", static_cast<void (A::*)(int, bool)>(&A::SetBool));
        d.Method("SetBool", [](A& a, const std::string& n, bool v) { a.SetBool(n, v); });
        d.Method("GetBool", static_cast<bool (A::*)(int) const>(&A::GetBool));
        d.Method("GetBool", [](const A& a, const std::string& n) { return a.GetBool(n); });
        d.Method("SetTrigger", static_cast<void (A::*)(int)>(&A::SetTrigger));
        d.Method("SetTrigger", [](A& a, const std::string& n) { a.SetTrigger(n); });
        d.Method("ResetTrigger", static_cast<void (A::*)(int)>(&A::ResetTrigger));
        d.Method("ResetTrigger", [](A& a, const std::string& n) { a.ResetTrigger(n); });
        d.Method("Play", [](A& a, int h) { a.Play(h); });
        d.Method("Play", [](A& a, const std::string& n) { a.Play(SV(n)); });
        d.Method("Play",
                 [](A& a, const std::string& n, int layer, float t) { a.Play(SV(n), layer, t); });
        d.Method("CrossFade", [](A& a, int h, float dur) { a.CrossFade(h, dur); });
        d.Method("CrossFade",
                 [](A& a, const std::string& n, float dur) { a.CrossFade(SV(n), dur); });
        d.Method("CrossFade", [](A& a, const std::string& n, float dur, int layer, float t) {
            a.CrossFade(SV(n), dur, layer, t);
        });
        d.Method("Update", static_cast<void (A::*)(float)>(&A::Update));
        d.Method("GetCurrentAnimatorStateInfo", &A::GetCurrentAnimatorStateInfo);
        d.Method("GetNextAnimatorStateInfo", &A::GetNextAnimatorStateInfo);
        d.Method("IsInTransition", &A::IsInTransition);
        d.Method("HasState", &A::HasState);
        d.Method("GetLayerName", &A::GetLayerName);
    }

    RuntimeAnimatorController* runtimeAnimatorController() const { return controller_.get(); }
    // Resets the instance: parameters to defaults, behaviours cloned, the default state.
    void SetRuntimeAnimatorController(RuntimeAnimatorController* controller);

    float speed = 1;
    AnimatorCullingMode cullingMode = AnimatorCullingMode::AlwaysAnimate;

    // Parameters; an unknown name or hash, or one of another type, is ignored (reads 0).
    const std::vector<AnimatorControllerParameter>& parameters() const;
    int parameterCount() const { return static_cast<int>(parameters().size()); }
    void SetFloat(std::string_view name, float v) { SetFloat(StringToHash(name), v); }
    void SetFloat(int id, float v);
    float GetFloat(std::string_view name) const { return GetFloat(StringToHash(name)); }
    float GetFloat(int id) const;
    void SetInteger(std::string_view name, int v) { SetInteger(StringToHash(name), v); }
    void SetInteger(int id, int v);
    int GetInteger(std::string_view name) const { return GetInteger(StringToHash(name)); }
    int GetInteger(int id) const;
    void SetBool(std::string_view name, bool v) { SetBool(StringToHash(name), v); }
    void SetBool(int id, bool v);
    // Also reads whether a trigger is set.
    bool GetBool(std::string_view name) const { return GetBool(StringToHash(name)); }
    bool GetBool(int id) const;
    void SetTrigger(std::string_view name) { SetTrigger(StringToHash(name)); }
    void SetTrigger(int id);
    void ResetTrigger(std::string_view name) { ResetTrigger(StringToHash(name)); }
    void ResetTrigger(int id);

    // Name or hash 0 / "" = the current state. layer -1 = layer 0.
    void Play(std::string_view state, int layer = -1, float normalizedTime = kNoTime);
    void Play(int stateHash, int layer = -1, float normalizedTime = kNoTime);
    void CrossFade(std::string_view state, float normalizedDuration, int layer = -1,
                   float normalizedTimeOffset = kNoTime);
    void CrossFade(int stateHash, float normalizedDuration, int layer = -1,
                   float normalizedTimeOffset = kNoTime);

    // Advances by dt seconds (works while disabled).
    void Update(float dt);

    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
    AnimatorStateInfo GetNextAnimatorStateInfo(int layer) const;
    bool IsInTransition(int layer) const;
    bool HasState(int layer, int stateHash) const;
    int layerCount() const;
    std::string GetLayerName(int layer) const;

    // The cloned behaviours of type T, in state order.
    template <class T>
    std::vector<T*> GetBehaviours() const {
        std::vector<T*> out;
        for (auto& b : behaviours_)
            if (auto* t = dynamic_cast<T*>(b.behaviour.get())) out.push_back(t);
        return out;
    }

    // Counters for tests and benches.
    int updateCount() const { return updateCount_; }
    // Parameter writes (set float, int, bool, trigger; reset trigger), found or not.
    int parameterWrites() const { return parameterWrites_; }

    // The frame loop's step.
    void Update() override;

  private:
    struct Param {
        AnimatorControllerParameter def;
        int hash = 0;
        float f = 0;
        int i = 0;
        bool b = false;
    };
    struct Instance {
        int state = -1;
        std::unique_ptr<StateMachineBehaviour> behaviour;
    };
    struct Playing {
        int state = -1;
        float time = 0;  // normalised
    };
    struct Pending {
        bool set = false;
        bool fade = false;
        int stateHash = 0;  // 0 = current
        float duration = 0;
        float time = kNoTime;
    };

    Param* FindParam(int hash, AnimatorControllerParameterType type);
    const Param* FindParam(int hash, AnimatorControllerParameterType type) const;
    int StateByHash(int hash) const;
    float ClipLength(int state) const;
    AnimationClip* Clip(int state) const;
    AnimatorStateInfo Info(const Playing& p) const;
    bool ConditionsHold(const AnimatorStateTransition& t) const;
    void ConsumeTriggers(const AnimatorStateTransition& t);
    void Request(bool fade, int hash, float duration, float time, int layer);
    bool Contains(const std::vector<int>& v, int s) const;
    void ApplyPending();
    void StartFade(int target, float duration, float time);
    void SwitchTo(int target, float time);
    void CallBehaviours(int state, int moment, const AnimatorStateInfo& info);
    void FireEvents(int state, float from, float to, bool inclusiveStart);
    struct Advance {
        int state;
        float from, to;
        bool inclusive;
    };
    std::vector<Advance> advanced_;

    Ref<RuntimeAnimatorController> controller_;
    const AnimatorController* graph_ = nullptr;
    std::vector<Param> params_;
    std::vector<AnimatorControllerParameter> paramDefs_;
    std::vector<Instance> behaviours_;
    std::vector<int> shortHash_, fullHash_, tagHash_;  // per state
    Playing current_;
    Playing next_;
    float fadeElapsed_ = 0;   // seconds
    float fadeDuration_ = 0;  // seconds
    bool fading_ = false;
    bool started_ = false;  // the first state has had its enter
    Pending pending_;
    int updateCount_ = 0;
    int parameterWrites_ = 0;
    // Scratch lists reused every update.
    std::vector<int> exited_, entered_, updated_;
};

}  // namespace engine
