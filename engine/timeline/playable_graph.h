#pragma once
// The graph a director builds from its timeline, and its evaluation (order in playable.h).
// Owned by the director through a shared pointer, so a pass that a behaviour's callback
// stops or destroys can finish unwinding over a graph that still exists.

#include <memory>
#include <vector>

#include "engine/timeline/playable.h"
#include "engine/timeline/timeline_asset.h"

namespace engine {

class PlayableGraph {
  public:
    PlayableGraph(PlayableDirector* director, GameObject* owner);
    ~PlayableGraph();
    PlayableGraph(const PlayableGraph&) = delete;
    PlayableGraph& operator=(const PlayableGraph&) = delete;

    // Makes a playable owned by the graph and calls the behaviour's OnPlayableCreate.
    Playable* CreatePlayable(std::unique_ptr<PlayableBehaviour> behaviour = nullptr);
    // The director that built the graph, null once it is gone.
    PlayableDirector* GetDirector() const;
    const ExposedPropertyTable* GetResolver() const;
    GameObject* owner() const { return owner_.get(); }
    // The timeline's current time (the root playable's time).
    double GetRootTime() const { return rootTime_; }
    bool IsPlaying() const { return playing_ && !destroyed_; }
    bool IsValid() const { return !destroyed_; }
    int playableCount() const { return static_cast<int>(playables_.size()); }

    // Builds the mixers and clip playables of every track that is not muted.
    void Build(const TimelineAsset& asset);
    // OnGraphStart of every playable, once.
    void Start();
    bool started() const { return started_; }

    // One pass at time t (order in playable.h). Clips play and pause only while the graph
    // plays; otherwise the mixers and the clips holding t are processed with the graph not
    // playing.
    void Evaluate(double t, float dt);
    // Pauses every playing clip with the graph not playing.
    void Pause();
    // Plays again the clips that hold the current time.
    void Resume();
    // Pauses, then OnGraphStop and OnPlayableDestroy of every playable; the playables are
    // freed now, or when a pass in progress ends.
    void Destroy();

    // The mixer built for a track, null when the track has none here (muted, other graph).
    Playable* GetOutputMixer(const TrackAsset* track) const;
    // Test and bench view: clips playing now.
    int activeClipCount() const;

  private:
    struct ClipNode {
        Ref<TimelineClip> clip;
        double start = 0, end = 0;
        Playable* playable = nullptr;
        bool active = false;
    };
    struct TrackNode {
        Ref<TrackAsset> track;
        Playable* mixer = nullptr;
        std::vector<ClipNode> clips;
    };
    // False when the pass must end: a callback paused, stopped or destroyed the graph.
    bool Live() const { return playing_ && !destroyed_; }
    Object* Binding(const TrackNode& node) const;
    void Free();
    struct Pass;

    Ref<PlayableDirector> director_;
    Ref<GameObject> owner_;
    std::vector<std::unique_ptr<Playable>> playables_;
    std::vector<TrackNode> tracks_;
    double rootTime_ = 0;
    bool playing_ = false;
    bool started_ = false;
    bool destroyed_ = false;
    int evaluating_ = 0;

    friend class PlayableDirector;
};

}  // namespace engine
