/*
 * Encodes small generated textures to PNG and JPEG, reads them back, and compares pixels, size and
 * format. The round trips also write the bytes to a temporary file and run outside programs on it,
 * so an encoder and decoder that share a mistake cannot agree their way to a pass. Damaged input
 * must return false with an error text and leave the texture as it was. The last test covers
 * direct pixel access and its bounds.
 */
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/render/image_codec.h"
#include "engine/render/texture2d.h"

namespace {

using engine::Texture2D;

// A gradient with a distinct corner, so flips and channel swaps show.
std::unique_ptr<Texture2D> Pattern(int w, int h) {
    // Both sides must be at least 2, because the gradient divides by w - 1 and h - 1. With w = 17,
    // column 1 gets 255 / 16 = 15 and column 16 gets 255.
    auto tp = std::make_unique<Texture2D>(w, h);
    Texture2D& t = *tp;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            t.SetPixel(
                x, y,
                {static_cast<uint8_t>(x * 255 / (w - 1)), static_cast<uint8_t>(y * 255 / (h - 1)),
                 96, static_cast<uint8_t>(x == 0 && y == 0 ? 40 : 255)});
    return tp;
}

// Runs a command and returns what it printed. If popen fails, status is left untouched, which is
// why callers start it at -1: the later check for 0 then fails. Otherwise it holds the raw pclose
// result, 0 for a normal exit with code 0.
std::string Shell(const std::string& cmd, int* status) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[256];
    while (fgets(buf, sizeof buf, p)) out += buf;
    *status = pclose(p);
    return out;
}

// The process id in the name keeps test processes running at the same time apart. The stream is a
// temporary, so it is flushed and closed before the path is returned and another program can read
// the file. The caller removes it.
std::string WriteTemp(const std::string& name, const std::vector<uint8_t>& bytes) {
    auto path = std::filesystem::temp_directory_path() /
                ("corva-render-" + std::to_string(::getpid()) + "-" + name);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path.string();
}

TEST(ImageCodecTest, PngRoundTripIsExactAndAcceptedByPngcheck) {
    auto tp = Pattern(17, 9);
    Texture2D& t = *tp;
    std::vector<uint8_t> png = t.EncodeToPNG();
    ASSERT_FALSE(png.empty());
    EXPECT_EQ(engine::DetectImageFormat(png), engine::ImageFormat::Png);
    Texture2D back;
    ASSERT_TRUE(back.LoadImage(png));
    EXPECT_EQ(back.width(), 17);
    EXPECT_EQ(back.height(), 9);
    // PNG is lossless, so the 17 * 9 * 4 = 612 bytes must match exactly.
    EXPECT_TRUE(std::equal(t.pixels().begin(), t.pixels().end(), back.pixels().begin()));
    EXPECT_EQ(back.GetPixel(0, 0).a, 40);  // the bottom-left corner stays bottom-left

    std::string path = WriteTemp("rt.png", png);
    int status = -1;
    std::string out = Shell("pngcheck -v '" + path + "' 2>&1", &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("17 x 9 image, 32-bit RGB+alpha"), std::string::npos) << out;
    std::filesystem::remove(path);
}

TEST(ImageCodecTest, JpegRoundTripIsCloseAndStructurallySound) {
    auto tp = Pattern(32, 16);
    Texture2D& t = *tp;
    std::vector<uint8_t> jpg = t.EncodeToJPG(95);
    ASSERT_FALSE(jpg.empty());
    EXPECT_EQ(engine::DetectImageFormat(jpg), engine::ImageFormat::Jpeg);
    Texture2D back;
    ASSERT_TRUE(back.LoadImage(jpg));
    EXPECT_EQ(back.width(), 32);
    EXPECT_EQ(back.height(), 16);
    EXPECT_EQ(back.format(), engine::TextureFormat::RGB24);
    // JPEG is lossy, so the test bounds the largest error of a colour channel instead of asking
    // for equality. Alpha stays out of it: JPEG does not carry the corner's 40, and it reads back
    // as 255.
    int worst = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) {
            auto a = t.GetPixel(x, y), b = back.GetPixel(x, y);
            worst =
                std::max({worst, std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
            EXPECT_EQ(b.a, 255);
        }
    EXPECT_LT(worst, 24);

    std::string path = WriteTemp("rt.jpg", jpg);
    int status = -1;
    std::string out =
        Shell("python3 '" CORVA_FIXTURES "/assets/check_jpeg.py' '" + path + "'", &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out, "32x16\n");
    out = Shell("file -b '" + path + "'", &status);
    EXPECT_NE(out.find("JPEG image data"), std::string::npos) << out;
    std::filesystem::remove(path);
}

TEST(ImageCodecTest, DamagedImagesFailCleanly) {
    std::vector<uint8_t> png = Pattern(8, 8)->EncodeToPNG();
    std::vector<uint8_t> jpg = Pattern(8, 8)->EncodeToJPG();
    // A PNG header claiming 100000 x 100000 pixels, with a valid header CRC.
    std::vector<uint8_t> huge = png;
    huge[16] = 0x00;
    huge[17] = 0x01;
    huge[18] = 0x86;
    huge[19] = 0xA0;
    huge[20] = 0x00;
    huge[21] = 0x01;
    huge[22] = 0x86;
    huge[23] = 0xA0;
    // The checksum covers the 4 type bytes and 13 data bytes from offset 12, and is stored at
    // offset 29 with the high byte first. Without a matching one, a decoder could refuse the file
    // for its checksum and never reach the size limit that the "out of range" check below is
    // about.
    uint32_t crc = static_cast<uint32_t>(crc32(0, huge.data() + 12, 17));  // "IHDR" + data
    for (int i = 0; i < 4; ++i) huge[29 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases = {
        {"empty", {}},
        {"png cut", std::vector<uint8_t>(png.begin(), png.begin() + png.size() / 2)},
        {"png signature only", std::vector<uint8_t>(png.begin(), png.begin() + 8)},
        {"png huge", huge},
        {"jpeg cut", std::vector<uint8_t>(jpg.begin(), jpg.begin() + 20)},
        {"jpeg soi only", {0xFF, 0xD8, 0xFF}},
        {"text", {'h', 'e', 'l', 'l', 'o'}},
    };
    for (const auto& c : cases) {
        // A fresh 3 x 3 texture per case makes any change by a failed load visible in its width.
        Texture2D t(3, 3);
        std::string err;
        EXPECT_FALSE(t.LoadImage(c.bytes, &err)) << c.what;
        if (std::string(c.what) == "png huge") {
            EXPECT_NE(err.find("out of range"), std::string::npos) << err;
        }
        EXPECT_FALSE(err.empty()) << c.what;
        EXPECT_EQ(t.width(), 3) << c.what;  // unchanged on failure
    }
    EXPECT_TRUE(engine::EncodePng(0, 0, {}).empty());
    // Three bytes are fewer than one per pixel for 2 x 2.
    EXPECT_TRUE(engine::EncodeJpeg(2, 2, std::vector<uint8_t>(3)).empty());
}

TEST(ImageCodecTest, TexturePixelAccess) {
    Texture2D t(2, 2);
    EXPECT_EQ(t.pixels().size(), 16u);
    EXPECT_EQ(t.GetPixel(1, 1).a, 0);  // cleared
    t.SetPixel(1, 1, {1, 2, 3, 4});
    t.SetPixel(5, 5, {9, 9, 9, 9});    // outside: ignored
    EXPECT_EQ(t.GetPixel(7, 9).b, 3);  // clamped to the edge
    // 3 x 3 needs 36 bytes and the texture holds 16, so the call is refused; the 12 bytes below
    // fit 3 x 1 exactly and resize it.
    EXPECT_FALSE(t.SetPixels32(3, 3, t.pixels()));
    std::vector<uint8_t> px(4 * 3, 7);
    EXPECT_TRUE(t.SetPixels32(3, 1, px));
    EXPECT_EQ(t.width(), 3);
    EXPECT_EQ(t.GetPixel(2, 0).r, 7);
}

}  // namespace
