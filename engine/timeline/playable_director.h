#pragma once
// The component that plays a timeline on its object: builds the graph (the object is the
// owner every clip is built with), advances the time each frame while playing and evaluates.
//
// Playback, for code and scripts alike:
//   Play()     builds the graph when there is none, starts it and plays from `time`; on a
//              paused director it resumes. The first evaluation is the next frame's.
//   Pause()    holds the time; playing clips are paused with the graph not playing.
//   Resume()   plays on from the held time; the clips holding it are played again.
//   Stop()     pauses what plays, stops and frees the graph, and puts `time` back to 0; the
//              next Play builds a new graph (new behaviours, fresh state).
//   SetTime(t) moves the time (a rewind or a jump); the next pass plays and pauses the
//              clips by the new time. Clips jumped over are never played.
//   Evaluate() one pass at the current time without advancing it.
//   RebuildGraph() a new graph at the same time and play state.
//   state()    Playing, or Paused (also when stopped: then there is no graph).
// Each frame while playing the time advances by the frame time (scaled or unscaled by
// timeUpdateMode; Manual leaves it to Evaluate). At the timeline's end, by extrapolationMode:
// None evaluates the end and stops, Hold stays at the end and keeps playing, Loop wraps.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/component.h"
#include "engine/scene/describe.h"
#include "engine/timeline/playable_graph.h"
#include "engine/timeline/timeline_asset.h"

namespace engine {

enum class DirectorWrapMode { Hold = 0, Loop = 1, None = 2 };
enum class DirectorUpdateMode { GameTime = 1, UnscaledGameTime = 2, Manual = 3 };

// Stored forms of the director's tables: a track's binding by its stream name, and an
// exposed reference's value by its name.
struct TimelineBindingEntry {
    std::string track;
    Ref<Object> value;
    template <class D>
    static void Describe(D& d) {
        d.Field("track", &TimelineBindingEntry::track);
        d.Field("value", &TimelineBindingEntry::value);
    }
};
struct ExposedReferenceEntry {
    std::string name;
    Ref<Object> value;
    template <class D>
    static void Describe(D& d) {
        d.Field("name", &ExposedReferenceEntry::name);
        d.Field("value", &ExposedReferenceEntry::value);
    }
};

class PlayableDirector : public Component, public ExposedPropertyTable {
  public:
    static constexpr std::string_view kTypeName = "PlayableDirector";
    std::string_view TypeName() const override { return kTypeName; }

    PlayableDirector() = default;
    // A copy takes the asset, modes and tables; never the graph.
    PlayableDirector(const PlayableDirector& other);
    ~PlayableDirector() override;

    TimelineAsset* playableAsset() const { return playableAsset_.get(); }
    // A new asset stops what plays.
    void SetPlayableAsset(TimelineAsset* asset);
    DirectorWrapMode extrapolationMode = DirectorWrapMode::Hold;
    DirectorUpdateMode timeUpdateMode = DirectorUpdateMode::GameTime;
    bool playOnAwake = false;

    void Play();
    void Play(TimelineAsset* asset);
    void Pause();
    void Resume();
    void Stop();
    void Evaluate();
    void RebuildGraph();
    double time() const { return time_; }
    void SetTime(double t);
    double duration() const;
    PlayState state() const { return playing_ ? PlayState::Playing : PlayState::Paused; }
    // The graph while one is built (null after Stop).
    PlayableGraph* playableGraph() const { return graph_.get(); }

    // Bindings of the timeline's outputs (tracks) to scene objects.
    void SetGenericBinding(Object* key, Object* value);
    Object* GetGenericBinding(Object* key) const;
    // The exposed-reference table.
    void SetReferenceValue(const std::string& name, Object* value);
    Object* GetReferenceValue(const std::string& name, bool& valid) const override;
    void ClearReferenceValue(const std::string& name);

    // Advances by dt and evaluates, as a frame does (also with the Manual update mode).
    void Advance(double dt);

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    std::vector<TimelineBindingEntry> bindings;
    std::vector<ExposedReferenceEntry> references;

    template <class D>
    static void Describe(D& d) {
        using P = PlayableDirector;
        d.template Base<Component>();
        d.Property("playableAsset", &P::playableAsset, &P::SetPlayableAsset);
        d.Field("extrapolationMode", &P::extrapolationMode);
        d.Field("timeUpdateMode", &P::timeUpdateMode);
        d.Field("playOnAwake", &P::playOnAwake);
        d.Stored("bindings", &P::bindings);
        d.Stored("references", &P::references);
        d.Property("time", &P::time, &P::SetTime);
        d.Property("duration", &P::duration);
        d.Property("state", &P::state);
        d.Method("Play", static_cast<void (P::*)()>(&P::Play));
        d.Method("Play", static_cast<void (P::*)(TimelineAsset*)>(&P::Play));
        d.Method("Pause", &P::Pause);
        d.Method("Resume", &P::Resume);
        d.Method("Stop", &P::Stop);
        d.Method("Evaluate", &P::Evaluate);
        d.Method("RebuildGraph", &P::RebuildGraph);
        d.Method("SetGenericBinding", &P::SetGenericBinding);
        d.Method("GetGenericBinding", &P::GetGenericBinding);
        d.Method("SetReferenceValue", &P::SetReferenceValue);
        d.Method("GetReferenceValue", [](const P& p, const std::string& name) {
            bool valid = false;
            return p.GetReferenceValue(name, valid);
        });
        d.Method("ClearReferenceValue", &P::ClearReferenceValue);
    }

  private:
    void Build();
    void DropGraph();
    void Step(double t, float dt);

    Ref<TimelineAsset> playableAsset_;
    std::shared_ptr<PlayableGraph> graph_;
    double time_ = 0;
    bool playing_ = false;
    // Bindings set by code, by track; the stored ones are found by stream name.
    struct RuntimeBinding {
        Ref<Object> key;
        Ref<Object> value;
    };
    std::vector<RuntimeBinding> runtimeBindings_;
};

}  // namespace engine
