#pragma once
// PNG and JPEG to and from RGBA32 pixels. Rows run top to bottom in the encoded files and
// bottom to top in memory, as textures keep them. Decoding refuses images larger than
// kMaxImagePixels so that a damaged header cannot ask for gigabytes.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace engine {

inline constexpr uint64_t kMaxImagePixels = 16ull * 1024 * 1024;

struct DecodedImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4, bottom row first
};

enum class ImageFormat { Unknown, Png, Jpeg };
ImageFormat DetectImageFormat(std::span<const uint8_t> data);

// False with a reason in `error` on damaged or unsupported data; never throws.
bool DecodePng(std::span<const uint8_t> data, DecodedImage& out, std::string* error = nullptr);
bool DecodeJpeg(std::span<const uint8_t> data, DecodedImage& out, std::string* error = nullptr);
bool DecodeImage(std::span<const uint8_t> data, DecodedImage& out, std::string* error = nullptr);

// Empty on failure. PNG keeps alpha; JPEG drops it. `quality` is 1..100.
std::vector<uint8_t> EncodePng(int width, int height, std::span<const uint8_t> rgba);
std::vector<uint8_t> EncodeJpeg(int width, int height, std::span<const uint8_t> rgba,
                                int quality = 90);

}  // namespace engine
