// The director's evaluation as the behaviours see it: which callbacks come, in which order,
// for play, steps over and across clips, pause, resume, stop, rewind and the wrap modes; and
// timelines, bindings and exposed references loaded from a bundle.

#include <gmock/gmock.h>

#include <filesystem>
#include <functional>
#include <map>
#include <sstream>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/content_packer.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_types.h"
#include "engine/core/time.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "engine/timeline/builtin_tracks.h"
#include "engine/timeline/playable_director.h"
#include "engine/timeline/timeline_types.h"
#include "support/engine_fixture.h"

namespace engine {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Log = std::vector<std::string>;

// In the default notation a precision of 3 means significant digits, so 0.05 with a rounding error
// still prints as 0.05. Values next to zero are set to 0 first: the start of C, 0.45 + 0.15 - 0.6,
// could otherwise print as a tiny number in exponent form and not match "C@0".
std::string Fmt(double v) {
    std::ostringstream s;
    s.precision(3);
    s << (std::abs(v) < 1e-9 ? 0.0 : v);
    return s.str();
}

// Writes every callback of its clip: "A:play", "A:pause+" (graph still playing), "A:pause-"
// (graph not playing), "A@0.05" (a frame at that local time).
class Recorder : public PlayableBehaviour {
  public:
    // log is borrowed and must outlive the graph, because destroying a playable may still write to
    // it. lifecycle turns on the create, start, stop and destroy entries, which most sequences
    // leave out.
    Recorder(std::string name, Log* log, bool lifecycle)
        : name_(std::move(name)), log_(log), lifecycle_(lifecycle) {}
    void OnPlayableCreate(Playable&) override { Life("create"); }
    void OnGraphStart(Playable&) override { Life("start"); }
    void OnGraphStop(Playable&) override { Life("stop"); }
    void OnPlayableDestroy(Playable&) override { Life("destroy"); }
    // The entry is written first and the hook runs last. A hook may stop or destroy the director,
    // so a pause it causes lands after the play, and this method touches no member of its own once
    // the hook returns.
    void OnBehaviourPlay(Playable& p, const FrameData&) override {
        log_->push_back(name_ + ":play");
        if (onPlay) onPlay();
    }
    // The play state in the frame data tells the two reasons apart: the clip was left while the
    // graph runs on, or the graph itself was halted.
    void OnBehaviourPause(Playable&, const FrameData& info) override {
        log_->push_back(name_ +
                        (info.effectivePlayState == PlayState::Playing ? ":pause+" : ":pause-"));
    }
    void ProcessFrame(Playable& p, const FrameData& info, Object*) override {
        // Mixers are processed each frame too. Their entries would bury the clips', so they keep
        // to life cycle entries.
        if (mixer_) return;
        log_->push_back(name_ + "@" + Fmt(p.GetTime()));
        if (onFrame) onFrame();
    }
    std::function<void()> onPlay, onFrame;
    bool mixer_ = false;

  private:
    void Life(const char* what) {
        if (lifecycle_) log_->push_back(name_ + ":" + what);
    }
    std::string name_;
    Log* log_;
    bool lifecycle_;
};

// Hooks the tests hang on clips by name.
struct Hooks {
    // Keyed by the clip's display name and copied into the recorder when its playable is created,
    // so a hook must be in place before Play() builds the graph.
    std::map<std::string, std::function<void()>> onPlay, onFrame;
};

class RecordedClip : public PlayableAsset {
  public:
    RecordedClip(Log* log, bool lifecycle, Hooks* hooks)
        : log_(log), lifecycle_(lifecycle), hooks_(hooks) {}
    // Called when the graph is built. The recorder takes its name from the clip that owns this
    // asset, and the graph takes ownership of the recorder.
    Playable* CreatePlayable(PlayableGraph& graph, GameObject*) override {
        auto r = std::make_unique<Recorder>(owningClip()->displayName, log_, lifecycle_);
        if (hooks_) {
            if (auto it = hooks_->onPlay.find(owningClip()->displayName);
                it != hooks_->onPlay.end())
                r->onPlay = it->second;
            if (auto it = hooks_->onFrame.find(owningClip()->displayName);
                it != hooks_->onFrame.end())
                r->onFrame = it->second;
        }
        return graph.CreatePlayable(std::move(r));
    }

  private:
    Log* log_;
    bool lifecycle_;
    Hooks* hooks_;
};

class RecordedTrack : public TrackAsset {
  public:
    RecordedTrack(Log* log, bool lifecycle) : log_(log), lifecycle_(lifecycle) {}
    // Uses the same recorder class for the mixer, named after the track, such as "T.mixer", so its
    // creation and destruction can be ordered against those of the clips.
    Playable* CreateTrackMixer(PlayableGraph& graph, GameObject*, int) override {
        auto r = std::make_unique<Recorder>(name() + ".mixer", log_, lifecycle_);
        r->mixer_ = true;
        return graph.CreatePlayable(std::move(r));
    }

  private:
    Log* log_;
    bool lifecycle_;
};

class DirectorTest : public corva::testing::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Makes the timeline types known before a test builds or loads one.
        RegisterTimelineTypes();
    }
    // One track: A [0.1, 0.3), B [0.5, 0.55), C [0.6, 1.0); the timeline lasts 1 s.
    PlayableDirector* Director(bool lifecycle = false) {
        timeline = NewAsset<TimelineAsset>("cut");
        auto* track = timeline->AddTrack(std::make_unique<RecordedTrack>(&log, lifecycle));
        track->SetName("T");
        // The tuples hold a start and a length, not an end: C runs from 0.6 for 0.4 and so sets
        // the timeline's end at 1.0. The gaps at 0.3 to 0.5 and 0.55 to 0.6 let a step land where
        // no clip plays.
        for (auto [name, start, length] :
             {std::tuple{"A", 0.1, 0.2}, std::tuple{"B", 0.5, 0.05}, std::tuple{"C", 0.6, 0.4}})
            track->AddClip(std::make_unique<RecordedClip>(&log, lifecycle, &hooks), start, length,
                           name);
        // A new object and a new timeline are made on each call, so cases in one test do not share
        // playback state. timeline points to the latest one.
        auto* d = GameObject::Create("scene")->AddComponent<PlayableDirector>();
        d->SetPlayableAsset(timeline);
        return d;
    }
    // Hands over the entries and leaves the log empty, so each check sees just what came since the
    // one before.
    Log Take() { return std::exchange(log, {}); }

    TimelineAsset* timeline = nullptr;
    // Hides the base fixture's log, so within these tests the name means the list of callbacks and
    // not the engine's log.
    Log log;
    Hooks hooks;
};

TEST_F(DirectorTest, CallbackSequences) {
    struct Case {
        const char* what;
        DirectorWrapMode wrap;
        std::function<void(PlayableDirector&)> run;
        Log expected;
    };
    using D = PlayableDirector;
    // The director's time starts at 0, and each case is driven by Advance alone, with no frames in
    // between. The expected entries follow from the sums of the steps.
    const Case cases[] = {
        {"play, then a step into the first clip",
         DirectorWrapMode::Hold,
         [](D& d) {
             d.Play();
             d.Advance(0.15);
         },
         {"A:play", "A@0.05"}},
        {"a step over a clip's end",
         DirectorWrapMode::Hold,
         [](D& d) {
             d.Play();
             // Time 0.2 is inside A, at local 0.1. The next step reaches 0.4, in the gap, so A
             // pauses while the graph still plays.
             d.Advance(0.2);
             d.Advance(0.2);
         },
         {"A:play", "A@0.1", "A:pause+"}},
        {"a step that jumps a whole clip",
         DirectorWrapMode::Hold,
         [](D& d) {
             d.Play();
             // The steps reach 0.45 and then 0.6. A and then B lie wholly between two evaluated
             // times and get no callback at all. A clip's start belongs to it, so C plays at local
             // 0.
             d.Advance(0.45);
             d.Advance(0.15);
         },
         {"C:play", "C@0"}},
        {"pause holds, frames pass nothing",
         DirectorWrapMode::Hold,
         [](D& d) {
             d.Play();
             d.Advance(0.2);
             // The pause reaches A at once, before any further step. The Advance that follows must
             // neither move the time nor write an entry.
             d.Pause();
             d.Advance(0.2);
         },
         {"A:play", "A@0.1", "A:pause-"}},
        {"resume plays the clip again and goes on from the held time",
         DirectorWrapMode::Hold,
         [](D& d) {
             d.Play();
             d.Advance(0.2);
             d.Pause();
             // Resuming does not evaluate 0.2 again. The next step goes to 0.25, and A gets a new
             // play followed by a frame at 0.15.
             d.Resume();
             d.Advance(0.05);
         },
         {"A:play", "A@0.1", "A:pause-", "A:play", "A@0.15"}},
        {"stop pauses what plays",
         DirectorWrapMode::Hold,
         [](D& d) {
             d.Play();
             d.Advance(0.2);
             d.Stop();
         },
         {"A:play", "A@0.1", "A:pause-"}},
        {"a pause before any clip played tells nobody",
         DirectorWrapMode::Hold,
         [](D& d) {
             d.Play();
             // Time 0.05 is ahead of A, so no clip is playing and neither the pause nor the stop
             // has anyone to tell.
             d.Advance(0.05);
             d.Pause();
             d.Stop();
         },
         {}},
        {"a rewind pauses the clip left and plays the one reached",
         DirectorWrapMode::Hold,
         [](D& d) {
             d.Play();
             d.Advance(0.7);
             // Setting the time evaluates nothing by itself. The step goes on from 0.15 to 0.2,
             // where C is paused before A plays at local 0.1.
             d.SetTime(0.15);
             d.Advance(0.05);
         },
         {"C:play", "C@0.1", "C:pause+", "A:play", "A@0.1"}},
        {"a loop wraps to the start",
         DirectorWrapMode::Loop,
         [](D& d) {
             d.Play();
             d.Advance(0.7);
             // 0.7 + 0.45 = 1.15, which wraps to 0.15. The stretch of C up to 1.0 gets no frame of
             // its own.
             d.Advance(0.45);
         },
         {"C:play", "C@0.1", "C:pause+", "A:play", "A@0.05"}},
        {"hold stays at the end",
         DirectorWrapMode::Hold,
         [](D& d) {
             d.Play();
             d.Advance(0.7);
             // The time is held at 1.0. C ends there and does not include its end, so it is
             // paused; the step after that finds nothing left to do.
             d.Advance(0.5);
             d.Advance(0.5);
         },
         {"C:play", "C@0.1", "C:pause+"}},
        {"none evaluates the end, then stops",
         DirectorWrapMode::None,
         [](D& d) {
             d.Play();
             d.Advance(0.7);
             // The end is evaluated while the graph still plays, hence pause+ and not pause-. The
             // stop that follows finds no clip playing.
             d.Advance(0.5);
         },
         {"C:play", "C@0.1", "C:pause+"}},
        {"play again after a stop starts over",
         DirectorWrapMode::Hold,
         [](D& d) {
             d.Play();
             d.Advance(0.2);
             // The stop puts the time back to 0. Without that, the last step would reach 0.4 in
             // the gap and A would not play again.
             d.Stop();
             d.Play();
             d.Advance(0.2);
         },
         {"A:play", "A@0.1", "A:pause-", "A:play", "A@0.1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlayableDirector* d = Director();
        d->extrapolationMode = c.wrap;
        c.run(*d);
        EXPECT_EQ(Take(), c.expected);
        // Destroy waits for the end of a frame and this loop runs none, so earlier directors are
        // merely queued. Each case steps its own director, which keeps them apart.
        Destroy(d->gameObject());
        // Throws away whatever the clean-up may have written, so the next case starts with an
        // empty log.
        Take();
    }
}

TEST_F(DirectorTest, TimeAndStateAfterTheWrapModes) {
    struct Case {
        DirectorWrapMode wrap;
        double time;
        PlayState state;
    };
    // The steps add up to 1.2 on a timeline of 1.0: Hold stays at 1.0, Loop wraps to 0.2, and None
    // stops, which resets the time to 0.
    const Case cases[] = {{DirectorWrapMode::Hold, 1.0, PlayState::Playing},
                          {DirectorWrapMode::Loop, 0.2, PlayState::Playing},
                          {DirectorWrapMode::None, 0.0, PlayState::Paused}};
    for (const Case& c : cases) {
        PlayableDirector* d = Director();
        d->extrapolationMode = c.wrap;
        d->Play();
        d->Advance(0.7);
        d->Advance(0.5);
        EXPECT_NEAR(d->time(), c.time, 1e-9);
        EXPECT_EQ(d->state(), c.state);
        // Stopping takes the graph down, so it is gone for None and kept for the other two.
        EXPECT_EQ(d->playableGraph() != nullptr, c.wrap != DirectorWrapMode::None);
    }
}

TEST_F(DirectorTest, GraphLifeCycleAndRebuild) {
    PlayableDirector* d = Director(true);
    d->Play();
    // The mixer before the clips it mixes; every playable starts with the graph.
    EXPECT_THAT(Take(), ElementsAre("T.mixer:create", "A:create", "B:create", "C:create",
                                    "T.mixer:start", "A:start", "B:start", "C:start"));
    // Moves into A, so that the rebuild meets a clip that is playing and has to pause it.
    d->Advance(0.2);
    Take();
    // The old graph is paused, stopped and destroyed completely before the new one is created.
    // Time and play state belong to the director and carry over.
    d->RebuildGraph();
    EXPECT_THAT(Take(), ElementsAre("A:pause-", "T.mixer:stop", "A:stop", "B:stop", "C:stop",
                                    "T.mixer:destroy", "A:destroy", "B:destroy", "C:destroy",
                                    "T.mixer:create", "A:create", "B:create", "C:create",
                                    "T.mixer:start", "A:start", "B:start", "C:start"));
    EXPECT_EQ(d->state(), PlayState::Playing);
    EXPECT_NEAR(d->time(), 0.2, 1e-9);
    // The rebuild started the new graph without evaluating it, so A's play comes with this step,
    // at 0.21 and thus local 0.11.
    d->Advance(0.01);
    EXPECT_THAT(Take(), ElementsAre("A:play", "A@0.11"));
}

TEST_F(DirectorTest, FramesAdvanceByTheFrameTimeWhilePlaying) {
    PlayableDirector* d = Director();
    d->Play();
    Frames(4, 0.05f);
    // The margin is just over one frame, so it does not matter whether the first frame already
    // moves the time.
    EXPECT_NEAR(d->time(), 0.2, 0.051);
    const Log seen = Take();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen[0], "A:play");
    // In manual mode frames no longer drive the director. The time is compared exactly, since not
    // even a rounding error may be added to it.
    d->timeUpdateMode = DirectorUpdateMode::Manual;
    const double held = d->time();
    Frames(3, 0.05f);
    EXPECT_EQ(d->time(), held);
}

TEST_F(DirectorTest, EvaluateProcessesTheTimeWithoutPlaying) {
    PlayableDirector* d = Director();
    d->SetTime(0.2);
    // Evaluating without playing processes the frame but sends no play, and leaves both time and
    // state as they were.
    d->Evaluate();
    EXPECT_THAT(Take(), ElementsAre("A@0.1"));
    EXPECT_EQ(d->state(), PlayState::Paused);
    EXPECT_EQ(d->time(), 0.2);
}

TEST_F(DirectorTest, CallbacksMayStopPauseOrDestroyTheDirector) {
    struct Case {
        const char* what;
        std::function<void(PlayableDirector*)> act;
        Log expected;
    };
    const Case cases[] = {
        {"stop from a play", [](PlayableDirector* d) { d->Stop(); }, {"A:play", "A:pause-"}},
        {"pause from a play", [](PlayableDirector* d) { d->Pause(); }, {"A:play", "A:pause-"}},
        {"destroy at once from a play",
         [](PlayableDirector* d) { DestroyImmediate(d->gameObject()); },
         {"A:play", "A:pause-"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlayableDirector* d = Director();
        // c and d are captured for use within this pass of the loop. The hook has to be set
        // between Director() and Play(), because the graph copies it when it is built.
        hooks.onPlay["A"] = [&c, d] { c.act(d); };
        // The last case frees the director inside Advance, after which d dangles. The Ref shows
        // whether it may still be used.
        Ref<PlayableDirector> ref(d);
        d->Play();
        d->Advance(0.2);  // A plays; its callback ends the pass
        EXPECT_EQ(Take(), c.expected);
        if (ref) {
            ref->Advance(0.5);  // nothing plays or crashes afterwards
            Destroy(ref->gameObject());
        }
        Take();
        // The hook still holds this case's d, which may already be freed.
        hooks.onPlay.clear();
    }
}

TEST_F(DirectorTest, BindingsAndExposedReferences) {
    PlayableDirector* d = Director();
    TrackAsset* track = timeline->GetTracks()[0].get();
    GameObject* target = GameObject::Create("target");
    EXPECT_EQ(d->GetGenericBinding(track), nullptr);
    // A stored binding names its track by text, while SetGenericBinding takes the track itself and
    // wins over the stored entry.
    d->bindings.push_back({"T", target});
    EXPECT_EQ(d->GetGenericBinding(track), target);  // the stored one, by stream name
    GameObject* other = GameObject::Create("other");
    d->SetGenericBinding(track, other);
    EXPECT_EQ(d->GetGenericBinding(track), other);

    ExposedReference<GameObject> ref{"cam", target};
    EXPECT_EQ(ref.Resolve(d), target);  // no entry: the default
    d->SetReferenceValue("cam", other);
    EXPECT_EQ(ref.Resolve(d), other);
    // Null is stored as a value here, so the default is not used. Clearing the entry is what
    // brings the default back.
    d->SetReferenceValue("cam", nullptr);
    EXPECT_EQ(ref.Resolve(d), nullptr);  // an entry, even an empty one, wins
    d->ClearReferenceValue("cam");
    EXPECT_EQ(ref.Resolve(d), target);
}

// Takes timelines through the whole path: JSON description, packed files on disk, loaded bundle,
// instantiated object.
class TimelineBundleTest : public DirectorTest {
  protected:
    void SetUp() override {
        DirectorTest::SetUp();
        RegisterAudioTypes();
        AssetBundleTesting::Reset();
        // The directory carries the running test's name, so different tests do not write into the
        // same place. Leftovers of an aborted run are removed first.
        dir = std::filesystem::temp_directory_path() /
              ("corva_timeline_" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(dir);
    }
    void TearDown() override {
        // The bundles are dropped before the directory they were loaded from is deleted.
        AssetBundleTesting::Reset();
        std::filesystem::remove_all(dir);
        DirectorTest::TearDown();
    }
    // Packs a sound, a timeline with the given fields, and a template whose director uses both
    // kinds of link: $ref names another asset by its path, $node an object within the same
    // template.
    AssetBundle* Pack(const nlohmann::json& timelineFields) {
        using nlohmann::json;
        // In these braces a list whose items are all pairs starting with a string becomes an
        // object, and other lists become arrays. A brace level added or dropped therefore changes
        // the structure without a compile error.
        json desc = {
            {"bundles",
             {{{"name", "cut"},
               {"assets",
                {{{"path", "Assets/Art/Audio/hit.ogg"},
                  {"type", "AudioClip"},
                  {"fields", {{"length", 0.5}}}},
                 {{"path", "Assets/Art/Timeline/intro.playable"},
                  {"type", "TimelineAsset"},
                  {"fields", timelineFields}},
                 {{"path", "Assets/Art/Timeline/Intro.prefab"},
                  {"type", "GameObject"},
                  {"root",
                   {{"name", "Intro"},
                    {"components",
                     {{{"type", "PlayableDirector"},
                       {"playableAsset", {{"$ref", "Assets/Art/Timeline/intro.playable"}}},
                       {"extrapolationMode", 2},
                       {"bindings",
                        {{{"track", "Sound"},
                          {"value", {{"$node", "Speaker"}, {"type", "AudioSource"}}}}}},
                       {"references", {{{"name", "shotCam"}, {"value", {{"$node", "Cam"}}}}}}}}},
                    {"children",
                     {{{"name", "Speaker"}, {"components", {{{"type", "AudioSource"}}}}},
                      {{"name", "Cam"}},
                      {{"name", "Prop"}, {"active", false}}}}}}}}}}}}};
        PackResult r = PackContent(desc, dir.string(), dir.string());
        // ASSERT_TRUE cannot be used in a function that returns a value. After a failed pack the
        // load is still tried, and callers check the result for null.
        EXPECT_TRUE(r.ok) << r.error;
        return AssetBundle::LoadFromFile((dir / "cut").string());
    }
    // The clips cover 0.1 to 0.6, 0.2 to 0.5 and 0 to 1, so the camera clip sets the duration of
    // 1.0. The template has an entry for "shotCam" but none for "prop", which the test adds.
    static nlohmann::json Fields() {
        return {{"tracks",
                 {{{"type", "AudioTrack"},
                   {"name", "Sound"},
                   {"clips",
                    {{{"start", 0.1},
                      {"duration", 0.5},
                      {"name", "hit"},
                      {"clip", {{"$ref", "Assets/Art/Audio/hit.ogg"}}}}}}},
                  {{"type", "ControlTrack"},
                   {"name", "Props"},
                   {"clips",
                    {{{"start", 0.2},
                      {"duration", 0.3},
                      {"sourceGameObject", {{"exposedName", "prop"}}}}}}},
                  {{"type", "VirtualCameraTrack"},
                   {"name", "Shots"},
                   {"clips",
                    {{{"start", 0},
                      {"duration", 1},
                      {"virtualCamera", {{"exposedName", "shotCam"}}}}}}}}}};
    }
    std::filesystem::path dir;
};

TEST_F(TimelineBundleTest, ATimelineFromABundlePlaysOnItsTemplatesObjects) {
    AssetBundle* b = Pack(Fields());
    ASSERT_NE(b, nullptr);
    auto* tl = b->LoadAsset<TimelineAsset>("Assets/Art/Timeline/intro.playable");
    ASSERT_NE(tl, nullptr);
    ASSERT_EQ(tl->GetTracks().size(), 3u);
    // Outputs follow the order of the tracks, so index 1 is the control track.
    EXPECT_EQ(tl->outputs()[1].streamName, "Props");
    EXPECT_DOUBLE_EQ(tl->duration(), 1.0);
    GameObject* intro = GameObject::Instantiate(b->LoadAsset<GameObject>("Intro"));
    auto* d = intro->GetComponent<PlayableDirector>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->playableAsset(), tl);
    // The packed value 2 reads back as None.
    EXPECT_EQ(d->extrapolationMode, DirectorWrapMode::None);
    auto* speaker = intro->transform()->Find("Speaker")->gameObject()->GetComponent<AudioSource>();
    // The copy's bindings name the copy's objects, not the template's.
    EXPECT_EQ(d->GetGenericBinding(tl->GetTracks()[0].get()), speaker);
    GameObject* prop = intro->transform()->Find("Prop")->gameObject();
    // Set on the instance and before Play(), so that the control clip finds its object. Prop is
    // packed inactive, which makes its activation visible below.
    d->SetReferenceValue("prop", prop);
    auto* track = static_cast<AudioTrack*>(tl->GetTracks()[0].get());
    track->CreateCurves("curves");
    track->curves()->SetCurve("", "AudioTrack", "volume", AnimationCurve{{0, 0.5f}, {1, 0.5f}});

    d->Play();
    // At 0.25 all three clips are running: the sound has been started once, Prop is switched on
    // and the camera is live.
    d->Advance(0.25);
    EXPECT_EQ(speaker->oneShotsPlayed(), 1);
    EXPECT_TRUE(prop->activeSelf());
    Playable* shots = d->playableGraph()->GetOutputMixer(tl->GetTracks()[2].get());
    ASSERT_NE(shots, nullptr);
    EXPECT_EQ(shots->GetBehaviour<VirtualCameraMixer>()->liveCamera.get(),
              intro->transform()->Find("Cam")->gameObject());
    // Time 0.55 is past the control clip's end at 0.5 but still inside the sound clip, which must
    // not be started a second time.
    d->Advance(0.3);
    EXPECT_FALSE(prop->activeSelf());  // the control clip ended
    EXPECT_EQ(speaker->oneShotsPlayed(), 1);
}

TEST_F(TimelineBundleTest, BadTimelinesDoNotLoad) {
    // An unknown track type, a clip without a start, a negative duration, and tracks that are not
    // an array.
    const nlohmann::json bad[] = {
        {{"tracks", {{{"type", "NoSuchTrack"}}}}},
        {{"tracks", {{{"type", "ControlTrack"}, {"clips", {{{"duration", 1}}}}}}}},
        {{"tracks", {{{"type", "ControlTrack"}, {"clips", {{{"start", 0}, {"duration", -1}}}}}}}},
        {{"tracks", 3}},
    };
    for (const auto& f : bad) {
        SCOPED_TRACE(f.dump());
        // Every pass packs a bundle with the same name, so the one loaded before must be forgotten
        // first.
        AssetBundleTesting::Reset();
        AssetBundle* b = Pack(f);
        // Packing and opening succeed even with a bad timeline. The fault shows when the asset
        // itself is loaded, as a null result.
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->LoadAsset<TimelineAsset>("Assets/Art/Timeline/intro.playable"), nullptr);
        std::filesystem::remove_all(dir);
    }
}

}  // namespace
}  // namespace engine
