/*
 * Plays the client's music, speech, effects and city ambience, and keeps count of the clip
 * references they use. Fixed channels made by Init load through LoadForChannel, where the latest
 * request on a channel wins, and CacheNewPlayingPath swaps the old clip's reference for the new
 * one's. Positional one-shots instead load at once, play on pooled copies of a template source and
 * are counted until Update sweeps the finished ones. Init has to run first: before it the channels
 * are null and no sound plays. Audio3DSource passes its path and position to one of three shared
 * ambience channels.
 */
#include "client/audio/audio_manager.h"

#include <algorithm>

#include "client/content/resource_helper.h"
#include "client/core/update_registration.h"
#include "engine/assets/component_types.h"
#include "engine/audio/audio_types.h"
#include "engine/core/log.h"
#include "engine/math/animation_curve.h"

namespace corva {

namespace {
// Both fades are linear: 1.5 s into a fade-in the channel stands at half its music volume, as it
// does 1 s into a fade-out.
constexpr float kFadeInSeconds = 3;
constexpr float kFadeOutSeconds = 2;
}  // namespace

AudioManager::AudioManager()
    : audioPool(nullptr, nullptr, [](const std::unique_ptr<RunningAudio>&) {
          // A new pool entry has no source yet. PlayAudio3D gives it one on first use, and the
          // entry keeps it when it goes back to the pool.
          return std::make_unique<RunningAudio>();
      }) {
    audioSourcePlayingPath.reserve(16);
}

// Creates a child object with a source and enters it in audioSourcePlayingPath with an empty
// state, meaning no clip held and no load under way. The map is keyed by the source's address.
engine::AudioSource* AudioManager::MakeChannel(const char* name, engine::Transform* parent) {
    engine::GameObject* go = engine::GameObject::Create(name);
    go->transform()->SetParent(parent, false);
    auto* source = go->AddComponent<engine::AudioSource>();
    audioSourcePlayingPath[source] = {};
    return source;
}

void AudioManager::Init() {
    // _transPool is set near the end of Init and doubles as the mark that it has run, so a second
    // call makes no second set of channels. OnDispose tests the same mark.
    if (_transPool) return;
    engine::GameObject* root = engine::GameObject::Create("Audios");
    root_ = root;
    engine::Transform* parent = root->transform();
    for (int i = 0; i < 2; ++i) {
        const std::string name = "AudioBGM" + std::to_string(i);
        engine::AudioSource* s = MakeChannel(name.c_str(), parent);
        s->loop = true;
        s->volume = volumeScaleBGM;
        _audioBGM[i] = s;
        tweenerBGM[i] = {};
    }
    auto flat = [&](const char* name, bool playOnAwake) {
        engine::AudioSource* s = MakeChannel(name, parent);
        s->volume = volumeScale2D;
        s->playOnAwake = playOnAwake;
        return s;
    };
    _audioSpeech = flat("AudioSpeech", false);
    _audio2D = flat("Audio2D", true);
    _loopAudio2D = flat("loopAudio2D", true);
    // Ambience sources are fully spatial and fade linearly between the two distances, which are
    // taken from the fields once, at this point.
    auto positional = [&](const char* name, int minD, int maxD) {
        engine::AudioSource* s = MakeChannel(name, parent);
        s->volume = volumeScale3D;
        s->spatialBlend = 1;
        s->minDistance = static_cast<float>(minD);
        s->maxDistance = static_cast<float>(maxD);
        s->rolloffMode = engine::AudioRolloffMode::Linear;
        return s;
    };
    _cityFallAudio3D = positional("CityFallAudio2D", cityFallMinDistance, cityFallMaxDistance);
    _cityRiverAudio3D = positional("CityRiverAudio2D", cityRiverMinDistance, cityRiverMaxDistance);
    _cityVornAudio3D = positional("CityVornAudio3D", cityVornMinDistance, cityVornMaxDistance);
    engine::AudioSource* over = flat("overrideAudio", false);
    over->loop = false;
    _overrideaudio2D = over;

    // The template for one-shots: PlayAudio3D copies its game object and does not play this source
    // itself.
    engine::AudioSource* t = MakeChannel("Audio3D", parent);
    t->minDistance = 1;
    t->maxDistance = static_cast<float>(maxDistance);
    t->volume = volumeScale3D;
    t->spatialBlend = 1;
    t->rolloffMode = engine::AudioRolloffMode::Custom;
    // The first two numbers of a key are time and value, so the volume falls from full at 0 to
    // half at 0.8 and to silence at 1. The zero slopes flatten the curve at each key.
    t->SetCustomCurve(engine::AudioSourceCurveType::CustomRolloff,
                      engine::AnimationCurve{{0, 1, 0, 0}, {0.8f, 0.5f, 0, 0}, {1, 0, 0, 0}});
    _audio3D = t;
    _trans3d = t->transform();
    _sourcePrefab = t->gameObject();

    engine::GameObject* pool = engine::GameObject::Create("AudioPool");
    pool->transform()->SetParent(parent, false);
    _transPool = pool->transform();
    engine::DontDestroyOnLoad(root);
    // OnDispose has to build the same method and object pair to take this delegate out again.
    UpdateRegistration::AddUpdateDelegate(Action::Bind<&AudioManager::Update>(this));
}

void AudioManager::OnDispose() {
    if (_transPool)
        UpdateRegistration::RemoveUpdateDelegate(Action::Bind<&AudioManager::Update>(this));
    // The fades' callbacks hold this manager's address, so they must not outlive it.
    for (auto& t : tweenerBGM) t.Kill();
}

// Gives null for an index other than 0 or 1 as well as for a channel not made yet, so callers need
// one null test and no range check.
engine::AudioSource* AudioManager::bgmChannel(int index) const {
    return index >= 0 && index < 2 ? _audioBGM[index].get() : nullptr;
}

// An empty string means that the channel holds no clip. The lookup uses find, so asking about an
// unknown source adds no entry.
std::string AudioManager::PlayingPath(const engine::AudioSource* channel) const {
    auto it = audioSourcePlayingPath.find(channel);
    return it == audioSourcePlayingPath.end() ? std::string() : it->second.path;
}

int AudioManager::ClipRunningCount(const std::string& path) const {
    auto it = clipRunningCount.find(path);
    return it == clipRunningCount.end() ? 0 : it->second;
}

int AudioManager::GroupRunningCount(int group) const {
    auto it = groupRunningCount.find(group);
    return it == groupRunningCount.end() ? 0 : it->second;
}

// An empty path stands for no reference held, which lets callers pass a channel's former path
// without checking it.
void AudioManager::ReleaseClip(const std::string& path) {
    if (!path.empty()) ResourceHelper::GetInstance()->RemoveRefWithResPath(path);
}

// Takes over the reference the load has just taken and gives back the one for the clip before it.
// Loading the same path again also balances: the count goes from 1 to 2 with the load and back to
// 1 here. An empty path just lets go of the old clip.
void AudioManager::CacheNewPlayingPath(engine::AudioSource* channel, const std::string& path) {
    ChannelState& st = audioSourcePlayingPath[channel];
    ReleaseClip(st.path);
    st.path = path;
}

// The last request on a channel wins. If A is asked for as request 1 and B as request 2, a late A
// finds the channel at 2, does not match and is put on staleClips_, while B reaches onClip
// whichever arrives first.
void AudioManager::LoadForChannel(engine::AudioSource* channel, const std::string& path,
                                  std::function<void(engine::AudioClip*)> onClip) {
    ChannelState& st = audioSourcePlayingPath[channel];
    // The same clip already on its way: that load will do.
    if (st.loading && st.pending == path) return;
    const uint64_t request = ++st.request;
    st.loading = true;
    st.pending = path;
    // The callback may run much later, so it holds a Ref, which can tell that the source is gone,
    // and looks the state up again instead of keeping st.
    engine::Ref<engine::AudioSource> ch(channel);
    ResourceHelper::GetInstance()->LoadAsync<engine::AudioClip>(
        path, [this, ch, request, path, onClip = std::move(onClip)](engine::AudioClip* clip,
                                                                    engine::AssetBundle*) {
            auto it = audioSourcePlayingPath.find(ch.get());
            const bool current =
                ch && it != audioSourcePlayingPath.end() && it->second.request == request;
            // Cleared before the clip is tested, so that after a failed load the same path can be
            // asked for again. On such a failure onClip does not run and the channel keeps its old
            // clip and path.
            if (current) it->second.loading = false;
            if (!clip) return;
            // A newer request on this channel, or the channel gone: this clip is not wanted.
            // Its reference goes back at the next frame, once the loads arriving with it (of
            // the same bundle, perhaps) have taken theirs.
            if (!current) {
                staleClips_.push_back(path);
                return;
            }
            onClip(clip);
        });
}

// The load itself goes on. Raising the request number makes its result stale, so the clip is
// handed back by a later Update instead of being played.
void AudioManager::CancelLoad(engine::AudioSource* channel) {
    ChannelState& st = audioSourcePlayingPath[channel];
    ++st.request;
    st.loading = false;
}

// ---- volumes ----

void AudioManager::SetMusicChannelVolume(int index, float fade) {
    // The three factors multiply: a setting of 0.5, a scale of 0.8 and a fade halfway at 0.5 give
    // a volume of 0.2.
    if (engine::AudioSource* s = bgmChannel(index))
        s->volume = volumeSettingBGM * volumeScaleBGM * fade;
}

// Takes a percentage, so 50 becomes a setting of 0.5. Both channels are set as if no fade were
// running; a fade under way writes its own value again at its next step.
void AudioManager::SetMusicVolume(float percent) {
    volumeSettingBGM = percent * 0.01f;
    for (int i = 0; i < 2; ++i) SetMusicChannelVolume(i, 1);
}

// This is the present volume of channel 0, with scale and fade in it, and not the percentage given
// to SetMusicVolume.
float AudioManager::GetMusicVolume() const {
    engine::AudioSource* s = bgmChannel(0);
    return s ? s->volume : 0;
}

// One percentage serves flat and positional sound alike. One-shots already playing on pooled
// sources keep the volume they started with, as PlayAudio3D sets it per sound.
void AudioManager::SetEffectVolume(float percent) {
    volumeSetting2D = volumeSetting3D = percent * 0.01f;
    const float v2 = volumeSetting2D * volumeScale2D;
    const float v3 = volumeSetting3D * volumeScale3D;
    for (engine::AudioSource* s : {_audio2D.get(), _audioSpeech.get(), _overrideaudio2D.get()})
        if (s) s->volume = v2;
    for (engine::AudioSource* s :
         {_audio3D.get(), _cityFallAudio3D.get(), _cityRiverAudio3D.get(), _cityVornAudio3D.get()})
        if (s) s->volume = v3;
    if (_loopAudio2D) _loopAudio2D->volume = volumeSetting2D * volumeScale3D;
}

// ---- music ----

void AudioManager::PlayBGM(int index, const std::string& path, LengthCallback nextBgmCall) {
    // Recorded here and not in _PlayBGM, so that PlayCGBGM, which calls _PlayBGM directly, leaves
    // bgmPath at the piece last asked for through this method.
    bgmPath = path;
    _PlayBGM(index, path, std::move(nextBgmCall));
}

void AudioManager::_PlayBGM(int index, const std::string& path, LengthCallback nextBgmCall) {
    engine::AudioSource* ch = bgmChannel(index);
    if (!ch) return;
    tweenerBGM[index].Kill();
    // With a callback the piece plays once, and FadeInBGM tells the callback its length; without
    // one it loops.
    ch->loop = !nextBgmCall;
    // Each channel compares with the clip it holds itself, so the other channel's music
    // never counts as already playing here.
    if (path != PlayingPath(ch)) {
        // The old piece is cut at once, with no fade-out, and the channel stays silent until the
        // new clip has loaded.
        ch->volume = 0;
        ch->Stop();
        LoadForChannel(ch, path, [this, index, path, nextBgmCall](engine::AudioClip* clip) {
            engine::AudioSource* c = bgmChannel(index);
            CacheNewPlayingPath(c, path);
            // Set when the clip is there, not when it is asked for. PauseBGM and UnPauseBGM
            // compare their path with this name, which the two channels share.
            refMusicName = path;
            c->SetClip(clip);
            FadeInBGM(index, nextBgmCall);
        });
    } else {
        // A load still under way for the channel is not wanted any more.
        CancelLoad(ch);
        // A channel already playing this clip is not restarted, and the callback is not called
        // then.
        if (!ch->isPlaying()) FadeInBGM(index, std::move(nextBgmCall));
    }
}

void AudioManager::FadeInBGM(int index, LengthCallback callback) {
    engine::AudioSource* ch = bgmChannel(index);
    if (!ch) return;
    // Two fades on one channel would both write its volume, so the earlier one goes first.
    tweenerBGM[index].Kill();
    ch->Play();
    tweenerBGM[index] =
        engine::tween::Tweens::Float(0, 1, kFadeInSeconds,
                                     [this, index](float v) { SetMusicChannelVolume(index, v); })
            .SetEase(engine::tween::Ease::Linear)
            .OnComplete([this, index] { tweenerBGM[index] = {}; });
    // Brings the volume to zero in the same call as Play, without waiting for the fade's first
    // step, so the piece does not start at the channel's former volume.
    SetMusicChannelVolume(index, 0);
    // Called as the piece starts, not when it ends, with the clip's length, or 0 if the channel
    // has no clip.
    if (callback) callback(ch->clip() ? ch->clip()->length : 0.0f);
}

void AudioManager::FadeOutBGM(int index, Action callback) {
    engine::AudioSource* ch = bgmChannel(index);
    if (!ch) return;
    tweenerBGM[index].Kill();
    tweenerBGM[index] =
        engine::tween::Tweens::Float(1, 0, kFadeOutSeconds,
                                     [this, index](float v) { SetMusicChannelVolume(index, v); })
            .SetEase(engine::tween::Ease::Linear)
            .OnComplete([this, index, callback] {
                tweenerBGM[index] = {};
                // Looked up again because two seconds have passed since the fade began. Clip and
                // path stay with the channel, so playing the same path later needs no load and
                // just fades in.
                if (engine::AudioSource* c = bgmChannel(index)) c->Stop();
                if (callback) callback();
            });
}

void AudioManager::PauseBGM(int index, const std::string& path) {
    engine::AudioSource* ch = bgmChannel(index);
    if (ch && path == refMusicName && ch->isPlaying()) ch->Pause();
}

void AudioManager::UnPauseBGM(int index, const std::string& path) {
    engine::AudioSource* ch = bgmChannel(index);
    if (ch && path == refMusicName && !ch->isPlaying()) ch->UnPause();
}

void AudioManager::StopBGM() {
    for (auto& ch : _audioBGM)
        if (ch) ch->Stop();
}

void AudioManager::PlayCGBGM(const std::string& path) {
    // Uses channel 0, and the null callback makes the piece loop.
    _PlayBGM(0, path, nullptr);
}

void AudioManager::StopCGBGM() {
    FadeOutBGM(0, nullptr);
}

// ---- 2D channels ----

void AudioManager::PlayAudioSpeech(const std::string& path, float) {
    if (!_audioSpeech) return;
    LoadForChannel(_audioSpeech.get(), path, [this, path](engine::AudioClip* clip) {
        // Speech keeps the clip reference like the other channels, so it is given back.
        CacheNewPlayingPath(_audioSpeech.get(), path);
        _audioSpeech->SetClip(clip);
        _audioSpeech->Play();
    });
}

void AudioManager::StopSpeech() {
    if (!_audioSpeech) return;
    _audioSpeech->Stop();
    // The clip comes off the source before its reference is given back, so the source does not
    // point at an asset that may then be unloaded.
    _audioSpeech->SetClip(nullptr);
    CacheNewPlayingPath(_audioSpeech.get(), {});
}

void AudioManager::PlayAudio2D(const std::string& path, float volume) {
    if (!_audio2D) return;
    LoadForChannel(_audio2D.get(), path, [this, path, volume](engine::AudioClip* clip) {
        CacheNewPlayingPath(_audio2D.get(), path);
        _audio2D->volume = volumeSetting2D * volume;
        // The clip goes in as an argument, so the channel's own clip is left unset; the path is
        // still recorded, to keep track of the reference.
        _audio2D->PlayOneShot(clip);
    });
}

void AudioManager::PlayAudioOverride2D(const std::string& path, float volume) {
    if (!_overrideaudio2D) return;
    LoadForChannel(_overrideaudio2D.get(), path, [this, path, volume](engine::AudioClip* clip) {
        CacheNewPlayingPath(_overrideaudio2D.get(), path);
        _overrideaudio2D->SetClip(clip);
        _overrideaudio2D->volume = volumeSetting2D * volume;
        _overrideaudio2D->Play();
    });
}

// Clip and reference stay with the channel until the next override replaces them.
void AudioManager::StopAudioOverride2D() {
    if (_overrideaudio2D) _overrideaudio2D->Stop();
}

int AudioManager::PlayLoopAudio(const std::string& path, float volume) {
    // A path already held by the channel counts as playing and is not started over. StopLoopAudio
    // empties the path, after which the same loop can be started again.
    if (!_loopAudio2D || PlayingPath(_loopAudio2D.get()) == path) return 1;
    LoadForChannel(_loopAudio2D.get(), path, [this, path, volume](engine::AudioClip* clip) {
        CacheNewPlayingPath(_loopAudio2D.get(), path);
        _loopAudio2D->SetClip(clip);
        _loopAudio2D->volume = volumeSetting2D * volume;
        _loopAudio2D->loop = true;
        _loopAudio2D->Play();
    });
    return 1;
}

void AudioManager::StopLoopAudio(int) {
    if (!_loopAudio2D) return;
    if (_loopAudio2D->isPlaying()) _loopAudio2D->Stop();
    _loopAudio2D->SetClip(nullptr);
    // Without this a load still under way would start the loop after it had been stopped.
    CancelLoad(_loopAudio2D.get());
    CacheNewPlayingPath(_loopAudio2D.get(), {});
}

// ---- city ambience ----

void AudioManager::PlayAmbience(engine::AudioSource* channel, const std::string& path,
                                engine::Vector3 pos, bool loop, float volume) {
    if (!channel) return;
    // The Ref is what the callback uses later; LoadForChannel has already checked that the source
    // still exists when it runs the callback.
    engine::Ref<engine::AudioSource> ch(channel);
    LoadForChannel(channel, path, [this, ch, path, pos, loop, volume](engine::AudioClip* clip) {
        CacheNewPlayingPath(ch.get(), path);
        ch->SetClip(clip);
        ch->loop = loop;
        ch->volume = volume;
        ch->Play();
        ch->transform()->SetPosition(pos);
    });
}

void AudioManager::PlayCityFallAndRiverAudio(const std::string& pathFall,
                                             engine::Vector3 positionFall,
                                             const std::string& pathRiver,
                                             engine::Vector3 positionRiver, float volume) {
    // The extra volume applies to the fall alone: with a scale of 0.8, a setting of 0.5 and a
    // volume of 0.5, the fall plays at 0.2 and the river at 0.4.
    const float v = volumeScale3D * volumeSetting3D;
    PlayAmbience(_cityFallAudio3D.get(), pathFall, positionFall, true, v * volume);
    PlayAmbience(_cityRiverAudio3D.get(), pathRiver, positionRiver, true, v);
}

void AudioManager::PlayCityFallAudio(const std::string& pathFall, engine::Vector3 positionFall,
                                     bool loop) {
    PlayAmbience(_cityFallAudio3D.get(), pathFall, positionFall, loop,
                 volumeScale3D * volumeSetting3D);
}

void AudioManager::PlayCityRiverAudio(const std::string& pathRiver, engine::Vector3 positionRiver,
                                      bool loop) {
    PlayAmbience(_cityRiverAudio3D.get(), pathRiver, positionRiver, loop,
                 volumeScale3D * volumeSetting3D);
}

void AudioManager::PlayVornAudio3D(const std::string& path, engine::Vector3 position, bool loop) {
    PlayAmbience(_cityVornAudio3D.get(), path, position, loop, volumeScale3D * volumeSetting3D);
}

// The recorded path and its reference stay until the channel's next clip replaces them in
// CacheNewPlayingPath.
void AudioManager::StopAndClear(engine::AudioSource* channel) {
    if (!channel) return;
    if (channel->isPlaying()) channel->Stop();
    channel->SetClip(nullptr);
}

void AudioManager::StopCityFallAndRiverAudio() {
    StopCityFallAudio();
    StopRiverAudio();
}

void AudioManager::StopCityFallAudio() {
    StopAndClear(_cityFallAudio3D.get());
}

void AudioManager::StopRiverAudio() {
    StopAndClear(_cityRiverAudio3D.get());
}

void AudioManager::StopVornAudio3D() {
    StopAndClear(_cityVornAudio3D.get());
}

// ---- positional one-shots ----

engine::AudioSource* AudioManager::PlayAudio3D(const std::string& path, engine::Vector3 position,
                                               bool isLoop, int logicGroup) {
    if (!_audio3D || !_transPool) return nullptr;
    // With a limit of 3, a fourth copy of a clip is refused while three are counted. Group 0 means
    // no group: such sounds are held by this limit but not by the one on the next line.
    if (ClipRunningCount(path) >= maxCountPerClip) return nullptr;
    if (logicGroup != 0 && static_cast<int>(runningAudio.size()) >= maxRunningAudio &&
        groupRunningCount.count(logicGroup) != 0)
        return nullptr;
    // Loads synchronously, unlike the channels, because the source is returned to the caller
    // already playing.
    engine::AudioClip* clip = ResourceHelper::GetInstance()->Load<engine::AudioClip>(path);
    std::unique_ptr<RunningAudio> entry = audioPool.Get();
    if (!entry->source) {
        engine::GameObject* go =
            engine::GameObject::Instantiate(_sourcePrefab.get(), _transPool.get(), false);
        entry->source = go->GetComponent<engine::AudioSource>();
        if (!entry->source) {
            // The audio types were never registered, so the copy came without its source.
            engine::Log::Error("PlayAudio3D: the positional source template has no AudioSource");
            engine::DestroyImmediate(go);
            return nullptr;
        }
    }
    engine::AudioSource* s = entry->source.get();
    entry->path = path;
    entry->logicGroup = logicGroup;
    // A clip that did not load took no reference, so the sweep must give none back.
    entry->clipHeld = clip != nullptr;
    s->SetClip(clip);
    s->loop = isLoop;
    s->volume = volumeScale3D * volumeSetting3D;
    s->Play();
    s->transform()->SetPosition(position);
    runningAudio.push_back(std::move(entry));
    // Counted after the last early return, so each entry in runningAudio has one count for Update
    // to take off again.
    ++clipRunningCount[path];
    if (logicGroup != 0) ++groupRunningCount[logicGroup];
    // Stopping this source is how a looping sound ends, since Update sweeps what no longer plays.
    // After the sweep the source may serve another sound, so a caller should not hold on to it.
    return s;
}

void AudioManager::Update() {
    // Done before the pause test, so references of unwanted clips go back even while pauseUpdate
    // holds the sweep.
    for (const std::string& path : staleClips_) ReleaseClip(path);
    staleClips_.clear();
    if (pauseUpdate) return;
    bool any = false;
    for (auto& entry : runningAudio) {
        engine::AudioSource* s = entry->source.get();
        if (s && s->isPlaying()) continue;
        if (s) s->Stop();
        if (entry->logicGroup != 0) --groupRunningCount[entry->logicGroup];
        --clipRunningCount[entry->path];
        if (entry->clipHeld) ReleaseClip(entry->path);
        entry->clipHeld = false;
        // The move leaves a null in the vector, and the nulls are erased after the loop, so that
        // the vector does not change while it is being walked.
        audioPool.Release(std::move(entry));
        any = true;
    }
    if (any) std::erase_if(runningAudio, [](const auto& e) { return !e; });
}

// ---- scene ambience ----

void Audio3DSource::Start() {
    if (audioPath.empty()) {
        engine::Log::Warning("AudioPath is empty " + gameObject()->name());
        return;
    }
    PlayAudio();
}

// Plays at audioRoot if one is set, otherwise at the component's own object. There is one channel
// per source type, so a second River source takes the channel over from the first and moves it to
// its own position.
void Audio3DSource::PlayAudio() {
    engine::GameObject* at = audioRoot ? audioRoot.get() : gameObject();
    const engine::Vector3 pos = at->transform()->position();
    AudioManager* audio = AudioManager::GetInstance();
    switch (sourceType) {
        case AudioSourceType::River:
            audio->PlayCityRiverAudio(audioPath, pos, loop);
            break;
        case AudioSourceType::Fall:
            audio->PlayCityFallAudio(audioPath, pos, loop);
            break;
        default:
            audio->PlayVornAudio3D(audioPath, pos, loop);
            break;
    }
}

// Stops the channel shared by this source type, even if another component started the sound on it.
void Audio3DSource::StopAudio() {
    AudioManager* audio = AudioManager::GetInstance();
    switch (sourceType) {
        case AudioSourceType::River:
            audio->StopRiverAudio();
            break;
        case AudioSourceType::Fall:
            audio->StopCityFallAudio();
            break;
        default:
            audio->StopVornAudio3D();
            break;
    }
}

void Audio3DSource::OnDestroy() {
    // The tests come first because GetInstance could otherwise bring the manager into being during
    // shutdown just to stop it.
    if (AudioManager::IsCreated() && !AllSingleton::disposing()) StopAudio();
}

void RegisterAudioTypes() {
    // The engine qualifier matters: without it this function would call itself. The engine's audio
    // types are needed for PlayAudio3D's copies to come with their source.
    engine::RegisterAudioTypes();
    engine::ComponentTypes::Register<Audio3DSource>();
}

}  // namespace corva
