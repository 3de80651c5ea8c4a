/*
 * Settings reach the screen by one of three routes: a shared material, a private copy made in
 * Start, or a property block. WarningArea is the base of the fan and the ring; it owns the block,
 * the clock and the colour, and the subclasses override one hook for their own shape. Their
 * Describe starts from the base's, so its fields and methods are exposed on them as well. BuffBar
 * stands apart: it clones a template icon and lays the clones out in local space.
 */
#pragma once
// Battle indicators the scripts drive on authored templates: skill range areas, ground
// warning zones with a pulsing alpha (fan and ring forms), and the row of buff icons over a
// unit. Shader property names are the art's contract. Main thread only.

#include <string_view>
#include <vector>

#include "engine/math/animation_curve.h"
#include "engine/math/color.h"
#include "engine/math/vector.h"
#include "engine/render/material.h"
#include "engine/render/material_property_block.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite.h"
#include "engine/scene/component.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"

namespace corva {

// Colours the shared material of its renderers (so every user of it changes too).
class SkillRangeArea : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "SkillRangeArea";
    std::string_view TypeName() const override { return kTypeName; }

    std::vector<engine::Ref<engine::Renderer>> renderers;
    std::vector<engine::Color> colors;
    int colorIndex = 0;  // 1-based

    // The default colorIndex of 0 is outside the 1-based range, so Start then keeps the material's
    // colour. SetColor does not store its index.
    void Start() override { SetColor(colorIndex); }
    void SetColor(int idx);

    template <class D>
    static void Describe(D& d) {
        using C = SkillRangeArea;
        d.template Base<engine::Component>();
        d.Stored("renderers", &C::renderers);
        d.Field("colors", &C::colors);
        d.Field("colorIndex", &C::colorIndex);
        d.Method("SetColor", &C::SetColor);
    }
};

// A range circle on its own copy of the target renderer's material.
class SkillRangeController : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "SkillRangeController";
    std::string_view TypeName() const override { return kTypeName; }

    engine::Ref<engine::Renderer> targetRender;
    // Null until Start has made the copy, and afterwards too if the target had no material; the
    // setters then only store their values.
    engine::Ref<engine::Material> instanceMaterial;
    std::vector<engine::Color> matColors;
    // Unlike SkillRangeArea, which counts from 1, 0 picks the first colour here.
    int colorIndex = 0;  // 0-based
    float radius = 0;

    void Start() override;
    void SetColorIndex(int index);
    void SetRadius(float r);

    template <class D>
    static void Describe(D& d) {
        using C = SkillRangeController;
        d.template Base<engine::Component>();
        d.Stored("targetRender", &C::targetRender);
        d.Field("matColors", &C::matColors);
        d.Field("colorIndex", &C::colorIndex);
        d.Field("radius", &C::radius);
        d.Method("SetColorIndex", &C::SetColorIndex);
        d.Method("SetRadius", &C::SetRadius);
    }
};

// A ground warning: one property block for all of its renderers, its alpha pulsing along a
// curve while started.
class WarningArea : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "WarningArea";
    std::string_view TypeName() const override { return kTypeName; }

    // Gates the pulse: while false, Update returns before it touches the block.
    bool start = false;
    engine::AnimationCurve warningCurve;
    std::vector<engine::Ref<engine::Renderer>> renderers;
    // Seconds for one pass of the curve, whose input runs from 0 to 1: at a duration of 2, a time
    // of 0.5 samples the curve at 0.25.
    float duration = 1;
    float time = 0;
    float radius = 1;
    std::vector<engine::Color> colors;
    // -1 means none chosen yet, so a first SetColor(0) is not taken for a repeat.
    int colorIndex = -1;  // 0-based
    // Optional. Scaled by the outer radius on all three axes, so art under it has to be built for
    // a radius of 1.
    engine::Ref<engine::Transform> root;

    // pos is read as world or local according to useWorldSpace; lookAt ignores that flag. angle
    // matters to the fan and radiusInner to the ring; the plain form uses neither.
    void CreateWarning(int index, engine::Vector3 pos, float radiusOuter, float radiusInner,
                       engine::Vector3 lookAt, float angle, bool useWorldSpace, bool anim);
    // Rewinds the pulse; the curve's first alpha is written by the next Update.
    void StartWarning();
    void StopWarning();
    void SetColor(int idx);
    void LookAt(engine::Vector3 lookAt);
    void UpdateBlock();
    // Follow a change made through this with UpdateBlock; while the warning is stopped, Update
    // does not send the block.
    engine::MaterialPropertyBlock& block() { return _block; }

    void Update() override;
    void OnDestroy() override { StopWarning(); }

    template <class D>
    static void Describe(D& d) {
        using C = WarningArea;
        d.template Base<engine::Component>();
        d.Field("start", &C::start);
        d.Stored("warningCurve", &C::warningCurve);
        d.Stored("renderers", &C::renderers);
        d.Field("duration", &C::duration);
        d.Field("time", &C::time);
        d.Field("radius", &C::radius);
        d.Field("colors", &C::colors);
        d.Field("colorIndex", &C::colorIndex);
        d.Property(
            "root", [](const C& c) { return c.root.get(); },
            [](C& c, engine::Transform* t) { c.root = t; });
        d.Method("CreateWarning", &C::CreateWarning);
        d.Method("StartWarning", &C::StartWarning);
        d.Method("StopWarning", &C::StopWarning);
        d.Method("SetColor", &C::SetColor);
        d.Method("LookAt", &C::LookAt);
        d.Method("UpdateBlock", &C::UpdateBlock);
    }

  protected:
    // Called by CreateWarning after placing and scaling, before the block is sent. The base has no
    // shape of its own to set.
    virtual void _CreateWarning(engine::Vector3 pos, float radius, float inRadius,
                                engine::Vector3 lookAt, float angle) {}
    engine::MaterialPropertyBlock _block;
};

class WarningFan : public WarningArea {
  public:
    static constexpr std::string_view kTypeName = "WarningFan";
    std::string_view TypeName() const override { return kTypeName; }

    // The two edges; either may be missing. Each is turned by half of angle, in its local space.
    engine::Ref<engine::Transform> left, right;
    float angle = 0;  // the full opening, degrees

    template <class D>
    static void Describe(D& d) {
        d.template Base<WarningArea>();
        d.Stored("left", &WarningFan::left);
        d.Stored("right", &WarningFan::right);
        d.Stored("angle", &WarningFan::angle);
    }

  protected:
    void _CreateWarning(engine::Vector3 pos, float radius, float inRadius, engine::Vector3 lookAt,
                        float angle) override;
};

class WarningRing : public WarningArea {
  public:
    static constexpr std::string_view kTypeName = "WarningRing";
    std::string_view TypeName() const override { return kTypeName; }

    // Gets the inner radius as its local scale, so the scale of a parent multiplies it.
    engine::Ref<engine::Transform> inner;

    template <class D>
    static void Describe(D& d) {
        d.template Base<WarningArea>();
        d.Stored("inner", &WarningRing::inner);
    }

  protected:
    void _CreateWarning(engine::Vector3 pos, float radius, float inRadius, engine::Vector3 lookAt,
                        float angle) override;
};

// A centred row of buff icons over a unit, facing the camera.
class BuffBar : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "BuffBar";
    std::string_view TypeName() const override { return kTypeName; }

    engine::Ref<engine::Transform> lookTarget;
    // Without it AddBuffIcon returns null and the row stays as it is.
    engine::Ref<engine::GameObject> baseBuffIcon;
    // Icon width and gap in local units; neighbouring centres are width + space apart, 0.23 by
    // default.
    float width = 0.22f;
    float space = 0.01f;
    // In order along x, new icons last. An icon destroyed elsewhere leaves a dead entry until the
    // next refresh.
    std::vector<engine::Ref<engine::GameObject>> buffIcons;

    engine::GameObject* AddBuffIcon(engine::Sprite* sprite);
    void RemoveBuffIcon(engine::GameObject* go);
    // Call after changing width or space; adding and removing icons call it themselves.
    void RefreshBuffPos();
    void Update() override;

    template <class D>
    static void Describe(D& d) {
        using C = BuffBar;
        d.template Base<engine::Component>();
        d.Property(
            "lookTarget", [](const C& c) { return c.lookTarget.get(); },
            [](C& c, engine::Transform* t) { c.lookTarget = t; });
        d.Property(
            "baseBuffIcon", [](const C& c) { return c.baseBuffIcon.get(); },
            [](C& c, engine::GameObject* g) { c.baseBuffIcon = g; });
        d.Field("width", &C::width);
        d.Field("space", &C::space);
        d.Property("buffCount", [](const C& c) { return static_cast<int>(c.buffIcons.size()); });
        d.Method("AddBuffIcon", &C::AddBuffIcon);
        d.Method("RemoveBuffIcon", &C::RemoveBuffIcon);
        d.Method("RefreshBuffPos", &C::RefreshBuffPos);
    }
};

}  // namespace corva
