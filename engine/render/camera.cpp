/*
 * Turns world points into viewport and pixel coordinates and back, and keeps the list of enabled
 * cameras. Going out, a point passes through the view matrix, the projection and the divide by w,
 * then is scaled to pixelRect(). Coming back, ScreenToWorldPoint undoes the scaling, works out the
 * view-space point from the lens fields and inverts the view matrix; the rays and the plane hit
 * are built on it. The target or screen size is read again on each call, so a change shows at
 * once.
 */
#include "engine/render/camera.h"

#include <cmath>
#include <vector>

#include "engine/core/application.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"

namespace engine {

// A right-half viewport {0.5, 0, 0.5, 1} on a 1920 by 1080 target gives {960, 0, 960, 1080}.
Rect Camera::pixelRect() const {
    const RenderTexture* target = targetTexture.get();
    const float w = static_cast<float>(target ? target->width() : Screen::width);
    const float h = static_cast<float>(target ? target->height() : Screen::height);
    return {rect.x * w, rect.y * h, rect.width * w, rect.height * h};
}

int Camera::pixelWidth() const {
    // Rounded, not cut, so a float product just under a whole number does not lose a pixel.
    return static_cast<int>(std::lround(pixelRect().width));
}
int Camera::pixelHeight() const {
    return static_cast<int>(std::lround(pixelRect().height));
}

float Camera::aspect() const {
    Rect r = pixelRect();
    return r.height > 0 ? r.width / r.height : 1.0f;
}

void Camera::Render() {
    RenderCall c;
    c.kind = RenderCall::Kind::CameraRender;
    c.camera = gameObject()->name();
    c.cullingMask = cullingMask;
    c.destination = targetTexture;
    // The record keeps the mask and target of this moment; changing the camera afterwards does not
    // alter it.
    RenderLog::Record(std::move(c));
}

void Camera::SetWorldToCameraMatrix(const Matrix4x4& m) {
    view_ = m;
    customView_ = true;
}

void Camera::SetProjectionMatrix(const Matrix4x4& m) {
    projection_ = m;
    customProjection_ = true;
}

Matrix4x4 Camera::worldToCameraMatrix() const {
    if (customView_) return view_;
    // A point 5 units ahead has local z 5 and view z -5, which WorldToViewportPoint negates back
    // into a distance.
    return Matrix4x4::Scale({1, 1, -1}) * transform()->worldToLocalMatrix();
}

Matrix4x4 Camera::projectionMatrix() const {
    if (customProjection_) return projection_;
    if (orthographic) {
        const float h = orthographicSize;
        const float w = h * aspect();
        return Matrix4x4::Ortho(-w, w, -h, h, nearClipPlane, farClipPlane);
    }
    return Matrix4x4::Perspective(fieldOfView, aspect(), nearClipPlane, farClipPlane);
}

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
    const Vector3 view = worldToCameraMatrix().MultiplyPoint3x4(world);
    const Vector4 clip = projectionMatrix() * Vector4{view.x, view.y, view.z, 1.0f};
    // A point in the camera's plane has no projection; keep it finite.
    const float w = clip.w != 0 ? clip.w : 1.0f;
    // The divide leaves -1 to 1 across the view, mapped here to 0 to 1, so a clip x of 0 lands on
    // 0.5.
    return {(clip.x / w + 1.0f) * 0.5f, (clip.y / w + 1.0f) * 0.5f, -view.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    const Vector3 v = WorldToViewportPoint(world);
    const Rect r = pixelRect();
    return {r.x + v.x * r.width, r.y + v.y * r.height, v.z};
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
    const Rect r = pixelRect();
    // With r.x 100 and width 200, pixel 250 gives 0.75 across and so 0.5 here. A rectangle without
    // width falls back to the centre.
    const float nx = r.width != 0 ? (screen.x - r.x) / r.width * 2.0f - 1.0f : 0.0f;
    const float ny = r.height != 0 ? (screen.y - r.y) / r.height * 2.0f - 1.0f : 0.0f;
    Vector3 view;
    if (orthographic) {
        view = {nx * orthographicSize * aspect(), ny * orthographicSize, -screen.z};
    } else {
        // Half the view height at distance 1: about 0.577 for 60 degrees, so the top edge at
        // distance 10 lies 5.77 up.
        const float t = std::tan(fieldOfView * 0.5f * 3.14159265358979f / 180.0f);
        view = {nx * t * aspect() * screen.z, ny * t * screen.z, -screen.z};
    }
    return worldToCameraMatrix().inverse().MultiplyPoint3x4(view);
}

Ray Camera::ScreenPointToRay(Vector2 screen) const {
    const Vector3 a = ScreenToWorldPoint({screen.x, screen.y, nearClipPlane});
    if (orthographic) return Ray(a, transform()->forward());
    // The same pixel one unit deeper; the difference of the two points is the perspective ray's
    // direction.
    const Vector3 b = ScreenToWorldPoint({screen.x, screen.y, nearClipPlane + 1.0f});
    return Ray(a, b - a);
}

Vector3 Camera::ScreenToViewportPoint(Vector3 screen) const {
    const Rect r = pixelRect();
    return {r.width != 0 ? (screen.x - r.x) / r.width : 0.0f,
            r.height != 0 ? (screen.y - r.y) / r.height : 0.0f, screen.z};
}

Vector3 Camera::ViewportToScreenPoint(Vector3 viewport) const {
    const Rect r = pixelRect();
    return {r.x + viewport.x * r.width, r.y + viewport.y * r.height, viewport.z};
}

Vector3 Camera::ViewportToWorldPoint(Vector3 viewport) const {
    return ScreenToWorldPoint(ViewportToScreenPoint(viewport));
}

Ray Camera::ViewportPointToRay(Vector2 viewport) const {
    const Vector3 s = ViewportToScreenPoint({viewport.x, viewport.y, 0});
    return ScreenPointToRay({s.x, s.y});
}

// On false, hit keeps its old value.
bool Camera::ScreenPointToPlane(Vector2 screen, const Plane& plane, Vector3& hit) const {
    const Ray ray = ScreenPointToRay(screen);
    float enter = 0;
    if (!plane.Raycast(ray, enter)) return false;
    hit = ray.GetPoint(enter);
    return true;
}

namespace {
std::vector<Ref<Camera>>& EnabledCameras() {
    static std::vector<Ref<Camera>> cameras;
    return cameras;
}
}  // namespace

void Camera::OnEnable() {
    EnabledCameras().push_back(this);
}

void Camera::OnDisable() {
    auto& all = EnabledCameras();
    // Drops empty references too and keeps the order of the rest, which main() depends on.
    std::erase_if(all, [this](const Ref<Camera>& c) { return !c || c.get() == this; });
}

std::vector<Camera*> Camera::allCameras() {
    std::vector<Camera*> out;
    for (const Ref<Camera>& c : EnabledCameras())
        if (c) out.push_back(c.get());
    return out;
}

Camera* Camera::main() {
    for (const Ref<Camera>& c : EnabledCameras())
        if (c && c->gameObject()->CompareTag("MainCamera")) return c.get();
    return nullptr;
}

}  // namespace engine
