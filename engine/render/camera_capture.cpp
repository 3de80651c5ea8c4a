#include "engine/render/camera_capture.h"

#include <cmath>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "engine/render/image_codec.h"
#include "engine/render/texture2d.h"

namespace engine {

Texture2D* CaptureCameras(std::span<Camera* const> cameras, const Rect& rect,
                          const std::string& fileName) {
    if (!(rect.width >= 1 && rect.height >= 1) || !std::isfinite(rect.width) ||
        !std::isfinite(rect.height))
        throw std::invalid_argument("capture rectangle has no pixels");
    const double pixels = std::floor(rect.width) * std::floor(rect.height);
    if (pixels > static_cast<double>(kMaxImagePixels))
        throw std::invalid_argument("capture rectangle is too large");
    const int w = static_cast<int>(rect.width);
    const int h = static_cast<int>(rect.height);

    // The cameras would draw here; the stand-in keeps the cleared target.
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4, 0);
    for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;

    const std::vector<uint8_t> jpeg = EncodeJpeg(w, h, rgba);
    if (jpeg.empty()) throw std::runtime_error("capture could not be encoded");
    std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + fileName);
    out.write(reinterpret_cast<const char*>(jpeg.data()),
              static_cast<std::streamsize>(jpeg.size()));
    out.close();
    if (!out) throw std::runtime_error("cannot write " + fileName);

    auto* texture = NewAsset<Texture2D>(w, h);
    texture->SetPixels32(w, h, rgba);
    return texture;
}

}  // namespace engine
