// The recycling grid, the drum picker and the zoomable scroll view.

#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "client/ui/infinity_grid.h"
#include "client/ui/wheel_controls.h"
#include "engine/ui/text.h"
#include "list_fixture.h"

namespace corva::testing {
namespace {

using engine::Vector2;
using engine::Vector3;
using ::testing::ElementsAre;
using ui::InfinityGridLayoutGroup;

// Checks three list controls: a grid that reuses a few items for many entries, a looping drum
// picker and a scroll view that zooms by pinching. The tests set a scroll position or send pointer
// events, run frames and compare the state the control keeps with numbers worked out by hand. For
// the grid the central rule is that an item keeps the parity of the template it came from, so it
// may show just entries of that parity. The picker's tests follow the distance moved round its
// loop, and the zoom tests follow the content's scale and pivot.
class GridTest : public ListTest {
  protected:
    // A scroll view `visible` high and 300 wide; its content a grid of 100 x 90 cells with a
    // vertical spacing of 10 (blocks of 100), `columns` across, two templates named 0 and 1.
    InfinityGridLayoutGroup* Make(int columns, float visible, int templates = 2) {
        auto* viewGo = Child("Scroll", canvasGo, {}, {300, visible});
        scroll = viewGo->AddComponent<engine::ScrollRect>();
        // With no limits and no inertia the content stays exactly where a test puts it, even far
        // from the start.
        scroll->movementType = engine::ScrollRect::MovementType::Unrestricted;
        scroll->inertia = false;
        auto* contentGo = Child("Content", viewGo, {}, {300, visible});
        // Its top on the view's top.
        Rt(contentGo)->SetAnchoredPosition({0, 0});
        scroll->content = engine::Ref<engine::RectTransform>(Rt(contentGo));
        auto* grid = contentGo->AddComponent<engine::GridLayoutGroup>();
        grid->cellSize = {100, 90};
        grid->spacing = {0, 10};
        grid->constraint = engine::GridLayoutGroup::Constraint::FixedColumnCount;
        grid->constraintCount = columns;
        contentGo->AddComponent<engine::ContentSizeFitter>();
        // The name carries the template's number, so the parity of an item can later be read from
        // its object's name.
        for (int i = 0; i < templates; ++i)
            Child(std::to_string(i).c_str(), contentGo, {}, {100, 90});
        auto* g = contentGo->AddComponent<InfinityGridLayoutGroup>();
        // Logs the index in call order and remembers which object showed it last.
        g->updateChildrenCallback = [this](int index, engine::Transform* item) {
            filled.push_back(index);
            items[index] = item->gameObject()->name();
        };
        Frames(1);
        return g;
    }
    // The indices now on display. An item without a slot is free and is skipped. The result is
    // sorted because the list of items is not in index order.
    static std::vector<int> Shown(const InfinityGridLayoutGroup& g) {
        std::vector<int> out;
        for (const auto& item : g.mListItems)
            if (item.mDRect) out.push_back(item.mDRect->Index);
        std::sort(out.begin(), out.end());
        return out;
    }
    engine::ScrollRect* scroll = nullptr;
    std::vector<int> filled;
    std::map<int, std::string> items;
};

TEST_F(GridTest, TheGridMakesAnEvenNumberOfItemsForTheVisibleRowsAndOneMore) {
    struct Case {
        int columns;
        float visible;
        // 250 / 100 needs 3 rows, plus one spare is 4, so 3 columns make 12 items and one column
        // makes 4. At 200 it is 2 + 1 = 3 items, rounded up to 4 so that both parities have
        // equally many.
        size_t items;
    } cases[] = {{3, 250, 12}, {1, 250, 4}, {1, 200, 4}};
    for (const Case& c : cases) {
        InfinityGridLayoutGroup* g = Make(c.columns, c.visible);
        g->SetAmount(30, 0);
        EXPECT_EQ(g->mListItems.size(), c.items) << c.columns << " x " << c.visible;
        EXPECT_EQ(g->transform()->childCount(), static_cast<int>(c.items));
        // The layout group and the fitter have to be off once the grid places its items, or they
        // would move and resize things on their own.
        EXPECT_FALSE(g->mGridLayout->enabled());
        EXPECT_FALSE(g->gameObject()->GetComponent<engine::ContentSizeFitter>()->enabled());
    }
}

TEST_F(GridTest, ScrollingOneRowHandsItemsOnByParityAndKeepsChildrenInIndexOrder) {
    InfinityGridLayoutGroup* g = Make(3, 250);
    g->SetAmount(30, 0);
    // Twelve items exist but nine are in use: the view of 250 touches rows 0 to 2, and the spare
    // row waits.
    EXPECT_THAT(Shown(*g), ElementsAre(0, 1, 2, 3, 4, 5, 6, 7, 8));
    EXPECT_THAT(filled, ElementsAre(0, 1, 2, 3, 4, 5, 6, 7, 8));
    EXPECT_FLOAT_EQ(g->mRectTransform->rect().height, 1000) << "ten rows of 100";
    for (auto& [index, name] : items) EXPECT_EQ(std::stoi(name) % 2, index % 2) << index;

    filled.clear();
    g->mRectTransform->SetAnchoredPosition({0, 100});
    Frames(1);
    // The window now covers 100 to 350, which is rows 1 to 3. All nine slots are filled anew, not
    // just the new ones 9, 10 and 11.
    EXPECT_THAT(Shown(*g), ElementsAre(3, 4, 5, 6, 7, 8, 9, 10, 11));
    EXPECT_THAT(filled, ElementsAre(3, 4, 5, 6, 7, 8, 9, 10, 11));
    for (auto& [index, name] : items) EXPECT_EQ(std::stoi(name) % 2, index % 2) << index;
    for (int k = 0; k < 9; ++k) {
        auto* child = g->transform()->GetChild(k);
        // Child k stands for index k + 3, since row 1 starts at index 3.
        EXPECT_EQ(std::stoi(child->gameObject()->name()) % 2, (k + 3) % 2) << k;
    }
    // Slot 11 at row 3, column 2: (200, -390).
    for (const auto& item : g->mListItems) {
        if (item.mDRect && item.mDRect->Index == 11) {
            // Two columns of 100 give x = 200. Three blocks of 100 and the cell height of 90 give
            // y = -390, the slot's lower edge.
            EXPECT_EQ(item.Item->anchoredPosition(), (Vector2{200, -390}));
        }
    }
}

TEST_F(GridTest, AfterALongScrollTheItemsStillAlternateByParityInIndexOrder) {
    InfinityGridLayoutGroup* g = Make(3, 250);
    g->SetAmount(300, 0);
    // 37 does not divide the block of 100, so the rows change at many different offsets. The last
    // step is 4995.
    for (float y = 0; y <= 5000; y += 37) {
        g->mRectTransform->SetAnchoredPosition({0, y});
        Frames(1);
    }
    // 5000 down: rows 50 to 52 in the window, indices 150 to 158.
    g->mRectTransform->SetAnchoredPosition({0, 5000});
    Frames(1);
    EXPECT_THAT(Shown(*g), ElementsAre(150, 151, 152, 153, 154, 155, 156, 157, 158));
    for (const auto& item : g->mListItems) {
        if (!item.mDRect) continue;
        // Compares the stored parity with the index, and the next line does the same with the
        // template's name, so a wrong field and a wrong object would both show.
        EXPECT_EQ(item.parity, item.mDRect->Index % 2) << item.mDRect->Index;
        EXPECT_EQ(std::stoi(item.Item->gameObject()->name()) % 2, item.mDRect->Index % 2);
    }
    for (int k = 0; k < 9; ++k) {
        const auto* child = g->transform()->GetChild(k);
        EXPECT_TRUE(child->gameObject()->activeSelf()) << "the shown items come first";
        EXPECT_EQ(std::stoi(child->gameObject()->name()) % 2, (150 + k) % 2) << k;
    }
    EXPECT_FALSE(log.Contains("UpdateRender"));
}

TEST_F(GridTest, TheLocatedIndexIsReportedOnceAndTheLocateStopsAtTheEnd) {
    InfinityGridLayoutGroup* g = Make(1, 250);
    int over = 0;
    g->updateOverCallback = [&](engine::Transform*) { ++over; };
    g->SetAmount(10, 1);
    // Reported within SetAmount, before a frame has run. The pending index is then -1, which keeps
    // later scrolling from reporting it again.
    EXPECT_EQ(over, 1);
    EXPECT_EQ(g->mIND, -1);
    g->mRectTransform->SetAnchoredPosition({0, 50});
    Frames(1);
    EXPECT_EQ(over, 1);
    // Ten rows of 100 with 2.5 shown: the farthest start is row 7.5, not 8.
    g->LocateRenderItemAtIndex(9, 0);
    Frames(1);
    // 10 x 100 - 250 = 750 is the farthest start, although row 9 itself begins at 900.
    EXPECT_FLOAT_EQ(g->mRectTransform->anchoredPosition().y, g->mRectPOS.y + 750);
    g->LocateRenderItemAtIndex(2, 0.1f);
    // 0.04 s into a move of 0.1 s from 750 to 200, so the content is still on its way.
    Frames(2, 0.02f);
    EXPECT_GT(g->mRectTransform->anchoredPosition().y, g->mRectPOS.y + 200);
    Frames(10, 0.02f);
    EXPECT_FLOAT_EQ(g->mRectTransform->anchoredPosition().y, g->mRectPOS.y + 200);
}

TEST_F(GridTest, NoDataNoChildrenAndNoFreeItemAreReported) {
    InfinityGridLayoutGroup* g = Make(1, 250);
    // With no entries even index 0 is out of range. That is logged, and the content still shrinks
    // to a height of 0.
    g->SetAmount(0, 0);
    EXPECT_TRUE(log.Contains("Locate Index Error 0"));
    EXPECT_FLOAT_EQ(g->mRectTransform->rect().height, 0);
    EXPECT_TRUE(Shown(*g).empty());

    // No children means no template to copy, so the set-up stops and mHasInited stays false.
    InfinityGridLayoutGroup* bare = Make(1, 250, 0);
    bare->SetAmount(5, 0);
    EXPECT_TRUE(log.Contains("InfinityGridLayoutGroup initiate failed : transform.childCount < 1"));
    EXPECT_FALSE(bare->mHasInited);

    InfinityGridLayoutGroup* fresh = Make(1, 250);
    // A refresh before any SetAmount has no data to show and is reported in the log.
    fresh->RefreshDataProvider();
    EXPECT_TRUE(log.Contains("data为空！"));
}

TEST_F(GridTest, SlotsOverlapOnlyWhenTheyShareArea) {
    const ui::DynamicRect a(0, 0, 100, 100, 3);
    EXPECT_TRUE(a.Overlaps(ui::DynamicRect(50, 50, 100, 100, 4)));
    EXPECT_FALSE(a.Overlaps(ui::DynamicRect(100, 0, 100, 100, 4))) << "touching edges";
    // This one spans y from -100 to 0 and so shares just the edge at 0.
    EXPECT_FALSE(a.Overlaps(engine::Rect{0, -100, 100, 100}));
    EXPECT_EQ(ui::DynamicRect(2.5f, -190, 100, 90, 7).ToString(),
              "index:7,x:2.5,y:-190,w:100,h:90");
}

class WheelTest : public ListTest {
  protected:
    // Makes a picker with one template item that has a text. The fields and the callback are set
    // before the frame, because the items are made and rendered during it.
    ui::UIVerticalScroller* Picker(int count, float height) {
        auto* go = Child("Picker", canvasGo, {}, {200, 300});
        auto* base = Child("Item", go, {}, {200, height});
        base->AddComponent<engine::Text>();
        auto* p = go->AddComponent<ui::UIVerticalScroller>();
        p->baseGo = engine::Ref<engine::GameObject>(base);
        p->count = count;
        p->itemHeight = height;
        p->SetRenderCallBack([this](int i, engine::GameObject*) { rendered.push_back(i); });
        Frames(1);
        return p;
    }
    std::vector<int> rendered;
};

TEST_F(WheelTest, AFlingDecaysFrameByFrameThenTheNearestItemSnaps) {
    ui::UIVerticalScroller* p = Picker(10, 50);
    EXPECT_THAT(rendered, ElementsAre(0, 1, 2, 3, 4, 5, 6, 7, 8, 9));
    EXPECT_EQ(p->list[3].go->GetComponentInChildren<engine::Text>(true)->text(), "3");
    // The template is hidden once the items have been copied from it.
    EXPECT_FALSE(p->baseGo->activeSelf());
    EXPECT_EQ(p->GetCurSelectIndex(), 0);
    engine::PointerEventData e(es);
    p->OnBeginDrag(e);
    e.delta = {0, 1.0f};
    p->OnEndDrag(e);
    std::vector<float> steps;
    float prev = p->curMoveDistance;
    for (int i = 0; i < 5; ++i) {
        Frames(1);
        steps.push_back(p->curMoveDistance - prev);
        prev = p->curMoveDistance;
    }
    // The release delta of 1.0 is the starting speed, and a frame takes 0.3 off before moving:
    // 0.7, 0.4 and 0.1. That is 1.2 in all, nearest to item 0, so the snap goes back to 0.
    EXPECT_NEAR(steps[0], 0.7f, 1e-4f);
    EXPECT_NEAR(steps[1], 0.4f, 1e-4f);
    EXPECT_NEAR(steps[2], 0.1f, 1e-4f);
    EXPECT_NEAR(steps[3], 0, 1e-6f) << "the speed drops to 0";
    EXPECT_NEAR(p->curMoveDistance, 0, 1e-4f) << "and the next frame snaps";
    EXPECT_EQ(p->GetCurSelectIndex(), 0);
}

TEST_F(WheelTest, AFastFlingSnapsToTheItemItSlowsDownNear) {
    ui::UIVerticalScroller* p = Picker(10, 50);
    engine::PointerEventData e(es);
    p->OnBeginDrag(e);
    e.delta = {0, 9};
    p->OnEndDrag(e);
    // 8.7 + 8.4 + ... + 0.3 = 130.5: nearest to item 3 (150), which then snaps to the centre.
    Frames(30);
    // 29 frames move and the 30th brings the speed to 0, so the snap has not happened yet. The
    // distance is 19.5 from item 3 and 30.5 from item 2.
    EXPECT_NEAR(p->curMoveDistance, 130.5f, 0.05f);
    Frames(2);
    EXPECT_EQ(p->GetCurSelectIndex(), 3);
    EXPECT_NEAR(p->curMoveDistance, 150, 1e-3f);
    EXPECT_NEAR(p->list[3].curY, 0, 1e-3f);
}

TEST_F(WheelTest, ASlowReleaseFlingsNothingAndSnapsAtOnce) {
    ui::UIVerticalScroller* p = Picker(10, 50);
    engine::PointerEventData e(es);
    p->OnBeginDrag(e);
    e.delta = {0, 60};  // past item 1's centre (50)
    p->OnDrag(e);
    Frames(1);
    // 60 is nearer to 50 than to 100, and the selection follows during the drag, before any snap.
    EXPECT_EQ(p->GetCurSelectIndex(), 1);
    e.delta = {0, 0.3f};
    p->OnEndDrag(e);
    // 0.3 is what one frame would take off, so no speed is left and the very next frame snaps.
    EXPECT_EQ(p->curSpeed, 0);
    Frames(1);
    EXPECT_NEAR(p->curMoveDistance, 50, 1e-4f);
    EXPECT_NEAR(p->list[1].curY, 0, 1e-4f);
}

TEST_F(WheelTest, PositionsWrapAroundTheLoop) {
    ui::UIVerticalScroller* p = Picker(10, 50);
    // The loop is 10 x 50 = 500 long and positions stay from 0 up to but not including 500. So
    // -0.5 becomes 499.5, and 500 itself becomes 0.
    p->curMoveDistance = -0.5f;
    p->isDraging = true;  // no snap
    p->Step();
    EXPECT_NEAR(p->curMoveDistance, 499.5f, 1e-3f);
    p->curMoveDistance = 500;
    p->Step();
    EXPECT_NEAR(p->curMoveDistance, 0, 1e-3f);
    // More than two loops below zero, so adding 500 once would not be enough.
    p->curMoveDistance = -1234;
    p->Step();
    EXPECT_GE(p->curMoveDistance, 0);
    EXPECT_LT(p->curMoveDistance, 500);
}

TEST_F(WheelTest, ItemsShrinkWithTheirDistanceFromTheCentre) {
    ui::UIVerticalScroller* p = Picker(10, 50);
    p->isUseScale = true;
    p->isDraging = true;
    // The expected scales fit 1 - d / (50 x (1 + offset)), with d the distance from the centre.
    // Offset 0 gives 0 at 50 and 0.5 at 25; offset 1 gives 1 - 50/100 = 0.5 and 1 - 25/100 = 0.75.
    struct Case {
        float offset;
        ui::ScaleType type;
        float atOne;   // item 1, one item height away
        float atHalf;  // item 1 when the loop is half way to it
    } cases[] = {{0, ui::ScaleType::DISTANCE_TYPE, 0, 0.5f},
                 {1, ui::ScaleType::DISTANCE_TYPE, 0.5f, 0.75f}};
    for (const Case& c : cases) {
        p->scaleOffset = c.offset;
        p->scaleType = c.type;
        p->curMoveDistance = 0;
        p->Step();
        EXPECT_NEAR(p->list[1].go->transform()->localScale().x, c.atOne, 1e-4f);
        p->curMoveDistance = 25;
        p->Step();
        EXPECT_NEAR(p->list[1].go->transform()->localScale().x, c.atHalf, 1e-4f);
    }
    // Here the angle round the loop counts: ten items share 360 degrees, so item 1 is at 36 and
    // its scale is 1 - 0.588 = 0.412.
    p->scaleType = ui::ScaleType::SIN_TYPE;
    p->scaleOffset = 0;
    p->curMoveDistance = 0;
    p->Step();
    // Item 1 is 36 degrees round the loop.
    EXPECT_NEAR(p->list[1].go->transform()->localScale().x, 1 - std::sin(36 * 3.14159265f / 180),
                1e-4f);
}

TEST_F(WheelTest, APickerWithoutALoopSaysSo) {
    ui::UIVerticalScroller* p = Picker(0, 50);
    EXPECT_TRUE(
        log.Contains("UIVerticalScroller needs a template and a positive count and item height"));
    EXPECT_TRUE(p->list.empty());
    // Further frames must cope with an empty list, and -1 then stands for no selection.
    Frames(2);
    EXPECT_EQ(p->GetCurSelectIndex(), -1);
}

class ZoomTest : public ListTest {
  protected:
    // Makes the content as large as the view, with unrestricted movement so that no elastic pull
    // shifts it during a test.
    ui::ScaleableScrollRect* Zoomable() {
        auto* go = Child("Map", canvasGo, {}, {400, 400});
        auto* contentGo = Child("Content", go, {}, {400, 400});
        auto* z = go->AddComponent<ui::ScaleableScrollRect>();
        z->content = engine::Ref<engine::RectTransform>(Rt(contentGo));
        z->movementType = engine::ScrollRect::MovementType::Unrestricted;
        Frames(1);
        return z;
    }
    // Scripts two moving touches for the next frame and runs it, so that handlers called
    // afterwards find them as the current input.
    void TwoFingers(Vector2 a, Vector2 b) {
        engine::InputFrame f;
        f.touches = {T(0, a, engine::TouchPhase::Moved), T(1, b, engine::TouchPhase::Moved)};
        engine::Input::ScriptNextFrame(f);
        Frames(1);
    }
};

TEST_F(ZoomTest, ThePinchMayOvershootAndSpringsBackAfterwards) {
    ui::ScaleableScrollRect* z = Zoomable();
    EXPECT_EQ(z->scrollSensitivity, 0) << "the wheel does not scroll it";
    std::vector<Vector3> told;
    z->OnZoomHandler = [&](Vector3 s) { told.push_back(s); };
    z->content->SetLocalScale({5, 5, 5});
    z->Zoom(1.2f);
    // 5 x 1.2 would be 6, but the overshoot ends at 5.5. It then shrinks by 0.05 a frame: 5.45
    // after one, and 5 after ten.
    EXPECT_NEAR(z->content->localScale().x, 5.5f, 1e-5f);
    ASSERT_EQ(told.size(), 1u);
    Frames(1);
    EXPECT_NEAR(z->content->localScale().x, 5.45f, 1e-5f);
    Frames(9);
    EXPECT_NEAR(z->content->localScale().x, 5, 1e-5f);
    z->content->SetLocalScale({0.5f, 0.5f, 1});
    z->Zoom(0.5f);
    // At the lower end 0.5 x 0.5 = 0.25 is raised to 0.9, and the frames after it bring the scale
    // up to 1.
    EXPECT_NEAR(z->content->localScale().x, 0.9f, 1e-5f);
    Frames(12);
    EXPECT_NEAR(z->content->localScale().x, 1, 1e-5f);
}

TEST_F(ZoomTest, MovingThePivotLeavesTheContentInPlace) {
    ui::ScaleableScrollRect* z = Zoomable();
    // A scale other than 1 matters here: a position correction that left it out would miss by a
    // factor of 2.
    z->content->SetLocalScale({2, 2, 1});
    const auto before = z->content->GetWorldCorners();
    z->SetPivot({0.25f, 0.8f});
    const auto after = z->content->GetWorldCorners();
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(after[size_t(i)].x, before[size_t(i)].x, 1e-3f);
        EXPECT_NEAR(after[size_t(i)].y, before[size_t(i)].y, 1e-3f);
    }
}

TEST_F(ZoomTest, TwoFingersZoomAndNeverScroll) {
    ui::ScaleableScrollRect* z = Zoomable();
    int downs = 0;
    z->OnPointerDownHandler = [&](engine::PointerEventData*) { ++downs; };
    TwoFingers({540, 360}, {740, 360});
    engine::PointerEventData e(es);
    z->OnPointerDown(e);
    EXPECT_EQ(downs, 1);
    // 740 - 540 = 200, taken at the press as the base for the next pinch step.
    EXPECT_FLOAT_EQ(z->distance, 200);
    const Vector2 at = z->content->anchoredPosition();
    z->OnBeginDrag(e);
    // With two fingers down a drag is not begun, so the moves that follow cannot scroll.
    EXPECT_FALSE(z->dragging);
    TwoFingers({490, 360}, {790, 360});
    z->OnDrag(e);
    // The fingers are now 790 - 490 = 300 apart, and 300 / 200 = 1.5. The new distance is stored,
    // so the next step is measured from 300.
    EXPECT_NEAR(z->content->localScale().x, 1.5f, 1e-4f);
    EXPECT_FLOAT_EQ(z->distance, 300);
    // The midpoint is x = 640 both times, the middle of the map, so the pivot lies at one half.
    EXPECT_NEAR(z->content->pivot().x, 0.5f, 1e-3f) << "about the fingers' midpoint";
    EXPECT_EQ(z->content->anchoredPosition(), at) << "a pinch does not scroll";
    z->OnEndDrag(e);
    EXPECT_FALSE(z->dragging);
}

}  // namespace
}  // namespace corva::testing
