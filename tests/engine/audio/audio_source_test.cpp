// Audio sources as state: playback time follows the frame clock, a clip that does not loop
// ends after its length, one-shot voices keep the source playing without changing its clip.

#include <gtest/gtest.h>

#include "engine/assets/asset.h"
#include "engine/audio/audio_source.h"
#include "engine/scene/game_object.h"
#include "support/engine_fixture.h"

namespace engine {
namespace {

class AudioSourceTest : public corva::testing::EngineTest {
  protected:
    AudioClip* Clip(float length) {
        auto* c = NewAsset<AudioClip>("clip");
        c->length = length;
        return c;
    }
    AudioSource* Source() { return GameObject::Create("src")->AddComponent<AudioSource>(); }
};

TEST_F(AudioSourceTest, AClipPlaysForItsLengthUnlessItLoops) {
    struct Case {
        bool loop;
        float after;
        bool playing;
        float time;
    };
    // Frames of 0.25 s over a 1 s clip.
    const Case cases[] = {{false, 0.5f, true, 0.5f},
                          {false, 0.75f, true, 0.75f},
                          {false, 1.0f, false, 0.0f},
                          {true, 1.0f, true, 0.0f},
                          {true, 1.25f, true, 0.25f}};
    for (const Case& c : cases) {
        AudioSource* s = Source();
        s->SetClip(Clip(1));
        s->loop = c.loop;
        s->Play();
        for (float t = 0; t < c.after - 1e-4f; t += 0.25f) s->Advance(0.25f);
        EXPECT_EQ(s->isPlaying(), c.playing) << "loop " << c.loop << " after " << c.after;
        EXPECT_FLOAT_EQ(s->time(), c.time) << "loop " << c.loop << " after " << c.after;
    }
}

TEST_F(AudioSourceTest, PauseHoldsTheTimeAndOneShotsKeepTheClip) {
    AudioSource* s = Source();
    AudioClip* music = Clip(2);
    s->SetClip(music);
    s->Play();
    s->Advance(0.5f);
    s->Pause();
    EXPECT_FALSE(s->isPlaying());
    s->Advance(1);
    EXPECT_FLOAT_EQ(s->time(), 0.5f);
    s->UnPause();
    EXPECT_TRUE(s->isPlaying());
    s->Stop();
    // A one-shot plays over an unchanged clip, for its own length.
    s->PlayOneShot(Clip(0.3f));
    EXPECT_EQ(s->clip(), music);
    EXPECT_TRUE(s->isPlaying());
    s->Advance(0.2f);
    EXPECT_TRUE(s->isPlaying());
    s->Advance(0.2f);
    EXPECT_FALSE(s->isPlaying());
    // Nothing plays without a clip; a new clip stops what played.
    AudioSource* empty = Source();
    empty->Play();
    EXPECT_FALSE(empty->isPlaying());
    s->Play();
    s->SetClip(Clip(5));
    EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioSourceTest, TheFrameClockAdvancesPlaybackAndAnInactiveSourceIsSilent) {
    AudioSource* s = Source();
    s->SetClip(Clip(0.1f));
    s->Play();
    Frames(3, 0.02f);
    EXPECT_TRUE(s->isPlaying());
    Frames(3, 0.02f);
    EXPECT_FALSE(s->isPlaying()) << "ended after its 0.1 s";
    s->Play();
    s->gameObject()->SetActive(false);
    EXPECT_FALSE(s->isPlaying());
}

}  // namespace
}  // namespace engine
