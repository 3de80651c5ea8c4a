/*
 * Gives Lua the clip class, the rolloff modes and the audio source. Only the clip's members are
 * listed here; those of AudioSource come from its Describe function, so script-facing changes to
 * it belong there.
 */
#include "engine/audio/audio_bind.h"

#include "engine/audio/audio_source.h"
#include "lua/binder.h"
#include "lua/describe.h"

namespace engine {

void BindAudioTypes(lua::Module& m) {
    lua::Class<AudioClip>(m, "AudioClip")
        .Base<Object>()
        .Field("length", &AudioClip::length)
        .Field("frequency", &AudioClip::frequency)
        .Field("channels", &AudioClip::channels);
    lua::Enum(m, "AudioRolloffMode",
              {{"Logarithmic", AudioRolloffMode::Logarithmic},
               {"Linear", AudioRolloffMode::Linear},
               {"Custom", AudioRolloffMode::Custom}});
    lua::BindType<AudioSource>(m);
}

}  // namespace engine
