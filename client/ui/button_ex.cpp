/*
 * Turns pointer events into scale animation, sound and callbacks for a button. A press runs down
 * slot and shrink; a release runs up slot, growth back to rest and a wobble; a click passes an
 * interval test before its callbacks. All scale motion goes through TweenScale and one shared
 * tweener, so a new motion replaces the one in progress. The tweens capture raw pointers to their
 * owner, which is why they are killed on destroy. Interactability changes travel by event to a
 * companion component that recolours the child images.
 */
#include "client/ui/button_ex.h"

#include <exception>
#include <string>

#include "client/scripting/game_helper.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"

namespace corva::ui {

namespace tw = engine::tween;

namespace {

// A callback slot that throws is logged; the step goes on.
template <class F, class... A>
void Run(const char* what, const F& f, A&&... args) {
    // Cleared slots are empty, and calling an empty std::function throws, which would log an error
    // on each event for a slot nobody filled.
    if (!f) return;
    try {
        f(std::forward<A>(args)...);
    } catch (const std::exception& e) {
        // Only types derived from std::exception are caught; anything else thrown passes through
        // to the caller.
        engine::Log::Exception(std::string("ButtonEx.") + what + ": " + e.what());
    }
}

}  // namespace

// ---- the bounce

void ScaleBounce::TweenScale(engine::Component& owner, float from, float to, float duration,
                             std::function<void()> done) {
    // Stops the previous motion first, so two tweens never write the local scale at once.
    tweener.Kill();
    engine::Transform* t = owner.transform();
    // Copied once, so the whole tween works from one rest size. With rest 1 and from -0.05 the
    // first scale set is 0.95.
    const engine::Vector3 rest = defaultScale;
    t->SetLocalScale(rest * (1 + from));
    tweener = tw::Tweens::Float(from, to, duration,
                                [t, rest](float v) { t->SetLocalScale(rest * (1 + v)); });
    tweener.SetTarget(static_cast<const engine::Object*>(&owner));
    if (done) tweener.OnComplete(std::move(done));
}

void ScaleBounce::BouncePress(engine::Component& owner) {
    TweenScale(owner, 0, -bounceParam, bounceDuration, nullptr);
}

void ScaleBounce::BounceRelease(engine::Component& owner) {
    engine::Component* self = &owner;
    TweenScale(owner, -bounceParam, 0, bounceDuration,
               [this, self] { BounceWobble(*self, -bounceParam, 0, bounceTime); });
}

// Even steps leave rest and odd steps come back, so the chain ends on step 1 at rest. With the
// defaults and n = 4 the offsets run 0 to -0.0167, back to 0, then 0 to -0.0056, back to 0, each
// in 0.05 s.
void ScaleBounce::BounceWobble(engine::Component& owner, float from, float to, int n) {
    if (n < 1) return;
    const bool even = n % 2 == 0;
    // Weakens once per out-and-back pair, and the odd step reuses the same value so that it starts
    // where the even one stopped. A zero bounceWeaken means no weakening and avoids the division.
    if (even && bounceWeaken != 0) from /= bounceWeaken, to /= bounceWeaken;
    engine::Component* self = &owner;
    std::function<void()> next;
    if (n - 1 > 0) next = [this, self, from, to, n] { BounceWobble(*self, from, to, n - 1); };
    if (even)
        TweenScale(owner, to, from, bounceDuration * 0.5f, std::move(next));
    else
        TweenScale(owner, from, to, bounceDuration * 0.5f, std::move(next));
}

// ---- ButtonEx

namespace {
// One shared do-nothing function, copied into the slots, so those of a new button are callable
// even without an empty check.
const ButtonEx::PointerCallback& NoPointer() {
    static const ButtonEx::PointerCallback f = [](engine::PointerEventData*) {};
    return f;
}
const ButtonEx::Callback& NoCall() {
    static const ButtonEx::Callback f = [] {};
    return f;
}
}  // namespace

ButtonEx::ButtonEx()
    : pointDownCallBack(NoPointer()),
      pointUpCallBack(NoPointer()),
      pointClickCallBack(NoCall()),
      pointExitClickCallBack(NoPointer()),
      onDisableClick(NoCall()) {}

// Copies settings and the last click time, but not the callbacks: the slots start as no-ops, and
// the listeners of onInteractableChanged, the pending delay and the pressed flag start fresh.
ButtonEx::ButtonEx(const ButtonEx& o)
    : Button(o),
      ScaleBounce(o),
      lastClickTime(o.lastClickTime),
      setTextColor(o.setTextColor),
      controlText(o.controlText),
      textNormalColor(o.textNormalColor),
      textDisableColor(o.textDisableColor),
      textShadowNormalColor(o.textShadowNormalColor),
      textShadowDisableColor(o.textShadowDisableColor),
      bounceWhenEnable(o.bounceWhenEnable),
      tweenWhenClick(o.tweenWhenClick),
      clickSound(o.clickSound),
      disableClickSound(o.disableClickSound),
      clickSoundVolume(o.clickSoundVolume),
      clickInterval(o.clickInterval),
      state(o.state),
      pointDownCallBack(NoPointer()),
      pointUpCallBack(NoPointer()),
      pointClickCallBack(NoCall()),
      pointExitClickCallBack(NoPointer()),
      onDisableClick(NoCall()) {
    // The ScaleBounce copy brought along the source's tween handle; the copy must not control that
    // tween.
    tweener = {};
}

void ButtonEx::SetInteractable(bool on) {
    if (interactable() == on) return;
    Button::SetInteractable(on);
    onInteractableChanged.Invoke(on);
}

// Replaces rather than adds: every listener already on onClick goes, whoever registered it.
// pointClickCallBack is a separate slot and stays.
void ButtonEx::AddClickEvent(Callback action, Callback actionDisable) {
    onClick.RemoveAllListeners();
    onClick.AddListener(std::move(action));
    onDisableClick = std::move(actionDisable);
}

void ButtonEx::RemoveAllClickEvent() {
    onClick.RemoveAllListeners();
    onDisableClick = nullptr;
}

void ButtonEx::AddPointerDownUpEvent(PointerCallback down, PointerCallback up) {
    pointDownCallBack = std::move(down);
    pointUpCallBack = std::move(up);
}

namespace {
ButtonEx::PointerCallback Wrap(ButtonEx::Callback f) {
    // An empty callback must stay empty; wrapped in a lambda it would look filled to Run and throw
    // when called.
    if (!f) return nullptr;
    return [f = std::move(f)](engine::PointerEventData*) { f(); };
}
}  // namespace

void ButtonEx::AddPointerDownUpEvent(Callback down, Callback up) {
    // Wrap yields PointerCallback values, so this picks the other overload and does not call
    // itself.
    AddPointerDownUpEvent(Wrap(std::move(down)), Wrap(std::move(up)));
}

void ButtonEx::AddPointerDownUpExitEvent(PointerCallback down, PointerCallback up,
                                         PointerCallback exit) {
    pointDownCallBack = std::move(down);
    pointUpCallBack = std::move(up);
    pointExitClickCallBack = std::move(exit);
}

void ButtonEx::AddPointerDownUpExitEvent(Callback down, Callback up, Callback exit) {
    AddPointerDownUpExitEvent(Wrap(std::move(down)), Wrap(std::move(up)), Wrap(std::move(exit)));
}

void ButtonEx::SetScale(engine::Vector3 scale) {
    defaultScale = scale;
    transform()->SetLocalScale(scale);
}

void ButtonEx::SetButtonExProperty() {
    engine::MeshText* label = controlText.get();
    if (!setTextColor || !label) return;
    if (currentSelectionState() == SelectionState::Disabled) {
        label->SetColor(textDisableColor);
        label->SetUnderlayColor(textShadowDisableColor);
    } else {
        label->SetColor(textNormalColor);
        label->SetUnderlayColor(textShadowNormalColor);
        label->outlineColor = textShadowNormalColor;
    }
}

void ButtonEx::DoStateTransition(SelectionState s, bool instant) {
    Button::DoStateTransition(s, instant);
    SetButtonExProperty();
}

void ButtonEx::Awake() {
    Button::Awake();
    if (engine::MeshText* label = controlText.get()) {
        // White counts as "not set": the normal shadow then takes the label's own underlay colour,
        // and the disabled one becomes half-transparent white.
        if (textShadowNormalColor == engine::Color::white())
            textShadowNormalColor = label->underlayColor();
        if (textShadowDisableColor == engine::Color::white())
            textShadowDisableColor = {1, 1, 1, 0.5f};
    }
    if (disableClickSound.empty() && !clickSound.empty()) disableClickSound = clickSound;
}

void ButtonEx::OnEnable() {
    Button::OnEnable();
    // A bounce may have been cut short at an odd size before the button was disabled, so each
    // enable starts from rest.
    transform()->SetLocalScale(defaultScale);
    if (bounceWhenEnable) EnableBounce();
}

void ButtonEx::EnableBounce() {
    if (!trans) trans = dynamic_cast<engine::RectTransform*>(transform());
    delayTweener.Kill();
    // Staggers siblings by 0.1 s each: the button at index 3 pops after 0.3 s.
    const float delay = static_cast<float>(transform()->GetSiblingIndex()) * 0.1f;
    delayTweener = tw::Tweens::DelayedCall(
        delay,
        [this] {
            // With the default bounceParam the peak is 0.075, so the button grows to 1.075 of its
            // rest size and shrinks back.
            const float peak = bounceParam * 1.5f;
            TweenScale(*this, 0, peak, bounceDuration, nullptr);
            // Reuses delayTweener for the second half, so a destroy or another enable can cancel
            // either stage through one handle.
            delayTweener = tw::Tweens::DelayedCall(
                bounceDuration,
                [this, peak] { TweenScale(*this, peak, 0, bounceDuration, nullptr); }, true);
            delayTweener.SetTarget(static_cast<const engine::Object*>(this));
        },
        true);
    delayTweener.SetTarget(static_cast<const engine::Object*>(this));
}

void ButtonEx::OnDestroy() {
    Button::OnDestroy();
    onClick.RemoveAllListeners();
    pointDownCallBack = nullptr;
    pointUpCallBack = nullptr;
    pointClickCallBack = nullptr;
    onDisableClick = nullptr;
    // Both tweens hold this button's pointer and must not fire once it is gone.
    tweener.Kill();
    delayTweener.Kill();
}

void ButtonEx::OnPointerDown(engine::PointerEventData& e) {
    _isPointerDown = true;
    Button::OnPointerDown(e);
    Run("pointDownCallBack", pointDownCallBack, &e);
    if (tweenWhenClick) BouncePress(*this);
}

void ButtonEx::OnPointerUp(engine::PointerEventData& e) {
    // A release without a recorded press is dropped entirely, base handling included, so the
    // release bounce always follows a press.
    if (!_isPointerDown) return;
    _isPointerDown = false;
    Button::OnPointerUp(e);
    Run("pointUpCallBack", pointUpCallBack, &e);
    if (tweenWhenClick) BounceRelease(*this);
}

void ButtonEx::OnPointerExit(engine::PointerEventData& e) {
    Button::OnPointerExit(e);
    Run("pointExitClickCallBack", pointExitClickCallBack, &e);
}

void ButtonEx::OnPointerClick(engine::PointerEventData& e) {
    ButtonExClick(e);
}

void ButtonEx::ButtonExClick(engine::PointerEventData& e) {
    const auto now = static_cast<float>(engine::Time::time);
    // Refused clicks leave lastClickTime alone, so holding off is measured from the last accepted
    // one. With 0.3 s and clicks at 10.0, 10.2 and 10.4, the second is refused and the third
    // accepted.
    if (clickInterval <= now - lastClickTime) {
        lastClickTime = now;
        // Runs whether or not the button is interactable, unlike onDisableClick below.
        Run("pointClickCallBack", pointClickCallBack);
        Button::OnPointerClick(e);
        // Read after the callbacks, so a change they make to interactability already decides the
        // outcome of this click.
        if (interactable()) {
            GameHelper::PlayAudio2D(clickSound);
            return;
        }
        Run("onDisableClick", onDisableClick);
    }
    // Reached by clicks refused for coming too soon, which get only a sound, and by clicks on a
    // disabled button.
    GameHelper::PlayAudio2D(interactable() ? clickSound : disableClickSound);
}

// ---- ClickTweener

void ClickTweener::OnEnable() {
    transform()->SetLocalScale(defaultScale);
}

void ClickTweener::OnPointerDown(engine::PointerEventData&) {
    _isPointerDown = true;
    if (tweenWhenClick) BouncePress(*this);
}

void ClickTweener::OnPointerUp(engine::PointerEventData&) {
    // Same pairing as in ButtonEx: only a press seen here can start the release bounce.
    if (!_isPointerDown) return;
    _isPointerDown = false;
    if (tweenWhenClick) BounceRelease(*this);
}

// ---- ButtonExGraphics

void ButtonExGraphics::Awake() {
    // The button must sit on this same object. Without one an error is logged and the enable and
    // disable steps do nothing.
    buttonEx = gameObject()->GetComponent<ButtonEx>();
    if (!buttonEx)
        engine::Log::Error("ButtonExGraphics on " + gameObject()->name() + " needs a ButtonEx");
    // The images are gathered once, here; children added later are not recoloured.
    images.clear();
    for (engine::Image* i : gameObject()->GetComponentsInChildren<engine::Image>(true))
        images.push_back(i);
}

void ButtonExGraphics::OnEnable() {
    if (!buttonEx) return;
    // The handler captures this component, so the id is kept for OnDisable to remove it; otherwise
    // each re-enable would add another handler.
    listener_ = buttonEx->onInteractableChanged.AddListener([this](bool on) {
        if (!buttonEx) return;
        const engine::Color c = on ? buttonEx->colors.normalColor : buttonEx->colors.disabledColor;
        // An image may have been destroyed since Awake, so each reference is tested before use.
        for (const auto& img : images)
            if (img) img->SetColor(c);
    });
}

void ButtonExGraphics::OnDisable() {
    if (buttonEx) buttonEx->onInteractableChanged.RemoveListener(listener_);
    listener_ = 0;
}

}  // namespace corva::ui
