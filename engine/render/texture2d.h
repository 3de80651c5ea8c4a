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

// The format the texture was imported with; pixels are always kept as RGBA32. The raw data
// (GetRawTextureData) is laid out in the format's byte order.
enum class TextureFormat { RGBA32 = 4, RGB24 = 3, Alpha8 = 1, ARGB32 = 5, R8 = 63 };
enum class FilterMode { Point = 0, Bilinear = 1, Trilinear = 2 };
enum class TextureWrapMode { Repeat = 0, Clamp = 1, Mirror = 2, MirrorOnce = 3 };

class Texture2D : public Asset {
  public:
    Texture2D() = default;
    // Filled with transparent black.
    Texture2D(int width, int height, TextureFormat format = TextureFormat::RGBA32);
    // With the mip-chain flag and the colour space (linear: no sRGB decoding when sampled).
    Texture2D(int width, int height, TextureFormat format, bool mipChain, bool linear = false);
    std::string_view TypeName() const override { return "Texture2D"; }

    int width() const { return width_; }
    int height() const { return height_; }
    TextureFormat format() const { return format_; }
    // width * height * 4 bytes.
    std::span<const uint8_t> pixels() const { return pixels_; }
    std::span<uint8_t> mutablePixels() { return pixels_; }

    bool mipChain() const { return mipChain_; }
    bool linear() const { return linear_; }
    FilterMode filterMode() const { return filterMode_; }
    void SetFilterMode(FilterMode m) { filterMode_ = m; }
    TextureWrapMode wrapMode() const { return wrapMode_; }
    void SetWrapMode(TextureWrapMode m) { wrapMode_ = m; }

    Color32 GetPixel(int x, int y) const;    // clamped to the edges
    void SetPixel(int x, int y, Color32 c);  // ignored outside
    // Replaces size and pixels; `rgba` must hold width * height * 4 bytes, else false.
    bool SetPixels32(int width, int height, std::span<const uint8_t> rgba);
    void Resize(int width, int height);  // contents cleared
    // Rows from the bottom; the first width * height entries are used, so a longer buffer
    // may be passed. A shorter one is an error (logged) and changes nothing. Float colours
    // become bytes by round(clamp01(c) * 255).
    bool SetPixels(std::span<const Color> colors);
    bool SetPixels32(std::span<const Color32> colors);
    // The pixels in the format's byte order (ARGB32: a, r, g, b per texel; RGB24: 3 bytes;
    // Alpha8: the alpha byte; R8: the red byte).
    std::vector<uint8_t> GetRawTextureData() const;

    // Uploads the pixels: what the shaders see from now on (uploaded()), counted.
    void Apply();
    int applyCount() const { return applyCount_; }
    std::span<const uint8_t> uploaded() const { return uploaded_; }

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
    bool mipChain_ = true;
    bool linear_ = false;
    FilterMode filterMode_ = FilterMode::Bilinear;
    TextureWrapMode wrapMode_ = TextureWrapMode::Repeat;
    std::vector<uint8_t> pixels_;
    std::vector<uint8_t> uploaded_;
    int applyCount_ = 0;
};

}  // namespace engine
