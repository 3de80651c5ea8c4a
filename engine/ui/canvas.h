#pragma once
// Canvases: the root of a tree of UI graphics and how it maps onto the screen. A root canvas
// in a screen-space mode lays out its own RectTransform: screen size over `scaleFactor`, and
// either in screen pixels (overlay: world x, y are pixels, no camera) or `planeDistance` in
// front of `worldCamera`, scaled to fill its view (camera mode without a camera falls back to
// overlay). A world-space canvas is laid out by its RectTransform alone.

#include <string_view>
#include <vector>

#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"

namespace engine {

class RectTransform;

enum class RenderMode { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 };

class Canvas : public Component {
  public:
    static constexpr std::string_view kTypeName = "Canvas";
    std::string_view TypeName() const override { return kTypeName; }

    template <class D>
    static void Describe(D& d) {
        d.template Base<Component>();
        d.Field("renderMode", &Canvas::renderMode);
        d.Field("worldCamera", &Canvas::worldCamera);
        d.Field("planeDistance", &Canvas::planeDistance);
        d.Field("scaleFactor", &Canvas::scaleFactor);
        d.Field("referencePixelsPerUnit", &Canvas::referencePixelsPerUnit);
        d.Field("pixelPerfect", &Canvas::pixelPerfect);
        d.Field("overrideSorting", &Canvas::overrideSorting);
        d.Field("sortingOrder", &Canvas::sortingOrder);
        d.Field("sortingLayerID", &Canvas::sortingLayerID);
    }

    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    Ref<Camera> worldCamera;
    float planeDistance = 100.0f;
    float scaleFactor = 1.0f;
    float referencePixelsPerUnit = 100.0f;
    bool pixelPerfect = false;
    // A nested canvas draws in its parent's order unless it overrides the sorting.
    bool overrideSorting = false;
    int sortingOrder = 0;
    int sortingLayerID = 0;

    // No enabled canvas above it.
    bool isRootCanvas() const;
    Canvas* rootCanvas();
    // The order raycasts and drawing use: its own when root or overriding, else its parent's.
    int effectiveSortingOrder();
    // The camera events through this canvas are seen with; null for overlay (and for camera
    // mode without a camera).
    Camera* eventCamera();
    // Overlay in effect (also camera mode without a camera).
    bool isOverlay();

    // Lays out every enabled root canvas for the current screen and rebuilds dirty graphics.
    // The frame does it after LateUpdate; call it after moving things in a test.
    static void ForceUpdateCanvases();
    // The material UI graphics use when they have none of their own.
    static Material& GetDefaultCanvasMaterial();
    static std::span<const Ref<Canvas>> enabledCanvases();

    void OnEnable() override;
    void OnDisable() override;

    // Sets the root rectangle for the current screen (root, screen-space canvases only).
    void UpdateRootLayout();
};

// Alpha, raycast blocking and interactability for a subtree. Groups multiply down the
// hierarchy until one ignores its parents.
class CanvasGroup : public Component {
  public:
    static constexpr std::string_view kTypeName = "CanvasGroup";
    std::string_view TypeName() const override { return kTypeName; }

    template <class D>
    static void Describe(D& d) {
        d.template Base<Component>();
        d.Field("alpha", &CanvasGroup::alpha);
        d.Field("interactable", &CanvasGroup::interactable);
        d.Field("blocksRaycasts", &CanvasGroup::blocksRaycasts);
        d.Field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups);
    }

    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;

    // Every enabled group from `go` up, nearest first, stopping after one that ignores its
    // parents: the product of their alphas, and whether all allow interaction / raycasts.
    static float Alpha(const GameObject* go);
    static bool AllowsInteraction(const GameObject* go);
    static bool AllowsRaycasts(const GameObject* go);
};

// How a canvas's scale factor follows the screen. Data only: the start-up code reads and
// sets it.
class CanvasScaler : public Component {
  public:
    static constexpr std::string_view kTypeName = "CanvasScaler";
    std::string_view TypeName() const override { return kTypeName; }

    template <class D>
    static void Describe(D& d) {
        d.template Base<Component>();
        d.Field("uiScaleMode", &CanvasScaler::uiScaleMode);
        d.Field("referenceResolution", &CanvasScaler::referenceResolution);
        d.Field("screenMatchMode", &CanvasScaler::screenMatchMode);
        d.Field("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight);
        d.Field("scaleFactor", &CanvasScaler::scaleFactor);
        d.Field("referencePixelsPerUnit", &CanvasScaler::referencePixelsPerUnit);
    }

    enum class ScaleMode {
        ConstantPixelSize = 0,
        ScaleWithScreenSize = 1,
        ConstantPhysicalSize = 2
    };
    enum class ScreenMatchMode { MatchWidthOrHeight = 0, Expand = 1, Shrink = 2 };

    ScaleMode uiScaleMode = ScaleMode::ScaleWithScreenSize;
    Vector2 referenceResolution{800, 600};
    ScreenMatchMode screenMatchMode = ScreenMatchMode::Expand;
    float matchWidthOrHeight = 0;
    float scaleFactor = 1;
    float referencePixelsPerUnit = 100;
};

}  // namespace engine
