/*
 * Runs timeline cues that call out of the timeline. One kind reports an operation to
 * CustomTrackMgr and can pause the director when its clip ends. The other fires a start and a stop
 * once each, driven both by the playable's own callbacks and by a mixer that compares the root
 * time with the clip's bounds; the started and stopped flags keep the two paths from firing twice.
 * LuaInvoke clips build on the second kind and call a script function at the start.
 */
#include "client/combat/cue_tracks.h"

#include "client/combat/custom_track_mgr.h"
#include "client/scripting/game_helper.h"
#include "engine/core/application.h"
#include "engine/timeline/playable_graph.h"

namespace corva {

namespace {
using nlohmann::json;
}

// Copies only the authored settings; director, clipPlayed and pauseScheduled are running state and
// stay with each instance.
void FTETrackBehaviour::CopySettings(const FTETrackBehaviour& from) {
    operationType = from.operationType;
    args = from.args;
    hasToPause = from.hasToPause;
}

void FTETrackBehaviour::OnPlayableCreate(engine::Playable& playable) {
    CustomTrackMgr::Instance()->SetFTETrackBe(this);
    director = playable.GetGraph().GetDirector();
}

void FTETrackBehaviour::ProcessFrame(engine::Playable&, const engine::FrameData& info,
                                     engine::Object*) {
    // Frames without weight do not count as reached, and clipPlayed limits the cue to one call per
    // pass through the clip.
    if (info.weight <= 0 || clipPlayed) return;
    CustomTrackMgr::Instance()->CallBackStart(static_cast<int>(operationType), args, hasToPause);
    if (engine::Application::isPlaying && hasToPause) pauseScheduled = true;
    clipPlayed = true;
}

// Clearing clipPlayed lets the cue fire again when the clip is next entered. pauseScheduled drops
// before PauseTimeline, so a nested call during the pause does not ask for it again.
void FTETrackBehaviour::OnBehaviourPause(engine::Playable&, const engine::FrameData&) {
    clipPlayed = false;
    if (!pauseScheduled) return;
    pauseScheduled = false;
    CustomTrackMgr::Instance()->PauseTimeline(director.get());
}

engine::Playable* FTETrackClip::CreatePlayable(engine::PlayableGraph& graph, engine::GameObject*) {
    auto b = std::make_unique<FTETrackBehaviour>();
    b->CopySettings(templateBehaviour);
    return graph.CreatePlayable(std::move(b));
}

std::unique_ptr<engine::PlayableAsset> FTETrack::ReadClip(const json& f, engine::TemplateContext&) {
    auto c = std::make_unique<FTETrackClip>();
    const int op = f.value("operationType", 0);
    // The number is checked before the cast, since a cast alone would accept a value with no cue
    // kind. A missing field reads as 0 and passes.
    if (op < 0 || op > static_cast<int>(FTEOperationType::temp2))
        throw std::runtime_error("operationType " + std::to_string(op) + " is not a cue kind");
    c->templateBehaviour.operationType = static_cast<FTEOperationType>(op);
    c->templateBehaviour.args = f.value("args", std::string());
    c->templateBehaviour.hasToPause = f.value("hasToPause", false);
    c->clipStart = f.value("clipStart", 0.0);
    c->clipEnd = f.value("clipEnd", 0.0);
    return c;
}

void ForceEvaluateTrackBehaviour::EvaluatePlay() {
    if (started) return;
    started = true;
    OnEvaluatePlay();
}

void ForceEvaluateTrackBehaviour::EvaluateStop() {
    if (!started || stopped) return;
    stopped = true;
    OnEvaluateStop();
}

void ForceEvaluateTrackBehaviour::OnBehaviourPlay(engine::Playable&, const engine::FrameData&) {
    EvaluatePlay();
}

void ForceEvaluateTrackBehaviour::OnBehaviourPause(engine::Playable&,
                                                   const engine::FrameData& info) {
    // A pause with any other effective state leaves the clip open, and the mixer can still stop it
    // by time.
    if (info.effectivePlayState == engine::PlayState::Playing) EvaluateStop();
}

void ForceEvaluateMixerBehaviour::ProcessFrame(engine::Playable& playable, const engine::FrameData&,
                                               engine::Object*) {
    engine::PlayableGraph& graph = playable.GetGraph();
    const double t = graph.GetRootTime();
    const bool playing = graph.IsPlaying();
    for (int i = 0; i < playable.GetInputCount(); ++i) {
        auto* b = playable.GetInput(i)->GetBehaviour<ForceEvaluateTrackBehaviour>();
        if (!b) continue;
        // Both tests run in one pass, so a clip from 1.0 to 1.5 still gets its start and its stop,
        // in that order, when time jumps from 0.9 to 2.0.
        if (!b->started && t > b->startTime) b->EvaluatePlay();
        if (b->started && !b->stopped && t > b->endTime) b->EvaluateStop();
        // A script called from here may have paused or stopped the director.
        if (!graph.IsValid() || graph.IsPlaying() != playing) return;
    }
}

engine::Playable* ForceEvaluateTrack::CreateTrackMixer(engine::PlayableGraph& graph,
                                                       engine::GameObject*, int) {
    for (const auto& clip : GetClips())
        if (auto* a = dynamic_cast<ForceEvaluateTrackClip*>(clip->asset())) {
            // The asset does not hold its place on the track, so the bounds are copied from the
            // clip.
            a->startTime = clip->start;
            a->endTime = clip->end();
        }
    return graph.CreatePlayable(std::make_unique<ForceEvaluateMixerBehaviour>());
}

void LuaInvokeTrackBehaviour::OnEvaluatePlay() {
    GameHelper::CallLuaFunction(func, arg);
}

engine::Playable* LuaInvokeTrackClip::CreatePlayable(engine::PlayableGraph& graph,
                                                     engine::GameObject*) {
    auto b = CreateBehaviour<LuaInvokeTrackBehaviour>();
    b->func = func;
    b->arg = arg;
    return graph.CreatePlayable(std::move(b));
}

std::unique_ptr<engine::PlayableAsset> LuaInvokeTrack::ReadClip(const json& f,
                                                                engine::TemplateContext&) {
    auto c = std::make_unique<LuaInvokeTrackClip>();
    c->func = f.value("func", std::string());
    c->arg = f.value("arg", std::string());
    return c;
}

}  // namespace corva
