#pragma once
// The engine's own track kinds:
// - "AudioTrack": clips of a sound, bound to an audio source. A clip starts its sound as a
//   one-shot voice of the source at the track's volume when it plays (the curve "volume" of
//   the track's parameter curves at the timeline's time, else 1). Clip field: "clip" (ref).
// - "ControlTrack": clips that drive a scene object: the object is active while the clip
//   plays. Clip fields: "sourceGameObject": {"exposedName": name, "defaultValue": {"$node"…}}
//   (resolved when the graph is built), "active" (default true).
// - "VirtualCameraTrack": shot clips filmed by a virtual camera found in the director's
//   reference table under the shot's camera reference name. Clip field:
//   "virtualCamera": {"exposedName": name}. The track's mixer knows the live shot's camera.

#include "engine/audio/audio_source.h"
#include "engine/scene/game_object.h"
#include "engine/timeline/timeline_asset.h"

namespace engine {

class AudioPlayableAsset : public PlayableAsset {
  public:
    std::string_view TypeName() const override { return "AudioPlayableAsset"; }
    Ref<AudioClip> clip;
    Playable* CreatePlayable(PlayableGraph& graph, GameObject* owner) override;
};

class AudioTrack : public TrackAsset {
  public:
    static constexpr std::string_view kTypeName = "AudioTrack";
    std::string_view TypeName() const override { return kTypeName; }
    // The curve "volume" of the parameter curves at time t, 1 without one.
    float VolumeAt(double t) const;
    std::unique_ptr<PlayableAsset> ReadClip(const nlohmann::json& fields,
                                            TemplateContext& refs) override;
};

class ControlPlayableAsset : public PlayableAsset {
  public:
    std::string_view TypeName() const override { return "ControlPlayableAsset"; }
    ExposedReference<GameObject> sourceGameObject;
    bool active = true;
    Playable* CreatePlayable(PlayableGraph& graph, GameObject* owner) override;
};

class ControlTrack : public TrackAsset {
  public:
    static constexpr std::string_view kTypeName = "ControlTrack";
    std::string_view TypeName() const override { return kTypeName; }
    std::unique_ptr<PlayableAsset> ReadClip(const nlohmann::json& fields,
                                            TemplateContext& refs) override;
};

class VirtualCameraShot : public PlayableAsset {
  public:
    std::string_view TypeName() const override { return "VirtualCameraShot"; }
    ExposedReference<Object> virtualCamera;
    Playable* CreatePlayable(PlayableGraph& graph, GameObject* owner) override;
};

// The camera of the shot playing now, for whoever renders the track.
class VirtualCameraMixer : public PlayableBehaviour {
  public:
    void ProcessFrame(Playable& playable, const FrameData& info, Object* playerData) override;
    Ref<Object> liveCamera;
};

class VirtualCameraTrack : public TrackAsset {
  public:
    static constexpr std::string_view kTypeName = "VirtualCameraTrack";
    std::string_view TypeName() const override { return kTypeName; }
    Playable* CreateTrackMixer(PlayableGraph& graph, GameObject* owner, int inputCount) override;
    std::unique_ptr<PlayableAsset> ReadClip(const nlohmann::json& fields,
                                            TemplateContext& refs) override;
};

}  // namespace engine
