#pragma once
// A 2D texture held as RGBA32 pixels in memory (no GPU here). Pixel (0, 0) is the bottom-left
// corner; rows are stored bottom to top.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/assets/asset.h"
#include "engine/math/color.h"

namespace engine {

// The format the texture was imported with; pixels are always kept as RGBA32.
enum class TextureFormat { RGBA32 = 4, RGB24 = 3, Alpha8 = 1 };

class Texture2D : public Asset {
  public:
    Texture2D() = default;
    // Filled with transparent black.
    Texture2D(int width, int height, TextureFormat format = TextureFormat::RGBA32);
    std::string_view TypeName() const override { return "Texture2D"; }

    int width() const { return width_; }
    int height() const { return height_; }
    TextureFormat format() const { return format_; }
    // width * height * 4 bytes.
    std::span<const uint8_t> pixels() const { return pixels_; }
    std::span<uint8_t> mutablePixels() { return pixels_; }

    Color32 GetPixel(int x, int y) const;    // clamped to the edges
    void SetPixel(int x, int y, Color32 c);  // ignored outside
    // Replaces size and pixels; `rgba` must hold width * height * 4 bytes, else false.
    bool SetPixels32(int width, int height, std::span<const uint8_t> rgba);
    void Resize(int width, int height);  // contents cleared

    // PNG or JPEG, detected from the data; on failure the texture is unchanged and false.
    bool LoadImage(std::span<const uint8_t> data, std::string* error = nullptr);
    std::vector<uint8_t> EncodeToPNG() const;
    std::vector<uint8_t> EncodeToJPG(int quality = 75) const;

  protected:
    void OnAssetDestroyed() override;

  private:
    int width_ = 0;
    int height_ = 0;
    TextureFormat format_ = TextureFormat::RGBA32;
    std::vector<uint8_t> pixels_;
};

}  // namespace engine
