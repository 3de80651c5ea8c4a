/*
 * Keeps a texture's pixels on the CPU as four bytes each, in r, g, b, a order and row by row,
 * whatever the format. The setters and LoadImage change this working buffer, and Apply copies it
 * to a second one that stands for the uploaded state. Among these methods the format shapes only
 * what GetRawTextureData returns. Width, height and buffer length have to change together, because
 * pixel offsets are computed from the size without checking the buffer.
 */
#include "engine/render/texture2d.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/core/log.h"
#include "engine/render/image_codec.h"

namespace engine {

Texture2D::Texture2D(int width, int height, TextureFormat format) : format_(format) {
    Resize(width, height);
}

Texture2D::Texture2D(int width, int height, TextureFormat format, bool mipChain, bool linear)
    : format_(format), mipChain_(mipChain), linear_(linear) {
    Resize(width, height);
}

Color32 Texture2D::GetPixel(int x, int y) const {
    // An empty texture has no edge to clamp to, so it answers a default colour. Otherwise outside
    // coordinates read the nearest edge pixel, whereas SetPixel ignores them.
    if (width_ <= 0 || height_ <= 0) return {};
    x = std::clamp(x, 0, width_ - 1);
    y = std::clamp(y, 0, height_ - 1);
    // In a texture 4 wide, pixel (1, 2) starts at byte (2 * 4 + 1) * 4 = 36.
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

// The byte count must match exactly, and the check comes before any change, so a refused call
// leaves the old image whole.
bool Texture2D::SetPixels32(int width, int height, std::span<const uint8_t> rgba) {
    if (width < 0 || height < 0 || rgba.size() != static_cast<size_t>(width) * height * 4)
        return false;
    width_ = width;
    height_ = height;
    pixels_.assign(rgba.begin(), rgba.end());
    return true;
}

bool Texture2D::SetPixels(std::span<const Color> colors) {
    const size_t n = static_cast<size_t>(width_) * height_;
    // Too few colours change nothing; extra ones are ignored.
    if (colors.size() < n) {
        Log::Error("Texture2D.SetPixels: " + std::to_string(colors.size()) + " colours for " +
                   std::to_string(n) + " pixels");
        return false;
    }
    for (size_t i = 0; i < n; ++i) {
        const Color32 c = Color32::From(colors[i]);
        uint8_t* p = pixels_.data() + i * 4;
        p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
    }
    return true;
}

bool Texture2D::SetPixels32(std::span<const Color32> colors) {
    const size_t n = static_cast<size_t>(width_) * height_;
    if (colors.size() < n) {
        Log::Error("Texture2D.SetPixels32: " + std::to_string(colors.size()) + " colours for " +
                   std::to_string(n) + " pixels");
        return false;
    }
    static_assert(sizeof(Color32) == 4);
    // A raw copy needs Color32 to hold r, g, b, a in the buffer's order; the assert covers only
    // its size.
    std::memcpy(pixels_.data(), colors.data(), n * 4);
    return true;
}

std::vector<uint8_t> Texture2D::GetRawTextureData() const {
    const size_t n = static_cast<size_t>(width_) * height_;
    std::vector<uint8_t> out;
    switch (format_) {
        case TextureFormat::ARGB32:
            out.resize(n * 4);
            for (size_t i = 0; i < n; ++i) {
                const uint8_t* p = pixels_.data() + i * 4;
                // Alpha moves to the front: stored 10, 20, 30, 255 comes out as 255, 10, 20, 30.
                out[i * 4] = p[3], out[i * 4 + 1] = p[0], out[i * 4 + 2] = p[1],
                        out[i * 4 + 3] = p[2];
            }
            break;
        case TextureFormat::RGB24:
            out.resize(n * 3);
            for (size_t i = 0; i < n; ++i) std::memcpy(&out[i * 3], &pixels_[i * 4], 3);
            break;
        case TextureFormat::Alpha8:
            out.resize(n);
            for (size_t i = 0; i < n; ++i) out[i] = pixels_[i * 4 + 3];
            break;
        case TextureFormat::R8:
            out.resize(n);
            for (size_t i = 0; i < n; ++i) out[i] = pixels_[i * 4];
            break;
        case TextureFormat::RGBA32:
            out = pixels_;
            break;
    }
    return out;
}

void Texture2D::Apply() {
    // A full copy, so later edits stay out of the uploaded pixels until the next Apply.
    uploaded_ = pixels_;
    ++applyCount_;
}

void Texture2D::Resize(int width, int height) {
    width_ = std::max(0, width);
    height_ = std::max(0, height);
    // Old contents are cleared to transparent black, not scaled or kept.
    pixels_.assign(static_cast<size_t>(width_) * height_ * 4, 0);
}

bool Texture2D::LoadImage(std::span<const uint8_t> data, std::string* error) {
    DecodedImage img;
    // Decoding goes into a local image, so a failure leaves the texture as it was.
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
    // Clearing alone keeps the capacity; this asks for the memory back.
    pixels_.shrink_to_fit();
    uploaded_.clear();
    uploaded_.shrink_to_fit();
}

}  // namespace engine
