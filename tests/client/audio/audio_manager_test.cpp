// The audio manager's channel tree and its per-frame hook.

#include <gmock/gmock.h>

#include "client/audio/audio_manager.h"
#include "client/core/scheduler_service.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "support/engine_fixture.h"

namespace corva {
namespace {

class AudioManagerTest : public testing::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        SchedulerService::Clear();
    }
    void TearDown() override {
        AllSingleton::DisposeAll();
        SchedulerService::Clear();
        EngineTest::TearDown();
    }
};

TEST_F(AudioManagerTest, InitBuildsThePersistentChannelsOnceAndHooksTheFrame) {
    AudioManager* audio = AudioManager::GetInstance();
    EXPECT_FALSE(audio->initialized());
    audio->Init();
    audio->Init();
    ASSERT_TRUE(audio->initialized());
    EXPECT_EQ(SchedulerService::UpdateActions.size(), 1u);
    engine::GameObject* root = engine::GameObject::Find("Audios");
    ASSERT_NE(root, nullptr);
    std::vector<std::string> names;
    for (int i = 0; i < root->transform()->childCount(); ++i)
        names.push_back(root->transform()->GetChild(i)->gameObject()->name());
    EXPECT_THAT(names,
                ::testing::ElementsAre("AudioBGM0", "AudioBGM1", "AudioSpeech", "Audio2D",
                                       "loopAudio2D", "CityFallAudio2D", "CityRiverAudio2D",
                                       "CityVornAudio3D", "overrideAudio", "Audio3D", "AudioPool"));
    engine::SceneManager::CreateScene("next");
    EXPECT_NE(engine::GameObject::Find("Audios"), nullptr) << "survives scene loads";
    // Disposed at quit: the hook goes with it.
    AllSingleton::DisposeAll();
    EXPECT_EQ(SchedulerService::UpdateActions.size(), 0u);
}

}  // namespace
}  // namespace corva
