#pragma once
// The least camera the UI and the map need: an orthographic or perspective projection over a
// pixel rectangle of the screen, world to screen and screen to ray. Camera space looks down
// -Z (the engine's convention), so the world-to-camera matrix flips Z of the transform's
// inverse. Nothing is rendered: Render() appends a call to the RenderLog (render_texture.h)
// with the culling mask in force and the target texture.

#include <string_view>
#include <vector>

#include "engine/math/matrix.h"
#include "engine/math/plane.h"
#include "engine/math/ray.h"
#include "engine/math/rect.h"
#include "engine/math/vector.h"
#include "engine/render/render_texture.h"
#include "engine/scene/component.h"

namespace engine {

enum class DepthTextureMode { None = 0, Depth = 1, DepthNormals = 2, MotionVectors = 4 };

class Camera : public Component {
  public:
    static constexpr std::string_view kTypeName = "Camera";
    std::string_view TypeName() const override { return kTypeName; }

    template <class D>
    static void Describe(D& d) {
        d.template Base<Component>();
        d.Field("orthographic", &Camera::orthographic);
        d.Field("orthographicSize", &Camera::orthographicSize);
        d.Field("fieldOfView", &Camera::fieldOfView);
        d.Field("nearClipPlane", &Camera::nearClipPlane);
        d.Field("farClipPlane", &Camera::farClipPlane);
        d.Field("rect", &Camera::rect);
        d.Field("depth", &Camera::depth);
        d.Field("cullingMask", &Camera::cullingMask);
        d.ScriptProperty(
            "targetTexture", [](const Camera& c) { return c.targetTexture.get(); },
            [](Camera& c, RenderTexture* t) { c.targetTexture = t; });
        d.Method("Render", &Camera::Render);
        d.Property("aspect", &Camera::aspect);
        d.Property("pixelWidth", &Camera::pixelWidth);
        d.Property("pixelHeight", &Camera::pixelHeight);
        d.Property("pixelRect", &Camera::pixelRect);
        d.Method("WorldToScreenPoint", &Camera::WorldToScreenPoint);
        d.Method("ScreenToWorldPoint", &Camera::ScreenToWorldPoint);
        d.Method("WorldToViewportPoint", &Camera::WorldToViewportPoint);
        d.Method("ViewportToWorldPoint", &Camera::ViewportToWorldPoint);
        d.Method("ScreenToViewportPoint", &Camera::ScreenToViewportPoint);
        d.Method("ViewportToScreenPoint", &Camera::ViewportToScreenPoint);
        d.Method("ScreenPointToRay", &Camera::ScreenPointToRay);
        d.Method("ViewportPointToRay", &Camera::ViewportPointToRay);
        d.StaticProperty("main", &Camera::main);
    }

    bool orthographic = false;
    float orthographicSize = 5.0f;  // half the view height in world units
    float fieldOfView = 60.0f;      // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    // Normalised viewport on the screen; (0, 0, 1, 1) is the whole screen.
    Rect rect{0, 0, 1, 1};
    float depth = 0;
    int cullingMask = -1;
    // Where Render draws (null: the screen); its size is then the pixel rectangle's.
    Ref<RenderTexture> targetTexture;
    DepthTextureMode depthTextureMode = DepthTextureMode::None;
    // Whether the render pipeline runs its post-processing for this camera.
    bool renderPostProcessing = false;

    // Renders once now: logged as a CameraRender of this camera's culling mask into
    // targetTexture.
    void Render();

    // The viewport in pixels of the target texture, else of the current screen size.
    Rect pixelRect() const;
    int pixelWidth() const;
    int pixelHeight() const;
    // Width over height of the pixel rectangle; 1 when it has no height.
    float aspect() const;

    // Computed from the transform and the fields unless set; a set matrix stays until reset.
    Matrix4x4 worldToCameraMatrix() const;
    Matrix4x4 projectionMatrix() const;
    void SetWorldToCameraMatrix(const Matrix4x4& m);
    void ResetWorldToCameraMatrix() { customView_ = false; }
    void SetProjectionMatrix(const Matrix4x4& m);
    void ResetProjectionMatrix() { customProjection_ = false; }

    // x, y in pixels from the bottom-left of the screen, z the distance in front of the
    // camera along its forward axis.
    Vector3 WorldToScreenPoint(Vector3 world) const;
    // The inverse: z is the distance in front of the camera.
    Vector3 ScreenToWorldPoint(Vector3 screen) const;
    // Viewport coordinates: (0, 0) bottom-left and (1, 1) top-right of the pixel rectangle.
    Vector3 WorldToViewportPoint(Vector3 world) const;
    // The inverse of WorldToViewportPoint: z is the distance in front of the camera.
    Vector3 ViewportToWorldPoint(Vector3 viewport) const;
    Vector3 ScreenToViewportPoint(Vector3 screen) const;
    Vector3 ViewportToScreenPoint(Vector3 viewport) const;
    // From the near plane through the screen point, away from the camera.
    Ray ScreenPointToRay(Vector2 screen) const;
    Ray ViewportPointToRay(Vector2 viewport) const;
    // Where the ray through a screen point meets a plane in front of the camera: false for a
    // ray parallel to it or pointing away.
    bool ScreenPointToPlane(Vector2 screen, const Plane& plane, Vector3& hit) const;

    // The first enabled camera on an object tagged "MainCamera", else null.
    static Camera* main();
    // The enabled cameras, in the order they were enabled.
    static std::vector<Camera*> allCameras();

    void OnEnable() override;
    void OnDisable() override;

  private:
    bool customView_ = false;
    bool customProjection_ = false;
    Matrix4x4 view_;
    Matrix4x4 projection_;
};

}  // namespace engine
