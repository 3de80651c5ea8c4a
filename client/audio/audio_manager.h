#pragma once
// Music, speech and sound playback. So far the part start-up needs: the persistent tree of
// channel objects under "Audios", built once, and the per-frame step registered with it.
// The channels' playback comes with the audio subsystem. Main thread only.

#include <vector>

#include "client/core/singleton.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"

namespace lua {
class Module;
}

namespace corva {

class AudioManager : public Singleton<AudioManager> {
  public:
    static AudioManager* GetInstance() { return Instance(); }

    // Builds the channel objects and registers Update, once; later calls do nothing.
    void Init();
    // Per-frame release of finished positional sounds.
    void Update();

    bool pauseUpdate = false;
    bool initialized() const { return static_cast<bool>(_transPool); }
    engine::GameObject* root() const { return root_.get(); }

    static void Bind(lua::Module& m);

  protected:
    friend class Singleton<AudioManager>;
    AudioManager() = default;
    void OnDispose() override;

  private:
    // The pool's transform: its presence means Init has run.
    static inline engine::Ref<engine::Transform> _transPool;
    engine::Ref<engine::GameObject> root_;
};

}  // namespace corva
