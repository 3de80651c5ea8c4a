/*
 * Declares the data and components that make a toggle visible and audible and report to scripts.
 * The three small structs hold what one tab changes; ToggleEx keeps lists of them and applies them
 * when its engine toggle switches. ToggleGroupEx collects tabs and takes over their on and off
 * callbacks, so a tab handed to a group should get its handlers through the group. ToggleTextEx
 * works alone, beside any toggle. The Describe templates name the members for whichever visitor
 * type D is passed in.
 */
#pragma once
// Tab bars and option toggles around the engine's toggle and toggle group: an index per tab
// (its object's name as a number, else its sibling position, fixed at first use), sprites,
// objects and changer states that follow the toggle, a press look for tabs that are off,
// click sounds, and callbacks to the scripts with the tab's index. Main thread only.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "client/ui/ui_changers.h"
#include "engine/render/sprite.h"
#include "engine/ui/image.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "lua/value.h"

namespace corva::ui {

// One image and the two sprites it swaps between. A null image is skipped; a null sprite is still
// passed on to the image.
struct ToggleChild {
    engine::Ref<engine::Image> image;
    engine::Ref<engine::Sprite> highlightedSprite;
    engine::Ref<engine::Sprite> disabledSprite;
    template <class D>
    static void Describe(D& d) {
        d.Field("image", &ToggleChild::image);
        d.Field("highlightedSprite", &ToggleChild::highlightedSprite);
        d.Field("disabledSprite", &ToggleChild::disabledSprite);
    }
};

// A pair of objects shown in turn: one is active while the toggle is on, the other while it is
// off. Either may be null.
struct ToggleObjActive {
    engine::Ref<engine::GameObject> highlightedGo;
    engine::Ref<engine::GameObject> disabledGo;
    template <class D>
    static void Describe(D& d) {
        d.Field("highlightedGo", &ToggleObjActive::highlightedGo);
        d.Field("disabledGo", &ToggleObjActive::disabledGo);
    }
};

// One changer group and the index it is sent for each state. With the defaults, turning on sends
// 0, turning off sends 1 and pressing a tab that is off sends 2.
struct ToggleChanger {
    engine::Ref<UIChangerGroup> changer;
    int highlightedIndex = 0;
    int disabledIndex = 1;
    int pressIndex = 2;
    template <class D>
    static void Describe(D& d) {
        d.Field("changer", &ToggleChanger::changer);
        d.Field("highlightedIndex", &ToggleChanger::highlightedIndex);
        d.Field("disabledIndex", &ToggleChanger::disabledIndex);
        d.Field("pressIndex", &ToggleChanger::pressIndex);
    }
};

// Dresses the engine toggle on its object ("highlighted" is on, "disabled" is off).
class ToggleEx : public engine::Component,
                 public engine::IPointerClickHandler,
                 public engine::IPointerDownHandler,
                 public engine::IPointerUpHandler {
  public:
    static constexpr std::string_view kTypeName = "ToggleEx";
    std::string_view TypeName() const override { return kTypeName; }
    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
        d.Field("clickSound", &ToggleEx::clickSound);
        d.Stored("children", &ToggleEx::children);
        d.Stored("childrenObj", &ToggleEx::childrenObj);
        d.Stored("changers", &ToggleEx::changers);
        d.ScriptProperty("_Toggle", &ToggleEx::_Toggle);
        d.Method("Init", &ToggleEx::Init);
        // This string is the name callers use, so respelling it would break them.
        d.Method("AddChageCallback", &ToggleEx::AddChageCallback);
        d.Method("RemoveChangeCallback", &ToggleEx::RemoveChangeCallback);
    }
    using IndexCallback = std::function<void(int)>;
    using ClickCallback = std::function<void(int, bool)>;

    ToggleEx() = default;
    ToggleEx(const ToggleEx& o);

    // Runs with the tab's index when the toggle goes on. ToggleGroupEx replaces it with a relay.
    IndexCallback callBack;
    // Runs with the tab's index when the toggle goes off.
    IndexCallback disAbleCallBack;
    // Runs on a click with the tab's index and whether the toggle is interactable, even if the
    // click switches nothing.
    ClickCallback clickCallBack;
    // Runs after callBack when the tab goes on, and not when it goes off.
    std::function<void()> changeCallback = [] {};
    std::string clickSound;
    // -1 means not worked out yet; index() fills it in.
    int _index = -1;
    std::vector<ToggleChild> children;
    std::vector<ToggleObjActive> childrenObj;
    std::vector<ToggleChanger> changers;

    // Null when the object has no engine toggle, so callers test the result.
    engine::Toggle* _Toggle();
    int index();
    // Replaces all three callbacks at once; an empty one is skipped when its turn comes.
    void Init(IndexCallback handler, IndexCallback disableHandler, ClickCallback clickHandler);
    // Holds one action: a second call replaces the first.
    void AddChageCallback(std::function<void()> action) { changeCallback = std::move(action); }
    void RemoveChangeCallback() { changeCallback = nullptr; }

    void Awake() override;
    void OnDestroy() override;
    void OnPointerClick(engine::PointerEventData& e) override;
    void OnPointerDown(engine::PointerEventData& e) override;
    void OnPointerUp(engine::PointerEventData& e) override;

  private:
    void OnStateChanged(bool on);
    void SwitchChangers(int ToggleChanger::*which);
    engine::Ref<engine::Toggle> toggle_;
    // 0 means that no listener is registered.
    uint64_t listener_ = 0;
};

// Gathers tabs in ListItem and funnels their on and off reports into one pair of callbacks. Clicks
// bypass the group: Init gives the click handler straight to the tabs.
class ToggleGroupEx : public engine::ToggleGroup {
  public:
    static constexpr std::string_view kTypeName = "ToggleGroupEx";
    std::string_view TypeName() const override { return kTypeName; }
    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::ToggleGroup>();
        d.Field("clickSound", &ToggleGroupEx::clickSound);
        d.Field("enableCallback", &ToggleGroupEx::enableCallback);
        d.Method("Init", &ToggleGroupEx::Init);
        d.Method("AddItem", &ToggleGroupEx::AddItem);
        d.Method("GetToggle", &ToggleGroupEx::GetToggle);
        // Callable from scripts too; that reports a selection without switching a toggle.
        d.Method("OnSelecteChanged", &ToggleGroupEx::OnSelecteChanged);
        d.Method("OnUnSelecteChanged", &ToggleGroupEx::OnUnSelecteChanged);
        d.Method("TurnOnToggle", &ToggleGroupEx::TurnOnToggle);
        d.Method("TurnOnToggleNoCallback", &ToggleGroupEx::TurnOnToggleNoCallback);
        // A boolean sets every tab; a number is a bit mask over the tabs.
        d.Method("SetAllTogglesEnable", [](ToggleGroupEx& g, const lua::Value& v) {
            // A value from which no number can be read counts as mask 0, which makes the tabs not
            // interactable.
            if (v.Type() == LUA_TBOOLEAN)
                g.SetAllTogglesEnable(v.As<bool>().value_or(false));
            else
                g.SetAllTogglesEnable(static_cast<int>(v.As<double>().value_or(0)));
        });
    }

    ToggleEx::IndexCallback callBack;
    ToggleEx::IndexCallback disAbleCallBack;
    // Child order at Init, then the order of AddItem calls. A tab that is gone leaves a null
    // entry, so the positions of the others hold and loops must test each entry.
    std::vector<engine::Ref<ToggleEx>> ListItem;
    std::string clickSound;
    // Gates callBack and disAbleCallBack at the moment of the report; a report made while it is
    // false is dropped, not delayed.
    bool enableCallback = true;

    void Init(ToggleEx::IndexCallback handler, ToggleEx::IndexCallback disableHandler,
              ToggleEx::ClickCallback clickHandler);
    void AddItem(engine::GameObject* go);
    ToggleEx* GetToggle(int index) const;
    void OnSelecteChanged(int index);
    void OnUnSelecteChanged(int index);
    void TurnOnToggle(int index);
    void TurnOnToggleNoCallback(int index);
    void SetAllTogglesEnable(bool able);
    // Tab i follows bit (i mod 32).
    void SetAllTogglesEnable(int bits);

    void OnDestroy() override;

  private:
    ToggleEx::IndexCallback Relay(bool on);
};

// Recolours legacy texts when its toggle switches.
class ToggleTextEx : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "ToggleTextEx";
    std::string_view TypeName() const override { return kTypeName; }
    // One text with its two colours. Both default to white, so an entry left unset turns its text
    // white at a switch.
    struct ToggleTextChild {
        engine::Ref<engine::Text> text;
        engine::Color highlightedColor = engine::Color::white();
        engine::Color disabledColor = engine::Color::white();
        template <class D>
        static void Describe(D& d) {
            d.Field("text", &ToggleTextChild::text);
            d.Field("highlightedColor", &ToggleTextChild::highlightedColor);
            d.Field("disabledColor", &ToggleTextChild::disabledColor);
        }
    };
    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
        d.Stored("children", &ToggleTextEx::children);
        d.Method("Init", &ToggleTextEx::Init);
    }

    ToggleTextEx() = default;
    // The callback and the listener stay with the original; the copy registers its own in Awake.
    ToggleTextEx(const ToggleTextEx& o) : Component(), children(o.children) {}

    ToggleEx::IndexCallback callBack;
    std::vector<ToggleTextChild> children;

    // May come before or after Awake, because the listener reads callBack when the toggle
    // switches.
    void Init(ToggleEx::IndexCallback handler) { callBack = std::move(handler); }
    void Awake() override;
    void OnDestroy() override;

  private:
    engine::Ref<engine::Toggle> toggle_;
    uint64_t listener_ = 0;
};

}  // namespace corva::ui
