#pragma once
// The texture fog of war's buffers, textures, worker thread and update cycle: a component
// singleton on the persistent object. The main thread requests a pass at most every
// `updateFrequency` seconds; the worker (woken through a condition variable) runs it under
// the buffer lock and publishes it by the cycle state; the main thread uploads under the
// same lock. Passes without buffers (before Init, after Clear) do nothing.

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "client/core/singleton.h"
#include "client/map/fow_buffers.h"
#include "client/map/fow_revealer.h"
#include "engine/math/vector.h"
#include "engine/render/texture2d.h"
#include "engine/scene/object.h"

namespace corva {

class FOWSystem : public MonoSingleton<FOWSystem> {
  public:
    static constexpr std::string_view kTypeName = "FOWSystem";
    std::string_view TypeName() const override { return kTypeName; }
    enum class State { Blending = 0, NeedUpdate = 1, UpdateTexture = 2 };
    using RevealerPtr = std::shared_ptr<IFOWRevealer>;
    // Script values beyond these are refused (Init) or capped (blur passes).
    static constexpr int kMaxTextureSize = 4096;
    static constexpr int kMaxBlurIterations = 16;

    FOWSystem() = default;
    FOWSystem(const FOWSystem&) = delete;
    ~FOWSystem() override;

    static FOWSystem* GetInstance() { return Instance(); }

    int worldSize = 100;
    float gridWidth = 0.08f;
    int textureSize = 100;
    float updateFrequency = 0.3f;
    float textureBlendTime = 0.4f;
    int blurIterations = 1;
    float radiusOffse = 0;
    bool enableRender = true;
    bool enableUpdate = true;

    void Init(int worldSize, float gridWidth, int textureSize);
    void Clear();
    void RenderImmediately();
    // Writes the display buffer as a PNG (every channel kept) into `folder`, created when
    // missing; returns the path, empty when there is nothing to write or it failed.
    std::string SaveBufferToPng(const std::string& folder = "Assets/Editor/City/Texture");
    void SetThreadWork(bool work);

    static void AddRevealer(RevealerPtr r);
    static void RemoveRevealer(RevealerPtr r);
    static void AddSelectRevealer(RevealerPtr r);
    static void RemoveSelectRevealer(RevealerPtr r);
    // The pending and active lists emptied (process state between tests).
    static void ResetStatics();

    engine::Texture2D* texture() const { return mTexture.get(); }
    engine::Texture2D* selectTexture() const { return mSelectTexture.get(); }
    float blendFactor() const { return mBlendFactor.load(); }
    float elapsed() const { return mElapsed.load(); }
    State state() const { return mState.load(); }
    bool workerRunning() const { return mThread.joinable(); }
    engine::Vector3 origin() const { return mOrigin; }
    // Copies of the buffers taken under the buffer lock (tests, pictures).
    FogBuffers SnapshotBuffers();
    // Number of active revealers after the last pass.
    size_t activeRevealerCount();

    void Update() override;

    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
        d.Field("worldSize", &FOWSystem::worldSize);
        d.Field("gridWidth", &FOWSystem::gridWidth);
        d.Field("textureSize", &FOWSystem::textureSize);
        d.Field("updateFrequency", &FOWSystem::updateFrequency);
        d.Field("textureBlendTime", &FOWSystem::textureBlendTime);
        d.Field("blurIterations", &FOWSystem::blurIterations);
        d.Field("radiusOffse", &FOWSystem::radiusOffse);
        d.Field("enableRender", &FOWSystem::enableRender);
        d.Field("enableUpdate", &FOWSystem::enableUpdate);
    }

  protected:
    void OnCreate() override;
    void OnDispose() override;

  private:
    void StartWorker();
    void StopWorker();
    void _ThreadLoop();
    // Under the buffer lock.
    void UpdateBuffer();
    void UpdateTextureLocked();
    void DropDisplay();
    // The settings a pass uses, copied on the main thread under the buffer lock.
    void TakeSettings();
    struct PassSettings {
        FogMapping map;
        float blendTime = 0.4f;
        int blur = 1;
    };
    PassSettings mPass;

    engine::Vector3 mOrigin;
    FogBuffers mBuffers;
    engine::Ref<engine::Texture2D> mTexture, mSelectTexture;
    std::atomic<float> mBlendFactor{0};
    double mNextUpdate = 0;
    std::atomic<State> mState{State::Blending};
    std::thread mThread;
    std::atomic<bool> mThreadWork{false};
    std::atomic<float> mElapsed{0};
    std::mutex mBufferLock;
    std::mutex mWakeLock;
    std::condition_variable mWake;
    std::vector<RevealShape> mShapes, mSelectShapes;  // the pass's copies of revealer data
};

}  // namespace corva
