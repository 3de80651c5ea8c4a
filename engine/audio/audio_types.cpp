/*
 * Must run before a template or AddComponent asks for AudioSource by name.
 */
#include "engine/audio/audio_types.h"

#include "engine/assets/component_types.h"
#include "engine/audio/audio_source.h"

namespace engine {

void RegisterAudioTypes() {
    ComponentTypes::Register<AudioSource>();
}

}  // namespace engine
