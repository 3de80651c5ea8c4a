#include "engine/render/texture2d.h"

#include <algorithm>
#include <cstring>

#include "engine/render/image_codec.h"

namespace engine {

Texture2D::Texture2D(int width, int height, TextureFormat format) : format_(format) {
    Resize(width, height);
}

Color32 Texture2D::GetPixel(int x, int y) const {
    if (width_ <= 0 || height_ <= 0) return {};
    x = std::clamp(x, 0, width_ - 1);
    y = std::clamp(y, 0, height_ - 1);
    const uint8_t* p = pixels_.data() + (static_cast<size_t>(y) * width_ + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

void Texture2D::SetPixel(int x, int y, Color32 c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    uint8_t* p = pixels_.data() + (static_cast<size_t>(y) * width_ + x) * 4;
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = c.a;
}

bool Texture2D::SetPixels32(int width, int height, std::span<const uint8_t> rgba) {
    if (width < 0 || height < 0 || rgba.size() != static_cast<size_t>(width) * height * 4)
        return false;
    width_ = width;
    height_ = height;
    pixels_.assign(rgba.begin(), rgba.end());
    return true;
}

void Texture2D::Resize(int width, int height) {
    width_ = std::max(0, width);
    height_ = std::max(0, height);
    pixels_.assign(static_cast<size_t>(width_) * height_ * 4, 0);
}

bool Texture2D::LoadImage(std::span<const uint8_t> data, std::string* error) {
    DecodedImage img;
    if (!DecodeImage(data, img, error)) return false;
    width_ = img.width;
    height_ = img.height;
    pixels_ = std::move(img.rgba);
    format_ =
        DetectImageFormat(data) == ImageFormat::Jpeg ? TextureFormat::RGB24 : TextureFormat::RGBA32;
    return true;
}

std::vector<uint8_t> Texture2D::EncodeToPNG() const {
    return EncodePng(width_, height_, pixels_);
}

std::vector<uint8_t> Texture2D::EncodeToJPG(int quality) const {
    return EncodeJpeg(width_, height_, pixels_, quality);
}

void Texture2D::OnAssetDestroyed() {
    pixels_.clear();
    pixels_.shrink_to_fit();
}

}  // namespace engine
