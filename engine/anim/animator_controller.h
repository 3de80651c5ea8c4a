#pragma once
// Animator controller assets: parameters, the states of layer 0 with their clips and state
// behaviours, and optional transitions. An override controller swaps clips of another
// controller. No poses: time, state identity, parameters, behaviours and events are all the
// units read.

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/assets/asset.h"
#include "engine/assets/clips.h"
#include "engine/scene/object.h"

namespace engine {

class Animator;
struct AnimatorStateInfo;

// The animator's string hash of parameter and state names (CRC-32 of the UTF-8 bytes).
int StringToHash(std::string_view name);

enum class AnimatorControllerParameterType { Float = 1, Int = 3, Bool = 4, Trigger = 9 };

struct AnimatorControllerParameter {
    std::string name;
    AnimatorControllerParameterType type = AnimatorControllerParameterType::Float;
    float defaultFloat = 0;
    int defaultInt = 0;
    bool defaultBool = false;
    int nameHash() const { return StringToHash(name); }
};

// Script object placed on states; the animator clones the prototype per instance and calls
// it when a carrying state is entered, updated (every later update while it plays) and left.
class StateMachineBehaviour {
  public:
    virtual ~StateMachineBehaviour() = default;
    virtual std::unique_ptr<StateMachineBehaviour> Clone() const = 0;
    virtual void OnStateEnter(Animator& animator, const AnimatorStateInfo& info, int layer) {}
    virtual void OnStateUpdate(Animator& animator, const AnimatorStateInfo& info, int layer) {}
    virtual void OnStateExit(Animator& animator, const AnimatorStateInfo& info, int layer) {}
};

// CRTP helper: Clone() by copy construction.
template <class T>
class StateMachineBehaviourOf : public StateMachineBehaviour {
  public:
    std::unique_ptr<StateMachineBehaviour> Clone() const override {
        return std::make_unique<T>(static_cast<const T&>(*this));
    }
};

enum class AnimatorConditionMode {
    If = 1,
    IfNot = 2,
    Greater = 3,
    Less = 4,
    Equals = 6,
    NotEqual = 7
};

struct AnimatorCondition {
    AnimatorConditionMode mode = AnimatorConditionMode::If;
    std::string parameter;
    float threshold = 0;
};

struct AnimatorStateTransition {
    static constexpr int kAnyState = -1;
    int source = kAnyState;  // state index, or kAnyState
    int destination = 0;
    std::vector<AnimatorCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 1;  // normalised time of the source
    float duration = 0;  // normalised by the source's length
};

struct AnimatorState {
    std::string name;
    std::string tag;
    float speed = 1;
    Ref<AnimationClip> motion;
    std::vector<std::shared_ptr<const StateMachineBehaviour>> behaviours;  // prototypes
};

// What an animator plays: a controller, or an override of one.
class RuntimeAnimatorController : public Asset {
  public:
    using Asset::Asset;
    // The clips of every state, each once, in state order, overrides applied.
    virtual std::vector<AnimationClip*> animationClips() const = 0;
    // The controller whose graph is played (itself, or what an override wraps).
    virtual const class AnimatorController* graph() const = 0;
    // The clip actually played for a state's motion.
    virtual AnimationClip* Resolve(AnimationClip* clip) const { return clip; }
};

class AnimatorController : public RuntimeAnimatorController {
  public:
    using RuntimeAnimatorController::RuntimeAnimatorController;
    std::string_view TypeName() const override { return "AnimatorController"; }

    std::vector<AnimatorControllerParameter> parameters;
    std::vector<AnimatorState> states;
    std::vector<AnimatorStateTransition> transitions;
    std::vector<std::string> layerNames{"Base Layer"};
    int defaultState = 0;

    // Builders for code and tests; return the new index.
    int AddParameter(std::string name, AnimatorControllerParameterType type);
    int AddState(std::string name, AnimationClip* clip = nullptr, std::string tag = {});
    // -1 when there is none of that name.
    int FindState(std::string_view name) const;

    std::vector<AnimationClip*> animationClips() const override;
    const AnimatorController* graph() const override { return this; }
};

class AnimatorOverrideController : public RuntimeAnimatorController {
  public:
    using RuntimeAnimatorController::RuntimeAnimatorController;
    std::string_view TypeName() const override { return "AnimatorOverrideController"; }

    Ref<AnimatorController> runtimeAnimatorController;

    // (original, override) for every clip of the wrapped controller; the override is null
    // where none is set.
    void GetOverrides(std::vector<std::pair<AnimationClip*, AnimationClip*>>& out) const;
    // Sets (or with null clears) the override of an original clip.
    void SetOverride(AnimationClip* original, AnimationClip* replacement);
    AnimationClip* GetOverride(AnimationClip* original) const;

    std::vector<AnimationClip*> animationClips() const override;
    const AnimatorController* graph() const override { return runtimeAnimatorController.get(); }
    AnimationClip* Resolve(AnimationClip* clip) const override;

  private:
    std::vector<std::pair<Ref<AnimationClip>, Ref<AnimationClip>>> overrides_;
};

}  // namespace engine
