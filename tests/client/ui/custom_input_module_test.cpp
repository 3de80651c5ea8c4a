// The touch input module driven by scripted touches: taps, the multi-touch release rule,
// drags with their threshold, click counts and navigation repeats.
#include "client/ui/button_ex.h"
#include "client/ui/ui_client_fixture.h"

namespace corva::testing {
namespace {

using engine::TouchPhase;

// Writes down events by name in order of arrival, so a test can compare the whole sequence, or one
// kind through Count. As it handles both drag and drop, one Probe can be the source and the target
// of the same drag.
struct Probe : engine::Component,
               engine::IPointerDownHandler,
               engine::IPointerUpHandler,
               engine::IPointerClickHandler,
               engine::IPointerEnterHandler,
               engine::IPointerExitHandler,
               engine::IBeginDragHandler,
               engine::IDragHandler,
               engine::IEndDragHandler,
               engine::IDropHandler {
    std::vector<std::string> log;
    int lastClickCount = 0;
    void OnPointerDown(engine::PointerEventData&) override { log.push_back("down"); }
    void OnPointerUp(engine::PointerEventData&) override { log.push_back("up"); }
    void OnPointerClick(engine::PointerEventData& e) override {
        log.push_back("click");
        lastClickCount = e.clickCount;
    }
    void OnPointerEnter(engine::PointerEventData&) override { log.push_back("enter"); }
    void OnPointerExit(engine::PointerEventData&) override { log.push_back("exit"); }
    void OnBeginDrag(engine::PointerEventData&) override { log.push_back("begin"); }
    void OnDrag(engine::PointerEventData&) override { log.push_back("drag"); }
    void OnEndDrag(engine::PointerEventData&) override { log.push_back("end"); }
    void OnDrop(engine::PointerEventData&) override { log.push_back("drop"); }
    int Count(const char* what) const {
        return static_cast<int>(std::count(log.begin(), log.end(), what));
    }
};

struct TouchTest : ClientUiTest {
    Probe* a = nullptr;  // left, around (440, 360)
    Probe* b = nullptr;  // right, around (840, 360)
    // The canvas centre is at (640, 360) and the images sit 200 to either side: 640 - 200 = 440
    // and 640 + 200 = 840. At 100 wide, A covers x from 390 to 490, so small moves from pa stay on
    // it.
    const engine::Vector2 pa{440, 360}, pb{840, 360};
    void SetUp() override {
        ClientUiTest::SetUp();
        a = AddImage("A", canvasGo, {-200, 0}, {100, 100})->gameObject()->AddComponent<Probe>();
        b = AddImage("B", canvasGo, {200, 0}, {100, 100})->gameObject()->AddComponent<Probe>();
    }
};

// The exit comes last because a lifted finger no longer hovers over anything.
TEST_F(TouchTest, ASingleTapClicksAndLeaves) {
    Tap(pa);
    EXPECT_EQ(a->log, (std::vector<std::string>{"enter", "down", "up", "click", "exit"}));
}

// A click is refused when the frame that lifts the finger also holds another touch. The release
// and exit must still arrive, or the object would stay pressed and hovered.
TEST_F(TouchTest, AFingerLiftedWhileAnotherRestsGetsNoClickButItsReleaseAndExit) {
    Touches({T(0, pa, TouchPhase::Began), T(1, pb, TouchPhase::Began)});
    Touches({T(0, pa, TouchPhase::Ended), T(1, pb, TouchPhase::Stationary)});
    EXPECT_EQ(a->log, (std::vector<std::string>{"enter", "down", "up", "exit"}));
    // The other finger, now alone, clicks.
    Touches({T(1, pb, TouchPhase::Ended)});
    EXPECT_EQ(b->Count("click"), 1);
}

// Which finger pressed first does not matter: the one lifted while the other rests loses its
// click, and the one left alone keeps it.
TEST_F(TouchTest, TheSecondFingerLiftingFirstGetsNoClickAndTheFirstThenClicksAlone) {
    Touches({T(0, pa, TouchPhase::Began)});
    Touches({T(0, pa, TouchPhase::Stationary), T(1, pb, TouchPhase::Began)});
    Touches({T(0, pa, TouchPhase::Stationary), T(1, pb, TouchPhase::Ended)});
    EXPECT_EQ(b->Count("click"), 0);
    EXPECT_EQ(b->Count("up"), 1);
    Touches({T(0, pa, TouchPhase::Ended)});
    EXPECT_EQ(a->Count("click"), 1);
}

// Each finger shares its last frame with the other, and a touch that is itself ending still counts
// as another touch. Both lose the click, and both still get their release.
TEST_F(TouchTest, TwoLiftsInOneFrameClickNeither) {
    Touches({T(0, pa, TouchPhase::Began), T(1, pb, TouchPhase::Began)});
    Touches({T(0, pa, TouchPhase::Ended), T(1, pb, TouchPhase::Ended)});
    EXPECT_EQ(a->Count("click") + b->Count("click"), 0);
    EXPECT_EQ(a->Count("up") + b->Count("up"), 2);
}

TEST_F(TouchTest, AQuickTapBesideARestingFingerClicks) {
    // Finger 1 goes down a frame earlier, so it is already resting when the tap arrives. Finger 0
    // is new in the frame that ends it, and such a tap is exempt from the rule that refuses clicks
    // beside another touch.
    Touches({T(1, pb, TouchPhase::Began)});
    engine::InputFrame f;
    // Pressed and released in one frame: one record, Ended, first seen now.
    f.touches = {T(0, pa, TouchPhase::Ended), T(1, pb, TouchPhase::Stationary)};
    engine::Input::ScriptNextFrame(f);
    Frames(1);
    EXPECT_EQ(a->Count("click"), 1);
}

// Has no enter or drag handlers, so when it lies inside a Probe it takes the press while those
// events go to the parent.
struct PressOnly : engine::Component,
                   engine::IPointerDownHandler,
                   engine::IPointerUpHandler,
                   engine::IPointerClickHandler {
    std::vector<std::string> log;
    void OnPointerDown(engine::PointerEventData&) override { log.push_back("down"); }
    void OnPointerUp(engine::PointerEventData&) override { log.push_back("up"); }
    void OnPointerClick(engine::PointerEventData&) override { log.push_back("click"); }
};

TEST_F(TouchTest, ADragPastTheThresholdBeginsDragsEndsAndDropsWithoutAClick) {
    // An item pressed inside a list that takes the drag.
    auto* item =
        AddImage("Item", a->gameObject(), {}, {50, 50})->gameObject()->AddComponent<PressOnly>();
    Touches({T(0, pa, TouchPhase::Began)});
    Touches({T(0, pa + engine::Vector2{5, 0}, TouchPhase::Moved)});  // under 10 pixels
    EXPECT_EQ(a->Count("begin"), 0);
    Touches({T(0, pa + engine::Vector2{15, 0}, TouchPhase::Moved)});
    Touches({T(0, pa + engine::Vector2{20, 0}, TouchPhase::Ended)});
    // The finger ends at x = 460, still over the item, which covers 415 to 465. The click is
    // therefore lost to the drag, not to leaving the item.
    EXPECT_EQ(item->log, (std::vector<std::string>{"down", "up"}));
    // No "down" or "up", since the item took the press. The move to 15 pixels passes the threshold
    // and gives "begin" and "drag" in one frame; the lift at 20 adds no second "drag". The finger
    // is still over A, so A also gets the drop, which comes before the end of the drag.
    EXPECT_EQ(a->log, (std::vector<std::string>{"enter", "begin", "drag", "drop", "end", "exit"}));
}

TEST_F(TouchTest, MouseClicksOnOneObjectWithinPointThreeSecondsCountUp) {
    // Touch records end with their finger; the mouse's persist, so its clicks count up.
    auto click = [&](engine::Vector2 p) {
        engine::InputFrame down;
        down.mousePosition = p;
        down.mouseButtons = 1;
        engine::Input::ScriptNextFrame(down);
        Frames(1);
        // A frame that sets nothing releases the button. The pointer must stay where it was, or
        // the single exit expected at the end would not hold.
        engine::Input::ScriptNextFrame(engine::InputFrame{});
        Frames(1);
    };
    click(pa);
    click(pa);
    EXPECT_EQ(a->lastClickCount, 2);
    EXPECT_EQ(a->Count("click"), 2);
    // 20 frames of 0.02 s make 0.4 s, past the 0.3 s limit, so the next click on A counts from 1
    // again. The click on B follows at once but also counts 1, because the object changed.
    Frames(20, 0.02f);
    click(pa);
    EXPECT_EQ(a->lastClickCount, 1);
    click(pb);
    EXPECT_EQ(b->lastClickCount, 1);
    EXPECT_EQ(a->Count("exit"), 1);  // the mouse left A for B
}

TEST_F(ClientUiTest, ScriptedTouchesPressAButtonExThroughTheModule) {
    auto* image = AddImage("Ok", canvasGo, {}, {200, 80});
    auto* button = image->gameObject()->AddComponent<ui::ButtonEx>();
    button->targetGraphic = image;
    int clicks = 0;
    button->AddClickEvent([&] { ++clicks; }, nullptr);
    // A ButtonEx refuses clicks in the first 0.3 s of game time; these frames add 0.4 s.
    Frames(20, 0.02f);  // past the first click interval
    Tap({640, 360});
    EXPECT_EQ(clicks, 1);
    Tap({640, 360});  // 0.04 s later: refused
    EXPECT_EQ(clicks, 1);
}

// OnMove does not call the base class, so the selection is not passed on and the repeats keep
// reaching this object.
struct Mover : engine::Selectable {
    int moves = 0;
    void OnMove(engine::AxisEventData& e) override { ++moves; }
};

TEST_F(ClientUiTest, NavigationMovesAtOnceThenAfterTheDelayThenTenPerSecond) {
    auto* m = Child("Sel", canvasGo, {}, {10, 10})->AddComponent<Mover>();
    // Moves go to the selected object; without a selection nothing would be counted.
    es->SetSelectedGameObject(m->gameObject());
    std::vector<int> counts;
    for (int i = 0; i < 40; ++i) {  // 0.8 s of held right arrow at 50 fps
        engine::InputFrame f;
        f.axes = {{"Horizontal", 1}};
        // A scripted frame serves one frame only, so a held key has to be scripted again each time
        // round.
        engine::Input::ScriptNextFrame(f);
        Frames(1, 0.02f);
        counts.push_back(m->moves);
    }
    // counts[i] is read after i + 1 frames. The first move comes in frame 1, at 0.02 s, so the 0.5
    // s delay is not over at index 24 (0.50 s) but is at index 26 (0.54 s). With moves near 0.52,
    // 0.62 and 0.72 s the total is 4, and the next would fall after the loop ends at 0.8 s.
    EXPECT_EQ(counts[0], 1);
    EXPECT_EQ(counts[24], 1);  // 0.5 s not yet passed
    EXPECT_EQ(counts[26], 2);
    EXPECT_EQ(counts[39], 4);  // then every 0.1 s: at ~0.62 and ~0.72
}

}  // namespace
}  // namespace corva::testing
