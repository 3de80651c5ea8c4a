#pragma once
// Two components that sit over or behind the game's windows.
//
// UIMask: the dimmed overlay of tutorial guides. It covers its rectangle with its colour
// except for a rectangular hole over a target element, follows the target every frame
// (rebuilding only when the target moved, resized, or came or went), lets pointer queries
// inside the target through and catches every other one, calling clickEventFun for each
// caught query (so several times during one press).
//
// WindowMask: a window's backdrop. When enabled it renders the world camera (the main camera)
// once into a small render texture, blurs it with the two passes of its material and shows
// it in a raw image, so the world can stop rendering while the window is open. A culling
// mask of 0 means the world is switched off; the mask remembered from the last enable with
// the world visible is used then. Main thread only.

#include <functional>
#include <string_view>

#include "engine/math/vector.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/render_texture.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"

namespace corva::ui {

class UIMask : public engine::Graphic, public engine::ICanvasRaycastFilter {
  public:
    static constexpr std::string_view kTypeName = "UIMask";
    std::string_view TypeName() const override { return kTypeName; }
    using eventFun = std::function<void()>;

    template <class D>
    static void Describe(D& d) {
        d.ScriptName("UIExpand.UIMask");
        d.template Base<engine::Graphic>();
        d.Field("orignCamera", &UIMask::orignCamera);
        d.Field("uiCamera", &UIMask::uiCamera);
        d.Field("targetRectTransform", &UIMask::targetRectTransform);
        d.ScriptField("clickEventFun", &UIMask::clickEventFun);
        d.Method("IsRaycastLocationValid",
                 [](UIMask& m, engine::Vector2 sp, engine::Camera* eventCamera) {
                     return m.IsRaycastLocationValid(sp, eventCamera);
                 });
        d.Method("SetCircleShape", &UIMask::SetCircleShape);
    }

    // The camera the target is drawn under, when it is not the mask's own.
    engine::Ref<engine::Camera> orignCamera;
    // The camera of the mask's canvas; without it nothing is drawn.
    engine::Ref<engine::Camera> uiCamera;
    engine::Ref<engine::RectTransform> targetRectTransform;
    eventFun clickEventFun;

    engine::Vector3 _targetPosition;
    engine::Vector2 _targetCenter;
    engine::Vector2 _targetSize;
    bool _isValid = false;

    void Update() override;
    // False inside the target (the pointer goes on to it) and without a usable target;
    // otherwise calls clickEventFun and catches the pointer. Does not look at uiCamera.
    bool IsRaycastLocationValid(engine::Vector2 sp, const engine::Camera* eventCamera) override;
    // "_Center" (centre x, y, 0, 0) and "_Slider" (the radius) on the mask's own material,
    // which draws the hole as a circle; the point test keeps the rectangle. A mask without a
    // material of its own is refused with an error (the canvas default stays untouched).
    void SetCircleShape(engine::Vector2 center, float radius);

  protected:
    // Sixteen vertices and eight triangles around the hole: the full-height bands left and
    // right of it, the bands above and below; the hole is not clipped to the rectangle.
    void OnPopulateMesh(engine::VertexHelper& vh) override;
};

class WindowMask : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "WindowMask";
    std::string_view TypeName() const override { return kTypeName; }

    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
        d.Stored("image", &WindowMask::image);
        d.Stored("height", &WindowMask::height);
        d.Stored("width", &WindowMask::width);
        d.Stored("mat", &WindowMask::mat);
        d.Stored("mainCameraCullingMask", &WindowMask::mainCameraCullingMask);
    }

    engine::Ref<engine::RawImage> image;
    int height = 188;
    int width = 188;
    engine::Ref<engine::Material> mat;
    int mainCameraCullingMask = 0;
    bool isInit = false;

    // The backdrop, made on first use: screen width x height / screen height (integer
    // division) by `height`, no depth buffer, 32-bit ARGB, shown in `image`. A screen without
    // height is a configuration error (logged); the texture is then square.
    engine::RenderTexture* texture();
    // Renders the world camera once into the texture, blurs it, and points the camera back
    // at the screen. Without a world camera nothing happens (logged).
    void CreateMask();
    // Pass 0 into a temporary, clear the source, pass 1 back into the source.
    void Blur(engine::RenderTexture* source);

    void OnEnable() override;
    void OnDestroy() override;

  private:
    engine::Ref<engine::RenderTexture> _texture;
};

}  // namespace corva::ui
