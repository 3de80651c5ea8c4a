// Selectable states, buttons, toggle groups, sliders and the scroll view's notification timing.
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_fixture.h"

namespace corva::testing {
namespace {

using engine::Selectable;
using engine::Toggle;
using engine::Vector2;

// Calls the controls' event handlers directly with hand-built event data, then checks state, tint,
// selection and the notifications each listener recorded. The toggle and scroll tests use fixtures
// whose pointers stay null until Make runs, so Make has to come first in a test body. Listeners
// append to vectors, which lets a test check the order and number of notifications as well as the
// final value. Work that happens per frame, such as scroll notifications and inertia, shows up
// after a call to Frames.
TEST_F(UiTest, SelectableStatesFollowPointerSelectionAndInteractability) {
    auto* image = AddImage("Button", canvasGo, {}, {100, 40});
    auto* button = image->gameObject()->AddComponent<engine::Button>();
    button->targetGraphic = image;
    engine::PointerEventData e(es);
    EXPECT_EQ(button->currentSelectionState(), Selectable::SelectionState::Normal);
    button->OnPointerEnter(e);
    EXPECT_EQ(button->currentSelectionState(), Selectable::SelectionState::Highlighted);
    EXPECT_EQ(image->tintColor(), button->colors.highlightedColor);
    button->OnPointerDown(e);
    EXPECT_EQ(button->currentSelectionState(), Selectable::SelectionState::Pressed);
    EXPECT_EQ(es->currentSelectedGameObject(), button->gameObject());
    // No exit event was sent, so the pointer is still over the button. The press selected it, and
    // on release Selected wins over Highlighted.
    button->OnPointerUp(e);
    EXPECT_EQ(button->currentSelectionState(), Selectable::SelectionState::Selected);
    // A canvas group above takes interaction away without touching the button's own switch.
    auto* group = canvasGo->AddComponent<engine::CanvasGroup>();
    group->interactable = false;
    EXPECT_TRUE(button->interactable());
    EXPECT_EQ(button->currentSelectionState(), Selectable::SelectionState::Disabled);
    // The group is switched back on first, so that what follows comes from the button's own switch
    // alone.
    group->interactable = true;
    button->SetInteractable(false);
    EXPECT_EQ(image->tintColor(), button->colors.disabledColor);
    EXPECT_EQ(es->currentSelectedGameObject(), nullptr);
}

TEST_F(UiTest, ButtonClicksOnlyWhenActiveInteractableAndLeftButton) {
    auto* button = Child("Button", canvasGo, {}, {100, 40})->AddComponent<engine::Button>();
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });
    engine::PointerEventData e(es);
    button->OnPointerClick(e);
    e.button = engine::PointerEventData::InputButton::Right;
    button->OnPointerClick(e);
    // The same event object serves all three clicks. Without going back to Left, the last click
    // would be refused for its mouse button and would prove nothing about interactability.
    e.button = engine::PointerEventData::InputButton::Left;
    button->SetInteractable(false);
    button->OnPointerClick(e);
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiTest, ExplicitAndAutomaticNavigation) {
    auto* left = Child("Left", canvasGo, {-200, 0}, {50, 50})->AddComponent<engine::Button>();
    auto* mid = Child("Mid", canvasGo, {0, 0}, {50, 50})->AddComponent<engine::Button>();
    auto* far = Child("Far", canvasGo, {400, 0}, {50, 50})->AddComponent<engine::Button>();
    auto* up = Child("Up", canvasGo, {0, 100}, {50, 50})->AddComponent<engine::Button>();
    EXPECT_EQ(mid->FindSelectableOnLeft(), left);
    EXPECT_EQ(mid->FindSelectableOnRight(), far);
    EXPECT_EQ(mid->FindSelectableOnUp(), up);
    EXPECT_EQ(mid->FindSelectableOnDown(), nullptr);
    // A selectable that can't be interacted with is passed over. Nothing else lies to the right of
    // Mid, so the search ends with null.
    far->SetInteractable(false);
    EXPECT_EQ(mid->FindSelectableOnRight(), nullptr);
    // Explicit mode follows the assigned links and ignores positions: Down leads to Left, which
    // lies to the side, while Up finds nothing although a button sits directly above.
    mid->navigation.mode = engine::Navigation::Mode::Explicit;
    mid->navigation.selectOnDown = left;
    EXPECT_EQ(mid->FindSelectableOnDown(), left);
    EXPECT_EQ(mid->FindSelectableOnUp(), nullptr);
    engine::AxisEventData move(es);
    move.moveDir = engine::MoveDirection::Down;
    mid->OnMove(move);
    EXPECT_EQ(es->currentSelectedGameObject(), left->gameObject());
}

// Three toggles in one group, with each notification logged as the toggle's index plus "+" for on
// or "-" for off, in the order they arrive.
struct ToggleFixture : UiTest {
    engine::ToggleGroup* group = nullptr;
    std::vector<Toggle*> toggles;
    std::vector<std::string> events;
    void Make(bool allowSwitchOff) {
        group = canvasGo->AddComponent<engine::ToggleGroup>();
        group->allowSwitchOff = allowSwitchOff;
        for (int i = 0; i < 3; ++i) {
            auto* t = Child(("T" + std::to_string(i)).c_str(), canvasGo, {}, {10, 10})
                          ->AddComponent<Toggle>();
            // The group is joined before the listener is added, so a change made by joining would
            // not reach the log.
            t->SetGroup(group);
            // The index is captured by value because the listener runs after the loop variable is
            // gone.
            t->onValueChanged.AddListener(
                [this, i](bool on) { events.push_back(std::to_string(i) + (on ? "+" : "-")); });
            toggles.push_back(t);
        }
    }
    // One digit per toggle in creation order, so "001" means that the third is on.
    std::string States() const {
        std::string s;
        for (Toggle* t : toggles) s += t->isOn() ? '1' : '0';
        return s;
    }
};

TEST_F(ToggleFixture, WithoutSwitchOffOneMemberStaysOn) {
    Make(false);
    group->EnsureValidState();
    EXPECT_EQ(States(), "100");
    engine::PointerEventData e(es);
    toggles[2]->OnPointerClick(e);
    EXPECT_EQ(States(), "001");
    // "0+" comes from EnsureValidState, which turns on the first toggle when none is on. The click
    // then reports the old toggle going off before the new one going on.
    EXPECT_EQ(events, (std::vector<std::string>{"0+", "0-", "2+"}));
    // Clicking the one that is on leaves it on and still reports.
    events.clear();
    toggles[2]->OnPointerClick(e);
    EXPECT_EQ(States(), "001");
    EXPECT_EQ(events, (std::vector<std::string>{"2+"}));
    // Turning all off goes through even without switch-off, and the rule comes back after.
    group->SetAllTogglesOff(false);
    EXPECT_EQ(States(), "000");
    EXPECT_FALSE(group->allowSwitchOff);
}

TEST_F(ToggleFixture, WithSwitchOffTheLastMemberTurnsOff) {
    Make(true);
    group->EnsureValidState();
    // With switch-off allowed, no toggle being on is already a valid state, so nothing is turned
    // on.
    EXPECT_EQ(States(), "000");
    engine::PointerEventData e(es);
    toggles[1]->OnPointerClick(e);
    toggles[1]->OnPointerClick(e);
    EXPECT_EQ(States(), "000");
    // Turning 0 on silently logs no "0+", but its later switch-off by the group is still logged as
    // "0-".
    toggles[0]->SetIsOnWithoutNotify(true);
    toggles[1]->SetIsOn(true);
    EXPECT_EQ(States(), "010");
    // Turning 1 on turns 0 off, and that is reported too.
    EXPECT_EQ(events, (std::vector<std::string>{"1+", "1-", "0-", "1+"}));
    EXPECT_EQ(group->GetFirstActiveToggle(), toggles[1]);
}

TEST_F(UiTest, SliderClampsRoundsAndMapsNormalizedValues) {
    auto* slider = Child("Slider", canvasGo, {}, {100, 10})->AddComponent<engine::Slider>();
    std::vector<float> seen;
    slider->onValueChanged.AddListener([&](float v) { seen.push_back(v); });
    slider->SetMaxValue(10);
    slider->SetWholeNumbers(true);
    // Halves round to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. Values outside 0 to 10
    // end at the nearer bound.
    for (auto [in, out] :
         std::vector<std::pair<float, float>>{{2.5f, 2}, {3.5f, 4}, {-2.5f, 0}, {12, 10}}) {
        slider->SetValue(in);
        EXPECT_EQ(slider->value(), out) << in;
    }
    // Exactly four entries also shows that setting the maximum and whole-number mode earlier
    // raised no notification.
    EXPECT_EQ(seen, (std::vector<float>{2, 4, 0, 10}));
    slider->SetValueWithoutNotify(5);
    EXPECT_EQ(seen.size(), 4u);
    EXPECT_EQ(slider->normalizedValue(), 0.5f);
    // Minimum and maximum are now both 10, so dividing by the range would be a division by zero.
    // The normalized value is defined as 0 here.
    slider->SetMinValue(10);
    EXPECT_EQ(slider->normalizedValue(), 0.0f);  // equal bounds
}

// A 100x100 view scrolling vertically, with the content pinned by its top-left corner. Content y
// is therefore 0 at the top and grows as later content comes into view.
struct ScrollFixture : UiTest {
    engine::ScrollRect* scroll = nullptr;
    engine::RectTransform* content = nullptr;
    std::vector<Vector2> changes;
    void Make(Vector2 contentSize) {
        auto* view = Child("Scroll", canvasGo, {}, {100, 100});
        scroll = view->AddComponent<engine::ScrollRect>();
        content = Rt(Child("Content", view, {}, contentSize));
        content->SetAnchorMin({0, 1});
        content->SetAnchorMax({0, 1});
        content->SetPivot({0, 1});
        content->SetAnchoredPosition({0, 0});
        scroll->content = content;
        scroll->horizontal = false;
        scroll->onValueChanged.AddListener([this](Vector2 v) { changes.push_back(v); });
        // Let the first layout and its notifications pass, then drop them, so that each test
        // counts just the changes it causes.
        Frames(2);
        changes.clear();
    }
};

TEST_F(ScrollFixture, AssignmentDoesNotNotifyTheNextLateUpdateDoesOnce) {
    Make({100, 300});
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1, 1e-5f);  // top shown
    // 300 units of content in a 100-unit view leave 200 hidden. Position 1 is the top, so 0.5
    // moves the content up by (1 - 0.5) * 200 = 100.
    scroll->SetVerticalNormalizedPosition(0.5f);
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(content->anchoredPosition(), (Vector2{0, 100}));
    Frames(1);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_NEAR(changes[0].y, 0.5f, 1e-5f);
    Frames(3);
    EXPECT_EQ(changes.size(), 1u);
    // Content bounds changing alone notify too.
    content->SetSizeDelta({100, 400});
    // The hidden height grows from 200 to 300, so the unchanged offset of 100 now reads as about
    // 0.67 instead of 0.5.
    Frames(1);
    EXPECT_EQ(changes.size(), 2u);
}

TEST_F(ScrollFixture, ContentNoLargerThanTheViewGivesDefinedPositions) {
    Make({0, 0});
    // Bounds equal to the view's read as the start, whatever was assigned.
    EXPECT_EQ(scroll->normalizedPosition(), (Vector2{0, 0}));
    // With no hidden height there is no range to map 0.3 onto. The checks ask for a real number,
    // since a NaN written to the position would spread through later layouts.
    scroll->SetVerticalNormalizedPosition(0.3f);
    EXPECT_FALSE(std::isnan(content->anchoredPosition().y));
    Frames(2);
    EXPECT_FALSE(std::isnan(scroll->verticalNormalizedPosition()));
}

TEST_F(ScrollFixture, DragMovesByThePointerDeltaAndInertiaCarriesOnUntilStopped) {
    Make({100, 1000});
    engine::PointerEventData e(es);
    e.position = {640, 360};
    scroll->OnBeginDrag(e);
    // The canvas is unscaled, so 40 pixels of pointer travel move the content by 40 units.
    e.position = {640, 400};
    scroll->OnDrag(e);
    EXPECT_EQ(content->anchoredPosition(), (Vector2{0, 40}));
    // Frames run between the drag steps and before the release, so the movement is spread over
    // time and leaves a velocity for inertia to use.
    Frames(1);
    e.position = {640, 440};
    scroll->OnDrag(e);
    Frames(1);
    scroll->OnEndDrag(e);
    EXPECT_GT(scroll->velocity.y, 0);
    const float before = content->anchoredPosition().y;
    Frames(1);
    EXPECT_GT(content->anchoredPosition().y, before);
    // Stopping ends the inertia where it stands; the next frame must leave the content exactly
    // there.
    scroll->StopMovement();
    const float stopped = content->anchoredPosition().y;
    Frames(1);
    EXPECT_EQ(content->anchoredPosition().y, stopped);
    // Over-dragging past the top is rubber-banded, then pulled back.
    e.position = {640, 360};
    scroll->OnBeginDrag(e);
    // The pointer travels 260 down. Unresisted, the content would land at stopped - 260; the two
    // checks below place it past the top edge but short of that.
    e.position = {640, 100};
    scroll->OnDrag(e);
    EXPECT_LT(content->anchoredPosition().y, 0);
    EXPECT_GT(content->anchoredPosition().y, stopped - 260);
    scroll->OnEndDrag(e);
    // The pull-back approaches the edge gradually, hence sixty long frames and a tolerance of one
    // unit.
    Frames(60, 0.05f);
    EXPECT_NEAR(content->anchoredPosition().y, 0, 1.0f);
}

}  // namespace
}  // namespace corva::testing
