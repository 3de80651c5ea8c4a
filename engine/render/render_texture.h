#pragma once
// Render targets and what is drawn into them. Nothing is drawn on this headless engine: a
// render texture is a texture (so images and materials show it) with a depth buffer size and
// a format, and every camera render, blit and clear is
// appended to one call log, in order, with what was in force at that moment (the camera's
// culling mask, the source, the destination, the material and its pass). Tests and later
// stages (render features, capture) read the log instead of pixels.
//
//   RenderTexture* rt = NewAsset<RenderTexture>(417, 188, 0);
//   camera->targetTexture = rt;
//   camera->Render();                        // logged: Render, camera, mask, rt
//   RenderTexture* tmp = RenderTexture::GetTemporary(417, 188);
//   Graphics::Blit(rt, tmp, blur, 0);        // logged: Blit, rt -> tmp, pass 0
//   RenderTexture::ReleaseTemporary(tmp);
//   RenderLog::calls();                      // the three calls above

#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/asset.h"
#include "engine/math/color.h"
#include "engine/render/material.h"
#include "engine/render/texture2d.h"

namespace engine {

class Camera;

// The engine's codes of the formats used here.
enum class RenderTextureFormat { ARGB32 = 0, Depth = 1, ARGBHalf = 2, Default = 7 };

class RenderTexture : public Texture2D {
  public:
    // Sizes below 1 are 1; depth is the depth-buffer bits (0: none).
    RenderTexture(int width, int height, int depth,
                  RenderTextureFormat format = RenderTextureFormat::ARGB32);
    std::string_view TypeName() const override { return "RenderTexture"; }

    int depth() const { return depth_; }
    RenderTextureFormat format() const { return format_; }
    bool isTemporary() const { return temporary_; }

    // A texture of that description from the pool of temporaries: one released earlier when
    // there is one, else a new one. Give it back with ReleaseTemporary.
    static RenderTexture* GetTemporary(int width, int height, int depth = 0,
                                       RenderTextureFormat format = RenderTextureFormat::ARGB32);
    // Back to the pool; a texture that is not a temporary in use is refused with an error.
    static void ReleaseTemporary(RenderTexture* texture);
    // Temporaries handed out and not yet released.
    static int temporariesInUse();

    // The target of GL clears; null is the screen. Blits set it to their destination.
    static RenderTexture* active();
    static void SetActive(RenderTexture* texture);

    // Destroys every pooled temporary and forgets the active target (tests).
    static void Reset();

  private:
    int depth_;
    RenderTextureFormat format_;
    bool temporary_ = false;
    bool inUse_ = false;
};

struct RenderCall {
    enum class Kind { CameraRender, Blit, Clear };
    Kind kind = Kind::CameraRender;
    // CameraRender: the camera's object name and its culling mask at render time.
    std::string camera;
    int cullingMask = 0;
    // Blit: the source; CameraRender and Blit: the destination (null: the screen); Clear:
    // the active target.
    Ref<RenderTexture> source;
    Ref<RenderTexture> destination;
    // Blit: the material (null: a plain copy) and its pass (-1: every pass).
    Ref<Material> material;
    int pass = -1;
    // Clear: what is cleared and to which colour.
    bool clearDepth = false;
    bool clearColor = false;
    Color backgroundColor;
};

// Every render, blit and clear since the last Clear, in call order. Main thread only. The
// render pipeline records every frame, so a long run keeps only the latest calls: past
// kMaxCalls the older half goes.
class RenderLog {
  public:
    static constexpr size_t kMaxCalls = 8192;
    static const std::vector<RenderCall>& calls();
    static void Record(RenderCall call);
    static void Clear();
};

}  // namespace engine
