/*
 * Keeps the time and play state of one timeline and drives a graph built from it on demand. Update
 * passes the frame time to Advance, which applies the end mode and hands the new time to Step for
 * evaluation. Graph calls run behaviour callbacks that may come back to stop or rebuild this
 * director, so methods hold their own shared_ptr to the graph and set playing_ before calling it.
 * The binding and reference tables answer the graph's lookups.
 */
#include "engine/timeline/playable_director.h"

#include <cmath>

#include "engine/core/time.h"
#include "engine/scene/game_object.h"

namespace engine {

// Time, play state and bindings set through SetGenericBinding stay behind: the copy starts stopped
// at 0 with the stored bindings.
PlayableDirector::PlayableDirector(const PlayableDirector& other)
    : Component(),
      ExposedPropertyTable(),
      extrapolationMode(other.extrapolationMode),
      timeUpdateMode(other.timeUpdateMode),
      playOnAwake(other.playOnAwake),
      bindings(other.bindings),
      references(other.references),
      playableAsset_(other.playableAsset_) {}

PlayableDirector::~PlayableDirector() {
    DropGraph();
}

void PlayableDirector::SetPlayableAsset(TimelineAsset* asset) {
    if (asset == playableAsset_.get()) return;
    Stop();
    playableAsset_ = asset;
}

double PlayableDirector::duration() const {
    return playableAsset_ ? playableAsset_->duration() : 0.0;
}

void PlayableDirector::Build() {
    DropGraph();
    if (!playableAsset_) return;
    graph_ = std::make_shared<PlayableGraph>(this, gameObject());
    // Held here too: a playable's creation may drop the director's graph.
    std::shared_ptr<PlayableGraph> g = graph_;
    g->Build(*playableAsset_);
}

void PlayableDirector::DropGraph() {
    if (!graph_) return;
    // graph_ is emptied before Destroy runs callbacks, so a nested Stop finds no graph to drop.
    std::shared_ptr<PlayableGraph> g = std::move(graph_);
    g->Destroy();
}

void PlayableDirector::Play() {
    if (!playableAsset_) return;
    // A graph left by Pause, or by Evaluate on a stopped director, is resumed, which plays the
    // clips at the current time at once. A new graph plays them at its first evaluation.
    if (graph_ && graph_->IsValid() && !playing_) {
        Resume();
        return;
    }
    if (playing_) return;
    if (!graph_) Build();
    std::shared_ptr<PlayableGraph> g = graph_;
    if (!g) return;
    playing_ = true;
    g->playing_ = true;
    g->rootTime_ = time_;
    g->Start();
}

void PlayableDirector::Play(TimelineAsset* asset) {
    SetPlayableAsset(asset);
    Play();
}

void PlayableDirector::Pause() {
    if (!playing_) return;
    playing_ = false;
    if (std::shared_ptr<PlayableGraph> g = graph_) g->Pause();
}

void PlayableDirector::Resume() {
    if (playing_ || !graph_) return;
    playing_ = true;
    std::shared_ptr<PlayableGraph> g = graph_;
    g->rootTime_ = time_;
    g->Resume();
}

void PlayableDirector::Stop() {
    playing_ = false;
    DropGraph();
    // Reset last, so callbacks run by DropGraph still read the time at which playback ended.
    time_ = 0;
}

void PlayableDirector::SetTime(double t) {
    time_ = t;
}

void PlayableDirector::Evaluate() {
    if (!playableAsset_) return;
    if (!graph_) Build();
    std::shared_ptr<PlayableGraph> g = graph_;
    if (!g) return;
    g->Start();
    if (g->IsValid()) g->Evaluate(time_, 0);
}

void PlayableDirector::RebuildGraph() {
    if (!playableAsset_) return;
    const bool wasPlaying = playing_;
    // The old graph's callbacks see a paused director. The new graph has no active clips, so those
    // holding the kept time get OnBehaviourPlay again at the next evaluation.
    playing_ = false;
    Build();
    if (!wasPlaying || !graph_) return;
    std::shared_ptr<PlayableGraph> g = graph_;
    playing_ = true;
    g->playing_ = true;
    g->rootTime_ = time_;
    g->Start();
}

void PlayableDirector::Step(double t, float dt) {
    std::shared_ptr<PlayableGraph> g = graph_;
    if (!g) return;
    // Stored before the pass, so a callback that calls SetTime has the last word.
    time_ = t;
    g->Evaluate(t, dt);
}

void PlayableDirector::Advance(double dt) {
    if (!playing_ || !graph_) return;
    const double length = duration();
    double t = time_ + dt;
    switch (extrapolationMode) {
        case DirectorWrapMode::Loop:
            // Length 10, time 9.5 and dt 1 give 10.5, wrapped to 0.5. A clip holding both times
            // stays active and is not played again. A zero length must skip fmod, which would give
            // NaN.
            if (length > 0 && t >= length) t = std::fmod(t, length);
            break;
        case DirectorWrapMode::Hold:
            if (t > length) t = length;
            break;
        case DirectorWrapMode::None:
            if (t >= length) {
                // The end is evaluated, so clips ending there finish before the stop.
                Ref<PlayableDirector> self(this);
                Step(length, static_cast<float>(dt));
                // Stop runs only if Step's callbacks left the director alive and playing; one
                // paused there keeps its graph and time.
                if (self && playing_) Stop();
                return;
            }
            break;
    }
    Step(t, static_cast<float>(dt));
}

void PlayableDirector::Awake() {
    if (playOnAwake) Play();
}

void PlayableDirector::Update() {
    switch (timeUpdateMode) {
        case DirectorUpdateMode::GameTime:
            Advance(Time::deltaTime);
            break;
        case DirectorUpdateMode::UnscaledGameTime:
            Advance(Time::unscaledDeltaTime);
            break;
        case DirectorUpdateMode::Manual:
            break;
    }
}

void PlayableDirector::OnDestroy() {
    playing_ = false;
    DropGraph();
}

// An entry set to null stays and hides the stored binding of that track.
void PlayableDirector::SetGenericBinding(Object* key, Object* value) {
    if (!key) return;
    for (RuntimeBinding& b : runtimeBindings_)
        if (b.key.get() == key) {
            b.value = value;
            return;
        }
    runtimeBindings_.push_back({key, value});
}

Object* PlayableDirector::GetGenericBinding(Object* key) const {
    if (!key) return nullptr;
    for (const RuntimeBinding& b : runtimeBindings_)
        if (b.key.get() == key) return b.value.get();
    for (const TimelineBindingEntry& e : bindings)
        if (e.track == key->name()) return e.value.get();
    return nullptr;
}

// A null value still counts as an entry, so Resolve gives null, not the default;
// ClearReferenceValue brings the default back.
void PlayableDirector::SetReferenceValue(const std::string& name, Object* value) {
    for (ExposedReferenceEntry& e : references)
        if (e.name == name) {
            e.value = value;
            return;
        }
    references.push_back({name, value});
}

Object* PlayableDirector::GetReferenceValue(const std::string& name, bool& valid) const {
    for (const ExposedReferenceEntry& e : references)
        if (e.name == name) {
            valid = true;
            return e.value.get();
        }
    valid = false;
    return nullptr;
}

void PlayableDirector::ClearReferenceValue(const std::string& name) {
    std::erase_if(references, [&](const ExposedReferenceEntry& e) { return e.name == name; });
}

}  // namespace engine
