#pragma once
// The playables a director builds from a timeline: one graph per director, a mixer playable
// per track with the playables of its clips as inputs, each holding the behaviour that
// reacts to the graph's evaluation. The graph evaluates in one place (playable_graph.cpp):
//
//   per track, in track order:
//     1. the mixer's ProcessFrame, with the track's binding;
//     2. per clip, in clip order, a playing clip whose range [start, end) no longer holds
//        the time gets OnBehaviourPause with the graph still playing;
//     3. per clip, in clip order, a clip that holds the time and was not playing gets
//        OnBehaviourPlay; every playing clip then gets ProcessFrame with weight 1, its local
//        time (time - start) and its duration.
//   A clip that one step jumps over entirely is never played. Pausing or stopping the
//   director pauses the playing clips with the graph not playing; resuming plays again the
//   clips that hold the current time. A clip that never played is never paused.
//
// Behaviours may pause, stop or destroy the director from inside a callback: the pass ends
// after that callback and the graph is freed once the pass has unwound.

#include <memory>
#include <vector>

#include "engine/scene/object.h"

namespace engine {

class GameObject;
class Playable;
class PlayableGraph;
class PlayableDirector;

enum class PlayState { Paused = 0, Playing = 1 };

// What a behaviour is told about the frame being evaluated.
struct FrameData {
    float deltaTime = 0;
    float weight = 1;
    // Playing while the graph plays; Paused when the director paused or stopped.
    PlayState effectivePlayState = PlayState::Playing;
};

// The reactions of one playable to its graph; every step does nothing by default.
class PlayableBehaviour {
  public:
    virtual ~PlayableBehaviour() = default;
    // When the playable is made, while the graph is built.
    virtual void OnPlayableCreate(Playable& playable) {}
    // When the graph starts (the first Play or Evaluate after it was built) and stops.
    virtual void OnGraphStart(Playable& playable) {}
    virtual void OnGraphStop(Playable& playable) {}
    virtual void OnBehaviourPlay(Playable& playable, const FrameData& info) {}
    virtual void OnBehaviourPause(Playable& playable, const FrameData& info) {}
    // playerData: the object bound to the playable's track (null when none).
    virtual void ProcessFrame(Playable& playable, const FrameData& info, Object* playerData) {}
    virtual void OnPlayableDestroy(Playable& playable) {}
};

class Playable {
  public:
    Playable(PlayableGraph& graph, std::unique_ptr<PlayableBehaviour> behaviour)
        : graph_(&graph), behaviour_(std::move(behaviour)) {}

    PlayableGraph& GetGraph() const { return *graph_; }
    PlayableBehaviour* GetBehaviour() const { return behaviour_.get(); }
    template <class T>
    T* GetBehaviour() const {
        return dynamic_cast<T*>(behaviour_.get());
    }
    // Local time: the graph's time for a mixer, time since the clip's start for a clip.
    double GetTime() const { return time_; }
    void SetTime(double t) { time_ = t; }
    double GetDuration() const { return duration_; }
    void SetDuration(double d) { duration_ = d; }
    int GetInputCount() const { return static_cast<int>(inputs_.size()); }
    Playable* GetInput(int i) const;
    float GetInputWeight(int i) const;
    void AddInput(Playable* input) { inputs_.push_back({input, 0}); }
    void SetInputWeight(int i, float w);

  private:
    struct Input {
        Playable* playable;
        float weight;
    };
    PlayableGraph* graph_;
    std::unique_ptr<PlayableBehaviour> behaviour_;
    double time_ = 0;
    double duration_ = 0;
    std::vector<Input> inputs_;
};

// Where exposed references resolve: the director's table of names to objects.
class ExposedPropertyTable {
  public:
    virtual ~ExposedPropertyTable() = default;
    // The object stored under the name; valid tells whether there was an entry.
    virtual Object* GetReferenceValue(const std::string& name, bool& valid) const = 0;
};

// A reference held by an asset to an object of the scene: the scene object stored under
// exposedName in the resolver's table, or defaultValue when the table has none.
template <class T>
struct ExposedReference {
    std::string exposedName;
    Ref<T> defaultValue;

    T* Resolve(const ExposedPropertyTable* table) const {
        if (table && !exposedName.empty()) {
            bool valid = false;
            Object* o = table->GetReferenceValue(exposedName, valid);
            if (valid) return dynamic_cast<T*>(o);
        }
        return defaultValue.get();
    }
};

}  // namespace engine
