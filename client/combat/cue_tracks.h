#pragma once
// The timeline track kinds that talk to the game:
// - "FTETrack": a clip raises one cue to the scripts (through CustomTrackMgr) in its first
//   frame of each activation, and with hasToPause holds the director at the clip's end
//   until the scripts resume it. Clip fields: "operationType", "args", "hasToPause",
//   "clipStart", "clipEnd".
// - force-evaluated tracks: each clip's start and stop fire exactly once in the life of its
//   playable, even when one step jumps over the whole clip or the time is rewound. Their one
//   kind is "LuaInvokeTrack", whose clip start calls the Lua function "func" with "arg".
// No clip kind here blends, loops, extrapolates or changes speed.

#include <memory>
#include <string>

#include "engine/scene/object.h"
#include "engine/timeline/playable_director.h"
#include "engine/timeline/timeline_asset.h"

namespace lua {
class Module;
}

namespace corva {

enum class FTEOperationType { None = 0, Tutorial = 1, Event = 2, QTE = 3, Custom = 4, temp2 = 5 };

class FTETrackBehaviour : public engine::PlayableBehaviour, public engine::Object {
  public:
    FTETrackBehaviour() = default;
    // The authored settings of a template; the run-time flags start cleared.
    void CopySettings(const FTETrackBehaviour& from);
    std::string_view TypeName() const override { return "FTETrackBehaviour"; }

    FTEOperationType operationType = FTEOperationType::None;
    std::string args;
    bool hasToPause = false;
    bool clipPlayed = false;
    bool pauseScheduled = false;
    // The director of the graph; null when the graph was not built by one.
    engine::Ref<engine::PlayableDirector> director;

    void OnPlayableCreate(engine::Playable& playable) override;
    void ProcessFrame(engine::Playable& playable, const engine::FrameData& info,
                      engine::Object* playerData) override;
    void OnBehaviourPause(engine::Playable& playable, const engine::FrameData& info) override;
};

class FTETrackClip : public engine::PlayableAsset {
  public:
    std::string_view TypeName() const override { return "FTETrackClip"; }
    FTETrackBehaviour templateBehaviour;
    double clipStart = 0;
    double clipEnd = 0;
    engine::Playable* CreatePlayable(engine::PlayableGraph& graph,
                                     engine::GameObject* owner) override;
};

class FTETrack : public engine::TrackAsset {
  public:
    std::string_view TypeName() const override { return "FTETrack"; }
    std::unique_ptr<engine::PlayableAsset> ReadClip(const nlohmann::json& fields,
                                                    engine::TemplateContext& refs) override;
};

class ForceEvaluateTrackBehaviour : public engine::PlayableBehaviour {
  public:
    double startTime = 0;
    double endTime = 0;
    bool started = false;
    bool stopped = false;

    // Fire the start, or the stop after a start, once each.
    void EvaluatePlay();
    void EvaluateStop();
    bool IsStarted() const { return started; }
    bool IsStopped() const { return stopped; }

    virtual void OnEvaluatePlay() {}
    virtual void OnEvaluateStop() {}

    void OnBehaviourPlay(engine::Playable& playable, const engine::FrameData& info) override;
    // Only a clip that ends while the graph plays stops: a pause or stop of the whole
    // director does not count.
    void OnBehaviourPause(engine::Playable& playable, const engine::FrameData& info) override;
};

// Fires the starts and stops of clips that the time passed without playing them.
class ForceEvaluateMixerBehaviour : public engine::PlayableBehaviour {
  public:
    void ProcessFrame(engine::Playable& playable, const engine::FrameData& info,
                      engine::Object* playerData) override;
};

class ForceEvaluateTrackClip : public engine::PlayableAsset {
  public:
    std::string_view TypeName() const override { return "ForceEvaluateTrackClip"; }
    double startTime = 0;
    double endTime = 0;

    template <class T>
    std::unique_ptr<T> CreateBehaviour() const {
        auto b = std::make_unique<T>();
        b->startTime = startTime;
        b->endTime = endTime;
        return b;
    }
};

class ForceEvaluateTrack : public engine::TrackAsset {
  public:
    std::string_view TypeName() const override { return "ForceEvaluateTrack"; }
    // Stores each clip's times into its asset, for the playables built next.
    engine::Playable* CreateTrackMixer(engine::PlayableGraph& graph, engine::GameObject* owner,
                                       int inputCount) override;
};

class LuaInvokeTrackBehaviour : public ForceEvaluateTrackBehaviour {
  public:
    std::string func;
    std::string arg;
    // Through the scripting API's call by name: a clip can only name a function.
    void OnEvaluatePlay() override;
};

class LuaInvokeTrackClip : public ForceEvaluateTrackClip {
  public:
    std::string_view TypeName() const override { return "LuaInvokeTrackClip"; }
    std::string func;
    std::string arg;
    engine::Playable* CreatePlayable(engine::PlayableGraph& graph,
                                     engine::GameObject* owner) override;
};

class LuaInvokeTrack : public ForceEvaluateTrack {
  public:
    std::string_view TypeName() const override { return "LuaInvokeTrack"; }
    std::unique_ptr<engine::PlayableAsset> ReadClip(const nlohmann::json& fields,
                                                    engine::TemplateContext& refs) override;
};

// Registers the client's track kinds (cue, Lua invoke, curve and transform tracks).
void RegisterTimelineTracks();
// Binds the track manager, the tracks and clips the scripts reach, the parameter components.
void BindTimelineTracks(lua::Module& m);

}  // namespace corva
