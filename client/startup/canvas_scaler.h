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
    static constexpr std::string_view kTypeName = "Canvas";
    std::string_view TypeName() const override { return kTypeName; }

    // Not visible to the scripts; nothing stored.
    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
    }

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
    static constexpr std::string_view kTypeName = "CanvasScaler";
    std::string_view TypeName() const override { return kTypeName; }

    ScaleMode uiScaleMode = ScaleMode::ScaleWithScreenSize;
    engine::Vector2 referenceResolution{800, 600};
    ScreenMatchMode screenMatchMode = ScreenMatchMode::Expand;
    float matchWidthOrHeight = 0;

    // Not visible to the scripts; the scaling settings are stored.
    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
        d.Stored("uiScaleMode", &CanvasScaler::uiScaleMode);
        d.Stored("referenceResolution", &CanvasScaler::referenceResolution);
        d.Stored("screenMatchMode", &CanvasScaler::screenMatchMode);
        d.Stored("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight);
    }
};

}  // namespace corva::startup
