// The scripts' view of the audio manager and the scene ambience component.

#include "client/audio/audio_manager.h"
#include "lua/binder.h"
#include "lua/describe.h"
#include "lua/value.h"

namespace corva {

namespace {
// An absent script function has to become a null callback, not a wrapper around nothing: _PlayBGM
// loops the channel exactly when its callback is empty, and FadeInBGM calls whatever is set.
AudioManager::LengthCallback Length(const lua::Function<void(float)>& f) {
    if (!f) return nullptr;
    return AudioManager::LengthCallback(f);
}
// The same conversion for callbacks without an argument. FadeOutBGM tests the result before
// calling it at the end of the fade.
Action Plain(const lua::Function<void()>& f) {
    if (!f) return nullptr;
    return Action(f);
}
}  // namespace

// The quoted names are what scripts call, so renaming a C++ member is harmless to them while
// changing a string is not. Methods whose signature suits the binder go in by pointer; lambdas
// stand where a callback, an enum or a shorter argument list has to be adapted.
void AudioManager::Bind(lua::Module& m) {
    using A = AudioManager;
    using S = const std::string&;
    using V = engine::Vector3;
    using F = lua::Function<void(float)>;
    // PlayAudio3D is entered with two, three and four arguments, because default arguments do not
    // travel through a member pointer. The fields are written straight, with no setter run: a new
    // volume scale or setting is heard when a later call next computes a volume, and the city
    // distances and maxDistance are read by Init, so a script has to set them before calling it.
    lua::Class<A>(m, "AudioManager")
        .Static("GetInstance", &A::GetInstance)
        .Method("Init", &A::Init)
        .Method("Update", &A::Update)
        .Method("SetMusicVolume", &A::SetMusicVolume)
        .Method("GetMusicVolume", &A::GetMusicVolume)
        .Method("SetEffectVolume", &A::SetEffectVolume)
        .Method("PlayBGM", [](A& a, int i, S p, const F& f) { a.PlayBGM(i, p, Length(f)); })
        .Method("_PlayBGM", [](A& a, int i, S p, const F& f) { a._PlayBGM(i, p, Length(f)); })
        .Method("FadeInBGM", [](A& a, int i, const F& f) { a.FadeInBGM(i, Length(f)); })
        .Method("FadeOutBGM",
                [](A& a, int i, const lua::Function<void()>& f) { a.FadeOutBGM(i, Plain(f)); })
        .Method("PauseBGM", &A::PauseBGM)
        .Method("UnPauseBGM", &A::UnPauseBGM)
        .Method("StopBGM", &A::StopBGM)
        .Method("PlayCGBGM", &A::PlayCGBGM)
        .Method("StopCGBGM", &A::StopCGBGM)
        .Method("PlayAudioSpeech", &A::PlayAudioSpeech)
        .Method("StopSpeech", &A::StopSpeech)
        .Method("PlayAudio2D", &A::PlayAudio2D)
        .Method("PlayAudioOverride2D", &A::PlayAudioOverride2D)
        .Method("StopAudioOverride2D", &A::StopAudioOverride2D)
        .Method("PlayLoopAudio", &A::PlayLoopAudio)
        .Method("StopLoopAudio", &A::StopLoopAudio)
        .Method("PlayCityFallAndRiverAudio", &A::PlayCityFallAndRiverAudio)
        .Method("PlayCityFallAudio", &A::PlayCityFallAudio)
        .Method("PlayCityRiverAudio", &A::PlayCityRiverAudio)
        .Method("PlayVornAudio3D", &A::PlayVornAudio3D)
        .Method("StopCityFallAndRiverAudio", &A::StopCityFallAndRiverAudio)
        .Method("StopCityFallAudio", &A::StopCityFallAudio)
        .Method("StopRiverAudio", &A::StopRiverAudio)
        .Method("StopVornAudio3D", &A::StopVornAudio3D)
        .Method("PlayAudio3D", [](A& a, S p, V pos) { return a.PlayAudio3D(p, pos); })
        .Method("PlayAudio3D",
                [](A& a, S p, V pos, bool loop) { return a.PlayAudio3D(p, pos, loop); })
        .Method("PlayAudio3D", [](A& a, S p, V pos, bool loop,
                                  int group) { return a.PlayAudio3D(p, pos, loop, group); })
        .Method("PlayHitAudio",
                [](A& a, V p, int hit, int mat) {
                    // Scripts hand over both kinds as plain ints; the numbers are expected to be
                    // those of the two enums registered below.
                    a.PlayHitAudio(p, static_cast<HitAudioType>(hit), static_cast<HitMatType>(mat));
                })
        .Property("audio2D", &A::audio2D)
        .Field("maxCountPerClip", &A::maxCountPerClip)
        .Field("maxRunningAudio", &A::maxRunningAudio)
        .Field("minDistance", &A::minDistance)
        .Field("maxDistance", &A::maxDistance)
        .Field("cityFallMinDistance", &A::cityFallMinDistance)
        .Field("cityFallMaxDistance", &A::cityFallMaxDistance)
        .Field("cityRiverMinDistance", &A::cityRiverMinDistance)
        .Field("cityRiverMaxDistance", &A::cityRiverMaxDistance)
        .Field("cityVornMinDistance", &A::cityVornMinDistance)
        .Field("cityVornMaxDistance", &A::cityVornMaxDistance)
        .Field("volumeScaleBGM", &A::volumeScaleBGM)
        .Field("volumeScale2D", &A::volumeScale2D)
        .Field("volumeScale3D", &A::volumeScale3D)
        .Field("volumeSettingBGM", &A::volumeSettingBGM)
        .Field("volumeSetting2D", &A::volumeSetting2D)
        .Field("volumeSetting3D", &A::volumeSetting3D)
        .Field("bgmPath", &A::bgmPath)
        .Field("refMusicName", &A::refMusicName)
        .Field("pauseUpdate", &A::pauseUpdate);
    // This table is kept by hand: an enumerator added to HitAudioType stays unknown to scripts
    // until it is listed here too.
    lua::Enum(m, "HitAudioType",
              {{"Default", HitAudioType::Default},
               {"Sword", HitAudioType::Sword},
               {"Axe", HitAudioType::Axe},
               {"Hammer", HitAudioType::Hammer},
               {"Spear", HitAudioType::Spear},
               {"NumOfType", HitAudioType::NumOfType},
               {"None", HitAudioType::None}});
    lua::Enum(m, "HitMatType",
              {{"Hard", HitMatType::Hard},
               {"Soft", HitMatType::Soft},
               {"Metal", HitMatType::Metal},
               {"NumOfType", HitMatType::NumOfType}});
}

// The one entry point for the audio bindings. The manager is bound by hand above, while the
// ambience component goes through BindType.
void BindAudio(lua::Module& m) {
    AudioManager::Bind(m);
    lua::BindType<Audio3DSource>(m);
}

}  // namespace corva
