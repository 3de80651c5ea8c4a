#pragma once
// The UI toolkit's pieces the first scene carries, as data holders: the canvas, its scaler
// (reference resolution and how it matches the screen) and the default UI material. They
// stand in until the engine's UI layer has its own.

#include <string>

#include "engine/math/vector.h"
#include "engine/render/material.h"
#include "engine/scene/component.h"

namespace corva::startup {

class Canvas : public engine::Component {
  public:
    Canvas() = default;
    Canvas(const Canvas&) : Component() {}
    std::string_view TypeName() const override { return "Canvas"; }

    // The material UI graphics use when they have none of their own.
    static engine::Material& GetDefaultCanvasMaterial();
};

class CanvasScaler : public engine::Component {
  public:
    enum class ScaleMode {
        ConstantPixelSize = 0,
        ScaleWithScreenSize = 1,
        ConstantPhysicalSize = 2
    };
    enum class ScreenMatchMode { MatchWidthOrHeight = 0, Expand = 1, Shrink = 2 };

    CanvasScaler() = default;
    CanvasScaler(const CanvasScaler& o)
        : Component(),
          uiScaleMode(o.uiScaleMode),
          referenceResolution(o.referenceResolution),
          screenMatchMode(o.screenMatchMode),
          matchWidthOrHeight(o.matchWidthOrHeight) {}
    std::string_view TypeName() const override { return "CanvasScaler"; }

    ScaleMode uiScaleMode = ScaleMode::ScaleWithScreenSize;
    engine::Vector2 referenceResolution{800, 600};
    ScreenMatchMode screenMatchMode = ScreenMatchMode::Expand;
    float matchWidthOrHeight = 0;
};

// Registers both with the component registry (templates and Instantiate copy them).
void RegisterCanvasComponents();

}  // namespace corva::startup
