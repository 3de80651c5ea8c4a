#pragma once
// The render pipeline's extension points, as far as the client's effects use them: volume
// settings placed in scenes, renderer features that queue passes per camera, command buffers
// that a render context replays, and the frame step that runs it all. Nothing is drawn: the
// replayed blits land in the RenderLog (render_texture.h). Main thread only.
//
// A volume component on an active object acts as a global volume: the stack answers, per
// settings type, the defaults with every enabled component's overridden settings laid over
// them in enable order (the last enabled wins).
//
//   class Blur : public VolumeComponent { VolumeParameter<float> radius{1}; ... };
//   Blur* b = VolumeManager::stack().GetComponent<Blur>();   // null: none in the scene
//
//   RenderPipeline::AddFeature(std::make_unique<MyFeature>());  // Create() runs now
//   // every frame, after the late step: per enabled camera, by depth, each feature's
//   // AddRenderPasses, then the queued passes' Execute in event order.

#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "engine/assets/asset.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/render_texture.h"
#include "engine/scene/component.h"

namespace engine {

// One setting of a volume component: its value and whether this volume overrides it.
template <class T>
struct VolumeParameter {
    T value{};
    bool overrideState = false;

    VolumeParameter() = default;
    explicit VolumeParameter(T v) : value(std::move(v)) {}
    void Override(T v) {
        value = std::move(v);
        overrideState = true;
    }
    // Onto `into` when this one is overridden.
    void OverrideOnto(VolumeParameter& into) const {
        if (overrideState) into.value = value;
    }

    template <class D>
    static void Describe(D& d) {
        d.Field("overrideState", &VolumeParameter::overrideState);
        d.Field("value", &VolumeParameter::value);
    }
};

class VolumeComponent : public Component {
  public:
    VolumeComponent() = default;
    VolumeComponent(const VolumeComponent&) : Component() {}

    virtual bool IsActive() const { return true; }
    virtual bool IsTileCompatible() const { return false; }
    // Every setting back to its default.
    virtual void ResetSettings() = 0;
    // Lays this component's overridden settings over `into`, a component of the same type.
    virtual void OverrideOnto(VolumeComponent& into) const = 0;

    void OnEnable() override;
    void OnDisable() override;
};

class VolumeStack {
  public:
    // The settings of type T in force; null while no enabled component of that type is in
    // a scene. The answer is the stack's own instance, refreshed by every GetComponent<T>.
    template <class T>
    T* GetComponent() {
        auto& slot = resolved_[std::type_index(typeid(T))];
        if (!slot) slot = std::make_unique<T>();
        return Resolve(typeid(T), *slot) ? static_cast<T*>(slot.get()) : nullptr;
    }

  private:
    static bool Resolve(const std::type_info& type, VolumeComponent& into);
    std::map<std::type_index, std::unique_ptr<VolumeComponent>> resolved_;
};

struct VolumeManager {
    static VolumeStack& stack();
    // The enabled volume components, in enable order.
    static const std::vector<Ref<VolumeComponent>>& components();
    static void Reset();
};

// A render target: a texture, or a temporary one named by its property id.
struct RenderTargetIdentifier {
    Ref<RenderTexture> texture;
    int nameId = 0;
    RenderTargetIdentifier() = default;
    RenderTargetIdentifier(RenderTexture* t) : texture(t) {}  // NOLINT: as the engine converts
    explicit RenderTargetIdentifier(int id) : nameId(id) {}
};

// Recorded commands, replayed by ScriptableRenderContext::ExecuteCommandBuffer.
class CommandBuffer {
  public:
    std::string name;

    struct Command {
        enum class Kind { GetTemporaryRT, ReleaseTemporaryRT, SetGlobalTexture, Blit };
        Kind kind = Kind::Blit;
        int nameId = 0;
        int width = 0, height = 0, depth = 0;
        FilterMode filter = FilterMode::Point;
        RenderTextureFormat format = RenderTextureFormat::Default;
        RenderTargetIdentifier source, destination;
        Ref<Material> material;
        int pass = -1;
    };

    void GetTemporaryRT(int nameId, int width, int height, int depth, FilterMode filter,
                        RenderTextureFormat format = RenderTextureFormat::Default);
    void ReleaseTemporaryRT(int nameId);
    void SetGlobalTexture(int nameId, RenderTargetIdentifier target);
    void Blit(RenderTargetIdentifier source, RenderTargetIdentifier dest,
              Material* material = nullptr, int pass = -1);
    void Clear() { commands_.clear(); }
    const std::vector<Command>& commands() const { return commands_; }

  private:
    std::vector<Command> commands_;
};

struct CommandBufferPool {
    static CommandBuffer* Get(const std::string& name);
    static void Release(CommandBuffer* buffer);
    static void Reset();
};

// Where passes record. Executing a buffer runs its commands now; the temporaries it got are
// released when the camera is done (Submit), as the engine does for those a pass leaves.
class ScriptableRenderContext {
  public:
    void ExecuteCommandBuffer(const CommandBuffer& buffer);
    void Submit();
    ~ScriptableRenderContext() { Submit(); }

  private:
    std::map<int, RenderTexture*> temporaries_;
};

struct CameraData {
    Ref<Camera> camera;
    bool postProcessEnabled = false;
};
struct RenderingData {
    CameraData cameraData;
};

// The engine's points in a frame where a pass may run.
enum class RenderPassEvent {
    BeforeRendering = 0,
    BeforeRenderingOpaques = 250,
    AfterRenderingOpaques = 300,
    BeforeRenderingTransparents = 450,
    AfterRenderingTransparents = 500,
    BeforeRenderingPostProcessing = 550,
    AfterRenderingPostProcessing = 600,
    AfterRendering = 1000
};

class ScriptableRenderPass {
  public:
    virtual ~ScriptableRenderPass() = default;
    RenderPassEvent renderPassEvent = RenderPassEvent::AfterRenderingOpaques;
    virtual void Execute(ScriptableRenderContext& context, const RenderingData& data) = 0;
};

class ScriptableRenderer {
  public:
    // The colour target of the camera being rendered.
    RenderTexture* cameraColorTarget() const { return colorTarget_.get(); }
    void EnqueuePass(ScriptableRenderPass* pass);

  private:
    friend struct RenderPipeline;
    Ref<RenderTexture> colorTarget_;
    std::vector<ScriptableRenderPass*> queue_;
};

class ScriptableRendererFeature {
  public:
    virtual ~ScriptableRendererFeature() = default;
    bool isActive = true;
    virtual void Create() = 0;
    virtual void AddRenderPasses(ScriptableRenderer& renderer, RenderingData& data) = 0;
    // Before the feature goes: give back what Create made.
    virtual void Dispose() {}
};

struct RenderPipeline {
    // Takes the feature and calls its Create.
    static ScriptableRendererFeature* AddFeature(std::unique_ptr<ScriptableRendererFeature> f);
    static const std::vector<std::unique_ptr<ScriptableRendererFeature>>& features();
    // The first feature of type T, or null.
    template <class T>
    static T* GetFeature() {
        for (const auto& f : features())
            if (auto* t = dynamic_cast<T*>(f.get())) return t;
        return nullptr;
    }
    // One frame for every enabled camera, by depth; the frame step calls it.
    static void RenderCameras();
    // Disposes of the features and forgets the cameras' colour targets.
    static void Reset();
};

}  // namespace engine
