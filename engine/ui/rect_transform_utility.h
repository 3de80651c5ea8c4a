#pragma once
// Screen points against UI rectangles. A null camera is the overlay case: screen pixels are
// world x and y, and rays run along +Z through them.

#include <optional>

#include "engine/math/ray.h"
#include "engine/math/rect.h"
#include "engine/math/vector.h"

namespace engine {

class Camera;
class Canvas;
class RectTransform;
class Transform;

struct RectTransformUtility {
    static Ray ScreenPointToRay(const Camera* cam, Vector2 screenPoint);
    // Where the ray through the screen point meets the rectangle's plane; false (and the
    // origin) when the ray runs parallel to it or, with a camera, the plane lies behind it.
    static bool ScreenPointToWorldPointInRectangle(const RectTransform& rect, Vector2 screenPoint,
                                                   const Camera* cam, Vector3& worldPoint);
    // The same in the rectangle's local space (x, y), relative to its pivot.
    static bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screenPoint,
                                                   const Camera* cam, Vector2& localPoint);
    // Min edges inside, max edges outside.
    static bool RectangleContainsScreenPoint(const RectTransform& rect, Vector2 screenPoint,
                                             const Camera* cam);
    static Vector2 WorldToScreenPoint(const Camera* cam, Vector3 worldPoint);
    // Rounds a point of `elementTransform` to whole screen pixels when `canvas` is pixel
    // perfect and in a screen-space mode; otherwise gives the point back.
    static Vector2 PixelAdjustPoint(Vector2 point, const Transform& elementTransform,
                                    Canvas* canvas);
    static Rect PixelAdjustRect(const RectTransform& rect, Canvas* canvas);
};

}  // namespace engine
