// Long-press repeats, drag hand-over to a scroll view, long press then drag, polygon hits.
#include "client/ui/gesture_buttons.h"
#include "client/ui/ui_client_fixture.h"

namespace corva::testing {
namespace {

using ui::DragButtonEx;
using ui::LongPressAndDragButtonEx;
using ui::LongPressButtonEx;

// Checks buttons that react to more than a click, by calling their pointer handlers directly and
// running frames in between for the hold times. Long presses are measured on game time, so the
// frame length decides how exactly a delay can be met. Drags are offered to script callbacks
// first, whose answers decide whether the parent scroll view gets the phase too. In the combined
// button, what happens before the hold time is over settles whether a drag belongs to the list or
// to the item. The last tests cover polygon hits and a button with a single callback.
TEST_F(ClientUiTest, LongPressCallsBackAfterTheDelayThenMoreThanTheIntervalApart) {
    auto* b = Child("Hold", canvasGo, {}, {100, 40})->AddComponent<LongPressButtonEx>();
    std::vector<std::pair<double, int>> calls;
    b->AddLongPressEvent([&](int ms) { calls.push_back({engine::Time::time, ms}); }, 0.5f, 0.1f);
    engine::PointerEventData e(es);
    b->OnPointerDown(e);
    Frames(60, 1.0f / 60);
    ASSERT_GE(calls.size(), 4u);
    EXPECT_GE(calls[0].first - 0.0, 0.5 - 1e-6);
    EXPECT_GE(calls[0].second, 0);
    // The number passed counts milliseconds from the end of the delay. The first call can come up
    // to one frame late, 16.7 ms, which is 16 as a whole number.
    EXPECT_LE(calls[0].second, 16);
    for (size_t i = 1; i < calls.size(); ++i) {
        EXPECT_GT(calls[i].first - calls[i - 1].first, 0.1);
        // Frames last 16.7 ms and the gap must exceed 100 ms, so a call comes after 6 or 7 frames,
        // at 100 or 117 ms. The tolerance of 20 covers both.
        EXPECT_NEAR(calls[i].second - calls[i - 1].second, 100, 20);
    }
    // Leaving stops the calls, and coming back does not resume them.
    const size_t n = calls.size();
    b->OnPointerExit(e);
    b->OnPointerEnter(e);
    Frames(30, 1.0f / 60);
    EXPECT_EQ(calls.size(), n);
    // A bad value logs the interval and keeps the old settings.
    b->AddLongPressEvent(nullptr, -1, 0.2f);
    EXPECT_TRUE(log.Contains("Invalid interval 0.2"));
    // The rejected call passed a null callback and a delay of -1, and neither has replaced the
    // earlier setting.
    EXPECT_TRUE(b->_longPressAction);
    EXPECT_EQ(b->_delay, 0.5f);
}

// One combination of callback answers and what the scroll view should do. True or no callback lets
// the view have the phase, false keeps it from the view. If begin was kept, the view never started
// dragging, so a later true for drag does not move it.
struct DragCase {
    const char* what;
    int beginAnswer;  // -1 no callback, 0 false, 1 true
    int dragAnswer;
    bool scrollBegins;
    bool scrollMoves;
};

TEST_F(ClientUiTest, DragButtonHandsPhasesToTheScrollViewUnlessTheScriptKeepsThem) {
    const DragCase cases[] = {
        {"no callbacks", -1, -1, true, true},
        {"callbacks answer true", 1, 1, true, true},
        {"begin false, drag true", 0, 1, false, false},
        {"begin true, drag false", 1, 0, true, false},
    };
    for (const DragCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto* view = Child("View", canvasGo, {}, {100, 100});
        auto* scroll = view->AddComponent<engine::ScrollRect>();
        auto* content = Rt(Child("Content", view, {}, {100, 400}));
        scroll->content = content;
        scroll->horizontal = false;
        auto* b = Child("Item", content->gameObject(), {}, {100, 40})->AddComponent<DragButtonEx>();
        b->parentScrollRect = scroll;
        // Turns the table's number into a callback, with -1 giving an empty one.
        auto answer = [](int a) -> DragButtonEx::dragEvent {
            if (a < 0) return nullptr;
            return [a](engine::PointerEventData*) { return a == 1; };
        };
        b->AddDragEvent(answer(c.beginAnswer), answer(c.dragAnswer), nullptr);
        engine::PointerEventData e(es);
        e.position = {640, 360};
        b->OnBeginDrag(e);
        EXPECT_EQ(scroll->dragging(), c.scrollBegins);
        e.position = {640, 380};
        b->OnDrag(e);
        // The pointer went up by 20. The content is 400 high in a view of 100, so a drag that
        // reaches the view must shift it.
        EXPECT_EQ(content->anchoredPosition().y != 0, c.scrollMoves);
        b->OnEndDrag(e);
        // The end reaches the view even where the drag phase was kept from it, so no case leaves
        // it dragging.
        EXPECT_FALSE(scroll->dragging());
        // Takes the button and content along, so the next case starts with a view at rest.
        engine::DestroyImmediate(view);
    }
    // Without callbacks or a scroll view a drag does nothing, and a click inside a drag is dropped.
    auto* lone = Child("Lone", canvasGo, {}, {100, 40})->AddComponent<DragButtonEx>();
    int clicks = 0;
    lone->onClick.AddListener([&] { ++clicks; });
    // Puts the clock past the click interval, so the dropped click below can only be due to the
    // drag.
    engine::Time::time = 5;
    engine::PointerEventData e(es);
    e.dragging = true;
    lone->OnBeginDrag(e);
    lone->OnPointerClick(e);
    EXPECT_EQ(clicks, 0);
    e.dragging = false;
    lone->OnPointerClick(e);
    EXPECT_EQ(clicks, 1);
}

// Builds a long-press-and-drag item in a vertical list and records the names of its callbacks in
// the order they run.
struct LongDragTest : ClientUiTest {
    engine::ScrollRect* scroll = nullptr;
    engine::RectTransform* content = nullptr;
    LongPressAndDragButtonEx* b = nullptr;
    std::vector<std::string> seen;
    void SetUp() override {
        ClientUiTest::SetUp();
        auto* view = Child("View", canvasGo, {}, {100, 100});
        scroll = view->AddComponent<engine::ScrollRect>();
        content = Rt(Child("Content", view, {}, {100, 400}));
        scroll->content = content;
        scroll->horizontal = false;
        b = Child("Item", content->gameObject(), {}, {100, 40})
                ->AddComponent<LongPressAndDragButtonEx>();
        b->parentScrollRect = scroll;
        auto rec = [this](const char* name) {
            // The comma operator records the name first and then answers true.
            return [this, name](engine::PointerEventData*) { return seen.push_back(name), true; };
        };
        b->AddDragEvent(0.5f, rec("longPress"), rec("longPressUp"), rec("begin"), rec("drag"),
                        rec("end"));
        b->onClick.AddListener([this] { seen.push_back("click"); });
        Frames(20, 0.02f);  // past the first click interval
    }
};

TEST_F(LongDragTest, AnImmediateDragScrollsAndNeverLongPresses) {
    engine::PointerEventData e(es);
    e.position = {640, 360};
    b->OnPointerDown(e);
    // The drag begins before any frame has run, so the hold of 0.5 s is not complete. The 1.2 s of
    // frames below would be enough for a long press if the drag had not ruled it out, and the
    // item's own drag callbacks stay silent too.
    b->OnBeginDrag(e);
    e.position = {640, 390};
    b->OnDrag(e);
    Frames(60, 0.02f);
    b->OnEndDrag(e);
    b->OnPointerUp(e);
    EXPECT_TRUE(seen.empty());
    EXPECT_NE(content->anchoredPosition().y, 0);
}

TEST_F(LongDragTest, HoldThenReleaseGivesLongPressThenUpThenClick) {
    engine::PointerEventData e(es);
    b->OnPointerDown(e);
    // 30 x 0.02 = 0.6 s, past the hold time of 0.5.
    Frames(30, 0.02f);
    b->OnPointerUp(e);
    // Moves the clock on without a frame, clear of the click interval.
    engine::Time::time += 1;
    b->OnPointerClick(e);
    EXPECT_EQ(seen, (std::vector<std::string>{"longPress", "longPressUp", "click"}));
    // After a long press, drags go to the item, not the list.
    seen.clear();
    b->OnPointerDown(e);
    Frames(30, 0.02f);
    b->OnBeginDrag(e);
    b->OnDrag(e);
    EXPECT_EQ(seen, (std::vector<std::string>{"longPress", "begin", "drag"}));
    EXPECT_FALSE(scroll->dragging());
}

TEST_F(ClientUiTest, IrregularImageIsHitOnlyInsideItsConcavePolygon) {
    auto* img = Child("Shape", canvasGo, {}, {200, 200})->AddComponent<ui::IrregularButtonExImg>();
    auto* poly = img->gameObject()->AddComponent<engine::PolygonCollider2D>();
    // A "U": the notch between x -50..50 above y 0 is outside.
    poly->points = {{-100, -100}, {100, -100}, {100, 100}, {50, 100},
                    {50, 0},      {-50, 0},    {-50, 100}, {-100, 100}};
    // Relative to the centre {640, 360} the three points are {0, -60}, {-80, 60} and {0, 60}. The
    // last is within the image's rectangle, so the polygon alone decides.
    EXPECT_EQ(Hit({640, 300}), img->gameObject());  // the bottom bar
    EXPECT_EQ(Hit({560, 420}), img->gameObject());  // the left arm
    EXPECT_EQ(Hit({640, 420}), nullptr);            // the notch
    // Two points enclose no area, so even a point on the line between them is outside.
    EXPECT_FALSE(engine::PolygonCollider2D::Contains({{0, 0}, {1, 1}}, {0.5f, 0.5f}));
    auto* plain =
        Child("Plain", canvasGo, {300, 0}, {50, 50})->AddComponent<ui::IrregularButtonExImg>();
    // Without a collider the image cannot be hit at all, rather than falling back to its
    // rectangle.
    EXPECT_EQ(Hit({940, 360}), nullptr);
    EXPECT_TRUE(log.Contains("needs a PolygonCollider2D"));
    (void)plain;
}

TEST_F(ClientUiTest, ColliderButtonHoldsOneCallback) {
    auto* c = engine::GameObject::Create("Tower")->AddComponent<ui::ColliderButton>();
    int n = 0;
    // A click with no callback set, here and after Clear, does nothing, so n counts the middle
    // click alone.
    c->OnClick();
    c->AddClickEvent([&] { ++n; });
    c->OnClick();
    c->Clear();
    c->OnClick();
    EXPECT_EQ(n, 1);
}

}  // namespace
}  // namespace corva::testing
