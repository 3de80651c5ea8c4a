/*
 * Draws flat shapes into a byte canvas and writes it as PNG. Triangles, lines and rectangles end
 * in Set, which overwrites a pixel without blending and drops those outside the canvas. Rows are
 * stored from the top, four bytes a pixel, and turned over only where textures are read or a PNG
 * is encoded.
 */
#include "engine/render/picture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/core/log.h"
#include "engine/render/image_codec.h"
#include "engine/render/texture2d.h"

namespace engine {

// A size below 1 becomes 1, so the canvas holds at least one pixel.
Picture::Picture(int width, int height, Color32 background)
    : width_(std::max(width, 1)), height_(std::max(height, 1)) {
    rgba_.resize(static_cast<size_t>(width_) * height_ * 4);
    for (size_t i = 0; i < rgba_.size(); i += 4) {
        rgba_[i] = background.r, rgba_[i + 1] = background.g, rgba_[i + 2] = background.b,
        rgba_[i + 3] = background.a;
    }
}

Color32 Picture::Get(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return {};
    // The cast makes the product size_t rather than int. On a canvas 10 wide, pixel (3, 2) starts
    // at byte (2 * 10 + 3) * 4 = 92.
    const uint8_t* p = &rgba_[(static_cast<size_t>(y) * width_ + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

void Picture::Set(int x, int y, Color32 c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    uint8_t* p = &rgba_[(static_cast<size_t>(y) * width_ + x) * 4];
    p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
}

void Picture::FillTriangle(Vector2 a, Vector2 b, Vector2 c, Color32 colour) {
    // The bounding box is clipped to the canvas, so a triangle far larger than it costs no more
    // than the canvas has pixels.
    const float x0 = std::max(0.0f, std::floor(std::min({a.x, b.x, c.x})));
    const float x1 = std::min(static_cast<float>(width_ - 1), std::ceil(std::max({a.x, b.x, c.x})));
    const float y0 = std::max(0.0f, std::floor(std::min({a.y, b.y, c.y})));
    const float y1 =
        std::min(static_cast<float>(height_ - 1), std::ceil(std::max({a.y, b.y, c.y})));
    auto edge = [](Vector2 p, Vector2 q, Vector2 r) {
        return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
    };
    // Twice the signed area; its sign tells the winding, and zero means the corners lie on one
    // line and nothing is drawn.
    const float area = edge(a, b, c);
    if (area == 0) return;
    for (float y = y0; y <= y1; ++y) {
        for (float x = x0; x <= x1; ++x) {
            const Vector2 p{x + 0.5f, y + 0.5f};
            // A pixel is inside when its centre lies on the same side of all three edges. For (0,
            // 0), (4, 0), (0, 4), the centre (0.5, 0.5) gives 12, 2 and 2, which add up to the
            // area of 16. Swapping two corners negates them all, hence the flip below. Zero counts
            // as inside, so triangles sharing an edge leave no crack.
            float w0 = edge(b, c, p), w1 = edge(c, a, p), w2 = edge(a, b, p);
            if (area < 0) w0 = -w0, w1 = -w1, w2 = -w2;
            if (w0 >= 0 && w1 >= 0 && w2 >= 0)
                Set(static_cast<int>(x), static_cast<int>(y), colour);
        }
    }
}

void Picture::Line(Vector2 a, Vector2 b, Color32 colour) {
    // Stepping along the longer axis moves at most about a pixel at a time: (0, 0) to (4, 2) takes
    // 4 steps and plots 5 pixels. Equal ends give 0 steps and one pixel.
    const float len = std::max(std::fabs(b.x - a.x), std::fabs(b.y - a.y));
    const int steps = std::min(static_cast<int>(std::ceil(len)), 1 << 16);
    for (int i = 0; i <= steps; ++i) {
        const float t = steps ? static_cast<float>(i) / static_cast<float>(steps) : 0.0f;
        // Floor, not a plain cast: a cast would turn -0.5 into 0 and paint the border for a point
        // outside.
        Set(static_cast<int>(std::floor(a.x + (b.x - a.x) * t)),
            static_cast<int>(std::floor(a.y + (b.y - a.y) * t)), colour);
    }
}

void Picture::FillRect(int x0, int y0, int x1, int y1, Color32 colour) {
    for (int y = std::max(y0, 0); y <= std::min(y1, height_ - 1); ++y)
        for (int x = std::max(x0, 0); x <= std::min(x1, width_ - 1); ++x) Set(x, y, colour);
}

std::vector<uint8_t> Picture::EncodeToPNG() const {
    // The encoder takes rows bottom-up, as textures keep them.
    const size_t row = static_cast<size_t>(width_) * 4;
    std::vector<uint8_t> bottomUp(rgba_.size());
    // With 3 rows, row 0 is copied to row 2 and row 1 stays in place.
    for (int y = 0; y < height_; ++y)
        std::memcpy(&bottomUp[row * static_cast<size_t>(height_ - 1 - y)],
                    &rgba_[row * static_cast<size_t>(y)], row);
    return EncodePng(width_, height_, bottomUp);
}

bool Picture::WritePNG(const std::string& path) const {
    std::error_code ec;
    const auto parent = std::filesystem::path(path).parent_path();
    // The error code keeps this call from throwing; if the folder is not there, opening the file
    // fails and the check below reports it.
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    const auto png = EncodeToPNG();
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    if (!out) {
        Log::Error("Picture: cannot write " + path);
        return false;
    }
    return true;
}

Picture Picture::FromTexture(const Texture2D& t, int scale, bool channels) {
    scale = std::max(scale, 1);
    const int panels = channels ? 4 : 1;
    const int gap = channels ? 4 : 0;
    const int w = t.width() * scale, h = t.height() * scale;
    // The grey background shows only in the gaps between panels. A 16 by 16 texture at scale 2
    // with channels is 32 * 4 + 4 * 3 = 140 wide, its panels starting at x = 0, 36, 72 and 108.
    Picture pic(w * panels + gap * (panels - 1), h, {60, 60, 60, 255});
    for (int y = 0; y < t.height(); ++y) {
        for (int x = 0; x < t.width(); ++x) {
            const Color32 c = t.GetPixel(x, y);
            const uint8_t ch[4] = {c.r, c.g, c.b, c.a};
            for (int p = 0; p < panels; ++p) {
                // Panels are opaque, so the alpha channel can be seen as grey too.
                const Color32 out = channels ? Color32{ch[p], ch[p], ch[p], 255} : c;
                const int ox = p * (w + gap) + x * scale;
                // Texture row 0 is the bottom one: at height 16 and scale 2 it fills canvas rows
                // 30 and 31.
                const int oy = (t.height() - 1 - y) * scale;
                pic.FillRect(ox, oy, ox + scale - 1, oy + scale - 1, out);
            }
        }
    }
    return pic;
}

}  // namespace engine
