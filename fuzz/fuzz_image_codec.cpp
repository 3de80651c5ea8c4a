// PNG and JPEG decoding of any bytes: an image within the pixel limit with exactly its
// pixels, or a refusal with a reason; never a throw.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "engine/core/log.h"
#include "engine/render/image_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (engine::Log::SetConsoleOutput(false), true);
    (void)quiet;
    const std::span<const uint8_t> bytes(data, size);
    // The decoder the format asks for, and both decoders on what they were not made for.
    for (auto decode : {&engine::DecodeImage, &engine::DecodePng, &engine::DecodeJpeg}) {
        engine::DecodedImage image;
        std::string error;
        if (decode(bytes, image, &error)) {
            const uint64_t pixels = uint64_t(image.width) * uint64_t(image.height);
            if (image.width <= 0 || image.height <= 0 || pixels > engine::kMaxImagePixels)
                std::abort();
            if (image.rgba.size() != pixels * 4) std::abort();
        } else if (error.empty()) {
            std::abort();
        }
    }
    return 0;
}
