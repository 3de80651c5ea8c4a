#pragma once
// GPU work as records: device capabilities, compute shaders and buffers, instanced and
// indirect draws, global shader values. Nothing runs on a GPU here. A compute kernel may
// have a CPU stand-in registered under its shader and kernel name; Dispatch then runs it, so
// the counters and arguments the GPU would write are real. Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/assets/asset.h"
#include "engine/math/bounds.h"
#include "engine/math/color.h"
#include "engine/math/matrix.h"
#include "engine/math/vector.h"
#include "engine/render/material_property_block.h"
#include "engine/render/renderer.h"
#include "engine/render/texture2d.h"

namespace engine {

class Camera;
class Material;
class Mesh;
class RenderTexture;

// What the device offers; tests turn features off.
struct SystemInfo {
    static inline bool supportsInstancing = true;
    static inline bool supportsComputeShaders = true;
    static inline int graphicsShaderLevel = 50;
    static void Reset();
};

// The engine's buffer kind codes.
enum class ComputeBufferType {
    Default = 0,
    Raw = 1,
    Append = 2,
    Counter = 4,
    IndirectArguments = 256
};

// `count` elements of `stride` bytes, plus the hidden append counter of an append buffer.
class ComputeBuffer {
  public:
    ComputeBuffer(int count, int stride, ComputeBufferType type = ComputeBufferType::Default);
    int count() const { return count_; }
    int stride() const { return stride_; }
    ComputeBufferType type() const { return type_; }
    bool IsValid() const { return valid_; }
    void Release();

    // Words from the start; a longer span than the buffer is an error and changes nothing.
    bool SetData(std::span<const uint32_t> words);
    // As many words as fit in `out`, from the start.
    void GetData(std::span<uint32_t> out) const;
    uint32_t Word(int index) const;
    void SetCounterValue(uint32_t value) { counter_ = value; }
    uint32_t counterValue() const { return counter_; }
    // What a kernel's append does: the value goes at the counter, which grows; a full buffer
    // drops the value and answers false.
    bool Append(uint32_t value);
    // The append counter of `src` written as one word into `dst` at a byte offset.
    static bool CopyCount(const ComputeBuffer& src, ComputeBuffer& dst, int dstOffsetBytes);

    int getDataCount() const { return getDataCount_; }

  private:
    int count_;
    int stride_;
    ComputeBufferType type_;
    std::vector<uint8_t> bytes_;
    uint32_t counter_ = 0;
    bool valid_ = true;
    mutable int getDataCount_ = 0;
};

// A compute shader asset: its kernel names, the values bound for its next dispatch, and a
// log of dispatches.
class ComputeShader : public Asset {
  public:
    ComputeShader() = default;
    explicit ComputeShader(std::string name, std::vector<std::string> kernels = {})
        : Asset(std::move(name)), kernelNames(std::move(kernels)) {}
    std::string_view TypeName() const override { return "ComputeShader"; }

    std::vector<std::string> kernelNames;

    // The kernel's index; -1 with an error line when the shader has no such kernel.
    int FindKernel(std::string_view name) const;
    bool HasKernel(std::string_view name) const;

    using Value = std::variant<int, float, Vector4, Matrix4x4>;
    void SetInt(const std::string& name, int v) { values_[name] = v; }
    void SetFloat(const std::string& name, float v) { values_[name] = v; }
    void SetVector(const std::string& name, Vector4 v) { values_[name] = v; }
    void SetMatrix(const std::string& name, const Matrix4x4& v) { values_[name] = v; }
    void SetBuffer(int kernel, const std::string& name, ComputeBuffer* buffer);
    void SetTexture(int kernel, const std::string& name, Texture2D* texture);
    void SetTexture(int kernel, int nameId, Texture2D* texture);

    int GetInt(const std::string& name) const;
    float GetFloat(const std::string& name) const;
    Vector4 GetVector(const std::string& name) const;
    Matrix4x4 GetMatrix(const std::string& name) const;
    bool HasValue(const std::string& name) const { return values_.count(name) != 0; }
    ComputeBuffer* GetBuffer(int kernel, const std::string& name) const;
    Texture2D* GetTexture(int kernel, const std::string& name) const;

    struct DispatchCall {
        int kernel;
        int x, y, z;
    };
    // Records the dispatch and runs the kernel's CPU stand-in when one is registered. A
    // kernel index that is not the shader's is an error.
    void Dispatch(int kernel, int threadGroupsX, int threadGroupsY, int threadGroupsZ);
    const std::vector<DispatchCall>& dispatches() const { return dispatches_; }

    using CpuKernel = std::function<void(ComputeShader& shader, int kernel, int x, int y, int z)>;
    // A CPU stand-in for "shader name/kernel name"; process-wide until ResetCpuKernels.
    static void RegisterCpuKernel(const std::string& shaderName, const std::string& kernelName,
                                  CpuKernel kernel);
    static void ResetCpuKernels();

  private:
    std::map<std::string, Value> values_;
    std::map<std::pair<int, std::string>, ComputeBuffer*> buffers_;
    std::map<std::pair<int, std::string>, Ref<Texture2D>> textures_;
    std::vector<DispatchCall> dispatches_;
};

// One draw issued through Graphics: what a frame would render.
struct DrawCall {
    enum class Kind { Instanced, InstancedIndirect };
    Kind kind = Kind::Instanced;
    Ref<Mesh> mesh;
    int subMesh = 0;
    Ref<Material> material;
    std::vector<Matrix4x4> matrices;  // instanced draws
    // Indirect draws: the arguments as the GPU reads them at the draw.
    std::vector<uint32_t> args;
    int instanceCount = 0;
    Bounds bounds;
    MaterialPropertyBlock properties;
    ShadowCastingMode castShadows = ShadowCastingMode::On;
    bool receiveShadows = true;
    int layer = 0;
    Ref<Camera> camera;  // null: every camera
    bool forEveryCamera = true;
};

struct Graphics {
    // The per-call instance limit of instanced draws.
    static constexpr int kMaxInstancesPerDraw = 1023;

    // More matrices than the limit is an error (logged) and draws nothing.
    static bool DrawMeshInstanced(Mesh* mesh, int subMesh, Material* material,
                                  std::span<const Matrix4x4> matrices);
    // The arguments (index count, instance count, index start, base vertex, start instance)
    // are read from `args` at `argsOffset` bytes when the draw is issued.
    static void DrawMeshInstancedIndirect(Mesh* mesh, int subMesh, Material* material,
                                          const Bounds& bounds, const ComputeBuffer& args,
                                          int argsOffset, const MaterialPropertyBlock* properties,
                                          ShadowCastingMode castShadows, bool receiveShadows,
                                          int layer, Camera* camera);

    // Copies source into dest (null: the screen) through the material's pass; logged in
    // RenderLog (render_texture.h). The destination becomes the active target.
    static void Blit(RenderTexture* source, RenderTexture* dest, Material* mat = nullptr,
                     int pass = -1);

    // This frame's draws; the frame loop empties the list at the start of every frame.
    static const std::vector<DrawCall>& draws() { return draws_; }
    static void ClearDraws() { draws_.clear(); }

  private:
    static inline std::vector<DrawCall> draws_;
};

struct GL {
    // The projection in the device's convention. The stand-in's device is OpenGL-style, the
    // convention the camera already uses, so the matrix comes back as it is.
    static Matrix4x4 GetGPUProjectionMatrix(const Matrix4x4& projection, bool renderIntoTexture);
    // Clears the active target; logged in RenderLog.
    static void Clear(bool clearDepth, bool clearColor, Color backgroundColor);
};

// Global shader colours and textures every material sees (the global floats are Shader's).
struct ShaderGlobals {
    static void SetColor(const std::string& name, Color c) { colors_[name] = c; }
    static Color GetColor(const std::string& name);
    static bool HasColor(const std::string& name) { return colors_.count(name) != 0; }
    static void SetTexture(const std::string& name, Texture2D* t) { textures_[name] = t; }
    // Null when never set or destroyed.
    static Texture2D* GetTexture(const std::string& name);
    static void Reset();

  private:
    static inline std::map<std::string, Color> colors_;
    static inline std::map<std::string, Ref<Texture2D>> textures_;
};

// Resets SystemInfo, the draw list, the CPU kernels, the global shader values and the render
// pipeline (render_pipeline.h).
void ResetGraphicsState();
// The frame steps of the render stand-in: the draw list emptied at the start of each frame,
// renderer visibility after the late step, then the render pipeline's cameras.
void RegisterRenderFrameSystem();

}  // namespace engine
