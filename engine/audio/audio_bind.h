#pragma once
// The audio classes as the scripts see them (audio_bind.cpp): AudioClip, AudioSource.

namespace lua {
class Module;
}

namespace engine {

void BindAudioTypes(lua::Module& m);

}  // namespace engine
