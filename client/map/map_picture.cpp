/*
 * Draws a territory mesh and its outlines from above in two passes over the points. The first
 * measures the bounds and fixes one world-to-pixel mapping; the second draws through it from back
 * to front, so the outlines cover the mesh and the mesh covers the grid. World y plays no part.
 */
#include "client/map/map_picture.h"

#include <algorithm>
#include <cmath>

#include "engine/render/mesh.h"

namespace corva {

using engine::Color32;
using engine::Vector2;
using engine::Vector3;

engine::Picture TerritoryPicture(const engine::Mesh& mesh,
                                 std::span<const std::vector<Vector3>> outlines,
                                 float pixelsPerUnit, float cell) {
    // This box stands only when there are no points; the first point replaces it, so the origin is
    // not forced into view.
    Vector3 lo{0, 0, 0}, hi{cell, 0, cell};
    bool any = false;
    auto grow = [&](Vector3 p) {
        lo = any ? Vector3::Min(lo, p) : p;
        hi = any ? Vector3::Max(hi, p) : p;
        any = true;
    };
    for (const auto& v : mesh.vertices()) grow(v);
    for (const auto& o : outlines)
        for (const auto& p : o) grow(p);
    // The margin also gives a single point some area: with cell 16 it gets 32 units each way.
    lo = lo - Vector3{cell, 0, cell};
    hi = hi + Vector3{cell, 0, cell};
    const float ppu = std::clamp(pixelsPerUnit, 0.01f, 64.0f);
    const int w = std::min(4096, static_cast<int>(std::ceil((hi.x - lo.x) * ppu)));
    const int h = std::min(4096, static_cast<int>(std::ceil((hi.z - lo.z) * ppu)));
    engine::Picture pic(w, h);
    // Picture rows grow downwards, so hi.z lands on row 0.
    auto px = [&](Vector3 p) { return Vector2{(p.x - lo.x) * ppu, (hi.z - p.z) * ppu}; };
    const Color32 grid{225, 225, 225, 255};
    // Starts at the first multiple of cell inside the picture: lo.x -20 with cell 16 gives -16.
    // The stepping needs a positive cell.
    for (float x = std::ceil(lo.x / cell) * cell; x <= hi.x; x += cell)
        pic.Line(px({x, 0, lo.z}), px({x, 0, hi.z}), grid);
    for (float z = std::ceil(lo.z / cell) * cell; z <= hi.z; z += cell)
        pic.Line(px({lo.x, 0, z}), px({hi.x, 0, z}), grid);
    const auto v = mesh.vertices();
    const auto t = mesh.triangles();
    for (size_t i = 0; i + 2 < t.size(); i += 3) {
        const Vector3 a = v[static_cast<size_t>(t[i])], b = v[static_cast<size_t>(t[i + 1])],
                      c = v[static_cast<size_t>(t[i + 2])];
        // Negative means clockwise in x and z: (0,0), (0,1), (1,0) gives -1.
        const float area = (b.x - a.x) * (c.z - a.z) - (c.x - a.x) * (b.z - a.z);
        pic.FillTriangle(px(a), px(b), px(c),
                         area < 0 ? Color32{90, 140, 230, 255} : Color32{230, 60, 60, 255});
    }
    // A separate pass, so that no later fill covers an edge.
    for (size_t i = 0; i + 2 < t.size(); i += 3) {
        for (int e = 0; e < 3; ++e) {
            pic.Line(px(v[static_cast<size_t>(t[i + e])]),
                     px(v[static_cast<size_t>(t[i + (e + 1) % 3])]), {40, 70, 160, 255});
        }
    }
    for (const auto& o : outlines) {
        for (size_t i = 0; i < o.size(); ++i)
            pic.Line(px(o[i]), px(o[(i + 1) % o.size()]), {0, 0, 0, 255});
        if (!o.empty()) {
            const Vector2 s = px(o[0]);
            pic.FillRect(static_cast<int>(s.x) - 2, static_cast<int>(s.y) - 2,
                         static_cast<int>(s.x) + 2, static_cast<int>(s.y) + 2, {0, 160, 0, 255});
        }
    }
    return pic;
}

bool WritePicture(const std::string& path, const engine::Picture& picture) {
    return picture.WritePNG(path);
}

}  // namespace corva
