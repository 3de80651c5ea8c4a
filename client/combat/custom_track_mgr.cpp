/*
 * Pauses and resumes directors, passes clip cues to a single start handler, and looks up or
 * changes the tracks and clips of a director's timeline. Pausing remembers the director, which is
 * what lets resuming work without an argument. Lookups build on each other, from director to
 * timeline to named track to numbered clip, and give null as soon as one step fails. Changes go to
 * two places: audio volume and control sources into the timeline's own tracks and clips, audio
 * bindings and shot cameras into the director.
 */
#include "client/combat/custom_track_mgr.h"

#include "client/audio/audio_manager.h"
#include "client/combat/cue_tracks.h"
#include "engine/core/guard.h"
#include "engine/core/log.h"
#include "engine/timeline/builtin_tracks.h"

namespace corva {

namespace {
engine::TimelineAsset* TimelineOf(engine::PlayableDirector* director) {
    return director ? director->playableAsset() : nullptr;
}
}  // namespace

void CustomTrackMgr::PauseTimeline(engine::PlayableDirector* director) {
    if (!director) {
        engine::Log::Warning("PauseTimeLine: no director to pause");
        return;
    }
    // Only the latest director is remembered: pausing A and then B leaves A out of
    // ResumeTimeline's reach.
    activeDirector = director;
    director->Pause();
    engine::Log::Info("PauseTimeLine");
}

void CustomTrackMgr::ResumeTimeline() {
    // The reference is kept after resuming, so a repeated call resumes the same director again. If
    // none was ever paused, only the log line is written.
    if (activeDirector) {
        activeDirector->Resume();
    } else if (activeDirector.WasDestroyed()) {
        engine::Log::Warning("ResumeTimeline: the paused director is gone");
        return;
    }
    engine::Log::Info("ResumeTimeline");
}

void CustomTrackMgr::CallBackStart(int operationType, const std::string& args, bool hasToPause) {
    engine::Log::Info(".........................CallBackStart.......................");
    // Without a handler the cue is dropped, not kept for one set later.
    if (!callbackStart) return;
    // A copy: the handler may replace itself.
    StartHandler handler = callbackStart;
    engine::Guarded(engine::LogType::Error,
                    "CallBackStart: ", [&] { handler(operationType, args, hasToPause); });
}

engine::TrackAsset* CustomTrackMgr::GetTrackAsset(engine::PlayableDirector* director,
                                                  const std::string& trackName) const {
    engine::TimelineAsset* timeline = TimelineOf(director);
    if (!timeline) return nullptr;
    for (const engine::PlayableBinding& out : timeline->outputs())
        if (out.streamName == trackName) return dynamic_cast<engine::TrackAsset*>(out.sourceObject);
    return nullptr;
}

engine::TimelineClip* CustomTrackMgr::GetClipByIndex(engine::PlayableDirector* director,
                                                     const std::string& trackName,
                                                     int index) const {
    engine::TrackAsset* track = GetTrackAsset(director, trackName);
    if (!track) return nullptr;
    const auto clips = track->GetClips();
    // Indices count from 1: with three clips, 1 to 3 are valid and map to elements 0 to 2, while 0
    // and 4 give null.
    if (index < 1 || index > static_cast<int>(clips.size())) return nullptr;
    return clips[static_cast<size_t>(index - 1)].get();
}

void CustomTrackMgr::SetSourceGameObject(engine::PlayableDirector* director,
                                         const std::string& trackName, int index,
                                         engine::GameObject* go) {
    engine::TimelineClip* clip = GetClipByIndex(director, trackName, index);
    auto* control = clip ? dynamic_cast<engine::ControlPlayableAsset*>(clip->asset()) : nullptr;
    if (!control) return;
    // Dropping the name cuts the link to the director's reference table, leaving the object set
    // below as the source.
    control->sourceGameObject.exposedName.clear();
    control->sourceGameObject.defaultValue = go;
}

void CustomTrackMgr::SetAudioTrackVolume(engine::PlayableDirector* director, float volume) {
    engine::TimelineAsset* timeline = TimelineOf(director);
    if (!timeline) return;
    for (const engine::PlayableBinding& out : timeline->outputs()) {
        auto* track = dynamic_cast<engine::AudioTrack*>(out.sourceObject);
        if (!track) continue;
        // A track without curves needs a set first, as the volume curve is stored in it.
        if (!track->curves()) track->CreateCurves("curves");
        // Two keys of equal value hold the volume constant: 0.5 gives (0, 0.5) and (1, 0.5).
        track->curves()->SetCurve("", "AudioTrack", "volume",
                                  engine::AnimationCurve{{0, volume}, {1, volume}});
    }
}

void CustomTrackMgr::BindAudioTrackSource2D(engine::PlayableDirector* director) {
    engine::TimelineAsset* timeline = TimelineOf(director);
    // Until the audio manager exists the source is null, and the existing bindings stay untouched.
    engine::AudioSource* source =
        AudioManager::IsCreated() ? AudioManager::Instance()->audio2D() : nullptr;
    if (!source || !timeline) return;
    for (const engine::PlayableBinding& out : timeline->outputs())
        if (auto* track = dynamic_cast<engine::AudioTrack*>(out.sourceObject))
            director->SetGenericBinding(track, source);
}

void CustomTrackMgr::SetVantorShotVirtualCamera(engine::PlayableDirector* director,
                                                engine::TrackAsset* track, engine::Object* vc) {
    if (!director || !track || !vc) return;
    for (const auto& clip : track->GetClips()) {
        auto* shot = dynamic_cast<engine::VirtualCameraShot*>(clip->asset());
        if (!shot) continue;
        // A shot without a reference name gets one, so the table can hold its camera.
        if (shot->virtualCamera.exposedName.empty())
            shot->virtualCamera.exposedName = "shot" + std::to_string(shot->GetInstanceID());
        // Every shot on the track gets the same camera. A generated name, such as "shot42" for
        // instance 42, stays on the clip, so the next call overwrites that entry instead of adding
        // another.
        director->SetReferenceValue(shot->virtualCamera.exposedName, vc);
    }
}

FTETrackBehaviour* CustomTrackMgr::FTETrackBe() const {
    // Null when no behaviour is held, so callers have to check.
    return dynamic_cast<FTETrackBehaviour*>(_fteTrackBe.get());
}

void CustomTrackMgr::SetFTETrackBe(FTETrackBehaviour* be) {
    _fteTrackBe = be;
}

}  // namespace corva
