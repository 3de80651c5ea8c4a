#pragma once
// Timeline assets: tracks of clips, each clip with the asset that builds its playable, and
// one output per track (its stream name is the track's name). Track kinds are registered by
// name, so the client adds its own; the stored form is the bundle kind "TimelineAsset":
//
//   {"duration": seconds (default: the end of the last clip),
//    "tracks": [{"type": registered track kind, "name": stream name, "muted": false,
//                …the kind's track fields,
//                "clips": [{"start": s, "duration": s, "name": display name,
//                           …the kind's clip fields}]}]}
//
// Times are seconds on the timeline, in double as the director keeps them.

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets/asset.h"
#include "engine/math/animation_curve.h"
#include "engine/timeline/playable.h"

namespace engine {

class TemplateContext;
class TimelineClip;
class TrackAsset;

// The asset behind a clip: builds the clip's playable when the graph is built.
class PlayableAsset : public Object {
  public:
    std::string_view TypeName() const override { return "PlayableAsset"; }
    // A playable with no behaviour by default.
    virtual Playable* CreatePlayable(PlayableGraph& graph, GameObject* owner);
    // The clip that holds this asset (set when the clip is added to a track).
    TimelineClip* owningClip() const { return clip_; }

  private:
    friend class TrackAsset;
    TimelineClip* clip_ = nullptr;
};

class TimelineClip : public Object {
  public:
    std::string_view TypeName() const override { return "TimelineClip"; }
    double start = 0;
    double duration = 0;
    double end() const { return start + duration; }
    std::string displayName;
    PlayableAsset* asset() const { return asset_.get(); }
    TrackAsset* GetParentTrack() const { return track_; }

  private:
    friend class TrackAsset;
    std::unique_ptr<PlayableAsset> asset_;
    TrackAsset* track_ = nullptr;
};

// Animated parameters of a track: curves by (relative path, type, property).
struct TrackCurves {
    std::string name;
    struct Binding {
        std::string path, type, property;
        AnimationCurve curve;
    };
    std::vector<Binding> bindings;
    // Replaces the curve of that property, or adds it.
    void SetCurve(std::string path, std::string type, std::string property, AnimationCurve c);
    // Null when the property has no curve.
    const AnimationCurve* GetCurve(std::string_view path, std::string_view property) const;
};

class TrackAsset : public Object {
  public:
    std::string_view TypeName() const override { return "TrackAsset"; }
    bool muted = false;

    std::span<const std::unique_ptr<TimelineClip>> GetClips() const { return clips_; }
    TimelineClip* AddClip(std::unique_ptr<PlayableAsset> asset, double start, double duration,
                          std::string displayName = {});

    // The track's mixer; its inputs are the clips' playables, connected by the graph. A
    // playable with no behaviour by default. Built before the clips' playables.
    virtual Playable* CreateTrackMixer(PlayableGraph& graph, GameObject* owner, int inputCount);

    // Loading: the track's own fields, and a clip's asset from the clip's stored fields
    // (throw std::exception for bad fields). A clip with no behaviour by default.
    virtual void ReadTrack(const nlohmann::json& fields, TemplateContext& refs) {}
    virtual std::unique_ptr<PlayableAsset> ReadClip(const nlohmann::json& fields,
                                                    TemplateContext& refs);

    // Parameter curves, made on demand.
    TrackCurves* curves() const { return curves_.get(); }
    void CreateCurves(std::string name);

  private:
    std::vector<std::unique_ptr<TimelineClip>> clips_;
    std::unique_ptr<TrackCurves> curves_;
};

// One output of a timeline: what a director binds an object to.
struct PlayableBinding {
    std::string streamName;
    Object* sourceObject = nullptr;
};

class TimelineAsset : public Asset {
  public:
    explicit TimelineAsset(std::string name = {}) : Asset(std::move(name)) {}
    std::string_view TypeName() const override { return "TimelineAsset"; }

    TrackAsset* AddTrack(std::unique_ptr<TrackAsset> track);
    std::span<const std::unique_ptr<TrackAsset>> GetTracks() const { return tracks_; }
    // One output per track, in track order.
    std::vector<PlayableBinding> outputs() const;
    // The fixed duration when one was given, else the end of the last clip.
    double duration() const;
    double fixedDuration = -1;

  private:
    std::vector<std::unique_ptr<TrackAsset>> tracks_;
};

class TimelineTrackTypes {
  public:
    using Factory = std::function<std::unique_ptr<TrackAsset>()>;
    // Registering a name again replaces it.
    static void Register(std::string type, Factory factory);
    static bool Has(std::string_view type);
    // Null for an unknown kind.
    static std::unique_ptr<TrackAsset> Create(std::string_view type);
};

// Builds a timeline from its stored form; throws std::exception for a bad one (an unknown
// track kind, a clip without a start or of negative length).
std::unique_ptr<TimelineAsset> ReadTimeline(const nlohmann::json& fields, TemplateContext& refs);

}  // namespace engine
