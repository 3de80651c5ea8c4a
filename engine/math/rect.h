#pragma once
// Axis-aligned 2D rectangles: position (x, y) is the minimum corner, y grows upward.
// Rect == is exact, as in the engine.

#include <iosfwd>
#include <string>

#include "engine/math/vector.h"

namespace engine {

struct Rect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    static constexpr Rect zero() { return {}; }
    static constexpr Rect MinMaxRect(float xmin, float ymin, float xmax, float ymax) {
        return {xmin, ymin, xmax - xmin, ymax - ymin};
    }
    static constexpr Rect FromPositionSize(Vector2 position, Vector2 size) {
        return {position.x, position.y, size.x, size.y};
    }

    float xMin() const { return x; }
    float yMin() const { return y; }
    float xMax() const { return x + width; }
    float yMax() const { return y + height; }
    Vector2 position() const { return {x, y}; }
    Vector2 size() const { return {width, height}; }
    Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    Vector2 min() const { return {xMin(), yMin()}; }
    Vector2 max() const { return {xMax(), yMax()}; }

    // Moving one edge keeps the opposite edge where it is.
    void SetXMin(float v);
    void SetYMin(float v);
    void SetXMax(float v) { width = v - x; }
    void SetYMax(float v) { height = v - y; }
    void SetMin(Vector2 v) { SetXMin(v.x), SetYMin(v.y); }
    void SetMax(Vector2 v) { SetXMax(v.x), SetYMax(v.y); }
    void SetPosition(Vector2 v) { x = v.x, y = v.y; }
    void SetSize(Vector2 v) { width = v.x, height = v.y; }
    // Keeps the size.
    void SetCenter(Vector2 c) { x = c.x - width * 0.5f, y = c.y - height * 0.5f; }

    // Min edges inclusive, max edges exclusive. allowInverse also accepts negative sizes.
    bool Contains(Vector2 p) const;
    bool Contains(Vector3 p) const { return Contains(Vector2{p.x, p.y}); }
    bool Contains(Vector3 p, bool allowInverse) const;
    // Strict: rectangles that only touch do not overlap.
    bool Overlaps(const Rect& other) const;
    bool Overlaps(const Rect& other, bool allowInverse) const;

    // (0, 0) is the minimum corner, (1, 1) the maximum.
    static Vector2 NormalizedToPoint(const Rect& r, Vector2 normalized);
    static Vector2 PointToNormalized(const Rect& r, Vector2 point);

    friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

struct RectInt {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    // Negative sizes count from the other side.
    int xMin() const { return x < x + width ? x : x + width; }
    int yMin() const { return y < y + height ? y : y + height; }
    int xMax() const { return x > x + width ? x : x + width; }
    int yMax() const { return y > y + height ? y : y + height; }
    Vector2Int position() const { return {x, y}; }
    Vector2Int size() const { return {width, height}; }
    Vector2 center() const { return {x + width / 2.0f, y + height / 2.0f}; }
    Vector2Int min() const { return {xMin(), yMin()}; }
    Vector2Int max() const { return {xMax(), yMax()}; }
    void SetMinMax(Vector2Int mn, Vector2Int mx) {
        x = mn.x, y = mn.y, width = mx.x - mn.x, height = mx.y - mn.y;
    }

    // Min inclusive, max exclusive.
    bool Contains(Vector2Int p) const;
    bool Overlaps(const RectInt& other) const;
    // Clips this rectangle to `bounds`.
    void ClampToBounds(const RectInt& bounds);

    friend constexpr bool operator==(const RectInt&, const RectInt&) = default;
};

// "(x:0.00, y:0.00, width:1.00, height:1.00)".
std::string ToString(const Rect& r);
std::string ToString(const RectInt& r);
std::ostream& operator<<(std::ostream& os, const Rect& r);
std::ostream& operator<<(std::ostream& os, const RectInt& r);

}  // namespace engine
