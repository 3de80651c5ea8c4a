/*
 * Implements the shared behaviour of interactive controls, then the button, toggle, toggle group
 * and slider built on it. Pointer and selection events set flags, from which currentSelectionState
 * derives one state and DoStateTransition shows it as a tint, sprite or trigger name. Enabled
 * controls sit in one shared list, which directional navigation searches for the best neighbour.
 * Toggles in a group switch each other off through the group, so a toggle writes its own flag
 * before notifying it. A slider keeps its value within its range and expresses it through the
 * anchors of its fill and handle.
 */
#include "engine/ui/selectable.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform_utility.h"

namespace engine {

namespace {
// Holds the enabled controls in the order they were enabled. As a function-local static it is
// built on first use, so it does not depend on the initialization order of other files.
std::vector<Ref<Selectable>>& Selectables() {
    static std::vector<Ref<Selectable>> all;
    return all;
}
}  // namespace

// Pointer, press and selection flags are not copied, so a copy of a hovered or pressed control
// starts out with none of them.
Selectable::Selectable(const Selectable& o)
    : Component(),
      navigation(o.navigation),
      transition(o.transition),
      colors(o.colors),
      spriteState(o.spriteState),
      animationTriggers(o.animationTriggers),
      targetGraphic(o.targetGraphic),
      interactable_(o.interactable_) {}

void Selectable::SetInteractable(bool on) {
    if (interactable_ == on) return;
    interactable_ = on;
    if (!on) {
        EventSystem* es = EventSystem::current();
        // Selection is given up before the new state is evaluated, so a control that can no longer
        // react does not keep the focus.
        if (es && es->currentSelectedGameObject() == gameObject())
            es->SetSelectedGameObject(nullptr);
    }
    EvaluateAndTransitionToSelectionState();
}

// Both the control's own flag and the canvas groups must allow interaction, so this can change
// without a call to SetInteractable.
bool Selectable::IsInteractable() const {
    return interactable_ && CanvasGroup::AllowsInteraction(gameObject());
}

// The order of the tests is the priority: a control that is both selected and hovered shows
// Selected, and Disabled hides all the others.
Selectable::SelectionState Selectable::currentSelectionState() const {
    if (!IsInteractable()) return SelectionState::Disabled;
    if (pointerDown_) return SelectionState::Pressed;
    if (hasSelection_) return SelectionState::Selected;
    if (pointerInside_) return SelectionState::Highlighted;
    return SelectionState::Normal;
}

// Null when the target graphic is missing or is some other kind of graphic; sprite swapping then
// does nothing.
Image* Selectable::image() const {
    return dynamic_cast<Image*>(targetGraphic.get());
}

// First gathers the tint, sprite and trigger for the state, then applies only the one that the
// transition mode uses. The state is passed in, not stored, so a caller may show one that differs
// from the flags, as Button::OnSubmit does.
void Selectable::DoStateTransition(SelectionState state, bool instant) {
    if (!gameObject()->activeInHierarchy()) return;
    // These defaults are the Normal look; its null sprite removes the override set by another
    // state.
    Color tint = colors.normalColor;
    Sprite* sprite = nullptr;
    const std::string* trigger = &animationTriggers.normalTrigger;
    switch (state) {
        case SelectionState::Normal:
            break;
        case SelectionState::Highlighted:
            tint = colors.highlightedColor;
            sprite = spriteState.highlightedSprite.get();
            trigger = &animationTriggers.highlightedTrigger;
            break;
        case SelectionState::Pressed:
            tint = colors.pressedColor;
            sprite = spriteState.pressedSprite.get();
            trigger = &animationTriggers.pressedTrigger;
            break;
        case SelectionState::Selected:
            tint = colors.selectedColor;
            sprite = spriteState.selectedSprite.get();
            trigger = &animationTriggers.selectedTrigger;
            break;
        case SelectionState::Disabled:
            tint = colors.disabledColor;
            sprite = spriteState.disabledSprite.get();
            trigger = &animationTriggers.disabledTrigger;
            break;
    }
    switch (transition) {
        case Transition::ColorTint:
            if (Graphic* g = targetGraphic.get())
                g->CrossFadeColor(tint * colors.colorMultiplier, instant ? 0 : colors.fadeDuration,
                                  true, true);
            break;
        case Transition::SpriteSwap:
            if (Image* img = image()) img->SetOverrideSprite(sprite);
            break;
        case Transition::Animation:
            // The animation mode only records the trigger's name here.
            lastTrigger_ = *trigger;
            break;
        case Transition::None:
            break;
    }
}

void Selectable::EvaluateAndTransitionToSelectionState() {
    if (!IsActive()) return;
    DoStateTransition(currentSelectionState(), false);
}

// Drops the flags and undoes the visible effect at once, without a fade: a white tint, no override
// sprite or the normal trigger. OnDisable relies on it so that no hover or press survives until
// the control is enabled again.
void Selectable::InstantClearState() {
    pointerInside_ = pointerDown_ = hasSelection_ = false;
    if (transition == Transition::ColorTint) {
        if (Graphic* g = targetGraphic.get()) g->CrossFadeColor(Color::white(), 0, true, true);
    } else if (transition == Transition::SpriteSwap) {
        if (Image* img = image()) img->SetOverrideSprite(nullptr);
    } else if (transition == Transition::Animation) {
        lastTrigger_ = animationTriggers.normalTrigger;
    }
}

void Selectable::OnEnable() {
    Selectables().push_back(this);
    EventSystem* es = EventSystem::current();
    // The object may already be the selected one when the control is enabled, so the flag is taken
    // from the event system before the first state is shown.
    if (es && es->currentSelectedGameObject() == gameObject()) hasSelection_ = true;
    DoStateTransition(currentSelectionState(), true);
}

void Selectable::OnDisable() {
    // The sweep also removes entries whose control is gone.
    std::erase_if(Selectables(),
                  [this](const Ref<Selectable>& s) { return !s || s.get() == this; });
    InstantClearState();
}

// Returns a snapshot, so controls may be enabled or disabled while a caller walks it. The pointers
// are not owning and should not be kept.
std::vector<Selectable*> Selectable::allSelectables() {
    std::vector<Selectable*> out;
    for (const auto& s : Selectables())
        if (s) out.push_back(s.get());
    return out;
}

void Selectable::Select() {
    EventSystem* es = EventSystem::current();
    // A request made while a selection change is already running is dropped, which prevents nested
    // changes.
    if (!es || es->alreadySelecting()) return;
    es->SetSelectedGameObject(gameObject());
}

void Selectable::OnPointerDown(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left) return;
    // With navigation mode None a press does not select the control, though it still shows as
    // pressed.
    if (IsInteractable() && navigation.mode != Navigation::Mode::None && e.eventSystem())
        e.eventSystem()->SetSelectedGameObject(gameObject(), e);
    // The flag is set even on a control that is not interactable; the state then still resolves to
    // Disabled.
    pointerDown_ = true;
    EvaluateAndTransitionToSelectionState();
}

void Selectable::OnPointerUp(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left) return;
    pointerDown_ = false;
    EvaluateAndTransitionToSelectionState();
}

void Selectable::OnPointerEnter(PointerEventData&) {
    pointerInside_ = true;
    EvaluateAndTransitionToSelectionState();
}

void Selectable::OnPointerExit(PointerEventData&) {
    pointerInside_ = false;
    EvaluateAndTransitionToSelectionState();
}

void Selectable::OnSelect(BaseEventData&) {
    hasSelection_ = true;
    EvaluateAndTransitionToSelectionState();
}

void Selectable::OnDeselect(BaseEventData&) {
    hasSelection_ = false;
    EvaluateAndTransitionToSelectionState();
}

namespace {

// The point on the rectangle's edge in a local direction, as seen from its centre.
Vector3 EdgePoint(const RectTransform* rt, Vector3 dir) {
    if (!rt) return Vector3::zero();
    const Rect r = rt->rect();
    if (dir != Vector3::zero()) {
        // Dividing by the larger component stretches the direction to the edge of a square: (0.6,
        // 0.8) becomes (0.75, 1), a point on the top edge three quarters of the way from the
        // middle to the right corner.
        const float m = std::max(std::abs(dir.x), std::abs(dir.y));
        dir = dir / m;
    }
    return {r.center().x + r.width * 0.5f * dir.x, r.center().y + r.height * 0.5f * dir.y, 0};
}

}  // namespace

// Picks the control with the highest score among those ahead in the given world direction, or null
// if there is none. The score falls with both distance and angle, so a near control off to the
// side can beat a distant one straight ahead.
Selectable* Selectable::FindSelectable(Vector3 dir) {
    dir = dir.normalized();
    Transform* t = transform();
    auto* rt = dynamic_cast<RectTransform*>(t);
    // The edge point is worked out in local space, so the world direction is first turned back by
    // the control's rotation.
    const Vector3 localDir = Quaternion::Inverse(t->rotation()) * dir;
    const Vector3 pos = t->TransformPoint(EdgePoint(rt, localDir));
    float best = 0;
    Selectable* bestPick = nullptr;
    for (Selectable* s : allSelectables()) {
        if (s == this || !s->IsInteractable() || !s->IsActive() ||
            s->navigation.mode == Navigation::Mode::None)
            continue;
        auto* srt = dynamic_cast<RectTransform*>(s->transform());
        const Vector3 center =
            srt ? Vector3{srt->rect().center().x, srt->rect().center().y, 0} : Vector3::zero();
        // Measured from this control's edge to the candidate's centre.
        const Vector3 v = s->transform()->TransformPoint(center) - pos;
        const float dot = Vector3::Dot(dir, v);
        // Rejects candidates behind or exactly sideways, and also a zero vector, which would
        // divide by zero below.
        if (dot <= 0) continue;
        // This equals the cosine of the angle divided by the distance. A control straight ahead at
        // 100 scores 0.01, while one at 40 and 60 degrees off scores 0.0125 and wins.
        const float score = dot / v.sqrMagnitude();
        // The strict comparison leaves a tie with the control that was enabled earlier.
        if (score > best) best = score, bestPick = s;
    }
    return bestPick;
}

// Explicit mode returns its link even when that is null, with no search as a fallback. The
// searched direction turns with the control, so left means its own left. The other three
// directions follow the same pattern.
Selectable* Selectable::FindSelectableOnLeft() {
    if (navigation.mode == Navigation::Mode::Explicit) return navigation.selectOnLeft.get();
    if (navigation.mode == Navigation::Mode::Horizontal ||
        navigation.mode == Navigation::Mode::Automatic)
        return FindSelectable(transform()->rotation() * Vector3::left());
    return nullptr;
}
Selectable* Selectable::FindSelectableOnRight() {
    if (navigation.mode == Navigation::Mode::Explicit) return navigation.selectOnRight.get();
    if (navigation.mode == Navigation::Mode::Horizontal ||
        navigation.mode == Navigation::Mode::Automatic)
        return FindSelectable(transform()->rotation() * Vector3::right());
    return nullptr;
}
Selectable* Selectable::FindSelectableOnUp() {
    if (navigation.mode == Navigation::Mode::Explicit) return navigation.selectOnUp.get();
    if (navigation.mode == Navigation::Mode::Vertical ||
        navigation.mode == Navigation::Mode::Automatic)
        return FindSelectable(transform()->rotation() * Vector3::up());
    return nullptr;
}
Selectable* Selectable::FindSelectableOnDown() {
    if (navigation.mode == Navigation::Mode::Explicit) return navigation.selectOnDown.get();
    if (navigation.mode == Navigation::Mode::Vertical ||
        navigation.mode == Navigation::Mode::Automatic)
        return FindSelectable(transform()->rotation() * Vector3::down());
    return nullptr;
}

void Selectable::OnMove(AxisEventData& e) {
    Selectable* next = nullptr;
    switch (e.moveDir) {
        case MoveDirection::Left:
            next = FindSelectableOnLeft();
            break;
        case MoveDirection::Right:
            next = FindSelectableOnRight();
            break;
        case MoveDirection::Up:
            next = FindSelectableOnUp();
            break;
        case MoveDirection::Down:
            next = FindSelectableOnDown();
            break;
        case MoveDirection::None:
            break;
    }
    // Explicit links are not filtered by the search, so the target's activity is checked here.
    // Without a usable target the selection stays where it is.
    if (next && next->IsActive()) e.SetSelectedObject(next->gameObject());
}

// ---- Button

void Button::Press() {
    // Click and submit both pass through this check, so neither can fire a button that is inactive
    // or disabled.
    if (!IsActive() || !IsInteractable()) return;
    onClick.Invoke();
}

void Button::OnPointerClick(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left) return;
    Press();
}

void Button::OnSubmit(BaseEventData&) {
    Press();
    // Checked again because a listener may have disabled the button during Press.
    if (!IsActive() || !IsInteractable()) return;
    // Submit has no pointer press behind it, so the pressed look is shown directly. The flags are
    // unchanged, and the next evaluation replaces it.
    DoStateTransition(SelectionState::Pressed, false);
}

// ---- Toggle

Toggle::Toggle(const Toggle& o)
    : Selectable(o),
      toggleTransition(o.toggleTransition),
      graphic(o.graphic),
      isOn_(o.isOn_),
      group_(o.group_) {}

void Toggle::SetGroup(ToggleGroup* g) {
    JoinGroup(g, true);
    PlayEffect();
}

// Leaves the stored group before the new one overwrites it, or the old group would keep the
// toggle. OnEnable passes setMember as false to register again with the group it already has. A
// toggle that is on announces itself, which switches the other members off.
void Toggle::JoinGroup(ToggleGroup* g, bool setMember) {
    if (group_) group_->UnregisterToggle(this);
    if (setMember) group_ = g;
    if (g && IsActive()) g->RegisterToggle(this);
    if (g && isOn_ && IsActive()) g->NotifyToggleOn(this);
}

void Toggle::Set(bool on, bool send) {
    if (isOn_ == on) return;
    // Written before the group is consulted, because AnyTogglesOn reads the members' flags and
    // must see the new value.
    isOn_ = on;
    if (group_ && group_->isActiveAndEnabled() && IsActive()) {
        // Without switch-off the last member on stays on.
        if (isOn_ || (!group_->AnyTogglesOn() && !group_->allowSwitchOff)) {
            // When the only toggle that is on is switched off in such a group, the flag goes back
            // to true here.
            isOn_ = true;
            group_->NotifyToggleOn(this, send);
        }
    }
    PlayEffect();
    // Sends the final value, so a refused switch-off reports true.
    if (send) onValueChanged.Invoke(isOn_);
}

void Toggle::PlayEffect() {
    if (Graphic* g = graphic.get()) {
        const Color c = g->tintColor();
        // Only the alpha changes; the graphic keeps its own colour.
        g->CrossFadeColor({c.r, c.g, c.b, isOn_ ? 1.0f : 0.0f}, 0, true, true);
    }
}

void Toggle::InternalToggle() {
    if (!IsActive() || !IsInteractable()) return;
    SetIsOn(!isOn_);
}

void Toggle::OnPointerClick(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left) return;
    InternalToggle();
}

void Toggle::OnSubmit(BaseEventData&) {
    InternalToggle();
}

void Toggle::OnEnable() {
    Selectable::OnEnable();
    // Registers again with the stored group, which OnDisable left without clearing group_.
    JoinGroup(group_.get(), false);
    PlayEffect();
}

void Toggle::OnDisable() {
    if (group_) group_->UnregisterToggle(this);
    Selectable::OnDisable();
}

void ToggleGroup::RegisterToggle(Toggle* t) {
    // A repeated registration is ignored. The list keeps registration order, which decides which
    // toggle counts as the first.
    for (const auto& r : toggles_)
        if (r.get() == t) return;
    toggles_.push_back(t);
}

void ToggleGroup::UnregisterToggle(Toggle* t) {
    std::erase_if(toggles_, [t](const Ref<Toggle>& r) { return !r || r.get() == t; });
}

void ToggleGroup::NotifyToggleOn(Toggle* t, bool sendCallback) {
    // Iterates over a copy, since a listener may enable or disable toggles and so change the list
    // during the loop.
    for (const Ref<Toggle>& r : std::vector<Ref<Toggle>>(toggles_)) {
        if (!r || r.get() == t) continue;
        if (sendCallback)
            r->SetIsOn(false);
        else
            r->SetIsOnWithoutNotify(false);
    }
}

bool ToggleGroup::AnyTogglesOn() const {
    for (const auto& r : toggles_)
        if (r && r->isOn()) return true;
    return false;
}

// Active here means switched on.
std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
    std::vector<Toggle*> out;
    for (const auto& r : toggles_)
        if (r && r->isOn()) out.push_back(r.get());
    return out;
}

Toggle* ToggleGroup::GetFirstActiveToggle() const {
    for (const auto& r : toggles_)
        if (r && r->isOn()) return r.get();
    return nullptr;
}

void ToggleGroup::SetAllTogglesOff(bool sendCallback) {
    const bool old = allowSwitchOff;
    // Switch-off is allowed for the length of the loop; otherwise the last toggle on would turn
    // itself back on. The group's own setting is restored afterwards.
    allowSwitchOff = true;
    for (const Ref<Toggle>& r : std::vector<Ref<Toggle>>(toggles_)) {
        if (!r) continue;
        if (sendCallback)
            r->SetIsOn(false);
        else
            r->SetIsOnWithoutNotify(false);
    }
    allowSwitchOff = old;
}

void ToggleGroup::EnsureValidState() {
    // Dead entries go first, because front() is dereferenced below.
    std::erase_if(toggles_, [](const Ref<Toggle>& r) { return !r; });
    // If one toggle must be on and none is, the first registered one is chosen.
    if (!allowSwitchOff && !AnyTogglesOn() && !toggles_.empty()) {
        toggles_.front()->SetIsOn(true);
        NotifyToggleOn(toggles_.front().get());
    }
    std::vector<Toggle*> on = ActiveToggles();
    // If several are on, the first in registration order stays and the rest are switched off.
    if (on.size() > 1) {
        Toggle* first = GetFirstActiveToggle();
        for (Toggle* t : on)
            if (t != first) t->SetIsOn(false);
    }
}

// ---- Slider

Slider::Slider(const Slider& o)
    : Selectable(o),
      fillRect(o.fillRect),
      handleRect(o.handleRect),
      min_(o.min_),
      max_(o.max_),
      whole_(o.whole_),
      value_(o.value_),
      dir_(o.dir_) {}

// The bounds are put in order because std::clamp requires low <= high, and min_ may exceed max_.
// NaN becomes the lower bound. Rounding sends halves to the even number in the default mode, so
// 2.5 becomes 2.
float Slider::Clamp(float v) const {
    const float lo = std::min(min_, max_), hi = std::max(min_, max_);
    float c = std::clamp(std::isnan(v) ? lo : v, lo, hi);
    if (whole_) c = std::nearbyint(c);
    return c;
}

float Slider::value() const {
    return whole_ ? std::nearbyint(value_) : value_;
}

void Slider::Set(float v, bool send) {
    const float nv = Clamp(v);
    // The comparison uses the clamped value: in a range of 0..10, setting 15 when the value is
    // already 10 raises no event.
    if (value_ == nv) return;
    value_ = nv;
    UpdateVisuals();
    if (send) onValueChanged.Invoke(nv);
}

void Slider::SetMinValue(float v) {
    if (min_ == v) return;
    min_ = v;
    Set(value_, true);
    // Set returns early when the value still fits, yet the handle must move. With value 5 in
    // 0..10, raising the maximum to 20 shifts the normalized value from 0.5 to 0.25. The same
    // holds for the maximum below.
    UpdateVisuals();
}
void Slider::SetMaxValue(float v) {
    if (max_ == v) return;
    max_ = v;
    Set(value_, true);
    UpdateVisuals();
}
void Slider::SetWholeNumbers(bool on) {
    if (whole_ == on) return;
    whole_ = on;
    Set(value_, true);
    UpdateVisuals();
}
void Slider::SetDirection(Direction d) {
    if (dir_ == d) return;
    dir_ = d;
    UpdateVisuals();
}

float Slider::normalizedValue() const {
    // A range of almost no width reads 0 instead of dividing by nearly zero. A reversed range
    // works: from 10 to 0, the value 7.5 gives 0.25.
    if (std::abs(max_ - min_) < 1e-6f) return 0;
    return std::clamp((value() - min_) / (max_ - min_), 0.0f, 1.0f);
}

void Slider::SetNormalizedValue(float v) {
    SetValue(min_ + (max_ - min_) * std::clamp(v, 0.0f, 1.0f));
}

// Positions are set through anchors, so they scale with the parent. At 0.3 the fill spans 0..0.3,
// or 0.7..1 when reversed; across the other axis it spans the full parent.
void Slider::UpdateVisuals() {
    const int a = axis();
    const float n = normalizedValue();
    if (RectTransform* fill = fillRect.get()) {
        Vector2 mn = Vector2::zero(), mx = Vector2::one();
        if (reverse())
            mn[a] = 1 - n;
        else
            mx[a] = n;
        fill->SetAnchorMin(mn);
        fill->SetAnchorMax(mx);
    }
    if (RectTransform* handle = handleRect.get()) {
        Vector2 mn = Vector2::zero(), mx = Vector2::one();
        // Both anchors meet at one point on the slider's axis, so the handle moves without
        // stretching.
        mn[a] = mx[a] = reverse() ? 1 - n : n;
        handle->SetAnchorMin(mn);
        handle->SetAnchorMax(mx);
    }
}

void Slider::UpdateDrag(PointerEventData& e) {
    RectTransform* area = nullptr;
    // The handle's parent is the track to measure against; the fill's parent serves when there is
    // no handle or its parent is not a RectTransform.
    if (handleRect) area = dynamic_cast<RectTransform*>(handleRect->parent());
    if (!area && fillRect) area = dynamic_cast<RectTransform*>(fillRect->parent());
    if (!area) return;
    const Rect r = area->rect();
    if (r.size()[axis()] <= 0) return;
    Vector2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(*area, e.position,
                                                                  e.pressEventCamera(), local))
        return;
    // With the area starting at -100 and 200 wide, a local 50 gives 150 / 200 = 0.75, or 0.25 when
    // reversed. Points outside the area stop at the ends.
    const float t = std::clamp((local[axis()] - r.min()[axis()]) / r.size()[axis()], 0.0f, 1.0f);
    SetNormalizedValue(reverse() ? 1 - t : t);
}

void Slider::OnPointerDown(PointerEventData& e) {
    if (!IsActive() || !IsInteractable() || e.button != PointerEventData::InputButton::Left) return;
    Selectable::OnPointerDown(e);
    // The value jumps to the pressed point at once, before any drag.
    UpdateDrag(e);
}

void Slider::OnDrag(PointerEventData& e) {
    // Checked on each event, as the slider may be disabled in the middle of a drag.
    if (!IsActive() || !IsInteractable() || e.button != PointerEventData::InputButton::Left) return;
    UpdateDrag(e);
}

void Slider::OnMove(AxisEventData& e) {
    if (!IsActive() || !IsInteractable()) {
        Selectable::OnMove(e);
        return;
    }
    // A range of 0..50 moves by 5 for each move event, while whole numbers move by 1.
    const float step = whole_ ? 1.0f : (max_ - min_) * 0.1f;
    const bool horizontal = axis() == 0;
    const float sign = reverse() ? -1.0f : 1.0f;
    switch (e.moveDir) {
        case MoveDirection::Left:
        case MoveDirection::Right:
            // A move along the slider's axis changes the value only when no control is found in
            // that direction; otherwise it navigates there. Moves across the axis always navigate.
            // On a reversed slider Left raises the value.
            if (horizontal && FindSelectableOnLeft() == nullptr && e.moveDir == MoveDirection::Left)
                SetValue(value() - step * sign);
            else if (horizontal && FindSelectableOnRight() == nullptr &&
                     e.moveDir == MoveDirection::Right)
                SetValue(value() + step * sign);
            else
                Selectable::OnMove(e);
            break;
        case MoveDirection::Up:
        case MoveDirection::Down:
            if (!horizontal && FindSelectableOnUp() == nullptr && e.moveDir == MoveDirection::Up)
                SetValue(value() + step * sign);
            else if (!horizontal && FindSelectableOnDown() == nullptr &&
                     e.moveDir == MoveDirection::Down)
                SetValue(value() - step * sign);
            else
                Selectable::OnMove(e);
            break;
        case MoveDirection::None:
            break;
    }
}

}  // namespace engine
