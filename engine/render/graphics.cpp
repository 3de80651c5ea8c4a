/*
 * Keeps compute buffers, compute shader bindings, draw calls and global shader values in ordinary
 * memory. Buffers are byte arrays that callers fill and read directly. A dispatch is recorded and
 * then runs a C++ function if one was registered for that shader and kernel name; the function
 * reads its inputs back through the getters. Draws are appended to a list rather than carried out
 * here. RegisterRenderFrameSystem ties the list to the frame, and ResetGraphicsState returns the
 * shared state to its start.
 */
#include "engine/render/graphics.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/core/log.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/render_pipeline.h"
#include "engine/render/shader.h"
#include "engine/render/visibility.h"
#include "engine/scene/player.h"

namespace engine {

void SystemInfo::Reset() {
    supportsInstancing = true;
    supportsComputeShaders = true;
    graphicsShaderLevel = 50;
}

// Negative sizes become 0. The product is taken in size_t because 70000 elements of 40000 bytes
// would already overflow an int.
ComputeBuffer::ComputeBuffer(int count, int stride, ComputeBufferType type)
    : count_(std::max(count, 0)), stride_(std::max(stride, 0)), type_(type) {
    bytes_.assign(static_cast<size_t>(count_) * static_cast<size_t>(stride_), 0);
}

void ComputeBuffer::Release() {
    valid_ = false;
    bytes_.clear();
    // clear() alone keeps the capacity; this asks for the memory to be given back.
    bytes_.shrink_to_fit();
    counter_ = 0;
}

bool ComputeBuffer::SetData(std::span<const uint32_t> words) {
    // All or nothing: too many words change nothing, while fewer leave the tail as it was. The
    // valid_ test is needed for an empty span, which would fit even a released buffer.
    if (!valid_ || words.size_bytes() > bytes_.size()) {
        Log::Error("ComputeBuffer.SetData: " + std::to_string(words.size()) +
                   " words do not fit the buffer");
        return false;
    }
    std::memcpy(bytes_.data(), words.data(), words.size_bytes());
    return true;
}

// Copies what both sides can hold, so words of out past the buffer's end keep their old values.
// The call is counted even when nothing is copied.
void ComputeBuffer::GetData(std::span<uint32_t> out) const {
    ++getDataCount_;
    const size_t n = std::min(out.size_bytes(), bytes_.size());
    std::memcpy(out.data(), bytes_.data(), n);
}

// The index counts 4-byte words, not elements of stride_ bytes; outside the buffer the result is
// 0.
uint32_t ComputeBuffer::Word(int index) const {
    uint32_t v = 0;
    const size_t at = static_cast<size_t>(index) * 4;
    // The sign test cannot go: index -1 would wrap so that at + 4 becomes 0 and passes the size
    // check.
    if (index >= 0 && at + 4 <= bytes_.size()) std::memcpy(&v, bytes_.data() + at, 4);
    return v;
}

// Writes the first 4 bytes of the next free element and leaves the rest of it alone: with stride
// 16 and counter 2 the value goes to byte 32. A full buffer refuses the value and keeps its
// counter.
bool ComputeBuffer::Append(uint32_t value) {
    if (!valid_ || stride_ < 4 || counter_ >= static_cast<uint32_t>(count_)) return false;
    std::memcpy(bytes_.data() + static_cast<size_t>(counter_) * static_cast<size_t>(stride_),
                &value, 4);
    ++counter_;
    return true;
}

// Copies the number of appended elements, not the elements. With offset 4 it fills the word that
// DrawMeshInstancedIndirect reads as the instance count when its arguments start at byte 0.
bool ComputeBuffer::CopyCount(const ComputeBuffer& src, ComputeBuffer& dst, int dstOffsetBytes) {
    if (dstOffsetBytes < 0 || dstOffsetBytes % 4 != 0 ||
        static_cast<size_t>(dstOffsetBytes) + 4 > dst.bytes_.size()) {
        Log::Error("ComputeBuffer.CopyCount: offset " + std::to_string(dstOffsetBytes) +
                   " is outside the destination");
        return false;
    }
    std::memcpy(dst.bytes_.data() + dstOffsetBytes, &src.counter_, 4);
    return true;
}

namespace {
// Keyed by "shader/kernel". Being a local static, the map is built on first use, so registration
// works even during static initialisation.
std::map<std::string, ComputeShader::CpuKernel>& CpuKernels() {
    static std::map<std::string, ComputeShader::CpuKernel> kernels;
    return kernels;
}
}  // namespace

// The result is the position in kernelNames, which Dispatch expects. A missing name logs an error
// and gives -1, which Dispatch rejects; HasKernel asks without logging.
int ComputeShader::FindKernel(std::string_view name) const {
    const auto it = std::find(kernelNames.begin(), kernelNames.end(), name);
    if (it == kernelNames.end()) {
        Log::Error("Kernel '" + std::string(name) + "' not found in " + this->name());
        return -1;
    }
    return static_cast<int>(it - kernelNames.begin());
}

bool ComputeShader::HasKernel(std::string_view name) const {
    return std::find(kernelNames.begin(), kernelNames.end(), name) != kernelNames.end();
}

void ComputeShader::SetBuffer(int kernel, const std::string& name, ComputeBuffer* buffer) {
    // Kernel and name together form the key, so two kernels can bind different buffers under one
    // name. Setting again replaces the binding.
    buffers_[{kernel, name}] = buffer;
}

void ComputeShader::SetTexture(int kernel, const std::string& name, Texture2D* texture) {
    textures_[{kernel, name}] = Ref<Texture2D>(texture);
}

void ComputeShader::SetTexture(int kernel, int nameId, Texture2D* texture) {
    // Resolved to the name so that both overloads fill the same slot.
    SetTexture(kernel, Shader::PropertyName(nameId), texture);
}

namespace {
template <class T>
T ValueOr(const std::map<std::string, ComputeShader::Value>& values, const std::string& name,
          T def) {
    const auto it = values.find(name);
    if (it == values.end()) return def;
    // The stored type must match exactly: a float read through GetInt gives the default 0, not a
    // converted value.
    const T* v = std::get_if<T>(&it->second);
    return v ? *v : def;
}
}  // namespace

int ComputeShader::GetInt(const std::string& name) const {
    return ValueOr<int>(values_, name, 0);
}
float ComputeShader::GetFloat(const std::string& name) const {
    return ValueOr<float>(values_, name, 0.0f);
}
Vector4 ComputeShader::GetVector(const std::string& name) const {
    return ValueOr<Vector4>(values_, name, Vector4{});
}
Matrix4x4 ComputeShader::GetMatrix(const std::string& name) const {
    return ValueOr<Matrix4x4>(values_, name, Matrix4x4::identity());
}

ComputeBuffer* ComputeShader::GetBuffer(int kernel, const std::string& name) const {
    const auto it = buffers_.find({kernel, name});
    return it == buffers_.end() ? nullptr : it->second;
}

Texture2D* ComputeShader::GetTexture(int kernel, const std::string& name) const {
    const auto it = textures_.find({kernel, name});
    return it == textures_.end() ? nullptr : it->second.get();
}

void ComputeShader::Dispatch(int kernel, int x, int y, int z) {
    if (kernel < 0 || kernel >= static_cast<int>(kernelNames.size())) {
        Log::Error("ComputeShader.Dispatch: no kernel " + std::to_string(kernel) + " in " + name());
        return;
    }
    // Recorded before the lookup, so a dispatch without a registered function still leaves a
    // trace.
    dispatches_.push_back({kernel, x, y, z});
    const auto it = CpuKernels().find(name() + "/" + kernelNames[static_cast<size_t>(kernel)]);
    // The function must not call ResetCpuKernels, which would destroy it while it runs.
    if (it != CpuKernels().end()) it->second(*this, kernel, x, y, z);
}

void ComputeShader::RegisterCpuKernel(const std::string& shaderName, const std::string& kernelName,
                                      CpuKernel kernel) {
    CpuKernels()[shaderName + "/" + kernelName] = std::move(kernel);
}

void ComputeShader::ResetCpuKernels() {
    CpuKernels().clear();
}

bool Graphics::DrawMeshInstanced(Mesh* mesh, int subMesh, Material* material,
                                 std::span<const Matrix4x4> matrices) {
    // An oversized batch is refused whole, not cut to the limit. An empty one is recorded with an
    // instance count of 0.
    if (matrices.size() > static_cast<size_t>(kMaxInstancesPerDraw)) {
        Log::Error("DrawMeshInstanced: " + std::to_string(matrices.size()) +
                   " instances are more than the " + std::to_string(kMaxInstancesPerDraw) +
                   " one draw takes");
        return false;
    }
    DrawCall d;
    d.kind = DrawCall::Kind::Instanced;
    d.mesh = mesh;
    d.subMesh = subMesh;
    d.material = material;
    // Copied, so the caller's array may go away after the call.
    d.matrices.assign(matrices.begin(), matrices.end());
    d.instanceCount = static_cast<int>(matrices.size());
    draws_.push_back(std::move(d));
    return true;
}

void Graphics::DrawMeshInstancedIndirect(Mesh* mesh, int subMesh, Material* material,
                                         const Bounds& bounds, const ComputeBuffer& args,
                                         int argsOffset, const MaterialPropertyBlock* properties,
                                         ShadowCastingMode castShadows, bool receiveShadows,
                                         int layer, Camera* camera) {
    DrawCall d;
    d.kind = DrawCall::Kind::InstancedIndirect;
    d.mesh = mesh;
    d.subMesh = subMesh;
    d.material = material;
    // Five words are read now, so later writes to the buffer do not change this draw. An offset of
    // 20 bytes reads words 5 to 9, with word 6 as the instance count; words past the end read as
    // 0.
    for (int i = 0; i < 5; ++i) d.args.push_back(args.Word(argsOffset / 4 + i));
    d.instanceCount = static_cast<int>(d.args[1]);
    d.bounds = bounds;
    if (properties) d.properties = *properties;
    d.castShadows = castShadows;
    d.receiveShadows = receiveShadows;
    d.layer = layer;
    d.camera = camera;
    d.forEveryCamera = camera == nullptr;
    draws_.push_back(std::move(d));
}

Matrix4x4 GL::GetGPUProjectionMatrix(const Matrix4x4& projection, bool renderIntoTexture) {
    (void)renderIntoTexture;
    // The matrix comes back unchanged whichever way the flag is set.
    return projection;
}

Color ShaderGlobals::GetColor(const std::string& name) {
    const auto it = colors_.find(name);
    // An unset colour reads as black with zero alpha.
    return it == colors_.end() ? Color{0, 0, 0, 0} : it->second;
}

Texture2D* ShaderGlobals::GetTexture(const std::string& name) {
    const auto it = textures_.find(name);
    return it == textures_.end() ? nullptr : it->second.get();
}

void ShaderGlobals::Reset() {
    colors_.clear();
    textures_.clear();
}

// Shared graphics state added later needs its reset here too, or it carries over into the next
// run.
void ResetGraphicsState() {
    SystemInfo::Reset();
    Graphics::ClearDraws();
    ComputeShader::ResetCpuKernels();
    ShaderGlobals::Reset();
    RenderPipeline::Reset();
    VolumeManager::Reset();
    CommandBufferPool::Reset();
}

void RegisterRenderFrameSystem() {
    // Guards against a second registration, which would add the systems again and render the
    // cameras twice a frame.
    static bool done = false;
    if (done) return;
    done = true;
    // Cleared at the start, not the end, so a frame's draws stay readable until the next one
    // begins.
    Player::AddSystem(Player::Phase::FrameStart, [] { Graphics::ClearDraws(); });
    Player::AddSystem(Player::Phase::AfterLateUpdate, [] { UpdateRendererVisibility(); });
    Player::AddSystem(Player::Phase::AfterLateUpdate, [] { RenderPipeline::RenderCameras(); });
}

}  // namespace engine
