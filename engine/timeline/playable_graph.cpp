/*
 * Owns the playables of one timeline and runs their callbacks in a fixed order. Build makes a node
 * with mixer and clips for each unmuted track, and playback calls then walk those nodes. A clip's
 * active flag is set before OnBehaviourPlay and cleared before OnBehaviourPause, so a nested call
 * does not send the same one twice. Walks that run callbacks hold a Pass, which puts off freeing
 * until the outermost one ends, since a callback may destroy the graph.
 */
#include "engine/timeline/playable_graph.h"

#include <algorithm>

#include "engine/scene/game_object.h"
#include "engine/timeline/playable_director.h"

namespace engine {

Playable* Playable::GetInput(int i) const {
    return i >= 0 && i < GetInputCount() ? inputs_[static_cast<size_t>(i)].playable : nullptr;
}

float Playable::GetInputWeight(int i) const {
    return i >= 0 && i < GetInputCount() ? inputs_[static_cast<size_t>(i)].weight : 0.0f;
}

void Playable::SetInputWeight(int i, float w) {
    if (i >= 0 && i < GetInputCount()) inputs_[static_cast<size_t>(i)].weight = w;
}

// Marks a pass over the behaviours; the last one to end frees a graph destroyed meanwhile,
// also when a callback throws.
struct PlayableGraph::Pass {
    explicit Pass(PlayableGraph& g) : graph(g) { ++graph.evaluating_; }
    ~Pass() {
        // Destroy called from a callback of Evaluate raises the count to 2 and drops it back to 1,
        // so the playables survive until Evaluate's own pass reaches 0. Outside a pass, Destroy
        // frees them before it returns.
        if (--graph.evaluating_ == 0 && graph.destroyed_) graph.Free();
    }
    PlayableGraph& graph;
};

PlayableGraph::PlayableGraph(PlayableDirector* director, GameObject* owner)
    : director_(director), owner_(owner) {}

PlayableGraph::~PlayableGraph() = default;

// OnPlayableCreate runs before the caller can set a duration or add inputs, so it sees 0 of both.
// Each playable has its own allocation, so p stays good if that callback creates more and the
// vector grows.
Playable* PlayableGraph::CreatePlayable(std::unique_ptr<PlayableBehaviour> behaviour) {
    playables_.push_back(std::make_unique<Playable>(*this, std::move(behaviour)));
    Playable* p = playables_.back().get();
    if (PlayableBehaviour* b = p->GetBehaviour()) b->OnPlayableCreate(*p);
    return p;
}

PlayableDirector* PlayableGraph::GetDirector() const {
    return director_.get();
}

const ExposedPropertyTable* PlayableGraph::GetResolver() const {
    return director_.get();
}

void PlayableGraph::Build(const TimelineAsset& asset) {
    for (const auto& track : asset.GetTracks()) {
        if (track->muted) continue;
        TrackNode node;
        node.track = track.get();
        const auto clips = track->GetClips();
        // The mixer first: a track may prepare its clips' assets while making it.
        node.mixer = track->CreateTrackMixer(*this, owner(), static_cast<int>(clips.size()));
        for (const auto& clip : clips) {
            ClipNode c;
            c.clip = clip.get();
            // Times are copied, so moving a clip in the asset changes nothing until a rebuild.
            c.start = clip->start;
            c.end = clip->end();
            c.playable =
                clip->asset() ? clip->asset()->CreatePlayable(*this, owner()) : CreatePlayable();
            // Evaluate uses the playable unchecked, so a clip without an asset, or whose asset
            // makes none, gets one with no behaviour.
            if (!c.playable) c.playable = CreatePlayable();
            c.playable->SetDuration(clip->duration);
            // Input i of the mixer is clip i of the node; Evaluate sets weights by that shared
            // index.
            if (node.mixer) node.mixer->AddInput(c.playable);
            node.clips.push_back(c);
        }
        tracks_.push_back(std::move(node));
    }
}

void PlayableGraph::Start() {
    if (started_ || destroyed_) return;
    started_ = true;
    Pass pass(*this);
    for (size_t i = 0; i < playables_.size() && !destroyed_; ++i)
        if (PlayableBehaviour* b = playables_[i]->GetBehaviour()) b->OnGraphStart(*playables_[i]);
}

Object* PlayableGraph::Binding(const TrackNode& node) const {
    PlayableDirector* d = director_.get();
    return d && node.track ? d->GetGenericBinding(node.track.get()) : nullptr;
}

void PlayableGraph::Evaluate(double t, float dt) {
    if (destroyed_) return;
    rootTime_ = t;
    // While not playing, mixers and the clips at t still get ProcessFrame, but active flags stay
    // as they are and no play or pause is sent.
    const bool wasPlaying = playing_;
    Pass pass(*this);
    FrameData info{dt, 1, wasPlaying ? PlayState::Playing : PlayState::Paused};
    // A pass that a callback pauses, stops or destroys ends after that callback.
    auto goOn = [&] { return !destroyed_ && playing_ == wasPlaying; };
    for (size_t ti = 0; ti < tracks_.size() && goOn(); ++ti) {
        TrackNode& node = tracks_[ti];
        Object* bound = Binding(node);
        if (node.mixer) {
            node.mixer->SetTime(t);
            for (size_t ci = 0; ci < node.clips.size(); ++ci) {
                const ClipNode& c = node.clips[ci];
                // Ranges are half open: for clips [0, 2) and [2, 5), time 2 gives weights 0 and 1.
                const bool inside = c.start <= t && t < c.end;
                node.mixer->SetInputWeight(static_cast<int>(ci), inside ? 1.0f : 0.0f);
            }
            if (PlayableBehaviour* b = node.mixer->GetBehaviour()) {
                FrameData mix = info;
                mix.weight = 1;
                b->ProcessFrame(*node.mixer, mix, bound);
                if (!goOn()) break;
            }
        }
        // Clips the time left first, so a track hands over from one clip to the next.
        if (wasPlaying)
            for (size_t ci = 0; ci < node.clips.size() && goOn(); ++ci) {
                ClipNode& c = node.clips[ci];
                if (!c.active || (c.start <= t && t < c.end)) continue;
                c.active = false;
                Playable& p = *c.playable;
                // For a clip [2, 5), leaving at 6 gives 4, clamped to 3; a rewind to 1 gives -1,
                // clamped to 0.
                p.SetTime(std::clamp(t - c.start, 0.0, p.GetDuration()));
                if (PlayableBehaviour* b = p.GetBehaviour())
                    b->OnBehaviourPause(p, FrameData{dt, 0, PlayState::Playing});
            }
        for (size_t ci = 0; ci < node.clips.size() && goOn(); ++ci) {
            ClipNode& c = node.clips[ci];
            const bool inside = c.start <= t && t < c.end;
            Playable& p = *c.playable;
            PlayableBehaviour* b = p.GetBehaviour();
            if (wasPlaying) {
                if (!c.active && inside) {
                    // Set first, so that if OnBehaviourPlay pauses the director, Pause finds this
                    // clip active and sends its OnBehaviourPause.
                    c.active = true;
                    p.SetTime(t - c.start);
                    if (b) b->OnBehaviourPlay(p, FrameData{dt, 1, PlayState::Playing});
                    if (!goOn()) break;
                }
                if (!c.active) continue;
            } else if (!inside) {
                continue;
            }
            p.SetTime(t - c.start);
            if (b) b->ProcessFrame(p, info, bound);
        }
    }
}

void PlayableGraph::Pause() {
    if (!playing_ || destroyed_) return;
    playing_ = false;
    Pass pass(*this);
    for (TrackNode& node : tracks_)
        for (ClipNode& c : node.clips) {
            if (!c.active) continue;
            c.active = false;
            if (PlayableBehaviour* b = c.playable->GetBehaviour())
                b->OnBehaviourPause(*c.playable, FrameData{0, 0, PlayState::Paused});
            if (destroyed_) break;
        }
}

void PlayableGraph::Resume() {
    if (playing_ || destroyed_) return;
    playing_ = true;
    Pass pass(*this);
    for (size_t ti = 0; ti < tracks_.size() && Live(); ++ti)
        for (size_t ci = 0; ci < tracks_[ti].clips.size() && Live(); ++ci) {
            ClipNode& c = tracks_[ti].clips[ci];
            if (c.active || !(c.start <= rootTime_ && rootTime_ < c.end)) continue;
            c.active = true;
            // Held at 3, a clip [2, 5) goes on at local time 1. Its ProcessFrame waits for the
            // next Evaluate.
            c.playable->SetTime(rootTime_ - c.start);
            if (PlayableBehaviour* b = c.playable->GetBehaviour())
                b->OnBehaviourPlay(*c.playable, FrameData{0, 1, PlayState::Playing});
        }
}

void PlayableGraph::Destroy() {
    if (destroyed_) return;
    // Pausing comes before destroyed_ is set, because Pause does nothing on a destroyed graph and
    // playing clips would get no OnBehaviourPause.
    Pause();
    if (destroyed_) return;  // a pause callback destroyed it already
    destroyed_ = true;
    Pass pass(*this);
    if (started_)
        for (auto& p : playables_)
            if (PlayableBehaviour* b = p->GetBehaviour()) b->OnGraphStop(*p);
    for (auto& p : playables_)
        if (PlayableBehaviour* b = p->GetBehaviour()) b->OnPlayableDestroy(*p);
}

// Empties the graph but not the object: a caller still holding it finds no mixers and no active
// clips.
void PlayableGraph::Free() {
    tracks_.clear();
    playables_.clear();
}

Playable* PlayableGraph::GetOutputMixer(const TrackAsset* track) const {
    for (const TrackNode& node : tracks_)
        if (node.track.get() == track) return node.mixer;
    return nullptr;
}

// Pause clears the flags, so a paused graph counts 0 even with the time inside a clip.
int PlayableGraph::activeClipCount() const {
    int n = 0;
    for (const TrackNode& node : tracks_)
        for (const ClipNode& c : node.clips) n += c.active ? 1 : 0;
    return n;
}

}  // namespace engine
