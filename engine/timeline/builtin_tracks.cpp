/*
 * Turns the JSON fields of audio, control and camera clips into assets, and those assets into
 * behaviours run by a playable graph. ReadClip fills an asset, CreatePlayable wraps it in a
 * behaviour when the graph is built, and the rest happens in the graph's callbacks. Sound and
 * object switching hang on OnBehaviourPlay, which is sent only while playing, so evaluating a
 * stopped director starts no sound and activates no object. The camera mixer reads input weights
 * instead, which are set in either state.
 */
#include "engine/timeline/builtin_tracks.h"

#include "engine/assets/template_fields.h"
#include "engine/assets/template_value.h"
#include "engine/timeline/playable_graph.h"

namespace engine {

namespace {
using nlohmann::json;

// A missing key leaves out unchanged. Without "exposedName" the name is empty, and Resolve then
// goes straight to the default.
template <class T>
void ReadExposed(const json& f, const char* key, TemplateContext& refs, ExposedReference<T>& out) {
    auto it = f.find(key);
    if (it == f.end()) return;
    if (!it->is_object()) throw std::runtime_error(std::string("\"") + key + "\" is not an object");
    out.exposedName = it->value("exposedName", std::string());
    if (auto d = it->find("defaultValue"); d != it->end() && !d->is_null())
        ReadTemplateValue(*d, refs, out.defaultValue);
}

class AudioClipBehaviour : public PlayableBehaviour {
  public:
    AudioClipBehaviour(AudioClip* clip, AudioTrack* track) : clip_(clip), track_(track) {}
    // Playing only arms the sound, because the bound source arrives with ProcessFrame, which fires
    // it once and disarms. A pause before that frame cancels it; a resume arms it again, so the
    // sound starts anew.
    void OnBehaviourPlay(Playable&, const FrameData&) override { pending_ = true; }
    void OnBehaviourPause(Playable&, const FrameData&) override { pending_ = false; }
    void ProcessFrame(Playable& p, const FrameData&, Object* playerData) override {
        if (!pending_) return;
        pending_ = false;
        auto* source = dynamic_cast<AudioSource*>(playerData);
        if (!source || !clip_) return;
        // The curve is read at the timeline's time, not the clip's local time, and once per start.
        const float volume = track_ ? track_->VolumeAt(p.GetGraph().GetRootTime()) : 1.0f;
        source->PlayOneShot(clip_.get(), volume);
    }

  private:
    Ref<AudioClip> clip_;
    Ref<AudioTrack> track_;
    bool pending_ = false;
};

class ControlBehaviour : public PlayableBehaviour {
  public:
    ControlBehaviour(GameObject* target, bool active) : target_(target), active_(active) {}
    void OnBehaviourPlay(Playable&, const FrameData&) override {
        // With active false the clip never touches the object, not even to hide it.
        if (target_ && active_) target_->SetActive(true);
    }
    void OnBehaviourPause(Playable&, const FrameData&) override {
        if (target_ && active_) target_->SetActive(false);
    }

  private:
    Ref<GameObject> target_;
    bool active_;
};

class ShotBehaviour : public PlayableBehaviour {
  public:
    explicit ShotBehaviour(VirtualCameraShot* shot) : shot_(shot) {}
    // Read each frame, so a camera set in the table after the build films too.
    Object* Camera(const PlayableGraph& g) const {
        return shot_ ? shot_->virtualCamera.Resolve(g.GetResolver()) : nullptr;
    }

  private:
    Ref<VirtualCameraShot> shot_;
};
}  // namespace

Playable* AudioPlayableAsset::CreatePlayable(PlayableGraph& graph, GameObject*) {
    TrackAsset* track = owningClip() ? owningClip()->GetParentTrack() : nullptr;
    return graph.CreatePlayable(
        std::make_unique<AudioClipBehaviour>(clip.get(), dynamic_cast<AudioTrack*>(track)));
}

float AudioTrack::VolumeAt(double t) const {
    const TrackCurves* c = curves();
    const AnimationCurve* v = c ? c->GetCurve("", "volume") : nullptr;
    return v ? v->Evaluate(static_cast<float>(t)) : 1.0f;
}

std::unique_ptr<PlayableAsset> AudioTrack::ReadClip(const json& f, TemplateContext& refs) {
    auto a = std::make_unique<AudioPlayableAsset>();
    if (auto it = f.find("clip"); it != f.end()) ReadTemplateValue(*it, refs, a->clip);
    return a;
}

// The target is looked up once here, so a later table change reaches the clip only through a
// rebuilt graph.
Playable* ControlPlayableAsset::CreatePlayable(PlayableGraph& graph, GameObject*) {
    return graph.CreatePlayable(
        std::make_unique<ControlBehaviour>(sourceGameObject.Resolve(graph.GetResolver()), active));
}

std::unique_ptr<PlayableAsset> ControlTrack::ReadClip(const json& f, TemplateContext& refs) {
    auto a = std::make_unique<ControlPlayableAsset>();
    ReadExposed(f, "sourceGameObject", refs, a->sourceGameObject);
    a->active = f.value("active", true);
    return a;
}

Playable* VirtualCameraShot::CreatePlayable(PlayableGraph& graph, GameObject*) {
    return graph.CreatePlayable(std::make_unique<ShotBehaviour>(this));
}

void VirtualCameraMixer::ProcessFrame(Playable& p, const FrameData&, Object*) {
    liveCamera = nullptr;
    // The last weighted input wins: with shots over [0, 4) and [3, 6), time 3.5 gives both weight
    // 1 and the second one's camera is live, or null if it resolves to none.
    for (int i = 0; i < p.GetInputCount(); ++i) {
        if (p.GetInputWeight(i) <= 0) continue;
        if (auto* shot = p.GetInput(i)->GetBehaviour<ShotBehaviour>())
            liveCamera = shot->Camera(p.GetGraph());
    }
}

Playable* VirtualCameraTrack::CreateTrackMixer(PlayableGraph& graph, GameObject*, int) {
    return graph.CreatePlayable(std::make_unique<VirtualCameraMixer>());
}

std::unique_ptr<PlayableAsset> VirtualCameraTrack::ReadClip(const json& f, TemplateContext& refs) {
    auto a = std::make_unique<VirtualCameraShot>();
    ReadExposed(f, "virtualCamera", refs, a->virtualCamera);
    return a;
}

}  // namespace engine
