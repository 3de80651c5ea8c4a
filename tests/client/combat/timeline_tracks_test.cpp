// Cut-scene and tutorial timelines through the track manager: cues and their pauses, Lua
// invoke clips that fire once whatever the time does, the manager's look-ups and patches,
// curve tracks moving, turning and colouring, and transform tracks hanging objects.

#include <gmock/gmock.h>

#include <any>

#include "client/audio/audio_manager.h"
#include "client/combat/cue_tracks.h"
#include "client/combat/curve_tracks.h"
#include "client/combat/custom_track_mgr.h"
#include "client/core/corva_main.h"
#include "combat_fixture.h"
#include "engine/core/application.h"
#include "engine/timeline/builtin_tracks.h"
#include "engine/timeline/playable_director.h"

namespace corva::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using V = engine::Vector3;

// Builds a timeline in code, plays it on one director and steps it by hand with Advance, so each
// test knows the exact time. Cues and Lua calls are written to one shared list, which lets a test
// check their order across tracks.
class TimelineTracksTest : public CombatTest {
  protected:
    void SetUp() override {
        CombatTest::SetUp();
        RegisterTimelineTracks();
        mgr = CustomTrackMgr::GetInstance();
        // The entry is written before the hook runs, so a hook that throws or stops the director
        // still leaves its cue in the list.
        mgr->callbackStart = [this](int type, const std::string& args, bool pause) {
            seen.push_back("cue " + std::to_string(type) + " " + args + (pause ? " pause" : ""));
            if (onCue) onCue();
        };
        // Lua invoke clips reach the scripts through this event. The first argument must hold a
        // std::string, as any_cast throws on another type.
        CorvaMain::Instance()->Subscribe(
            "Core_CallLua",
            Delegate<void(const std::string&, const ObjectArray&)>(
                [this](const std::string& fn, const ObjectArray& args) {
                    seen.push_back(fn + "(" + std::any_cast<std::string>(args.at(0)) + ")");
                    if (onLua) onLua();
                }));
        timeline = engine::NewAsset<engine::TimelineAsset>("cut");
        owner = engine::GameObject::Create("cut");
        director = owner->AddComponent<engine::PlayableDirector>();
    }
    // The timeline owns the track; the returned pointer is only for adding clips and looking
    // things up. The downcast holds because the object handed over was made as a Track just here.
    template <class Track>
    Track* AddTrack(const std::string& name) {
        auto* t = static_cast<Track*>(timeline->AddTrack(std::make_unique<Track>()));
        t->SetName(name);
        return t;
    }
    // Start and length are in seconds. The args text also serves as the clip's display name.
    void Cue(engine::TrackAsset* track, double start, double length, FTEOperationType type,
             const std::string& args, bool pause) {
        auto c = std::make_unique<FTETrackClip>();
        c->templateBehaviour.operationType = type;
        c->templateBehaviour.args = args;
        c->templateBehaviour.hasToPause = pause;
        track->AddClip(std::move(c), start, length, args);
    }
    void Invoke(engine::TrackAsset* track, double start, double length, const std::string& arg) {
        auto c = std::make_unique<LuaInvokeTrackClip>();
        c->func = "Cut.OnInvoke";
        c->arg = arg;
        track->AddClip(std::move(c), start, length, arg);
    }
    // The asset is set on each call because several tests replace the timeline between runs.
    void Play() {
        director->SetPlayableAsset(timeline);
        director->Play();
    }
    // Returns the entries so far and empties the list, so the next check sees only what happened
    // since.
    std::vector<std::string> Take() { return std::exchange(seen, {}); }

    CustomTrackMgr* mgr = nullptr;
    engine::TimelineAsset* timeline = nullptr;
    engine::GameObject* owner = nullptr;
    engine::PlayableDirector* director = nullptr;
    std::vector<std::string> seen;
    // Optional hooks that run inside the director's pass, right after the entry is recorded. Tests
    // use them to stop, destroy or throw in the middle of a step.
    std::function<void()> onCue, onLua;
};

// The clip runs from 0.1 to 0.3. The steps reach 0.15 and 0.25, both inside it, and then 0.35, the
// first time past its end, where the pause takes effect.
TEST_F(TimelineTracksTest, APausingCueHoldsTheDirectorAtItsEndUntilResumed) {
    Cue(AddTrack<FTETrack>("Cue"), 0.1, 0.2, FTEOperationType::Tutorial, "tap", true);
    // A duration longer than the clip keeps the director from finishing at 0.3, which would hide
    // the hold.
    timeline->fixedDuration = 2;
    Play();
    director->Advance(0.15);
    EXPECT_THAT(Take(), ElementsAre("cue 1 tap pause"));
    director->Advance(0.1);
    EXPECT_THAT(Take(), IsEmpty());  // once per activation
    EXPECT_EQ(director->state(), engine::PlayState::Playing);
    director->Advance(0.1);  // past the end: held there
    EXPECT_EQ(director->state(), engine::PlayState::Paused);
    EXPECT_EQ(mgr->activeDirector.get(), director);
    EXPECT_TRUE(log.Contains("PauseTimeLine"));
    director->Advance(0.5);
    // The director is held at the time of the step that passed the end, 0.35, not moved back to
    // the clip's end at 0.3. Being paused, it ignores the half second just asked for.
    EXPECT_NEAR(director->time(), 0.35, 1e-9);
    mgr->ResumeTimeline();
    EXPECT_TRUE(log.Contains("ResumeTimeline"));
    EXPECT_EQ(director->state(), engine::PlayState::Playing);
    director->Advance(0.1);
    EXPECT_NEAR(director->time(), 0.45, 1e-9);
    EXPECT_THAT(Take(), IsEmpty());
    EXPECT_EQ(mgr->activeDirector.get(), director);  // kept after the resume
}

// Cue "a" covers 0.1 to 0.3 and "b" 0.4 to 0.6. The Lua clip covers 0.12 to 0.14, so the first
// step, to 0.15, has already jumped over it and it still has to fire.
TEST_F(TimelineTracksTest, CueOrderAndReRaisingAfterADirectorPause) {
    auto* track = AddTrack<FTETrack>("Cue");
    Cue(track, 0.1, 0.2, FTEOperationType::Event, "a", false);
    Cue(track, 0.4, 0.2, FTEOperationType::QTE, "b", false);
    auto* lua = AddTrack<LuaInvokeTrack>("Lua");
    Invoke(lua, 0.12, 0.02, "x");
    Play();
    director->Advance(0.15);  // the cue track comes first, then the Lua track's mixer
    EXPECT_THAT(Take(), ElementsAre("cue 2 a", "Cut.OnInvoke(x)"));
    // A pause ends the behaviour's activation and the resume begins a new one, so the cue is
    // raised twice. The Lua clip keeps its own record of having fired and stays silent.
    director->Pause();
    director->Resume();  // still inside "a": raised again
    director->Advance(0.01);
    EXPECT_THAT(Take(), ElementsAre("cue 2 a"));
    // The time is now 0.46, which is past the end of "a" and inside "b".
    director->Advance(0.3);
    EXPECT_THAT(Take(), ElementsAre("cue 3 b"));
    EXPECT_EQ(director->state(), engine::PlayState::Playing);  // no pause asked
    EXPECT_NE(mgr->FTETrackBe(), nullptr);
    EXPECT_EQ(mgr->FTETrackBe()->args, "b");  // the last behaviour made
}

// A clip fires once for each behaviour made from it, so only a new graph can make it fire again.
// It covers 0.22 to 0.27; the first case stops at 0.2 and 0.3 and so never lands inside.
TEST_F(TimelineTracksTest, LuaInvokeClipsFireOnceWhateverTheTimeDoes) {
    struct Case {
        const char* what;
        engine::DirectorWrapMode wrap;
        std::function<void(engine::PlayableDirector&)> run;
        std::vector<std::string> calls;
    };
    using D = engine::PlayableDirector;
    const Case cases[] = {
        {"a 0.05 s clip jumped by one 0.1 s step",
         engine::DirectorWrapMode::Hold,
         [](D& d) {
             d.Advance(0.2);
             d.Advance(0.1);
         },
         {"Cut.OnInvoke(short)"}},
        {"a rewind does not call again",
         engine::DirectorWrapMode::Hold,
         [](D& d) {
             d.Advance(0.35);
             d.SetTime(0);
             d.Advance(0.35);
         },
         {"Cut.OnInvoke(short)"}},
        {"a loop does not call again",
         engine::DirectorWrapMode::Loop,
         [](D& d) {
             // Thirty steps make 3 s on a timeline of 1 s, so the loop passes the clip about three
             // times with one call expected.
             for (int i = 0; i < 30; ++i) d.Advance(0.1);
         },
         {"Cut.OnInvoke(short)"}},
        {"a rebuilt graph calls again",
         engine::DirectorWrapMode::Hold,
         [](D& d) {
             d.Advance(0.35);
             // The new graph holds new behaviours that have not fired yet. The rewind alone, as in
             // the case above, would change nothing.
             d.RebuildGraph();
             d.SetTime(0);
             d.Advance(0.35);
         },
         {"Cut.OnInvoke(short)", "Cut.OnInvoke(short)"}},
        {"a stop and a new play call again",
         engine::DirectorWrapMode::Hold,
         [](D& d) {
             d.Advance(0.35);
             d.Stop();
             d.Play();
             d.Advance(0.35);
         },
         {"Cut.OnInvoke(short)", "Cut.OnInvoke(short)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own timeline; otherwise the clips of earlier cases would stay in it
        // and add their calls.
        timeline = engine::NewAsset<engine::TimelineAsset>("cut");
        Invoke(AddTrack<LuaInvokeTrack>("Lua"), 0.22, 0.05, "short");
        timeline->fixedDuration = 1;
        director->extrapolationMode = c.wrap;
        Play();
        c.run(*director);
        EXPECT_EQ(Take(), c.calls);
        director->Stop();
    }
}

// The clip covers 0.1 to 0.3. A normal pass visits 0.15, 0.25 and 0.35, giving a play at the first
// time and a stop at the last. A single step to 0.4 never lands inside the clip, yet must give
// both, in that order.
TEST_F(TimelineTracksTest, ForceEvaluatedStartsAndStopsAgainstTheirOwnTimes) {
    struct Probe : ForceEvaluateTrackBehaviour {
        std::vector<std::string>* out;
        void OnEvaluatePlay() override { out->push_back("play"); }
        void OnEvaluateStop() override { out->push_back("stop"); }
    };
    struct ProbeClip : ForceEvaluateTrackClip {
        std::vector<std::string>* out;
        engine::Playable* CreatePlayable(engine::PlayableGraph& g, engine::GameObject*) override {
            // The list pointer is set before the behaviour is moved into the graph, which owns it
            // from then on.
            auto b = CreateBehaviour<Probe>();
            b->out = out;
            return g.CreatePlayable(std::move(b));
        }
    };
    struct Case {
        const char* what;
        // Amounts to advance by, one after another, not absolute times.
        std::vector<double> steps;
        bool pauseAfter;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"a normal pass", {0.15, 0.1, 0.1}, false, {"play", "stop"}},
        {"one step over the whole clip", {0.4}, false, {"play", "stop"}},
        {"a director pause inside the clip is no stop", {0.15}, true, {"play"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> out;
        timeline = engine::NewAsset<engine::TimelineAsset>("cut");
        auto clip = std::make_unique<ProbeClip>();
        clip->out = &out;
        AddTrack<ForceEvaluateTrack>("F")->AddClip(std::move(clip), 0.1, 0.2);
        timeline->fixedDuration = 1;
        Play();
        for (double s : c.steps) director->Advance(s);
        if (c.pauseAfter) director->Pause();
        // Checked before the Stop below, so nothing raised by the teardown is counted. That Stop
        // must still come before the end of the loop body, because the probes write to a list that
        // lives only there.
        EXPECT_EQ(out, c.expected);
        director->Stop();
    }
}

// Both clips are due at 0.15. The cue track is handled first and its handler stops the director,
// which drops the graph in the middle of the pass, so the Lua clip behind it must not be called.
TEST_F(TimelineTracksTest, ACueThatStopsTheDirectorEndsThePassSafely) {
    auto* track = AddTrack<FTETrack>("Cue");
    Cue(track, 0.1, 0.2, FTEOperationType::Custom, "stop", true);
    Invoke(AddTrack<LuaInvokeTrack>("Lua"), 0.1, 0.1, "after");
    onCue = [this] { director->Stop(); };
    Play();
    director->Advance(0.15);
    EXPECT_THAT(Take(), ElementsAre("cue 4 stop pause"));
    EXPECT_EQ(director->playableGraph(), nullptr);
    // The stop came before the cue asked to hold: there is nothing to resume.
    mgr->ResumeTimeline();
    // A stopped director reports Paused as well, so this shows that the resume did not start it
    // again.
    EXPECT_EQ(director->state(), engine::PlayState::Paused);
    onCue = nullptr;
    // A Lua call that destroys the director's object at once.
    timeline = engine::NewAsset<engine::TimelineAsset>("cut2");
    Invoke(AddTrack<LuaInvokeTrack>("Lua"), 0.1, 0.1, "gone");
    // The object, and the director with it, is gone before the callback returns, so the rest of
    // the pass must not touch either. The test does not use the director pointer after this step.
    onLua = [this] { engine::DestroyImmediate(owner); };
    Play();
    director->Advance(0.15);
    EXPECT_THAT(Take(), ElementsAre("Cut.OnInvoke(gone)"));
}

// The manager remembers the paused director by a reference that can tell when its object has been
// destroyed. Both a dead and a null director end in a log line and no call on them.
TEST_F(TimelineTracksTest, ResumingADeadDirectorIsSkipped) {
    mgr->PauseTimeline(director);
    engine::DestroyImmediate(owner);
    // Cleared so that the next check can only match what the resume itself logs.
    log.Clear();
    mgr->ResumeTimeline();
    EXPECT_TRUE(log.Contains("ResumeTimeline: the paused director is gone"));
    mgr->PauseTimeline(nullptr);
    EXPECT_TRUE(log.Contains("PauseTimeLine: no director to pause"));
}

TEST_F(TimelineTracksTest, LookUpsAndPatches) {
    auto* control = AddTrack<engine::ControlTrack>("Props");
    for (double s : {0.0, 1.0, 2.0})
        control->AddClip(std::make_unique<engine::ControlPlayableAsset>(), s, 0.5);
    auto* cue = AddTrack<FTETrack>("Cue");
    Cue(cue, 0, 1, FTEOperationType::None, "c", false);
    auto* a1 = AddTrack<engine::AudioTrack>("Music");
    auto* a2 = AddTrack<engine::AudioTrack>("Voice");
    auto* shots = AddTrack<engine::VirtualCameraTrack>("Shots");
    for (double s : {0.0, 1.0}) shots->AddClip(std::make_unique<engine::VirtualCameraShot>(), s, 1);
    // Nothing is played in this test: the look-ups and patches work on the director's asset and
    // need no graph.
    director->SetPlayableAsset(timeline);

    EXPECT_EQ(mgr->GetTrackAsset(director, "Cue"), cue);
    EXPECT_EQ(mgr->GetTrackAsset(director, "Nope"), nullptr);
    EXPECT_EQ(mgr->GetTrackAsset(nullptr, "Cue"), nullptr);
    // Clip indices count from 1, as in Lua. With three clips, 1 gives the first and 3 the last,
    // while 0 and 4 fall outside and give null.
    const std::pair<int, engine::TimelineClip*> indices[] = {{0, nullptr},
                                                             {1, control->GetClips()[0].get()},
                                                             {3, control->GetClips()[2].get()},
                                                             {4, nullptr}};
    for (auto [i, clip] : indices) EXPECT_EQ(mgr->GetClipByIndex(director, "Props", i), clip) << i;

    engine::GameObject* prop = engine::GameObject::Create("prop");
    // Index 2 counts from 1, so this patches GetClips()[1], the clip starting at 1.0.
    mgr->SetSourceGameObject(director, "Props", 2, prop);
    auto* asset = static_cast<engine::ControlPlayableAsset*>(control->GetClips()[1]->asset());
    // The clip stores a reference that is looked up through the director, so the prop is found
    // only when it is resolved against this one.
    EXPECT_EQ(asset->sourceGameObject.Resolve(director), prop);
    mgr->SetSourceGameObject(director, "Cue", 1, prop);  // not a control clip: unchanged
    EXPECT_EQ(static_cast<FTETrackClip*>(cue->GetClips()[0]->asset())->templateBehaviour.args, "c");

    // The volume is written as a curve on both audio tracks. It has to be flat, hence the samples
    // at the start, between and well past the first second. The cue track must get no curve.
    mgr->SetAudioTrackVolume(director, 0.5f);
    for (engine::AudioTrack* t : {a1, a2}) {
        ASSERT_NE(t->curves(), nullptr);
        EXPECT_EQ(t->curves()->name, "curves");
        for (float x : {0.0f, 0.5f, 1.0f, 3.0f}) EXPECT_FLOAT_EQ(t->VolumeAt(x), 0.5f);
    }
    EXPECT_EQ(cue->curves(), nullptr);

    mgr->BindAudioTrackSource2D(nullptr);  // no director: nothing
    AudioManager::Instance()->Init();
    mgr->BindAudioTrackSource2D(director);
    EXPECT_EQ(director->GetGenericBinding(a1), AudioManager::Instance()->audio2D());
    EXPECT_EQ(director->GetGenericBinding(a2), AudioManager::Instance()->audio2D());

    engine::GameObject* vc = engine::GameObject::Create("vcam");
    // One call patches both shots on the track, not just the first.
    mgr->SetVantorShotVirtualCamera(director, shots, vc);
    for (const auto& clip : shots->GetClips())
        EXPECT_EQ(
            static_cast<engine::VirtualCameraShot*>(clip->asset())->virtualCamera.Resolve(director),
            vc);
    mgr->SetVantorShotVirtualCamera(director, nullptr, vc);  // missing arguments: nothing
}

// The exception is caught around the callback, so the failed cue costs only a log line and the Lua
// clip due in the same step is still called.
TEST_F(TimelineTracksTest, ACueHandlerThatFailsIsLoggedAndTheTimelineGoesOn) {
    Cue(AddTrack<FTETrack>("Cue"), 0.1, 0.2, FTEOperationType::Event, "boom", false);
    Invoke(AddTrack<LuaInvokeTrack>("Lua"), 0.1, 0.1, "next");
    onCue = [] { throw std::runtime_error("script error"); };
    Play();
    director->Advance(0.15);
    EXPECT_TRUE(log.Contains("CallBackStart: script error"));
    EXPECT_THAT(Take(), ElementsAre("cue 2 boom", "Cut.OnInvoke(next)"));
}

// The curve clips take their end points from parameter components on the director's object, or
// from the clip itself for colours, and act on the object bound to their track.
class CurveTracksTest : public TimelineTracksTest {
  protected:
    // The keys are time, value and the two tangents. With slopes of 1 the curve gives back its
    // input, so the expected values can be read straight from the clip's progress.
    static engine::AnimationCurve Linear() {
        return engine::AnimationCurve{{0, 0, 1, 1}, {1, 1, 1, 1}};
    }
    // Makes a new object on each call, so a case in a loop never starts from where the previous
    // actor ended.
    engine::Transform* Bound(engine::TrackAsset* track) {
        engine::GameObject* go = engine::GameObject::Create("actor");
        director->SetGenericBinding(track, go);
        return go->transform();
    }
};

// The clip covers 0.1 to 1.1 and the parameter's default end points lead from the origin to z =
// 10. Steps of 0.1 and 0.5 reach 0.6, a progress of 0.5, hence z = 5. The third step of the second
// case reaches 1.3, past the end, and must still land exactly on the target. In the last case the
// curve gives 2 at half-way, which is cut to 1.
TEST_F(CurveTracksTest, AMoveClipFollowsItsCurveAndLandsOnTheTarget) {
    struct Case {
        const char* what;
        engine::AnimationCurve curve;
        std::vector<double> steps;
        V expected;
    };
    const Case cases[] = {
        {"half-way", Linear(), {0.1, 0.5}, {0, 0, 5}},
        {"a step from inside to past the end", Linear(), {0.1, 0.5, 0.7}, {0, 0, 10}},
        {"an overshooting curve is clamped",
         engine::AnimationCurve{{0, 0}, {0.5f, 2}, {1, 1}},
         {0.1, 0.5},
         {0, 0, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        timeline = engine::NewAsset<engine::TimelineAsset>("cut");
        auto* track = AddTrack<MoveCurveTrack>("Move");
        auto clip = std::make_unique<MoveCurveTrackClip>();
        clip->curve = c.curve;
        track->AddClip(std::move(clip), 0.1, 1.0);
        timeline->fixedDuration = 3;
        // The parameter sits on the director's object, which all cases share, so it is added only
        // once.
        if (!owner->GetComponent<MoveCurveParam>()) owner->AddComponent<MoveCurveParam>();
        engine::Transform* actor = Bound(track);
        Play();
        for (double s : c.steps) director->Advance(s);
        EXPECT_NEAR(engine::Vector3::Distance(actor->position(), c.expected), 0, 1e-4)
            << actor->position().z;
        director->Stop();
    }
}

TEST_F(CurveTracksTest, APauseLeavesTheObjectAndAResumeReadsTheEndPointsAgain) {
    auto* track = AddTrack<MoveCurveTrack>("Move");
    auto clip = std::make_unique<MoveCurveTrackClip>();
    clip->curve = Linear();
    track->AddClip(std::move(clip), 0, 1);
    timeline->fixedDuration = 2;
    auto* param = owner->AddComponent<MoveCurveParam>();
    engine::Transform* actor = Bound(track);
    Play();
    director->Advance(0.5);
    EXPECT_NEAR(actor->position().z, 5, 1e-4);
    // A pause must not be taken for the clip's end, which would throw the actor forward to z = 10.
    director->Pause();
    EXPECT_NEAR(actor->position().z, 5, 1e-4);
    // Both end points change while the director is paused. After the resume the time is 0.75, so z
    // is 20 * 0.75 = 15 and x is 10 throughout; end points kept from the first start would give z
    // = 7.5.
    param->source = {10, 0, 0};
    param->target = {10, 0, 20};
    director->Resume();
    director->Advance(0.25);
    EXPECT_NEAR(actor->position().x, 10, 1e-4);
    EXPECT_NEAR(actor->position().z, 15, 1e-4);
    // A bound object destroyed mid-clip: the clip's end touches nothing.
    engine::DestroyImmediate(actor->gameObject());
    // This step passes the clip's end, where the actor would be put on its target. Getting through
    // it without a crash is the whole check.
    director->Advance(0.5);
    SUCCEED();
}

// Both node clips cover the same second and write to the same object. If the clip for the unknown
// node 2 ran with zero end points, it would pull "a" back to the origin, so it has to stay
// inactive.
TEST_F(CurveTracksTest, NodeMoveRotationAndMissingParameters) {
    auto* nodes = AddTrack<NodeMoveCurveTrack>("Nodes");
    for (int index : {1, 2}) {
        auto clip = std::make_unique<NodeMoveCurveTrackClip>();
        clip->index = index;
        clip->curve = Linear();
        nodes->AddClip(std::move(clip), 0, 1);
    }
    auto* turn = AddTrack<RotationCurveTrack>("Turn");
    auto rclip = std::make_unique<RotationCurveTrackClip>();
    rclip->curve = Linear();
    turn->AddClip(std::move(rclip), 0, 1);
    timeline->fixedDuration = 2;
    engine::GameObject* a = engine::GameObject::Create("a");
    engine::GameObject* b = engine::GameObject::Create("b");
    b->transform()->SetPosition({7, 7, 7});
    // Two clips on one track bind the same object; only node 1 exists.
    director->SetGenericBinding(nodes, a);
    engine::Transform* turner = Bound(turn);
    auto* np = owner->AddComponent<NodeMoveCurveParam>();
    np->AddMoveNode(1, {0, 0, 0}, {4, 0, 0});
    auto* mp = owner->AddComponent<MoveCurveParam>();
    // The rotation clip uses these two points only for a direction, from source to target, which
    // is a yaw of 90 degrees.
    mp->source = {0, 0, 0};
    mp->target = {10, 0, 0};  // look east
    owner->transform()->SetRotation(engine::Quaternion::identity());
    V s, t;
    // An unknown node is reported by the return value, and the output is zero and not a usable end
    // point.
    EXPECT_FALSE(np->GetMoveNode(2, s, t));
    EXPECT_EQ(s, V{});
    Play();
    director->Advance(0.5);
    // Half-way along node 1's path from x = 0 to x = 4.
    EXPECT_NEAR(a->transform()->position().x, 2, 1e-4);
    const engine::Quaternion half = engine::Quaternion::Lerp(
        engine::Quaternion::identity(), engine::Quaternion::LookRotation({1, 0, 0}), 0.5f);
    EXPECT_NEAR(engine::Quaternion::Angle(turner->rotation(), half), 0, 0.05f);
    // The time is 1.5, past the end of all clips, so both objects must rest exactly on their final
    // values.
    director->Advance(1.0);
    EXPECT_NEAR(a->transform()->position().x, 4, 1e-4);
    EXPECT_NEAR(turner->eulerAngles().y, 90, 0.05f);
    EXPECT_EQ(b->transform()->position(), (V{7, 7, 7}));
}

// Clip 1 covers 0 to 1 and clip 2 covers 1 to 2, and the steps stop at 0.5, 0.75, 1.25 and 2.25.
// The step to 1.25 gives clip 1 a last call with its full target colour before its stop, and only
// then does clip 2 start.
TEST_F(CurveTracksTest, ColourClipCallSequence) {
    auto* track = AddTrack<ColorCurveTrack>("Tint");
    for (int index : {1, 2}) {
        auto clip = std::make_unique<ColorCurveTrackClip>();
        clip->index = index;
        clip->source = {0, 0, 0, 1};
        clip->target = {1, 0.5f, 0, 1};
        clip->curve = Linear();
        track->AddClip(std::move(clip), index == 1 ? 0.0 : 1.0, 1.0);
    }
    timeline->fixedDuration = 3;
    auto* param = owner->AddComponent<ColorCurveParam>();
    std::vector<std::string> calls;
    auto rec = [&](int i) {
        return Delegate<void(engine::Color)>([&calls, i](engine::Color c) {
            char buf[64];
            // Two decimals are enough to tell the steps apart: at progress 0.75 green is 0.5 *
            // 0.75 = 0.375, which prints as 0.38.
            std::snprintf(buf, sizeof buf, "%d process %.2f %.2f", i, c.r, c.g);
            calls.push_back(buf);
        });
    };
    // The index ties these listeners to the clip with the same index, and they are added before
    // Play so that the first start is not missed.
    param->AddListeners(1, Action([&] { calls.push_back("1 start"); }),
                        Action([&] { calls.push_back("1 stop"); }), rec(1));
    // Listeners without a process handler: only the start.
    param->AddListeners(2, Action([&] { calls.push_back("2 start"); }),
                        Action([&] { calls.push_back("2 stop"); }), nullptr);
    Play();
    director->Advance(0.5);
    director->Advance(0.25);
    director->Advance(0.5);  // past clip 1's end, into clip 2
    // Nothing is added by this step: clip 2 has no process handler, so its end raises no stop
    // either.
    director->Advance(1.0);  // past clip 2's end
    EXPECT_THAT(calls, ElementsAre("1 start", "1 process 0.50 0.25", "1 process 0.75 0.38",
                                   "1 process 1.00 0.50", "1 stop", "2 start"));
}

// The clip covers 0.2 to 0.7. While it runs the object hangs under the hand, and when it ends or
// is interrupted the old parent and local values return.
TEST_F(CurveTracksTest, ATransformClipHangsItsObjectAndPutsItBack) {
    auto* track = AddTrack<TransformTrack>("Hang");
    auto clip = std::make_unique<TransformTrackClip>();
    clip->sourceTransform.exposedName = "actor";
    clip->parent.exposedName = "hand";
    track->AddClip(std::move(clip), 0.2, 0.5);
    // A clip never reached: its stop must not put anything back.
    auto late = std::make_unique<TransformTrackClip>();
    late->sourceTransform.exposedName = "actor";
    track->AddClip(std::move(late), 5, 1);
    timeline->fixedDuration = 10;
    engine::GameObject* home = engine::GameObject::Create("home");
    home->transform()->SetPosition({1, 0, 0});
    engine::GameObject* actor = engine::GameObject::Create("actor");
    actor->transform()->SetParent(home->transform(), false);
    actor->transform()->SetLocalPosition({0, 1, 0});
    actor->transform()->SetLocalScale({2, 2, 2});
    engine::GameObject* hand = engine::GameObject::Create("hand");
    // The hand is both moved and turned, so an object that kept its local values under it would
    // end up somewhere else than (1, 1, 0).
    hand->transform()->SetPosition({5, 5, 5});
    hand->transform()->SetRotation(engine::Quaternion::Euler(0, 90, 0));
    // The names must match the clips' exposed names. One value is an object and the other a
    // transform, and both forms have to resolve.
    director->SetReferenceValue("actor", actor);
    director->SetReferenceValue("hand", hand->transform());
    Play();
    director->Advance(0.3);
    EXPECT_EQ(actor->transform()->parent(), hand->transform());
    // The world position is kept when the parent changes: home at (1, 0, 0) plus the local (0, 1,
    // 0).
    EXPECT_NEAR(engine::Vector3::Distance(actor->transform()->position(), {1, 1, 0}), 0, 1e-4);
    director->Pause();  // a pause puts it back too
    EXPECT_EQ(actor->transform()->parent(), home->transform());
    // The resume hangs it again and has to note the home values anew, since the clip's end puts
    // them back a second time.
    director->Resume();
    EXPECT_EQ(actor->transform()->parent(), hand->transform());
    director->Advance(0.5);  // the clip's end
    EXPECT_EQ(actor->transform()->parent(), home->transform());
    EXPECT_EQ(actor->transform()->localPosition(), (V{0, 1, 0}));
    EXPECT_EQ(actor->transform()->localScale(), (V{2, 2, 2}));
    // The scripts move it afterwards; a stop while no clip hangs it leaves that alone.
    actor->transform()->SetLocalPosition({3, 3, 3});
    // The first clip has already put the object back and the late one never started, so neither
    // holds values to restore. Restoring here would undo the move the scripts just made.
    director->Stop();
    EXPECT_EQ(actor->transform()->localPosition(), (V{3, 3, 3}));
}

// With no parameter component on the owner neither clip has end points to read. Twenty steps of
// 0.05 pass the empty clip at 0.1 and go well into the second one.
TEST_F(CurveTracksTest, AZeroLengthClipAndMissingOwnersDoNothingHarmful) {
    auto* track = AddTrack<MoveCurveTrack>("Move");
    auto clip = std::make_unique<MoveCurveTrackClip>();
    clip->curve = Linear();
    track->AddClip(std::move(clip), 0.1, 0);
    auto other = std::make_unique<MoveCurveTrackClip>();
    other->curve = Linear();
    track->AddClip(std::move(other), 0.2, 1);  // no MoveCurveParam on the owner: inactive
    timeline->fixedDuration = 2;
    engine::Transform* actor = Bound(track);
    // A place away from the origin, so that any write from default or zero end points would show.
    actor->SetPosition({3, 3, 3});
    Play();
    for (int i = 0; i < 20; ++i) director->Advance(0.05);
    EXPECT_EQ(actor->position(), (V{3, 3, 3}));
}

}  // namespace
}  // namespace corva::testing
