#pragma once
// The scripts' service for cut-scene and tutorial timelines: holds and resumes the director
// a cue paused, raises the cues to the scripts, and patches a timeline before it plays
// (control-clip objects, shot cameras, the 2D sound output, a constant audio volume). Main
// thread only; the track callbacks reach it while a director evaluates.

#include <functional>
#include <string>

#include "client/core/singleton.h"
#include "engine/timeline/playable_director.h"

namespace lua {
class Module;
}

namespace corva {

class FTETrackBehaviour;

class CustomTrackMgr : public Singleton<CustomTrackMgr> {
  public:
    using StartHandler = std::function<void(int, const std::string&, bool)>;
    using EndHandler = std::function<void()>;

    static CustomTrackMgr* GetInstance() { return Instance(); }

    // Records the director as the active one, pauses it, logs "PauseTimeLine". A missing
    // director is skipped with a warning.
    void PauseTimeline(engine::PlayableDirector* director);
    // Resumes the active director and logs "ResumeTimeline"; one that is gone is skipped
    // with a warning.
    void ResumeTimeline();
    // Logs the cue and hands it to callbackStart when set; a failing handler is logged and
    // the timeline goes on.
    void CallBackStart(int operationType, const std::string& args, bool hasToPause);

    // The track of the first output named trackName; null when there is none or it is not a
    // track.
    engine::TrackAsset* GetTrackAsset(engine::PlayableDirector* director,
                                      const std::string& trackName) const;
    // The clip at the 1-based index among the track's clips; null out of range.
    engine::TimelineClip* GetClipByIndex(engine::PlayableDirector* director,
                                         const std::string& trackName, int index) const;
    // Gives a control clip its scene object directly; other clips are left alone.
    void SetSourceGameObject(engine::PlayableDirector* director, const std::string& trackName,
                             int index, engine::GameObject* go);
    // A constant volume on every audio track of the director's timeline.
    void SetAudioTrackVolume(engine::PlayableDirector* director, float volume);
    // Every audio track plays through the audio manager's 2D one-shot source.
    void BindAudioTrackSource2D(engine::PlayableDirector* director);
    // Every shot of the camera track films with vc.
    void SetVantorShotVirtualCamera(engine::PlayableDirector* director, engine::TrackAsset* track,
                                    engine::Object* vc);

    FTETrackBehaviour* FTETrackBe() const;
    void SetFTETrackBe(FTETrackBehaviour* be);

    engine::Ref<engine::PlayableDirector> activeDirector;
    StartHandler callbackStart;
    // Set by the scripts; the client never calls it.
    EndHandler callbackEnd;

    static void Bind(lua::Module& m);

  private:
    friend class Singleton<CustomTrackMgr>;
    CustomTrackMgr() = default;
    // Weak: the behaviour lives with its director's graph.
    engine::Ref<engine::Object> _fteTrackBe;
};

}  // namespace corva
