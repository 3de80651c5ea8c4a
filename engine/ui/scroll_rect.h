#pragma once
// A scroll view: the content moves inside the viewport by drags, the wheel, inertia and
// elastic pull-back. Value-changed is raised from LateUpdate, once, when the content position
// or either bounds differ from the previous frame; assigning a position does not raise it.
// LateUpdate and the drag handlers are virtual so list views can take them over.

#include <string_view>

#include "engine/core/event.h"
#include "engine/math/vector.h"
#include "engine/scene/component.h"
#include "engine/ui/execute_events.h"

namespace engine {

class RectTransform;

struct Bounds2 {
    Vector2 min;
    Vector2 max;
    Vector2 size() const { return max - min; }
    Vector2 center() const { return (min + max) * 0.5f; }
    friend bool operator==(const Bounds2&, const Bounds2&) = default;
};

class ScrollRect : public Component,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler {
  public:
    static constexpr std::string_view kTypeName = "ScrollRect";
    std::string_view TypeName() const override { return kTypeName; }

    template <class D>
    static void Describe(D& d) {
        d.template Base<Component>();
        d.Field("content", &ScrollRect::content);
        d.Field("viewport", &ScrollRect::viewport);
        d.Field("horizontal", &ScrollRect::horizontal);
        d.Field("vertical", &ScrollRect::vertical);
        d.Field("movementType", &ScrollRect::movementType);
        d.Field("elasticity", &ScrollRect::elasticity);
        d.Field("inertia", &ScrollRect::inertia);
        d.Field("decelerationRate", &ScrollRect::decelerationRate);
        d.Field("scrollSensitivity", &ScrollRect::scrollSensitivity);
        d.ScriptField("velocity", &ScrollRect::velocity);
        d.ScriptProperty("normalizedPosition", &ScrollRect::normalizedPosition,
                         [](ScrollRect& s, Vector2 v) { s.SetNormalizedPosition(v); });
        d.Method("StopMovement", &ScrollRect::StopMovement);
    }
    enum class MovementType { Unrestricted = 0, Elastic = 1, Clamped = 2 };

    ScrollRect() = default;
    ScrollRect(const ScrollRect& o);

    Ref<RectTransform> content;
    // The visible area; the scroll view's own rectangle when unset.
    Ref<RectTransform> viewport;
    bool horizontal = true;
    bool vertical = true;
    MovementType movementType = MovementType::Elastic;
    float elasticity = 0.1f;
    bool inertia = true;
    float decelerationRate = 0.135f;
    float scrollSensitivity = 1.0f;
    Vector2 velocity;
    Event<Vector2> onValueChanged;

    // 0 shows the content's left/bottom end, 1 its right/top end. Content no larger than the
    // view reads 0 or 1 by which side it overhangs, never a division by zero.
    Vector2 normalizedPosition();
    void SetNormalizedPosition(Vector2 v);
    float horizontalNormalizedPosition();
    void SetHorizontalNormalizedPosition(float v) { SetNormalizedPosition(v, 0); }
    float verticalNormalizedPosition();
    void SetVerticalNormalizedPosition(float v) { SetNormalizedPosition(v, 1); }

    void StopMovement() { velocity = Vector2::zero(); }
    bool dragging() const { return dragging_; }

    RectTransform* viewRect() const;
    const Bounds2& viewBounds() const { return viewBounds_; }
    const Bounds2& contentBounds() const { return contentBounds_; }
    void UpdateBounds();

    void OnInitializePotentialDrag(PointerEventData& e) override;
    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnEndDrag(PointerEventData& e) override;
    void OnScroll(PointerEventData& e) override;
    void LateUpdate() override;
    void OnEnable() override;
    void OnDisable() override;

  protected:
    void SetNormalizedPosition(float value, int axis);
    virtual void SetContentAnchoredPosition(Vector2 position);
    // How far the content must move to sit back inside the view after moving by delta.
    Vector2 CalculateOffset(Vector2 delta) const;
    static float RubberDelta(float overStretching, float viewSize);
    void UpdatePrevData();

  private:
    Bounds2 viewBounds_;
    Bounds2 contentBounds_;
    Bounds2 prevViewBounds_;
    Bounds2 prevContentBounds_;
    Vector2 prevPosition_;
    Vector2 pointerStartLocalCursor_;
    Vector2 contentStartPosition_;
    bool dragging_ = false;
};

}  // namespace engine
