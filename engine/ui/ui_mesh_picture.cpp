/*
 * Rasterizes a UI mesh in software into a small picture. DrawUIMesh measures the finite vertices,
 * derives one scale for both axes, paints a checkerboard, then fills the triangles in index order
 * through Blend, so later triangles cover earlier ones. WriteUIMeshPicture draws the same picture
 * and saves it as a PNG.
 */
#include "engine/ui/ui_mesh_picture.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

namespace {

// The colour channels run from 0 to 255 but a from 0 to 1. With over 255, under 200 and a 0.5 the
// result is 227.5, rounded to 228. The clamp keeps values outside the byte range from wrapping in
// the cast.
Color32 Blend(Color32 under, float r, float g, float b, float a) {
    auto mix = [a](uint8_t u, float over) {
        return static_cast<uint8_t>(std::clamp(std::lround(over * a + u * (1 - a)), 0L, 255L));
    };
    return {mix(under.r, r), mix(under.g, g), mix(under.b, b), 255};
}

}  // namespace

Picture DrawUIMesh(const UIMesh& mesh, int size) {
    // At least 16, so that taking off both margins of 8 cannot make the scale negative.
    size = std::max(size, 16);
    float minX = std::numeric_limits<float>::max(), minY = minX;
    float maxX = std::numeric_limits<float>::lowest(), maxY = maxX;
    for (const UIVertex& v : mesh.vertices) {
        if (!std::isfinite(v.position.x) || !std::isfinite(v.position.y)) continue;
        minX = std::min(minX, v.position.x);
        maxX = std::max(maxX, v.position.x);
        minY = std::min(minY, v.position.y);
        maxY = std::max(maxY, v.position.y);
    }
    // The bounds are still inverted when no vertex was finite; a point at the origin then stands
    // in and the picture shows just the checkerboard.
    if (minX > maxX) minX = maxX = minY = maxY = 0;
    // The floor on the spans avoids a division by zero for an empty or flat mesh.
    const float spanX = std::max(maxX - minX, 1e-3f), spanY = std::max(maxY - minY, 1e-3f);
    const float margin = 8;
    // One scale for both axes keeps the proportions: a mesh of 120 by 60 at size 256 gets scale
    // 240 / 120 = 2 and a picture of 256 by 136.
    const float scale = (static_cast<float>(size) - 2 * margin) / std::max(spanX, spanY);
    const int w = static_cast<int>(std::ceil(spanX * scale + 2 * margin));
    const int h = static_cast<int>(std::ceil(spanY * scale + 2 * margin));
    Picture pic(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool dark = ((x / 8) + (y / 8)) % 2 == 0;
            const uint8_t c = dark ? 200 : 230;
            pic.Set(x, y, {c, c, c, 255});
        }
    // Picture rows run from the top.
    auto toPixel = [&](Vector3 p) {
        return Vector2{(p.x - minX) * scale + margin,
                       static_cast<float>(h) - ((p.y - minY) * scale + margin)};
    };
    const size_t nv = mesh.vertices.size();
    for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        const int i0 = mesh.indices[t], i1 = mesh.indices[t + 1], i2 = mesh.indices[t + 2];
        // A triangle that names a missing vertex is skipped and the rest are still drawn.
        if (i0 < 0 || i1 < 0 || i2 < 0 || static_cast<size_t>(std::max({i0, i1, i2})) >= nv)
            continue;
        const UIVertex* v[3] = {&mesh.vertices[i0], &mesh.vertices[i1], &mesh.vertices[i2]};
        const Vector2 a = toPixel(v[0]->position), b = toPixel(v[1]->position),
                      c = toPixel(v[2]->position);
        // Twice the signed area. Its sign follows the winding, and dividing by it below makes the
        // weights of inside points positive for either winding.
        const float area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
        // This also drops NaN and infinite corners before they are cast to int.
        if (std::fabs(area) < 1e-6f || !std::isfinite(area)) continue;
        const int x0 = std::max(0, static_cast<int>(std::floor(std::min({a.x, b.x, c.x}))));
        const int x1 = std::min(w - 1, static_cast<int>(std::ceil(std::max({a.x, b.x, c.x}))));
        const int y0 = std::max(0, static_cast<int>(std::floor(std::min({a.y, b.y, c.y}))));
        const int y1 = std::min(h - 1, static_cast<int>(std::ceil(std::max({a.y, b.y, c.y}))));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const Vector2 p{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
                // Barycentric weights of the pixel's centre; w0 belongs to corner a, w1 to b and
                // w2 to c.
                const float w0 = ((b.x - p.x) * (c.y - p.y) - (c.x - p.x) * (b.y - p.y)) / area;
                const float w1 = ((c.x - p.x) * (a.y - p.y) - (a.x - p.x) * (c.y - p.y)) / area;
                const float w2 = 1 - w0 - w1;
                if (w0 < 0 || w1 < 0 || w2 < 0) continue;
                auto ch = [&](uint8_t Color32::*m) {
                    return (w0 * (v[0]->color.*m) + w1 * (v[1]->color.*m) + w2 * (v[2]->color.*m)) /
                           255.0f;
                };
                // ch yields 0 to 1, so the colours are scaled back to 255 for Blend while alpha
                // stays a fraction.
                pic.Set(x, y,
                        Blend(pic.Get(x, y), ch(&Color32::r) * 255, ch(&Color32::g) * 255,
                              ch(&Color32::b) * 255, ch(&Color32::a)));
            }
    }
    return pic;
}

bool WriteUIMeshPicture(const UIMesh& mesh, const std::string& path, int size) {
    return DrawUIMesh(mesh, size).WritePNG(path);
}

}  // namespace engine
