// Raycast order and filtering, and event execution by interface.
#include "engine/ui/event_trigger.h"
#include "engine/ui/execute_events.h"
#include "engine/ui/ui_fixture.h"

namespace corva::testing {
namespace {

using engine::Vector2;

// Hits come back front to back: a later sibling before an earlier one, and a child before its
// parent. With the canvas centre at (640, 360), Back spans x 440..840, Front 640..740 and Child
// 515..565.
TEST_F(UiTest, LaterSiblingsAndChildrenAreHitFirst) {
    auto* back = AddImage("Back", canvasGo, {0, 0}, {400, 400});
    AddImage("Front", canvasGo, {50, 0}, {100, 100});
    AddImage("Child", back->gameObject(), {-100, 0}, {50, 50});
    // x 690 is the middle of Front and lies outside Child, so two names are expected; x 540 is the
    // middle of Child and left of Front.
    EXPECT_EQ(Hits({690, 360}), (std::vector<std::string>{"Front", "Back"}));
    EXPECT_EQ(Hits({540, 360}), (std::vector<std::string>{"Child", "Back"}));
    EXPECT_TRUE(Hits({100, 100}).empty());
    // Re-ordering the siblings re-orders the hits.
    back->transform()->SetAsLastSibling();
    // Child moves along with Back but does not reach x 690, so the same two images answer in the
    // opposite order.
    EXPECT_EQ(Hits({690, 360}), (std::vector<std::string>{"Back", "Front"}));
}

// Low and High cover the same centre point from two root canvases, so the canvas order alone picks
// the winner. The second half puts a canvas inside the first one and checks when its graphics take
// part at all.
TEST_F(UiTest, CanvasOrderBeatsDrawOrderAndNestedCanvasesNeedTheirOwnRaycaster) {
    auto* low = AddImage("Low", canvasGo, {0, 0}, {200, 200});
    auto* otherGo = engine::GameObject::CreateUI("Popup");
    auto* other = otherGo->AddComponent<engine::Canvas>();
    otherGo->AddComponent<engine::GraphicRaycaster>();
    AddImage("High", otherGo, {0, 0}, {200, 200});
    // Equal orders: the canvas enabled last is not in front by itself; order decides.
    canvas->sortingOrder = 5;
    other->sortingOrder = 1;
    // 5 against 1 puts Low in front; raising the popup to 10 turns it round.
    EXPECT_EQ(Hit({640, 360})->name(), "Low");
    other->sortingOrder = 10;
    EXPECT_EQ(Hit({640, 360})->name(), "High");

    // A nested canvas with its own sorting draws above its parent's graphics.
    auto* nestedGo = Child("Nested", canvasGo, {}, {200, 200});
    // The nested canvas starts without a raycaster and without overrideSorting; both are added
    // further down, one after the other.
    auto* nested = nestedGo->AddComponent<engine::Canvas>();
    AddImage("InNested", nestedGo, {0, 0}, {50, 50});
    // Low becomes the last sibling, so it would cover the nested graphics by plain draw order. A
    // later hit on InNested must therefore come from the nested canvas's own sorting.
    low->transform()->SetAsLastSibling();
    // Puts the popup behind the main canvas (-10 against 5), so High no longer wins at the centre.
    other->sortingOrder = -10;
    // Without a raycaster of its own the nested canvas's graphics are not hit.
    EXPECT_EQ(Hit({640, 360})->name(), "Low");
    nestedGo->AddComponent<engine::GraphicRaycaster>();
    nested->overrideSorting = true;
    // The nested order is compared with the parent canvas's 5: 6 places InNested in front of Low,
    // and 4 places it behind.
    nested->sortingOrder = 6;
    EXPECT_EQ(Hit({640, 360})->name(), "InNested");
    nested->sortingOrder = 4;
    EXPECT_EQ(Hit({640, 360})->name(), "Low");
}

// Panel spans x 540..740 and the image sticks out of it to 780. One point in both and one in the
// overhang separate clipping, which loses just the overhang, from filters that remove the image
// altogether.
TEST_F(UiTest, FiltersDecideWhatCanBeHit) {
    auto* panel = Child("Panel", canvasGo, {}, {200, 200});
    auto* image = AddImage("Image", panel, {90, 0}, {100, 100});  // spans x 680..780 on screen
    const Vector2 inside{700, 360};
    const Vector2 pastPanel{770, 360};  // in the image, outside the panel
    EXPECT_EQ(Hit(pastPanel), image->gameObject());

    // One filter: set applies it, undo takes it away, and the two flags tell whether the image is
    // still hit at each point.
    struct Case {
        const char* what;
        std::function<void()> set;
        std::function<void()> undo;
        bool hitInside;
        bool hitPast;
    };
    // Shared by the set and undo lambdas through references: set stores the new component here and
    // undo destroys it. They have to be declared before the table and outlive it.
    engine::CanvasGroup* group = nullptr;
    engine::Mask* mask = nullptr;
    const std::vector<Case> cases = {
        {"mask on the parent clips to the parent",
         [&] { mask = panel->AddComponent<engine::Mask>(); },
         [&] { engine::DestroyImmediate(mask); }, true, false},
        {"group blocking raycasts",
         [&] { group = panel->AddComponent<engine::CanvasGroup>(), group->blocksRaycasts = false; },
         [&] { engine::DestroyImmediate(group); }, false, false},
        {"not a raycast target", [&] { image->SetRaycastTarget(false); },
         [&] { image->SetRaycastTarget(true); }, false, false},
        {"disabled", [&] { image->SetEnabled(false); }, [&] { image->SetEnabled(true); }, false,
         false},
        {"inactive parent", [&] { panel->SetActive(false); }, [&] { panel->SetActive(true); },
         false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.set();
        EXPECT_EQ(Hit(inside) == image->gameObject(), c.hitInside);
        EXPECT_EQ(Hit(pastPanel) == image->gameObject(), c.hitPast);
        // Undo must work at once, since the next check runs in the same frame; hence
        // DestroyImmediate in the table. That check proves the image is hit in the overhang again
        // before the next case starts.
        c.undo();
        EXPECT_EQ(Hit(pastPanel), image->gameObject());
    }

    // A nested group that ignores its parents lets raycasts through again.
    group = panel->AddComponent<engine::CanvasGroup>();
    group->blocksRaycasts = false;
    // The image's own group stops the search before it reaches the panel's group, which still has
    // blocksRaycasts off.
    auto* own = image->gameObject()->AddComponent<engine::CanvasGroup>();
    own->ignoreParentGroups = true;
    EXPECT_EQ(Hit(inside), image->gameObject());
}

// Image and panel are the same size, x 540..740, so the padding is the one thing that can cut the
// hit area.
TEST_F(UiTest, RectMaskPaddingShrinksTheHitArea) {
    auto* panel = Child("Panel", canvasGo, {}, {200, 200});
    auto* mask = panel->AddComponent<engine::RectMask2D>();
    auto* image = AddImage("Image", panel, {0, 0}, {200, 200});
    EXPECT_EQ(Hit({545, 360}), image->gameObject());
    // The first value moves the left edge in from 540 to 550: x 545 now misses, and 551 still
    // hits.
    mask->padding = {10, 0, 0, 0};
    EXPECT_EQ(Hit({545, 360}), nullptr);
    EXPECT_EQ(Hit({551, 360}), image->gameObject());
}

// Handles click and down but not drag, so a search for a drag handler passes it by. The log is
// borrowed from the test and must be set before an event arrives.
struct Recorder : engine::Component, engine::IPointerClickHandler, engine::IPointerDownHandler {
    std::vector<std::string>* log = nullptr;
    std::string tag;
    bool fail = false;
    void OnPointerClick(engine::PointerEventData&) override {
        // Logged before the throw, so a failing handler still leaves its mark.
        log->push_back(tag + ":click");
        if (fail) throw std::runtime_error("boom");
    }
    void OnPointerDown(engine::PointerEventData&) override { log->push_back(tag + ":down"); }
};

// Execute looks at the given object alone, while ExecuteHierarchy climbs until an object handles
// the event and returns that object. Both recorders sit on the parent, and the first one throws.
TEST_F(UiTest, ExecuteFindsHandlersOnTheObjectOrUpTheHierarchyAndGuardsEach) {
    using engine::ExecuteEvents;
    std::vector<std::string> log;
    auto* parent = Child("Parent", canvasGo, {}, {10, 10});
    auto* child = Child("Child", parent, {}, {10, 10});
    auto* a = parent->AddComponent<Recorder>();
    auto* b = parent->AddComponent<Recorder>();
    a->log = b->log = &log;
    a->tag = "a", b->tag = "b";
    a->fail = true;
    engine::PointerEventData e(es);

    EXPECT_FALSE(ExecuteEvents::Execute<engine::IPointerClickHandler>(child, e));
    EXPECT_EQ(ExecuteEvents::ExecuteHierarchy<engine::IPointerClickHandler>(child, e), parent);
    // One entry per recorder shows that Execute on the child called nothing, and that b ran
    // although a had thrown.
    EXPECT_EQ(log, (std::vector<std::string>{"a:click", "b:click"}));
    // The local vector hides the fixture's log, so the fixture's needs this->.
    EXPECT_TRUE(this->log.Contains("OnPointerClick: boom"));
    EXPECT_EQ(ExecuteEvents::GetEventHandler<engine::IPointerDownHandler>(child), parent);
    EXPECT_EQ(ExecuteEvents::GetEventHandler<engine::IDragHandler>(child), nullptr);

    // Disabled handlers do not count.
    a->SetEnabled(false);
    b->SetEnabled(false);
    EXPECT_EQ(ExecuteEvents::ExecuteHierarchy<engine::IPointerClickHandler>(child, e), nullptr);
}

// A trigger implements the handler interfaces itself, so it accepts an event whether or not it has
// an entry for it; entries just decide which callbacks run.
TEST_F(UiTest, EventTriggerHandlesEveryKindAndRunsMatchingEntriesInOrder) {
    using engine::EventTriggerType;
    auto* go = Child("Target", canvasGo, {}, {10, 10});
    auto* trigger = go->AddComponent<engine::EventTrigger>();
    std::vector<std::string> seen;
    trigger->AddEntry(EventTriggerType::Drag).callback.AddListener([&](engine::BaseEventData&) {
        seen.push_back("drag1");
    });
    trigger->AddEntry(EventTriggerType::PointerClick)
        .callback.AddListener(
            [&](engine::BaseEventData&) { throw std::runtime_error("bad listener"); });
    // A second entry of the same kind is kept beside the first, and both run in the order they
    // were added.
    trigger->AddEntry(EventTriggerType::Drag).callback.AddListener([&](engine::BaseEventData&) {
        seen.push_back("drag2");
    });
    engine::PointerEventData e(es);
    EXPECT_TRUE(engine::ExecuteEvents::Execute<engine::IDragHandler>(go, e));
    // No entry exists for scrolling, and the event still counts as handled.
    EXPECT_TRUE(engine::ExecuteEvents::Execute<engine::IScrollHandler>(go, e));
    // The listener's exception goes to the log and does not change the result.
    EXPECT_TRUE(engine::ExecuteEvents::Execute<engine::IPointerClickHandler>(go, e));
    EXPECT_EQ(seen, (std::vector<std::string>{"drag1", "drag2"}));
    EXPECT_TRUE(log.Contains("bad listener"));
    // Every kind has a handler, so a trigger with no entries still swallows a drag.
    auto* child = Child("Child", go, {}, {10, 10});
    // The child has no handler, so the search climbs to Target, whose trigger has entries for Drag
    // but none for BeginDrag.
    EXPECT_EQ(engine::ExecuteEvents::GetEventHandler<engine::IBeginDragHandler>(child), go);
}

// A scripted input frame is queued first and takes effect when the next frame runs, so each change
// is followed by Frames(1).
TEST_F(UiTest, AScriptedFocusChangeReachesTheEventSystemInItsFrame) {
    Frames(1);
    // Starting out focused is a precondition: otherwise the loss below would prove nothing.
    ASSERT_TRUE(es->isFocused());
    engine::InputFrame lose;
    lose.applicationFocus = false;
    engine::Input::ScriptNextFrame(lose);
    Frames(1);
    EXPECT_FALSE(es->isFocused());
    // A frame without a change leaves it as it was; a gain restores it.
    Frames(1);
    EXPECT_FALSE(es->isFocused());
    engine::InputFrame gain;
    gain.applicationFocus = true;
    engine::Input::ScriptNextFrame(gain);
    Frames(1);
    EXPECT_TRUE(es->isFocused());
}

}  // namespace
}  // namespace corva::testing
