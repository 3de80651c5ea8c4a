/*
 * Runs the per-camera render step and keeps what it needs between frames in one shared state
 * object. For each camera the active features queue passes, and the passes replay command buffers
 * through a context that turns names into pooled textures. Volume components add and remove
 * themselves as they are enabled and disabled, and the stack folds them into one settings object
 * per type when asked. Nothing here takes a lock, so all of it belongs on one thread.
 */
#include "engine/render/render_pipeline.h"

#include <algorithm>

#include "engine/core/guard.h"
#include "engine/core/log.h"
#include "engine/render/graphics.h"
#include "engine/render/shader.h"
#include "engine/scene/game_object.h"

namespace engine {

namespace {

struct PipelineState {
    std::vector<Ref<VolumeComponent>> volumes;
    VolumeStack stack;
    std::vector<std::unique_ptr<CommandBuffer>> freeBuffers;
    std::vector<std::unique_ptr<ScriptableRendererFeature>> features;
    // Screen cameras render into a colour texture of their own.
    std::map<int, std::pair<Ref<Camera>, Ref<RenderTexture>>> colorTargets;
    ScriptableRenderer renderer;
};

PipelineState& State() {
    static PipelineState s;
    return s;
}

}  // namespace

void VolumeComponent::OnEnable() {
    auto& list = State().volumes;
    // Removing any earlier entry first keeps the list free of duplicates and moves a re-enabled
    // component to the end: with A, B listed, enabling A again gives B, A, so A now wins.
    std::erase_if(list, [this](const Ref<VolumeComponent>& c) { return !c || c.get() == this; });
    list.emplace_back(this);
}

void VolumeComponent::OnDisable() {
    std::erase_if(State().volumes,
                  [this](const Ref<VolumeComponent>& c) { return !c || c.get() == this; });
}

bool VolumeStack::Resolve(const std::type_info& type, VolumeComponent& into) {
    // The target is reused between calls, so without this reset an override from a volume since
    // disabled would linger.
    into.ResetSettings();
    bool any = false;
    for (const Ref<VolumeComponent>& ref : VolumeManager::components()) {
        VolumeComponent* c = ref.get();
        // The type must match exactly; a component of a class derived from the requested one is
        // skipped.
        if (!c || !c->isActiveAndEnabled() || typeid(*c) != type) continue;
        c->OverrideOnto(into);
        any = true;
    }
    return any;
}

VolumeStack& VolumeManager::stack() {
    return State().stack;
}

const std::vector<Ref<VolumeComponent>>& VolumeManager::components() {
    return State().volumes;
}

void VolumeManager::Reset() {
    State().volumes.clear();
    // Replacing the stack destroys its settings objects, so pointers got earlier from GetComponent
    // must not be used after this.
    State().stack = VolumeStack{};
}

void CommandBuffer::GetTemporaryRT(int nameId, int width, int height, int depth, FilterMode filter,
                                   RenderTextureFormat format) {
    Command c;
    c.kind = Command::Kind::GetTemporaryRT;
    c.nameId = nameId;
    c.width = width;
    c.height = height;
    c.depth = depth;
    c.filter = filter;
    c.format = format;
    commands_.push_back(std::move(c));
}

void CommandBuffer::ReleaseTemporaryRT(int nameId) {
    Command c;
    c.kind = Command::Kind::ReleaseTemporaryRT;
    c.nameId = nameId;
    commands_.push_back(std::move(c));
}

void CommandBuffer::SetGlobalTexture(int nameId, RenderTargetIdentifier target) {
    Command c;
    c.kind = Command::Kind::SetGlobalTexture;
    c.nameId = nameId;
    c.source = std::move(target);
    commands_.push_back(std::move(c));
}

void CommandBuffer::Blit(RenderTargetIdentifier source, RenderTargetIdentifier dest,
                         Material* material, int pass) {
    Command c;
    c.kind = Command::Kind::Blit;
    c.source = std::move(source);
    c.destination = std::move(dest);
    c.material = material;
    c.pass = pass;
    commands_.push_back(std::move(c));
}

CommandBuffer* CommandBufferPool::Get(const std::string& name) {
    auto& free = State().freeBuffers;
    std::unique_ptr<CommandBuffer> b;
    if (free.empty()) {
        b = std::make_unique<CommandBuffer>();
    } else {
        b = std::move(free.back());
        free.pop_back();
    }
    b->name = name;
    b->Clear();
    // Ownership passes to the caller here and goes back to the pool in Release; after that the
    // caller must not touch the buffer, as Get may hand it out again.
    return b.release();
}

void CommandBufferPool::Release(CommandBuffer* buffer) {
    if (!buffer) return;
    buffer->Clear();
    State().freeBuffers.emplace_back(buffer);
}

void CommandBufferPool::Reset() {
    State().freeBuffers.clear();
}

void ScriptableRenderContext::ExecuteCommandBuffer(const CommandBuffer& buffer) {
    // An explicit texture wins over a name. A name with no live temporary gives null, which a blit
    // records as the screen.
    auto target = [this](const RenderTargetIdentifier& id) -> RenderTexture* {
        if (id.texture) return id.texture.get();
        const auto it = temporaries_.find(id.nameId);
        return it == temporaries_.end() ? nullptr : it->second;
    };
    for (const CommandBuffer::Command& c : buffer.commands()) {
        switch (c.kind) {
            case CommandBuffer::Command::Kind::GetTemporaryRT: {
                // Asking again for a name in use gives the old texture back first; overwriting the
                // map entry would leave it marked in use with nobody to release it.
                if (auto it = temporaries_.find(c.nameId); it != temporaries_.end()) {
                    RenderTexture::ReleaseTemporary(it->second);
                    temporaries_.erase(it);
                }
                RenderTexture* t =
                    RenderTexture::GetTemporary(c.width, c.height, c.depth, c.format);
                // The pool matches on size, depth and format but not on filter, so a reused
                // texture may still carry its last user's mode.
                t->SetFilterMode(c.filter);
                temporaries_[c.nameId] = t;
                break;
            }
            case CommandBuffer::Command::Kind::ReleaseTemporaryRT:
                if (auto it = temporaries_.find(c.nameId); it != temporaries_.end()) {
                    RenderTexture::ReleaseTemporary(it->second);
                    temporaries_.erase(it);
                }
                break;
            case CommandBuffer::Command::Kind::SetGlobalTexture:
                ShaderGlobals::SetTexture(Shader::PropertyName(c.nameId), target(c.source));
                break;
            case CommandBuffer::Command::Kind::Blit:
                Graphics::Blit(target(c.source), target(c.destination), c.material.get(), c.pass);
                break;
        }
    }
}

void ScriptableRenderContext::Submit() {
    for (auto& [id, t] : temporaries_) RenderTexture::ReleaseTemporary(t);
    // Emptying the map makes a second call do nothing, which matters because the destructor
    // submits again after RenderCameras has.
    temporaries_.clear();
}

void ScriptableRenderer::EnqueuePass(ScriptableRenderPass* pass) {
    if (pass) queue_.push_back(pass);
}

ScriptableRendererFeature* RenderPipeline::AddFeature(
    std::unique_ptr<ScriptableRendererFeature> feature) {
    if (!feature) return nullptr;
    feature->Create();
    State().features.push_back(std::move(feature));
    return State().features.back().get();
}

const std::vector<std::unique_ptr<ScriptableRendererFeature>>& RenderPipeline::features() {
    return State().features;
}

namespace {

RenderTexture* ColorTargetOf(Camera& camera) {
    if (camera.targetTexture) return camera.targetTexture.get();
    auto& targets = State().colorTargets;
    std::erase_if(targets, [](const auto& e) {
        if (e.second.first) return false;
        if (e.second.second) DestroyAsset(e.second.second.get());
        return true;
    });
    auto& [cam, tex] = targets[camera.GetInstanceID()];
    const int w = camera.pixelWidth(), h = camera.pixelHeight();
    // The texture's constructor raises sizes below 1 to 1, so the comparison must too: a camera 0
    // pixels wide would otherwise compare 1 with 0 and rebuild its texture every frame.
    if (!tex || tex->width() != std::max(w, 1) || tex->height() != std::max(h, 1)) {
        if (tex) DestroyAsset(tex.get());
        tex = NewAsset<RenderTexture>(w, h, 24);
        tex->SetName("_CameraColorTexture");
    }
    cam = &camera;
    return tex.get();
}

}  // namespace

void RenderPipeline::RenderCameras() {
    PipelineState& s = State();
    if (s.features.empty()) return;
    std::vector<Camera*> cameras = Camera::allCameras();
    std::stable_sort(cameras.begin(), cameras.end(),
                     [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    for (Camera* camera : cameras) {
        ScriptableRenderer& r = s.renderer;
        r.colorTarget_ = ColorTargetOf(*camera);
        r.queue_.clear();
        RenderingData data;
        data.cameraData.camera = camera;
        data.cameraData.postProcessEnabled = camera->renderPostProcessing;
        for (const auto& f : s.features)
            if (f->isActive) f->AddRenderPasses(r, data);
        // Passes with the same event run in the order they were queued: events 550, 300, 550
        // become 300, then the first 550, then the second.
        std::stable_sort(r.queue_.begin(), r.queue_.end(), [](const auto* a, const auto* b) {
            return a->renderPassEvent < b->renderPassEvent;
        });
        ScriptableRenderContext context;
        // All passes of a camera share one context, so a temporary got by one can be named by a
        // later one until it is released or Submit runs.
        for (ScriptableRenderPass* pass : r.queue_)
            Guarded(LogType::Exception, "render pass: ", [&] { pass->Execute(context, data); });
        context.Submit();
        r.queue_.clear();
    }
}

void RenderPipeline::Reset() {
    PipelineState& s = State();
    // Every feature is disposed of before any is destroyed. Volumes and pooled buffers stay; they
    // have Reset calls of their own.
    for (const auto& f : s.features) f->Dispose();
    s.features.clear();
    for (auto& [id, e] : s.colorTargets)
        if (e.second) DestroyAsset(e.second.get());
    s.colorTargets.clear();
    s.renderer = ScriptableRenderer{};
}

}  // namespace engine
