/*
 * Relates screen points to UI rectangles and snaps local points to whole pixels. A hit test is a
 * chain: the screen point becomes a ray, the ray is met with the rectangle's plane, and the hit is
 * taken into local space and tested there; a miss at the plane step is passed up as false.
 * Snapping goes from local to world to screen, rounds there, and returns to local space.
 */
#include "engine/ui/rect_transform_utility.h"

#include <cmath>

#include "engine/render/camera.h"
#include "engine/scene/transform.h"
#include "engine/ui/canvas.h"

namespace engine {

Ray RectTransformUtility::ScreenPointToRay(const Camera* cam, Vector2 screenPoint) {
    if (cam) return cam->ScreenPointToRay(screenPoint);
    return Ray({screenPoint.x, screenPoint.y, -100.0f}, Vector3::forward());
}

bool RectTransformUtility::ScreenPointToWorldPointInRectangle(const RectTransform& rect,
                                                              Vector2 screenPoint,
                                                              const Camera* cam,
                                                              Vector3& worldPoint) {
    worldPoint = Vector3::zero();
    const Ray ray = ScreenPointToRay(cam, screenPoint);
    // Either facing would do: the normal enters both the numerator and the denominator of the
    // distance below, so its sign cancels.
    const Vector3 normal = rect.rotation() * Vector3::back();
    const Vector3 origin = rect.position();
    const float denom = Vector3::Dot(ray.direction(), normal);
    if (std::abs(denom) < 1e-6f) return false;
    // For an unrotated rectangle at z = 0, an overlay ray starting at z = -100 gives -100 / -1 =
    // 100. At z = -250 the result is -150, which is still a hit without a camera.
    const float enter = Vector3::Dot(origin - ray.origin(), normal) / denom;
    // Overlay rays start at an arbitrary depth, so a plane "behind" them still counts.
    if (cam && enter < 0) return false;
    worldPoint = ray.GetPoint(enter);
    return true;
}

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(const RectTransform& rect,
                                                              Vector2 screenPoint,
                                                              const Camera* cam,
                                                              Vector2& localPoint) {
    localPoint = Vector2::zero();
    Vector3 world;
    if (!ScreenPointToWorldPointInRectangle(rect, screenPoint, cam, world)) return false;
    const Vector3 local = rect.InverseTransformPoint(world);
    localPoint = {local.x, local.y};
    return true;
}

bool RectTransformUtility::RectangleContainsScreenPoint(const RectTransform& rect,
                                                        Vector2 screenPoint, const Camera* cam) {
    Vector2 local;
    if (!ScreenPointToLocalPointInRectangle(rect, screenPoint, cam, local)) return false;
    return rect.rect().Contains(local);
}

Vector2 RectTransformUtility::WorldToScreenPoint(const Camera* cam, Vector3 worldPoint) {
    if (!cam) return {worldPoint.x, worldPoint.y};
    const Vector3 s = cam->WorldToScreenPoint(worldPoint);
    return {s.x, s.y};
}

Vector2 RectTransformUtility::PixelAdjustPoint(Vector2 point, const Transform& elementTransform,
                                               Canvas* canvas) {
    if (!canvas || !canvas->pixelPerfect || canvas->renderMode == RenderMode::WorldSpace)
        return point;
    Camera* cam = canvas->eventCamera();
    const Vector3 world = elementTransform.TransformPoint({point.x, point.y, 0});
    Vector2 screen = WorldToScreenPoint(cam, world);
    screen = {std::round(screen.x), std::round(screen.y)};
    if (!cam) {
        // World z goes back in unchanged, so the rounding moves the point only in world x and y.
        const Vector3 local = elementTransform.InverseTransformPoint({screen.x, screen.y, world.z});
        return {local.x, local.y};
    }
    // A pixel alone fixes only a ray; the point's own depth is needed to come back to the same
    // distance from the camera.
    const Vector3 depth = cam->WorldToScreenPoint(world);
    const Vector3 back = cam->ScreenToWorldPoint({screen.x, screen.y, depth.z});
    const Vector3 local = elementTransform.InverseTransformPoint(back);
    return {local.x, local.y};
}

Rect RectTransformUtility::PixelAdjustRect(const RectTransform& rect, Canvas* canvas) {
    const Rect r = rect.rect();
    if (!canvas || !canvas->pixelPerfect || canvas->renderMode == RenderMode::WorldSpace) return r;
    // The corners are rounded separately, so the size can change as well: with no camera and an
    // identity transform, edges at 10.4 and 20.6 become 10 and 21.
    const Vector2 mn = PixelAdjustPoint(r.min(), rect, canvas);
    const Vector2 mx = PixelAdjustPoint(r.max(), rect, canvas);
    return Rect::MinMaxRect(mn.x, mn.y, mx.x, mx.y);
}

}  // namespace engine
