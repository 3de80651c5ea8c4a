#include "client/audio/audio_manager.h"

#include "client/core/update_registration.h"
#include "lua/binder.h"

namespace corva {

namespace {
// Channel objects in creation order, as the art and the scripts know them.
constexpr const char* kChannels[] = {
    "AudioBGM0",     "AudioBGM1",       "AudioSpeech",      "Audio2D",
    "loopAudio2D",   "CityFallAudio2D", "CityRiverAudio2D", "CityVornAudio3D",
    "overrideAudio", "Audio3D",         "AudioPool",
};
}  // namespace

void AudioManager::Init() {
    if (_transPool) return;
    engine::GameObject* root = engine::GameObject::Create("Audios");
    root_ = root;
    for (const char* name : kChannels) {
        engine::GameObject* go = engine::GameObject::Create(name);
        go->transform()->SetParent(root->transform(), false);
        if (std::string_view(name) == "AudioPool") _transPool = go->transform();
    }
    engine::DontDestroyOnLoad(root);
    UpdateRegistration::AddUpdateDelegate(Action::Bind<&AudioManager::Update>(this));
}

void AudioManager::Update() {
    if (pauseUpdate) return;
}

void AudioManager::OnDispose() {
    if (_transPool)
        UpdateRegistration::RemoveUpdateDelegate(Action::Bind<&AudioManager::Update>(this));
}

void AudioManager::Bind(lua::Module& m) {
    lua::Class<AudioManager>(m, "AudioManager")
        .Static("GetInstance", &AudioManager::GetInstance)
        .Method("Init", &AudioManager::Init)
        .Method("Update", &AudioManager::Update)
        .Field("pauseUpdate", &AudioManager::pauseUpdate);
}

}  // namespace corva
