/*
 * Renders up to three cameras into a temporary render texture, copies the result into a new
 * texture and saves that as a JPEG. The arguments are checked before anything is allocated. The
 * render texture is gone before the file is written, so a failed write has just the picture left
 * to destroy.
 */
#include "engine/render/camera_capture.h"

#include <cmath>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "engine/render/camera.h"
#include "engine/render/image_codec.h"
#include "engine/render/render_texture.h"
#include "engine/render/texture2d.h"

namespace engine {

void RenderCamerasInto(RenderTexture* target, Camera* camera, Camera* camera2, Camera* camera3) {
    if (!camera) return;
    for (Camera* c : {camera, camera2, camera3}) {
        if (!c) continue;
        c->targetTexture = target;
        c->Render();
    }
    for (Camera* c : {camera, camera2, camera3})
        if (c) c->targetTexture = nullptr;
}

Texture2D* CaptureCameras(Camera* camera, Camera* camera2, Camera* camera3, const Rect& rect,
                          const std::string& fileName) {
    if (!camera) throw std::invalid_argument("camera capture: the first camera is required");
    // Written as a negated test so that NaN, which fails both comparisons, is rejected as well.
    if (!(rect.width >= 1 && rect.height >= 1) || !std::isfinite(rect.width) ||
        !std::isfinite(rect.height))
        throw std::invalid_argument("capture rectangle has no pixels");
    // Multiplied as doubles and checked before the int casts: 100000 by 100000 would overflow an
    // int.
    const double pixels = std::floor(rect.width) * std::floor(rect.height);
    if (pixels > static_cast<double>(kMaxImagePixels))
        throw std::invalid_argument("capture rectangle is too large");
    const int w = static_cast<int>(rect.width);
    const int h = static_cast<int>(rect.height);

    auto* target = NewAsset<RenderTexture>(w, h, 2);
    RenderCamerasInto(target, camera, camera2, camera3);
    // ReadPixels takes its source from the active render texture, so the target is active until
    // the copy is done and released before it is destroyed.
    RenderTexture::SetActive(target);
    auto* texture = NewAsset<Texture2D>(w, h, TextureFormat::ARGB32, false);
    texture->ReadPixels(rect, 0, 0);
    texture->Apply();
    RenderTexture::SetActive(nullptr);
    DestroyAsset(target);

    const std::vector<uint8_t> jpeg = texture->EncodeToJPG();
    std::ofstream out;
    // Opening truncates, so an existing file is left alone when encoding gave nothing.
    if (!jpeg.empty()) out.open(fileName, std::ios::binary | std::ios::trunc);
    if (out) {
        out.write(reinterpret_cast<const char*>(jpeg.data()),
                  static_cast<std::streamsize>(jpeg.size()));
        // Closing flushes the buffer, so a late write error still shows in the test below.
        out.close();
    }
    if (jpeg.empty() || !out) {
        // Nobody would own it after the throw.
        DestroyAsset(texture);
        throw std::runtime_error(jpeg.empty() ? "capture could not be encoded"
                                              : "cannot write " + fileName);
    }
    return texture;
}

}  // namespace engine
