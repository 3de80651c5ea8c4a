#pragma once
// The game's button: the engine button with a scale bounce on press and release (a weakening
// wobble after the release), an optional pop when enabled, a click-interval guard on game
// time, click sounds (for refused clicks too), state colours for its mesh-text label, and
// callback slots the scripts fill. ClickTweener gives the same bounce to any UI object;
// ButtonExGraphics recolours the images under a button when its interactability changes.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/event.h"
#include "engine/tween/tween.h"
#include "engine/ui/image.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"

namespace lua {
class Module;
}

namespace corva::ui {

// The scale bounce shared by the button and the tweener (a base of both, so its fields are
// theirs): t tweens and the local scale is rest × (1 + t).
struct ScaleBounce {
    float bounceParam = 0.05f;
    float bounceWeaken = 3;
    float bounceDuration = 0.1f;
    int bounceTime = 4;
    engine::Vector3 defaultScale = engine::Vector3::one();
    engine::tween::Tween tweener;

    void BouncePress(engine::Component& owner);
    void BounceRelease(engine::Component& owner);
    void BounceWobble(engine::Component& owner, float from, float to, int n);
    void TweenScale(engine::Component& owner, float from, float to, float duration,
                    std::function<void()> done);
    void Kill() { tweener.Kill(); }
};

class ButtonEx : public engine::Button, public ScaleBounce {
  public:
    static constexpr std::string_view kTypeName = "ButtonEx";
    std::string_view TypeName() const override { return kTypeName; }

    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Button>();
        d.Field("bounceParam", &ButtonEx::bounceParam);
        d.Field("bounceWeaken", &ButtonEx::bounceWeaken);
        d.Field("bounceDuration", &ButtonEx::bounceDuration);
        d.Field("bounceTime", &ButtonEx::bounceTime);
        d.Field("defaultScale", &ButtonEx::defaultScale);
        d.Field("setTextColor", &ButtonEx::setTextColor);
        d.Field("controlText", &ButtonEx::controlText);
        d.Field("textNormalColor", &ButtonEx::textNormalColor);
        d.Field("textDisableColor", &ButtonEx::textDisableColor);
        d.Field("textShadowNormalColor", &ButtonEx::textShadowNormalColor);
        d.Field("textShadowDisableColor", &ButtonEx::textShadowDisableColor);
        d.Field("bounceWhenEnable", &ButtonEx::bounceWhenEnable);
        d.Field("tweenWhenClick", &ButtonEx::tweenWhenClick);
        d.Field("clickSound", &ButtonEx::clickSound);
        d.Field("disableClickSound", &ButtonEx::disableClickSound);
        d.Field("clickSoundVolume", &ButtonEx::clickSoundVolume);
        d.Field("clickInterval", &ButtonEx::clickInterval);
        d.Field("state", &ButtonEx::state);
    }
    using PointerCallback = std::function<void(engine::PointerEventData*)>;
    using Callback = std::function<void()>;

    ButtonEx();
    ButtonEx(const ButtonEx& o);

    engine::tween::Tween delayTweener;
    engine::Ref<engine::RectTransform> trans;
    float lastClickTime = 0;
    bool setTextColor = true;
    engine::Ref<engine::MeshText> controlText;
    engine::Color textNormalColor = engine::Color::white();
    engine::Color textDisableColor = engine::Color::white();
    engine::Color textShadowNormalColor = engine::Color::white();
    engine::Color textShadowDisableColor = engine::Color::white();
    bool bounceWhenEnable = false;
    bool tweenWhenClick = true;
    std::string clickSound;
    std::string disableClickSound;
    float clickSoundVolume = 1;
    float clickInterval = 0.3f;
    int state = 0;
    bool _isPointerDown = false;

    PointerCallback pointDownCallBack;
    PointerCallback pointUpCallBack;
    Callback pointClickCallBack;
    PointerCallback pointExitClickCallBack;
    Callback onDisableClick;
    engine::Event<bool> onInteractableChanged;

    // Writing the current value does nothing; a change transitions, then raises the event.
    void SetInteractable(bool on) override;

    void AddClickEvent(Callback action, Callback actionDisable);
    void RemoveAllClickEvent();
    void AddPointerDownUpEvent(PointerCallback down, PointerCallback up);
    void AddPointerDownUpEvent(Callback down, Callback up);
    void AddPointerDownUpExitEvent(PointerCallback down, PointerCallback up, PointerCallback exit);
    void AddPointerDownUpExitEvent(Callback down, Callback up, Callback exit);
    void AddPointerClickEvent(Callback action) { pointClickCallBack = std::move(action); }
    void RemovePointClickEvent() { pointClickCallBack = nullptr; }
    void SetScale(engine::Vector3 scale);
    // The label's colours for the current state.
    void SetButtonExProperty();

    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;
    void OnPointerDown(engine::PointerEventData& e) override;
    void OnPointerUp(engine::PointerEventData& e) override;
    void OnPointerExit(engine::PointerEventData& e) override;
    void OnPointerClick(engine::PointerEventData& e) override;

    static void Bind(lua::Module& m);

  protected:
    void DoStateTransition(SelectionState state, bool instant) override;
    // The click steps, shared with the variants that filter clicks first.
    void ButtonExClick(engine::PointerEventData& e);

  private:
    void EnableBounce();
};

// The press bounce for any UI object.
class ClickTweener : public engine::Component,
                     public engine::IPointerDownHandler,
                     public engine::IPointerUpHandler,
                     public ScaleBounce {
  public:
    static constexpr std::string_view kTypeName = "ClickTweener";
    std::string_view TypeName() const override { return kTypeName; }

    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
        d.Field("tweenWhenClick", &ClickTweener::tweenWhenClick);
        d.Field("bounceParam", &ClickTweener::bounceParam);
        d.Field("bounceDuration", &ClickTweener::bounceDuration);
        d.Field("bounceWeaken", &ClickTweener::bounceWeaken);
        d.Field("bounceTime", &ClickTweener::bounceTime);
        d.Field("defaultScale", &ClickTweener::defaultScale);
    }
    ClickTweener() = default;
    ClickTweener(const ClickTweener& o)
        : Component(), ScaleBounce(o), tweenWhenClick(o.tweenWhenClick) {
        tweener = {};
    }

    bool _isPointerDown = false;
    bool tweenWhenClick = true;

    void OnEnable() override;
    void OnDestroy() override { Kill(); }
    void OnPointerDown(engine::PointerEventData& e) override;
    void OnPointerUp(engine::PointerEventData& e) override;
};

// Recolours every image under the button (inactive ones too) with the colour block's normal
// or disabled colour when the button's interactability changes.
class ButtonExGraphics : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "ButtonExGraphics";
    std::string_view TypeName() const override { return kTypeName; }

    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
    }

    std::vector<engine::Ref<engine::Image>> images;
    engine::Ref<ButtonEx> buttonEx;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

  private:
    uint64_t listener_ = 0;
};

}  // namespace corva::ui
