/*
 * Converts between PNG or JPEG bytes and RGBA pixels held bottom row first, with libpng's
 * simplified API and libjpeg. DecodeImage picks a decoder from the leading bytes, and both
 * decoders check the header's size before allocating pixels and fill the caller's image only once
 * decoding has succeeded. The row order is turned by a swap after PNG decoding, by a negative
 * stride in PNG encoding and by indexing rows from the end for JPEG. A libjpeg error jumps back
 * into the calling function, which cleans up and reports failure.
 */
#include "engine/render/image_codec.h"

#include <png.h>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace engine {

namespace {

// Callers may pass null when they don't want the reason.
void SetError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

// The 64-bit parameters keep the product of two 32-bit header sizes from wrapping. 4096x4096 is
// exactly the limit and passes; 4097x4096 does not.
bool SizeOk(uint64_t w, uint64_t h) {
    return w > 0 && h > 0 && w * h <= kMaxImagePixels;
}

// Flips rows between the files' top-down order and the textures' bottom-up order.
void FlipRows(std::vector<uint8_t>& rgba, int width, int height) {
    size_t row = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> tmp(row);
    // Stopping at half the height swaps each pair once; going on would swap them back. With 3
    // rows, rows 0 and 2 trade places and row 1 stays.
    for (int y = 0; y < height / 2; ++y) {
        uint8_t* a = rgba.data() + row * y;
        uint8_t* b = rgba.data() + row * (height - 1 - y);
        std::memcpy(tmp.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, tmp.data(), row);
    }
}

}  // namespace

ImageFormat DetectImageFormat(std::span<const uint8_t> d) {
    static const uint8_t png[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // The length test comes first, so input shorter than a signature is never read past its end.
    if (d.size() >= 8 && std::memcmp(d.data(), png, 8) == 0) return ImageFormat::Png;
    if (d.size() >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF) return ImageFormat::Jpeg;
    return ImageFormat::Unknown;
}

bool DecodePng(std::span<const uint8_t> data, DecodedImage& out, std::string* error) {
    png_image image;
    // libpng needs the struct zeroed and its version set before the first call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data.data(), data.size())) {
        SetError(error, std::string("PNG: ") + image.message);
        png_image_free(&image);
        return false;
    }
    // Only the header has been read so far, so an oversized image is refused before its pixels are
    // allocated.
    if (!SizeOk(image.width, image.height)) {
        SetError(error, "PNG: image size " + std::to_string(image.width) + "x" +
                            std::to_string(image.height) + " out of range");
        png_image_free(&image);
        return false;
    }
    // Must be set before PNG_IMAGE_SIZE, which computes the byte count from it. libpng converts
    // palette, grey and 16-bit files to these four 8-bit channels.
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    // Stride 0 means tightly packed rows, top row first, hence the flip below. A successful finish
    // also frees libpng's state, so only the failure paths above it call png_image_free.
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        SetError(error, std::string("PNG: ") + image.message);
        png_image_free(&image);
        return false;
    }
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.rgba = std::move(pixels);
    FlipRows(out.rgba, out.width, out.height);
    return true;
}

std::vector<uint8_t> EncodePng(int width, int height, std::span<const uint8_t> rgba) {
    // Negative sizes become 0 before they turn unsigned; otherwise -1 by -1 would multiply to 1
    // and pass.
    if (!SizeOk(width > 0 ? width : 0, height > 0 ? height : 0) ||
        rgba.size() != static_cast<size_t>(width) * height * 4)
        return {};
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    // A negative row stride writes the bottom-up rows top-down.
    png_int_32 stride = -static_cast<png_int_32>(width * 4);
    // The first write has no buffer and only reports the size needed; the second fills a buffer of
    // that size and stores the bytes written.
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), stride, nullptr))
        return {};
    std::vector<uint8_t> out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), stride, nullptr))
        return {};
    out.resize(size);
    return out;
}

namespace {

// `mgr` must stay the first member: libjpeg only hands back a pointer to it, which JpegErrorExit
// casts to the whole struct.
struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// libjpeg requires error_exit not to return. The text is formatted before the jump, so the setjmp
// branch can report it.
void JpegErrorExit(j_common_ptr info) {
    auto* err = reinterpret_cast<JpegError*>(info->err);
    (*info->err->format_message)(info, err->message);
    std::longjmp(err->jump, 1);
}

// Drops warnings and trace output, so data libjpeg merely warns about still decodes.
void JpegSilent(j_common_ptr, int) {}

}  // namespace

bool DecodeJpeg(std::span<const uint8_t> data, DecodedImage& out, std::string* error) {
    jpeg_decompress_struct info;
    JpegError err;
    // The error manager has to be in place before the create call, which can itself report an
    // error.
    info.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = JpegErrorExit;
    err.mgr.emit_message = JpegSilent;
    err.message[0] = 0;
    // Everything that owns memory across the jump lives in the decoder (freed by destroy).
    // State changed after setjmp lives behind a pointer that is not, so the jump sees it.
    auto guard = std::make_unique<std::vector<uint8_t>>();
    std::vector<uint8_t>* const pixels = guard.get();
    if (setjmp(err.jump)) {
        SetError(error, std::string("JPEG: ") + err.message);
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data.data(), static_cast<unsigned long>(data.size()));
    jpeg_read_header(&info, TRUE);
    if (!SizeOk(info.image_width, info.image_height)) {
        SetError(error, "JPEG: image size out of range");
        jpeg_destroy_decompress(&info);
        return false;
    }
    // Set after jpeg_read_header, which chooses a default, and before decompression starts. JPEG
    // has no alpha, so this format fills it with 255.
    info.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&info);
    int w = static_cast<int>(info.output_width), h = static_cast<int>(info.output_height);
    pixels->resize(static_cast<size_t>(w) * h * 4);
    // output_scanline advances with each row read. At height 3, scanline 0 lands in row 2 and
    // scanline 2 in row 0.
    while (info.output_scanline < info.output_height) {
        // Bottom row first in memory.
        JSAMPROW row = pixels->data() + static_cast<size_t>(h - 1 - info.output_scanline) * w * 4;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    out.width = w;
    out.height = h;
    out.rgba = std::move(*pixels);
    return true;
}

std::vector<uint8_t> EncodeJpeg(int width, int height, std::span<const uint8_t> rgba, int quality) {
    if (width <= 0 || height <= 0 || !SizeOk(width, height) ||
        rgba.size() != static_cast<size_t>(width) * height * 4)
        return {};
    jpeg_compress_struct info;
    JpegError err;
    info.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = JpegErrorExit;
    err.mgr.emit_message = JpegSilent;
    struct Dest {
        unsigned char* buffer = nullptr;
        unsigned long size = 0;
    };
    // libjpeg fills in the address and size after setjmp; on the heap, the values stored there
    // survive the jump.
    auto destGuard = std::make_unique<Dest>();
    Dest* const dest = destGuard.get();
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&info);
        std::free(dest->buffer);
        return {};
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &dest->buffer, &dest->size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 4;
    // Has to precede jpeg_set_defaults, which derives the file's colour space from it. The fourth
    // byte of each pixel is skipped.
    info.in_color_space = JCS_EXT_RGBA;
    jpeg_set_defaults(&info);
    // Out-of-range quality is clamped: 0 becomes 1 and 150 becomes 100.
    jpeg_set_quality(&info, quality < 1 ? 1 : quality > 100 ? 100 : quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // libjpeg's row type is not const, though compression only reads the row.
        auto* row = const_cast<JSAMPROW>(
            rgba.data() + static_cast<size_t>(height - 1 - info.next_scanline) * width * 4);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    // Address and size are final only after jpeg_finish_compress. The bytes are copied because
    // libjpeg allocated the buffer with malloc, and it is freed below.
    std::vector<uint8_t> out(dest->buffer, dest->buffer + dest->size);
    jpeg_destroy_compress(&info);
    std::free(dest->buffer);
    return out;
}

bool DecodeImage(std::span<const uint8_t> data, DecodedImage& out, std::string* error) {
    switch (DetectImageFormat(data)) {
        case ImageFormat::Png:
            return DecodePng(data, out, error);
        case ImageFormat::Jpeg:
            return DecodeJpeg(data, out, error);
        case ImageFormat::Unknown:
            break;
    }
    SetError(error, "not a PNG or JPEG image");
    return false;
}

}  // namespace engine
