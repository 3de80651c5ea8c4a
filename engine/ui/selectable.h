/*
 * Gives UI controls a common base that receives pointer, selection and move events through handler
 * interfaces and keeps the resulting flags private. Derived controls add their own event, value or
 * grouping on top and override the virtual handlers where they need more. Setters such as SetIsOn
 * and SetValue pass through one private Set per class, with a flag that separates the notifying
 * form from the silent one. Each class also lists its members in a Describe template, where
 * properties go through setters and fields are handed over as bare members.
 */
#pragma once
// Selectable controls: interactable state (its own switch and every canvas group above it),
// the selection states and their transition (colour tint of the target graphic, sprite swap or
// an animation trigger), and navigation between selectables (explicit or automatic). Button,
// Toggle with ToggleGroup, and Slider build on it.

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/event.h"
#include "engine/math/color.h"
#include "engine/render/sprite.h"
#include "engine/scene/component.h"
#include "engine/ui/execute_events.h"

namespace engine {

// Declarations are enough here because the controls hold these types through Ref or a pointer.
// Code that dereferences them needs the headers that define them.
class Graphic;
class Image;
class RectTransform;
class Selectable;

// Colours for the tint transition, one for each SelectionState. By default the disabled colour has
// the same red, green and blue as the pressed one and differs only in its alpha of about one half.
struct ColorBlock {
    Color normalColor{1, 1, 1, 1};
    Color highlightedColor{0.9607843f, 0.9607843f, 0.9607843f, 1};
    Color pressedColor{0.7843137f, 0.7843137f, 0.7843137f, 1};
    Color selectedColor{0.9607843f, 0.9607843f, 0.9607843f, 1};
    Color disabledColor{0.7843137f, 0.7843137f, 0.7843137f, 0.5019608f};
    float colorMultiplier = 1;
    float fadeDuration = 0.1f;
    // The member initializers above are the only source of the defaults, so changing one there
    // changes this result too.
    static ColorBlock defaultColorBlock() { return {}; }
    // Compares each member in turn, and a member added later joins the comparison without further
    // work.
    friend bool operator==(const ColorBlock&, const ColorBlock&) = default;
};

// There is no entry for the Normal state, only for the other four.
struct SpriteState {
    Ref<Sprite> highlightedSprite;
    Ref<Sprite> pressedSprite;
    Ref<Sprite> selectedSprite;
    Ref<Sprite> disabledSprite;
};

// One trigger name for each SelectionState value.
struct AnimationTriggers {
    std::string normalTrigger = "Normal";
    std::string highlightedTrigger = "Highlighted";
    std::string pressedTrigger = "Pressed";
    std::string selectedTrigger = "Selected";
    std::string disabledTrigger = "Disabled";
};

struct Navigation {
    // Automatic has the value of Horizontal and Vertical combined (1 | 2 = 3), while Explicit has
    // a bit of its own. Renumbering would break that relation.
    enum class Mode { None = 0, Horizontal = 1, Vertical = 2, Automatic = 3, Explicit = 4 };
    Mode mode = Mode::Automatic;
    bool wrapAround = false;
    Ref<Selectable> selectOnUp;
    Ref<Selectable> selectOnDown;
    Ref<Selectable> selectOnLeft;
    Ref<Selectable> selectOnRight;
};

class Selectable : public Component,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public ISelectHandler,
                   public IDeselectHandler,
                   public IMoveHandler {
  public:
    static constexpr std::string_view kTypeName = "Selectable";
    std::string_view TypeName() const override { return kTypeName; }

    template <class D>
    static void Describe(D& d) {
        d.template Base<Component>();
        // Pairs the getter with the setter, so a write through the description runs
        // SetInteractable, and a derived override of it where there is one. The transition field
        // below is a plain member pointer with no setter to react to the write.
        d.Property("interactable", &Selectable::interactable, &Selectable::SetInteractable);
        d.Field("transition", &Selectable::transition);
        d.Field("targetGraphic", &Selectable::targetGraphic);
        d.Method("IsInteractable", &Selectable::IsInteractable);
        d.Method("Select", &Selectable::Select);
    }

    enum class Transition { None = 0, ColorTint = 1, SpriteSwap = 2, Animation = 3 };
    enum class SelectionState {
        Normal = 0,
        Highlighted = 1,
        Pressed = 2,
        Selected = 3,
        Disabled = 4
    };

    // Has to be spelled out, because declaring the copy constructor suppresses the implicit
    // default constructor. The implicit move constructor goes as well, so moving a Selectable
    // copies it.
    Selectable() = default;
    Selectable(const Selectable& other);

    Navigation navigation;
    Transition transition = Transition::ColorTint;
    ColorBlock colors;
    SpriteState spriteState;
    AnimationTriggers animationTriggers;
    Ref<Graphic> targetGraphic;

    // Only the control's own switch. It can be true while IsInteractable() is false, for instance
    // when a canvas group above blocks interaction, so use IsInteractable() to decide whether
    // input counts.
    bool interactable() const { return interactable_; }
    // A change transitions at once; losing interaction drops the selection.
    virtual void SetInteractable(bool on);
    // Its own switch and every canvas group above it.
    virtual bool IsInteractable() const;

    // The class has no field for the state, so it is worked out on each call and cannot be
    // assigned from outside.
    SelectionState currentSelectionState() const;
    bool isPointerInside() const { return pointerInside_; }
    bool isPointerDown() const { return pointerDown_; }
    bool hasSelection() const { return hasSelection_; }
    // The animation trigger last set by an Animation transition ("" before any).
    const std::string& lastAnimationTrigger() const { return lastTrigger_; }

    Image* image() const;

    Selectable* FindSelectableOnLeft();
    Selectable* FindSelectableOnRight();
    Selectable* FindSelectableOnUp();
    Selectable* FindSelectableOnDown();
    // The best-placed selectable in a world direction (automatic navigation).
    Selectable* FindSelectable(Vector3 dir);
    virtual void Select();

    // Returned by value, so the caller's list does not change while controls are enabled or
    // disabled. The raw pointers in it keep nothing alive.
    static std::vector<Selectable*> allSelectables();

    void OnPointerDown(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;
    void OnPointerEnter(PointerEventData& e) override;
    void OnPointerExit(PointerEventData& e) override;
    void OnSelect(BaseEventData& e) override;
    void OnDeselect(BaseEventData& e) override;
    void OnMove(AxisEventData& e) override;

    void OnEnable() override;
    void OnDisable() override;

  protected:
    // The only virtual one of these protected helpers, and so the place where a derived control
    // can change how a state is shown.
    virtual void DoStateTransition(SelectionState state, bool instant);
    void EvaluateAndTransitionToSelectionState();
    void InstantClearState();
    bool IsActive() const { return isActiveAndEnabled(); }

  private:
    // These flags are private even to Button, Toggle and Slider, which read them through the
    // public accessors and cannot write them directly.
    bool interactable_ = true;
    bool pointerInside_ = false;
    bool pointerDown_ = false;
    bool hasSelection_ = false;
    std::string lastTrigger_;
};

// Adds a click event to Selectable. Pointer clicks and submit events arrive through separate
// interfaces, and Press holds the check that the button is active and interactable.
class Button : public Selectable, public IPointerClickHandler, public ISubmitHandler {
  public:
    static constexpr std::string_view kTypeName = "Button";
    std::string_view TypeName() const override { return kTypeName; }

    template <class D>
    static void Describe(D& d) {
        d.template Base<Selectable>();
        // Calling an empty std::function throws std::bad_function_call, so an empty one is dropped
        // here and never reaches the event.
        d.Method("AddClickListener", [](Button& b, std::function<void()> fn) {
            if (fn) b.onClick.AddListener(std::move(fn));
        });
        d.Method("RemoveAllClickListeners", [](Button& b) { b.onClick.RemoveAllListeners(); });
        d.Stored("onClick", &Button::onClick);
    }
    Button() = default;
    // A copy keeps the calls stored with the template, not the listeners added by code.
    Button(const Button& other) : Selectable(other) {
        // onClick is not in the initializer list, so it starts out empty and receives only the
        // persistent calls. A new Button member would likewise keep its default in a copy until it
        // is copied here.
        onClick.persistentCalls() = other.onClick.persistentCalls();
    }

    Event<> onClick;

    void OnPointerClick(PointerEventData& e) override;
    void OnSubmit(BaseEventData& e) override;

  protected:
    // Calls the click listeners when active and interactable.
    void Press();
};

class ToggleGroup;

class Toggle : public Selectable, public IPointerClickHandler, public ISubmitHandler {
  public:
    static constexpr std::string_view kTypeName = "Toggle";
    std::string_view TypeName() const override { return kTypeName; }

    template <class D>
    static void Describe(D& d) {
        d.template Base<Selectable>();
        // A write through the description takes the notifying route. SetIsOnWithoutNotify is not
        // listed and can be reached only from C++.
        d.Property("isOn", &Toggle::isOn, &Toggle::SetIsOn);
        d.Property("group", &Toggle::group, &Toggle::SetGroup);
        d.Field("toggleTransition", &Toggle::toggleTransition);
        d.Field("graphic", &Toggle::graphic);
    }
    enum class ToggleTransition { None = 0, Fade = 1 };
    Toggle() = default;
    Toggle(const Toggle& other);

    ToggleTransition toggleTransition = ToggleTransition::Fade;
    // The check mark; its alpha follows isOn.
    Ref<Graphic> graphic;
    Event<bool> onValueChanged;

    bool isOn() const { return isOn_; }
    // Both public setters end in the same Set and differ only in the `send` argument, so a rule
    // about the value belongs in Set.
    void SetIsOn(bool on) { Set(on, true); }
    void SetIsOnWithoutNotify(bool on) { Set(on, false); }

    ToggleGroup* group() const { return group_.get(); }
    void SetGroup(ToggleGroup* g);

    void OnPointerClick(PointerEventData& e) override;
    void OnSubmit(BaseEventData& e) override;
    void OnEnable() override;
    void OnDisable() override;

  private:
    // Lets ToggleGroup use private members such as Set and group_, so a change to them can affect
    // the group's code too.
    friend class ToggleGroup;
    void Set(bool on, bool send);
    void PlayEffect();
    void InternalToggle();
    void JoinGroup(ToggleGroup* g, bool setMember);

    bool isOn_ = false;
    // The group keeps its own member list in toggles_, so setting this reference alone does not
    // make the toggle a member.
    Ref<ToggleGroup> group_;
};

// At most one member on; with allowSwitchOff false, exactly one while any member is active.
class ToggleGroup : public Component {
  public:
    static constexpr std::string_view kTypeName = "ToggleGroup";
    std::string_view TypeName() const override { return kTypeName; }

    template <class D>
    static void Describe(D& d) {
        d.template Base<Component>();
        d.Field("allowSwitchOff", &ToggleGroup::allowSwitchOff);
    }

    // A plain field: setting it to false does not run EnsureValidState. Call that afterwards if
    // the rule has to hold at once.
    bool allowSwitchOff = false;

    void RegisterToggle(Toggle* t);
    void UnregisterToggle(Toggle* t);
    // Turns every other member off.
    void NotifyToggleOn(Toggle* t, bool sendCallback = true);
    bool AnyTogglesOn() const;
    std::vector<Toggle*> ActiveToggles() const;
    Toggle* GetFirstActiveToggle() const;
    void SetAllTogglesOff(bool sendCallback = true);
    // Without switch-off and no member on, the first member comes on; of several on, the
    // first stays.
    void EnsureValidState();

    // With an empty member list the check has nothing to turn on. Running it from both Start and
    // OnEnable also covers toggles that register between the two.
    void Start() override { EnsureValidState(); }
    void OnEnable() override { EnsureValidState(); }

  private:
    // The order carries meaning, since EnsureValidState favours the first member.
    std::vector<Ref<Toggle>> toggles_;
};

class Slider : public Selectable, public IDragHandler, public IInitializePotentialDragHandler {
  public:
    static constexpr std::string_view kTypeName = "Slider";
    std::string_view TypeName() const override { return kTypeName; }

    template <class D>
    static void Describe(D& d) {
        d.template Base<Selectable>();
        d.Property("minValue", &Slider::minValue, &Slider::SetMinValue);
        d.Property("maxValue", &Slider::maxValue, &Slider::SetMaxValue);
        d.Property("wholeNumbers", &Slider::wholeNumbers, &Slider::SetWholeNumbers);
        d.Property("direction", &Slider::direction, &Slider::SetDirection);
        // Listed after the bounds and wholeNumbers, so a reader that applies the properties in
        // this order sets the range first. The other way round, a value of 50 would meet the
        // default range of 0 to 1.
        d.Property("value", &Slider::value, [](Slider& s, float v) { s.SetValue(v); });
        d.Field("fillRect", &Slider::fillRect);
        d.Field("handleRect", &Slider::handleRect);
    }
    enum class Direction { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };
    Slider() = default;
    Slider(const Slider& other);

    Ref<RectTransform> fillRect;
    Ref<RectTransform> handleRect;
    Event<float> onValueChanged;

    float minValue() const { return min_; }
    void SetMinValue(float v);
    float maxValue() const { return max_; }
    void SetMaxValue(float v);
    bool wholeNumbers() const { return whole_; }
    void SetWholeNumbers(bool on);
    Direction direction() const { return dir_; }
    void SetDirection(Direction d);

    float value() const;
    void SetValue(float v) { Set(v, true); }
    void SetValueWithoutNotify(float v) { Set(v, false); }
    // 0 when the bounds are equal.
    float normalizedValue() const;
    void SetNormalizedValue(float v);

    // Replaces Selectable's handler, as OnMove below does, so the base behaviour happens only
    // where the override calls it.
    void OnPointerDown(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    // Turns the threshold off for this pointer, so a drag does not have to cover a minimum
    // distance before it starts.
    void OnInitializePotentialDrag(PointerEventData& e) override { e.useDragThreshold = false; }
    void OnMove(AxisEventData& e) override;

  private:
    void Set(float v, bool send);
    float Clamp(float v) const;
    void UpdateVisuals();
    void UpdateDrag(PointerEventData& e);
    // 0 for the two horizontal directions and 1 for the two vertical ones.
    int axis() const {
        return dir_ == Direction::LeftToRight || dir_ == Direction::RightToLeft ? 0 : 1;
    }
    // True where the value grows towards the left or the bottom. TopToBottom, for example, gives
    // axis 1 and reverse true.
    bool reverse() const {
        return dir_ == Direction::RightToLeft || dir_ == Direction::TopToBottom;
    }

    float min_ = 0;
    float max_ = 1;
    bool whole_ = false;
    // The initial value lies inside the default range of 0 to 1; a change to either default bound
    // has to keep it there.
    float value_ = 0;
    Direction dir_ = Direction::LeftToRight;
};

}  // namespace engine
