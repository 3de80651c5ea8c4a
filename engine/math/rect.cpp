/*
 * Edge edits, containment, overlap, clamping and text output for float and integer rectangles.
 * Tests treat the minimum edges as inside and the maximum edges as outside, so rectangles that
 * only touch neither overlap nor share a point. Float rectangles may have negative sizes; the
 * allowInverse overloads pass them through OrderMinMax before the plain tests.
 */
#include "engine/math/rect.h"

#include <algorithm>
#include <cstdio>
#include <ostream>

namespace engine {

void Rect::SetXMin(float v) {
    // Read before x changes, so the far edge stays put and width absorbs the move. With xMax at 6,
    // v = 8 leaves a width of -2.
    float xmax = xMax();
    x = v;
    width = xmax - x;
}

void Rect::SetYMin(float v) {
    float ymax = yMax();
    y = v;
    height = ymax - y;
}

bool Rect::Contains(Vector2 p) const {
    return p.x >= xMin() && p.x < xMax() && p.y >= yMin() && p.y < yMax();
}

namespace {
Rect OrderMinMax(const Rect& r) {
    Rect o = r;
    // x must move before the sign flips: x = 5, width = -3 becomes x = 2, width = 3.
    if (o.width < 0) o.x += o.width, o.width = -o.width;
    if (o.height < 0) o.y += o.height, o.height = -o.height;
    return o;
}
}  // namespace

bool Rect::Contains(Vector3 p, bool allowInverse) const {
    return (allowInverse ? OrderMinMax(*this) : *this).Contains(Vector2{p.x, p.y});
}

bool Rect::Overlaps(const Rect& o) const {
    return o.xMax() > xMin() && o.xMin() < xMax() && o.yMax() > yMin() && o.yMin() < yMax();
}

bool Rect::Overlaps(const Rect& other, bool allowInverse) const {
    if (!allowInverse) return Overlaps(other);
    return OrderMinMax(*this).Overlaps(OrderMinMax(other));
}

Vector2 Rect::NormalizedToPoint(const Rect& r, Vector2 n) {
    return {Mathf::Lerp(r.x, r.xMax(), n.x), Mathf::Lerp(r.y, r.yMax(), n.y)};
}

Vector2 Rect::PointToNormalized(const Rect& r, Vector2 p) {
    return {Mathf::InverseLerp(r.x, r.xMax(), p.x), Mathf::InverseLerp(r.y, r.yMax(), p.y)};
}

bool RectInt::Contains(Vector2Int p) const {
    return p.x >= xMin() && p.y >= yMin() && p.x < xMax() && p.y < yMax();
}

bool RectInt::Overlaps(const RectInt& o) const {
    return o.xMin() < xMax() && o.xMax() > xMin() && o.yMin() < yMax() && o.yMax() > yMin();
}

void RectInt::ClampToBounds(const RectInt& b) {
    // Both edges are clamped before any field is written, because the size is derived from them.
    // Within 0..10, a span of 8..12 becomes 8..10, and 12..15 collapses to zero width at 10.
    // std::clamp requires b's minimum not to exceed its maximum.
    int x0 = std::clamp(xMin(), b.xMin(), b.xMax()), x1 = std::clamp(xMax(), b.xMin(), b.xMax());
    int y0 = std::clamp(yMin(), b.yMin(), b.yMax()), y1 = std::clamp(yMax(), b.yMin(), b.yMax());
    x = x0, y = y0, width = x1 - x0, height = y1 - y0;
}

std::string ToString(const Rect& r) {
    char buf[128];
    // snprintf cuts the text to fit, so very large floats give a shortened string.
    std::snprintf(buf, sizeof buf, "(x:%.2f, y:%.2f, width:%.2f, height:%.2f)",
                  static_cast<double>(r.x), static_cast<double>(r.y), static_cast<double>(r.width),
                  static_cast<double>(r.height));
    return buf;
}

std::string ToString(const RectInt& r) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "(x:%d, y:%d, width:%d, height:%d)", r.x, r.y, r.width,
                  r.height);
    return buf;
}

std::ostream& operator<<(std::ostream& os, const Rect& r) {
    return os << ToString(r);
}
std::ostream& operator<<(std::ostream& os, const RectInt& r) {
    return os << ToString(r);
}

}  // namespace engine
