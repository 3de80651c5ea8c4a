#pragma once
// Weighted value sequences that the scripts register by id ("w,v,v;w,v" texts), and the
// animator state behaviours that write random values, countdowns and sequence values into
// animator parameters. Main thread only.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/animator.h"

namespace lua {
class Module;
}

namespace corva {

struct RandomSequenceItem {
    int weight = 0;
    std::vector<int> sequences;
};

class RandomSequence {
  public:
    int id = 0;
    std::vector<RandomSequenceItem> sequence;
    std::map<int, int> mapRandom;  // ticket -> item index

    // Rebuilds the tickets: an item of weight w > 0 owns w consecutive ones.
    void Init();
    // A weighted item index; -1 when the set has no tickets.
    int GetRandomKey() const;
    // The value at index of item key; -1 past its end or for an item that is not there.
    int GetSequenceValue(int key, int index) const;
    int ticketCount() const { return static_cast<int>(mapRandom.size()); }

    static void Bind(lua::Module& m);
};

class RandomSequenceManager {
  public:
    // Replaces the items of set id with those of the text. A weight or value that is not a
    // decimal integer throws std::invalid_argument and leaves the set as it was.
    static void SetRandomSequence(int id, std::string_view strCfg);
    // The set, created empty when missing.
    static RandomSequence* GetRandomSequence(int id);
    static int GetRandomKey(int id);
    static int GetSequenceValue(int id, int key, int index);
    // Forgets every set (tests).
    static void Clear();

    static void Bind(lua::Module& m);
};

// Subtracts the frame time from a float parameter every update; an exact 0 becomes -1.
class CountDownStateBehaviour : public engine::StateMachineBehaviourOf<CountDownStateBehaviour> {
  public:
    std::string m_parameterName;
    int m_parameterId = -1;
    int parameterId();
    void OnStateUpdate(engine::Animator& animator, const engine::AnimatorStateInfo& info,
                       int layer) override;
};

enum class StateEventType { enter = 0, exit = 1 };

// Draws a uniform integer of [m_minValue, m_maxValue) into a float or int parameter when its
// state is entered (or left), at most once per m_intervalTime of game time.
class RandomStateBehaviour : public engine::StateMachineBehaviourOf<RandomStateBehaviour> {
  public:
    std::string m_parameterName = "random";
    int m_minValue = 0;
    int m_maxValue = 3;
    float m_intervalTime = 2;
    StateEventType m_stateEventType = StateEventType::enter;
    float m_nextTime = 0;
    int m_parameterId = -1;
    engine::AnimatorControllerParameterType m_parameterType =
        engine::AnimatorControllerParameterType::Int;

    bool IsParam(std::string_view value) const { return m_parameterName == value; }
    // max is included.
    void SetRange(int min, int max);
    void SetRandomParam(std::string value);
    void SetIntervalTime(float value) { m_intervalTime = value; }
    int GetParameterId(engine::Animator& animator);

    void OnStateEnter(engine::Animator& animator, const engine::AnimatorStateInfo& info,
                      int layer) override;
    void OnStateExit(engine::Animator& animator, const engine::AnimatorStateInfo& info,
                     int layer) override;

  private:
    void Draw(engine::Animator& animator);
};

// Writes the next value of its bound weighted sequence on every entry of its state.
class RandomSequenceStateBehaviour
    : public engine::StateMachineBehaviourOf<RandomSequenceStateBehaviour> {
  public:
    std::string m_parameterName = "sequence";
    int m_id = -1;
    int m_randomKey = 0;
    int m_index = 0;
    int m_parameterId = -1;
    int parameterId();

    bool IsParam(std::string_view value) const { return m_parameterName == value; }
    void SetId(int id) { m_id = id; }
    // Picks a new item and starts at its first value. A set with no item to pick throws
    // std::out_of_range (the binding script sees it); entries then write nothing.
    void Start();
    void RandomKey() { Start(); }
    // The next value of 0 or more, or -1 when no item yields one within a bounded number of
    // picks (so a set of only negative values cannot hang the animator).
    int GetParamValue();

    void OnStateEnter(engine::Animator& animator, const engine::AnimatorStateInfo& info,
                      int layer) override;
};

}  // namespace corva
