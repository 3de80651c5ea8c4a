#pragma once
// Layout as data: what an element asks for (min, preferred, flexible sizes with a priority),
// the queries that combine every element on an object, and the grid and size-fitter settings
// the list views turn on and off. No layout pass runs here.

#include <string_view>

#include "engine/math/vector.h"
#include "engine/scene/component.h"

namespace engine {

class RectTransform;

struct LayoutRebuilder {
    // Brings the rectangle and everything under it up to date now: each graphic there
    // rebuilds what is dirty, as the canvas update would at the end of the frame. Null does
    // nothing.
    static void ForceRebuildLayoutImmediate(RectTransform* rect);
};

class ILayoutElement {
  public:
    virtual ~ILayoutElement() = default;
    virtual void CalculateLayoutInputHorizontal() {}
    virtual void CalculateLayoutInputVertical() {}
    // Negative: no opinion.
    virtual float minWidth() const { return -1; }
    virtual float preferredWidth() const { return -1; }
    virtual float flexibleWidth() const { return -1; }
    virtual float minHeight() const { return -1; }
    virtual float preferredHeight() const { return -1; }
    virtual float flexibleHeight() const { return -1; }
    virtual int layoutPriority() const { return 1; }
};

// Values set in a template; negative means unset.
class LayoutElement : public Component, public ILayoutElement {
  public:
    static constexpr std::string_view kTypeName = "LayoutElement";
    std::string_view TypeName() const override { return kTypeName; }

    template <class D>
    static void Describe(D& d) {
        d.template Base<Component>();
        d.Field("ignoreLayout", &LayoutElement::ignoreLayout);
        d.Field("minWidth", &LayoutElement::m_MinWidth);
        d.Field("minHeight", &LayoutElement::m_MinHeight);
        d.Field("preferredWidth", &LayoutElement::m_PreferredWidth);
        d.Field("preferredHeight", &LayoutElement::m_PreferredHeight);
        d.Field("flexibleWidth", &LayoutElement::m_FlexibleWidth);
        d.Field("flexibleHeight", &LayoutElement::m_FlexibleHeight);
        d.Field("layoutPriority", &LayoutElement::m_LayoutPriority);
    }
    bool ignoreLayout = false;
    float m_MinWidth = -1, m_MinHeight = -1, m_PreferredWidth = -1, m_PreferredHeight = -1;
    float m_FlexibleWidth = -1, m_FlexibleHeight = -1;
    int m_LayoutPriority = 1;
    float minWidth() const override { return m_MinWidth; }
    float preferredWidth() const override { return m_PreferredWidth; }
    float flexibleWidth() const override { return m_FlexibleWidth; }
    float minHeight() const override { return m_MinHeight; }
    float preferredHeight() const override { return m_PreferredHeight; }
    float flexibleHeight() const override { return m_FlexibleHeight; }
    int layoutPriority() const override { return m_LayoutPriority; }
};

struct LayoutUtility {
    // axis 0 horizontal, 1 vertical.
    static float GetMinSize(const RectTransform& rect, int axis);
    // At least the min size.
    static float GetPreferredSize(const RectTransform& rect, int axis);
    static float GetFlexibleSize(const RectTransform& rect, int axis);
    static float GetMinWidth(const RectTransform& r) { return GetMinSize(r, 0); }
    static float GetPreferredWidth(const RectTransform& r) { return GetPreferredSize(r, 0); }
    static float GetMinHeight(const RectTransform& r) { return GetMinSize(r, 1); }
    static float GetPreferredHeight(const RectTransform& r) { return GetPreferredSize(r, 1); }
    // Of the enabled elements on the object, the highest priority's value wins, and among
    // equal priorities the largest; negative values are ignored; `fallback` when none.
    static float GetLayoutProperty(const RectTransform& rect, float (ILayoutElement::*prop)() const,
                                   float fallback);
};

struct RectOffset {
    int left = 0, right = 0, top = 0, bottom = 0;
    int horizontal() const { return left + right; }
    int vertical() const { return top + bottom; }
};

enum class TextAnchor {
    UpperLeft = 0,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

class GridLayoutGroup : public Component {
  public:
    static constexpr std::string_view kTypeName = "GridLayoutGroup";
    std::string_view TypeName() const override { return kTypeName; }

    template <class D>
    static void Describe(D& d) {
        d.template Base<Component>();
        d.Field("cellSize", &GridLayoutGroup::cellSize);
        d.Field("spacing", &GridLayoutGroup::spacing);
        d.Field("startCorner", &GridLayoutGroup::startCorner);
        d.Field("startAxis", &GridLayoutGroup::startAxis);
        d.Field("childAlignment", &GridLayoutGroup::childAlignment);
        d.Field("constraint", &GridLayoutGroup::constraint);
        d.Field("constraintCount", &GridLayoutGroup::constraintCount);
    }
    enum class Corner { UpperLeft = 0, UpperRight = 1, LowerLeft = 2, LowerRight = 3 };
    enum class Axis { Horizontal = 0, Vertical = 1 };
    enum class Constraint { Flexible = 0, FixedColumnCount = 1, FixedRowCount = 2 };
    RectOffset padding;
    Vector2 cellSize{100, 100};
    Vector2 spacing;
    Corner startCorner = Corner::UpperLeft;
    Axis startAxis = Axis::Horizontal;
    TextAnchor childAlignment = TextAnchor::UpperLeft;
    Constraint constraint = Constraint::Flexible;
    int constraintCount = 2;
};

class ContentSizeFitter : public Component {
  public:
    static constexpr std::string_view kTypeName = "ContentSizeFitter";
    std::string_view TypeName() const override { return kTypeName; }

    template <class D>
    static void Describe(D& d) {
        d.template Base<Component>();
        d.Field("horizontalFit", &ContentSizeFitter::horizontalFit);
        d.Field("verticalFit", &ContentSizeFitter::verticalFit);
    }
    enum class FitMode { Unconstrained = 0, MinSize = 1, PreferredSize = 2 };
    FitMode horizontalFit = FitMode::Unconstrained;
    FitMode verticalFit = FitMode::Unconstrained;
};

}  // namespace engine
