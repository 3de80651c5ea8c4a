// The audio manager: its channel tree and per-frame hook, volumes in percent, music fades,
// the 2D channels and their clip references, and the positional one-shots with their limits
// and per-frame sweep.

#include <gmock/gmock.h>

#include <algorithm>

#include "client/audio/audio_manager.h"
#include "client/core/scheduler_service.h"
#include "engine/audio/audio_types.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "support/bundle_fixture.h"

namespace corva {
namespace {

// Drives the audio manager through whole frames of the bundle fixture and checks what its
// channels, running counts and clip references look like afterwards. Channel music, speech and 2D
// sounds get their clips from a load that needs a frame or so, hence the short frame runs between
// a play call and its checks. Positional one-shots return their source at once and are given back
// by the per-frame sweep. Apart from one refused play, the tests call Init first, and the
// singletons are disposed after each test.
const std::string A = "Assets/Art/Audio/A.ogg";  // 1 s
const std::string B = "Assets/Art/Audio/B.ogg";  // 2 s
const std::string C = "Assets/Art/Audio/C.ogg";  // 0.5 s

class AudioManagerTest : public testing::BundleTest {
  protected:
    AudioManagerTest() : BundleTest("combat/content.json") {}
    void SetUp() override {
        BundleTest::SetUp();
        engine::RegisterAudioTypes();
        audio = AudioManager::GetInstance();
    }
    // The singletons go before the base fixture, so the manager is disposed while the bundles its
    // clips came from are still set up.
    void TearDown() override {
        AllSingleton::DisposeAll();
        BundleTest::TearDown();
    }
    // All three clips are counted under one bundle, so this is the total of references held: two
    // channels holding the same clip count as 2.
    int ClipRefs() { return Refs("audio/clips"); }

    AudioManager* audio = nullptr;
};

TEST_F(AudioManagerTest, InitBuildsThePersistentChannelsOnceAndHooksTheFrame) {
    // Taken before Init so that the check is on the difference; hooks added by others do not
    // disturb it.
    const size_t before = SchedulerService::UpdateActions.size();
    EXPECT_FALSE(audio->initialized());
    EXPECT_EQ(audio->PlayAudio3D(A, {}), nullptr) << "nothing plays before Init";
    audio->Init();
    // The second Init must change nothing: a second hook would break the size check, a second set
    // of channels the list of names.
    audio->Init();
    ASSERT_TRUE(audio->initialized());
    EXPECT_EQ(SchedulerService::UpdateActions.size(), before + 1);
    engine::GameObject* root = engine::GameObject::Find("Audios");
    ASSERT_NE(root, nullptr);
    std::vector<std::string> names;
    for (int i = 0; i < root->transform()->childCount(); ++i)
        names.push_back(root->transform()->GetChild(i)->gameObject()->name());
    // ElementsAre fixes both the order and the number of children, so a new, doubled or moved
    // channel fails here.
    EXPECT_THAT(names,
                ::testing::ElementsAre("AudioBGM0", "AudioBGM1", "AudioSpeech", "Audio2D",
                                       "loopAudio2D", "CityFallAudio2D", "CityRiverAudio2D",
                                       "CityVornAudio3D", "overrideAudio", "Audio3D", "AudioPool"));
    EXPECT_TRUE(audio->bgmChannel(0)->loop);
    EXPECT_FLOAT_EQ(audio->bgmChannel(1)->volume, 0.75f);
    EXPECT_FALSE(audio->speechChannel()->playOnAwake);
    EXPECT_EQ(audio->cityVornChannel()->spatialBlend, 1);
    EXPECT_EQ(audio->cityVornChannel()->maxDistance, 400);
    EXPECT_EQ(audio->cityFallChannel()->rolloffMode, engine::AudioRolloffMode::Linear);
    engine::AudioSource* t = audio->template3D();
    EXPECT_EQ(t->maxDistance, 100);
    EXPECT_EQ(t->rolloffMode, engine::AudioRolloffMode::Custom);
    EXPECT_FLOAT_EQ(t->GetCustomCurve(engine::AudioSourceCurveType::CustomRolloff).Evaluate(0.8f),
                    0.5f);
    engine::SceneManager::CreateScene("next");
    EXPECT_NE(engine::GameObject::Find("Audios"), nullptr) << "survives scene loads";
    // An action bound to the same method and object equals the one Init added, which is how
    // Contains finds it. It is bound before the disposal, so the last check needs nothing from the
    // manager.
    const Action hook = Action::Bind<&AudioManager::Update>(audio);
    auto hooked = [&] { return SchedulerService::UpdateActions.Contains(hook); };
    EXPECT_TRUE(hooked());
    AllSingleton::DisposeAll();
    EXPECT_FALSE(hooked()) << "disposed at quit: the hook goes with it";
}

TEST_F(AudioManagerTest, VolumesInPercentReachTheirChannels) {
    audio->Init();
    // The percentage scales the default 0.75 seen after Init: 0.5 * 0.75 = 0.375. GetMusicVolume
    // returns that product, not the 50 passed in.
    audio->SetMusicVolume(50);
    EXPECT_FLOAT_EQ(audio->bgmChannel(0)->volume, 0.375f);
    EXPECT_FLOAT_EQ(audio->bgmChannel(1)->volume, 0.375f);
    EXPECT_FLOAT_EQ(audio->GetMusicVolume(), 0.375f);
    // Both scales are set before SetEffectVolume, whose result depends on them: 0.8 * 0.5 = 0.4
    // for the 2D group and 0.8 * 0.25 = 0.2 for the 3D group.
    audio->volumeScale2D = 0.5f;
    audio->volumeScale3D = 0.25f;
    audio->SetEffectVolume(80);
    struct Case {
        engine::AudioSource* channel;
        float volume;
    };
    // Speech and override follow the 2D scale. The loop channel follows the 3D one in spite of its
    // object's name, loopAudio2D.
    const Case cases[] = {
        {audio->audio2D(), 0.4f},         {audio->speechChannel(), 0.4f},
        {audio->overrideChannel(), 0.4f}, {audio->template3D(), 0.2f},
        {audio->cityFallChannel(), 0.2f}, {audio->cityRiverChannel(), 0.2f},
        {audio->cityVornChannel(), 0.2f}, {audio->loopChannel(), 0.2f},  // the 3D scale
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(c.channel->volume, c.volume) << c.channel->gameObject()->name();
    // Back to full scale and volume, so that the 0.5 passed below is the only factor left. It
    // lowers the fall alone; the river comes out at 1.0.
    audio->volumeScale3D = 1;
    audio->SetEffectVolume(100);
    audio->PlayCityFallAndRiverAudio(A, {1, 0, 0}, B, {2, 0, 0}, 0.5f);
    Frames(1);
    EXPECT_FLOAT_EQ(audio->cityFallChannel()->volume, 0.5f);
    EXPECT_FLOAT_EQ(audio->cityRiverChannel()->volume, 1.0f);
    EXPECT_TRUE(audio->cityFallChannel()->loop);
    EXPECT_EQ(audio->cityRiverChannel()->transform()->position(), (engine::Vector3{2, 0, 0}));
}

TEST_F(AudioManagerTest, MusicFadesInOverThreeSecondsAndASecondPlayStartsNothing) {
    audio->Init();
    // Makes 0.375 the level the fade climbs to.
    audio->SetMusicVolume(50);
    std::vector<float> lengths;
    auto cb = AudioManager::LengthCallback([&](float len) { lengths.push_back(len); });
    audio->PlayBGM(0, B, cb);
    // One frame is enough for the clip to arrive, the fade to start and the callback to report the
    // length.
    Frames(1, 0.02f);
    engine::AudioSource* ch = audio->bgmChannel(0);
    ASSERT_EQ(ch->clip() ? ch->clip()->name() : "", "B");
    EXPECT_EQ(lengths, std::vector<float>{2.0f}) << "the clip's length when the fade starts";
    EXPECT_FALSE(ch->loop) << "with a callback the channel does not loop";
    EXPECT_EQ(audio->refMusicName, B);
    EXPECT_EQ(ClipRefs(), 1);
    // Half-way through the fade: half of 0.375.
    Frames(75, 0.02f);
    EXPECT_NEAR(ch->volume, 0.1875f, 0.01f);
    // A second play while B plays starts nothing: it only kills the fade where it stands.
    audio->PlayBGM(0, B, cb);
    // Had the fade gone on, the ten frames below would add 0.2 / 3 * 0.375 = 0.025 and the
    // comparison would fail.
    const float held = ch->volume;
    Frames(10, 0.02f);
    EXPECT_FLOAT_EQ(ch->volume, held);
    EXPECT_EQ(lengths.size(), 1u);
    EXPECT_EQ(ClipRefs(), 1) << "no second load";
    // Fade out: 2 s down to silence, then the channel stops and the callback comes.
    bool out = false;
    audio->PlayBGM(0, A);
    Frames(2, 0.02f);
    EXPECT_TRUE(ch->loop);
    EXPECT_EQ(ch->clip()->name(), "A");
    EXPECT_EQ(ClipRefs(), 1) << "B's reference went back when A arrived";
    // 110 frames are 2.2 s, a little more than the 2 s fade, so the stop and the callback have
    // both happened by the time of the checks.
    audio->FadeOutBGM(0, Action([&] { out = true; }));
    Frames(110, 0.02f);
    EXPECT_TRUE(out);
    EXPECT_FALSE(ch->isPlaying());
    EXPECT_FLOAT_EQ(ch->volume, 0);
}

TEST_F(AudioManagerTest, OnlyTheNewestMusicRequestOfAChannelPlays) {
    audio->Init();
    // B is asked for while A is still loading: A must not end up playing.
    audio->PlayBGM(0, A);
    // No frame runs between the two requests, so both loads are still open and the order of the
    // calls decides, not the order of arrival.
    audio->PlayBGM(0, B);
    Frames(3);
    engine::AudioSource* ch = audio->bgmChannel(0);
    ASSERT_NE(ch->clip(), nullptr);
    EXPECT_EQ(ch->clip()->name(), "B");
    EXPECT_EQ(audio->refMusicName, B);
    EXPECT_EQ(ClipRefs(), 1) << "the unwanted arrival gave its reference back";
    // The other channel does not take channel 0's music as its own.
    audio->PlayBGM(1, B);
    Frames(3);
    ASSERT_NE(audio->bgmChannel(1)->clip(), nullptr);
    EXPECT_EQ(audio->bgmChannel(1)->clip()->name(), "B");
    // Out of range: ignored.
    audio->PlayBGM(2, A);
    // 2 and -1 lie just outside the two channels, 0 and 1. The count staying at 2, one reference
    // for each channel, shows that neither call loaded anything.
    audio->PauseBGM(-1, A);
    Frames(2);
    EXPECT_EQ(ClipRefs(), 2);
}

TEST_F(AudioManagerTest, ChannelClipReferencesStayBalanced) {
    audio->Init();
    // Both calls come before any frame, so the second one meets a load that is still under way and
    // must join it instead of taking another reference.
    EXPECT_EQ(audio->PlayLoopAudio(A, 1), 1);
    EXPECT_EQ(audio->PlayLoopAudio(A, 1), 1);
    Frames(2);
    EXPECT_TRUE(audio->loopChannel()->isPlaying());
    EXPECT_TRUE(audio->loopChannel()->loop);
    EXPECT_EQ(ClipRefs(), 1) << "the same path is loaded once";
    audio->StopLoopAudio(1);
    EXPECT_FALSE(audio->loopChannel()->isPlaying());
    EXPECT_EQ(ClipRefs(), 0);
    // The rule that a path is loaded once must not outlive the stop, or this call would be taken
    // for a repeat and stay silent.
    audio->PlayLoopAudio(A, 1);
    Frames(2);
    EXPECT_TRUE(audio->loopChannel()->isPlaying()) << "plays again after a stop";
    audio->StopLoopAudio(1);
    // Speech holds its clip's reference like every channel, and gives it back on stop.
    audio->PlayAudioSpeech(B, 0.3f);
    Frames(2);
    EXPECT_TRUE(audio->speechChannel()->isPlaying());
    EXPECT_EQ(ClipRefs(), 1);
    audio->StopSpeech();
    EXPECT_EQ(ClipRefs(), 0);
    // The 2D one-shot channel: the new clip's reference replaces the old one.
    audio->PlayAudio2D(C, 0.5f);
    Frames(2);
    // The old reference is given back when A takes over from C; without that the count would be 2.
    audio->PlayAudio2D(A, 0.5f);
    Frames(2);
    EXPECT_EQ(ClipRefs(), 1);
    EXPECT_FLOAT_EQ(audio->audio2D()->volume, 0.5f);
    audio->PlayAudioOverride2D(B, 1);
    Frames(2);
    EXPECT_TRUE(audio->overrideChannel()->isPlaying());
    audio->StopAudioOverride2D();
    EXPECT_FALSE(audio->overrideChannel()->isPlaying());
}

TEST_F(AudioManagerTest, PositionalOneShotsAreLimitedPerClipAndByRunningCount) {
    audio->Init();
    EXPECT_NE(audio->PlayAudio3D(A, {1, 2, 3}), nullptr);
    engine::AudioSource* second = audio->PlayAudio3D(A, {});
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(audio->PlayAudio3D(A, {}), nullptr) << "two of one clip at most";
    EXPECT_EQ(audio->ClipRunningCount(A), 2);
    // Once one has finished and a sweep has run, it plays again.
    second->Stop();
    Frames(1);
    EXPECT_EQ(audio->ClipRunningCount(A), 1);
    EXPECT_NE(audio->PlayAudio3D(A, {}), nullptr);

    // Lifts the limit per clip out of the way, leaving the limit on running sounds to be tested.
    // Two sounds of A run already, so the loop adds ten of B.
    audio->maxCountPerClip = 100;
    while (audio->runningCount() < 12) ASSERT_NE(audio->PlayAudio3D(B, {}), nullptr);
    EXPECT_EQ(audio->PlayAudio3D(B, {}), nullptr) << "group -1 has played and 12 run";
    EXPECT_NE(audio->PlayAudio3D(B, {}, false, 0), nullptr) << "group 0 is never limited";
    EXPECT_NE(audio->PlayAudio3D(B, {}, false, 7), nullptr) << "a group that never played";
    EXPECT_EQ(audio->PlayAudio3D(B, {}, false, 7), nullptr);
    // The twelve are the two of A and ten of B played without a group argument, which count as
    // group -1. The extra sounds of groups 0 and 7 run too but do not add to it.
    EXPECT_EQ(audio->GroupRunningCount(-1), 12);
    EXPECT_EQ(audio->GroupRunningCount(0), 0) << "group 0 is not counted";
}

TEST_F(AudioManagerTest, TheSweepReleasesEachSoundAfterItsLength) {
    audio->Init();
    engine::AudioSource* c = audio->PlayAudio3D(C, {5, 0, 0});  // 0.5 s
    engine::AudioSource* a = audio->PlayAudio3D(A, {});         // 1 s
    ASSERT_TRUE(c && a);
    EXPECT_EQ(c->transform()->position(), (engine::Vector3{5, 0, 0}));
    EXPECT_EQ(c->transform()->parent()->gameObject()->name(), "AudioPool");
    EXPECT_EQ(ClipRefs(), 2);
    struct Step {
        int frames;
        size_t running;
        int refs;
    };
    // Frames of 0.1 s; a sound is released by the first sweep that finds it silent.
    const Step steps[] = {{4, 2, 2}, {2, 1, 1}, {5, 0, 0}};
    // The steps add up: after 0.4 s both sounds run, after 0.6 s C with its 0.5 s is gone, after
    // 1.1 s A with its 1 s is gone too. No check falls on the exact end of a clip.
    for (const Step& s : steps) {
        Frames(s.frames, 0.1f);
        EXPECT_EQ(audio->runningCount(), s.running);
        EXPECT_EQ(ClipRefs(), s.refs);
    }
    EXPECT_EQ(audio->ClipRunningCount(C), 0);
    // The pooled source is used again.
    EXPECT_EQ(audio->PlayAudio3D(B, {}), a);
    // A loop runs until the scripts stop it; a paused sweep releases nothing.
    audio->PlayAudio3D(C, {}, true);
    audio->pauseUpdate = true;
    audio->PlayAudio3D(A, {})->Stop();
    // 3 s is longer than B's 2 s, so B ends during the pause. Its entry, the stopped A and the
    // loop still make three.
    Frames(30, 0.1f);
    EXPECT_EQ(audio->runningCount(), 3u);
    audio->pauseUpdate = false;
    // A single sweep clears both silent entries at once and leaves the loop.
    Frames(1, 0.1f);
    EXPECT_EQ(audio->runningCount(), 1u);
}

TEST_F(AudioManagerTest, AMissingClipTakesAnEntryButGivesBackNoReference) {
    audio->Init();
    engine::AudioSource* s = audio->PlayAudio3D("Assets/Art/Audio/none.ogg", {});
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->isPlaying());
    // A is played before the sweep so that there is a real reference to lose: a wrong release for
    // the failed entry would bring the count to 0.
    ASSERT_NE(audio->PlayAudio3D(A, {}), nullptr);
    EXPECT_EQ(ClipRefs(), 1);
    Frames(1);
    EXPECT_EQ(audio->runningCount(), 1u);
    EXPECT_EQ(ClipRefs(), 1) << "the failed play released nothing it had not taken";
}

TEST_F(AudioManagerTest, SceneAmbienceStartsWithItsComponent) {
    audio->Init();
    engine::GameObject* go = engine::GameObject::Create("waterfall");
    go->transform()->SetPosition({3, 0, 4});
    // The fields are filled in after the component is added but before the first frame, which is
    // when it starts and reads them.
    auto* src = go->AddComponent<Audio3DSource>();
    src->sourceType = Audio3DSource::AudioSourceType::Fall;
    src->audioPath = A;
    src->loop = true;
    Frames(3);
    EXPECT_TRUE(audio->cityFallChannel()->isPlaying());
    EXPECT_EQ(audio->cityFallChannel()->transform()->position(), (engine::Vector3{3, 0, 4}));
    // The channel belongs to the manager and outlives the object. Destroying the component must
    // therefore stop it and clear its clip, and at once, since no frame runs before the checks.
    engine::DestroyImmediate(go);
    EXPECT_FALSE(audio->cityFallChannel()->isPlaying());
    EXPECT_EQ(audio->cityFallChannel()->clip(), nullptr);

    engine::GameObject* empty = engine::GameObject::Create("silent");
    // With no path set the component only logs, naming its object so that it can be found in the
    // scene.
    empty->AddComponent<Audio3DSource>();
    Frames(1);
    EXPECT_TRUE(log.Contains("AudioPath is empty silent"));
}

}  // namespace
}  // namespace corva
