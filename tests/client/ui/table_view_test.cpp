// The virtualised list view against hand-worked positions: the position table, the cells in
// use and where they sit after reloads, scrolls, edits and positioning, and the reload's
// life cycle.

#include <gmock/gmock.h>

#include "client/ui/table_view.h"
#include "list_fixture.h"

namespace corva::testing {
namespace {

using engine::Vector2;
using ::testing::ElementsAre;
using ui::TableView;
using ui::TableViewCell;

// Every view here leaves 5 units between cells, so a 100-unit cell takes a step of 105. In the
// vertical lists the content's y equals the viewport's height at the top and grows as the list
// moves down: with a 500-high viewport, y = 750 shows 250..750 below the top. Cell positions run
// the other way, so cell n of a single column sits at y = -105 * n.
class TableViewTest : public ListTest {};

TEST_F(TableViewTest, AVerticalListTablesItsCellsAndShowsThoseInTheViewport) {
    TableView* t = MakeView(false, {300, 500}, {300, 100}, 10);
    t->ReloadData();
    // The table holds one entry more than there are cells. The extra one marks the end, 10 * 105 =
    // 1050, which is also the content's height, so the gap after the last cell counts.
    ASSERT_EQ(t->mCellPositions.size(), 11u);
    for (int i = 0; i < 10; ++i) EXPECT_FLOAT_EQ(t->mCellPositions[size_t(i)].y, 105.0f * i);
    EXPECT_FLOAT_EQ(t->mCellPositions[10].y, 1050);
    EXPECT_FLOAT_EQ(t->content->rect().height, 1050);
    EXPECT_EQ(t->numCellsPerRow, 1);
    EXPECT_FLOAT_EQ(t->content->anchoredPosition().y, 500) << "the first cell at the top";
    // Cell 4 spans 420..520 and is kept because it crosses the viewport's bottom edge at 500; cell
    // 5 would start at 525.
    EXPECT_THAT(Indices(*t), ElementsAre(0, 1, 2, 3, 4));
    EXPECT_THAT(Positions(*t), ElementsAre(Vector2{0, 0}, Vector2{0, -105}, Vector2{0, -210},
                                           Vector2{0, -315}, Vector2{0, -420}));
    EXPECT_FALSE(t->reloadingData);

    // 250 down: the viewport covers 250..750 below the top, cells 2 (210) to 7 (735).
    ScrollTo(t, {0, 750});
    EXPECT_THAT(Indices(*t), ElementsAre(2, 3, 4, 5, 6, 7));
    // The first reload made five cells. Cells 0 and 1 left the viewport and were reused for two of
    // the indices 5, 6 and 7, so just one more had to be built: 5 + 1 = 6.
    EXPECT_EQ(t->cellsCreated(), 6) << "two of the three new cells came from the pool";
    EXPECT_EQ(t->CellAtIndex(7)->rect()->anchoredPosition(), (Vector2{0, -735}));
    ScrollTo(t, {0, 500});
    EXPECT_THAT(Indices(*t), ElementsAre(0, 1, 2, 3, 4));
    EXPECT_EQ(t->cellsCreated(), 6) << "the pool serves the way back";
    // Going back retires 5, 6 and 7 and needs only 0 and 1, so one of the three stays in the pool.
    EXPECT_EQ(t->mCellsFreed.size(), 1u);
    EXPECT_EQ(t->mIndices, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST_F(TableViewTest, AHorizontalListRunsLeftToRightAboveTheContentsTopEdge) {
    TableView* t = MakeView(true, {500, 100}, {100, 100}, 10);
    t->ReloadData();
    EXPECT_FLOAT_EQ(t->content->rect().width, 1050);
    EXPECT_THAT(Indices(*t), ElementsAre(0, 1, 2, 3, 4));
    // The table's positions are laid along x here and stay positive, 3 * 105 = 315, where a
    // vertical list negates them on y.
    EXPECT_EQ(t->CellAtIndex(3)->rect()->anchoredPosition(), (Vector2{315, 0}));
    // The content's top sits on the viewport's bottom, and the cells' bottom-left pivot puts
    // them above it: inside the viewport.
    const auto cell = t->CellAtIndex(1)->rect()->GetWorldCorners();
    const auto view = t->viewport->GetWorldCorners();
    EXPECT_NEAR(cell[0].x, view[0].x + 105, 1e-3f);
    EXPECT_NEAR(cell[0].y, view[0].y, 1e-3f);
    EXPECT_NEAR(cell[1].y, view[1].y, 1e-3f);

    // A horizontal list starts at x = 0 and moves left as it scrolls. At -250 the viewport covers
    // 250..750, the same span as in the vertical case, so the same cells 2 to 7 are in use.
    ScrollTo(t, {-250, 0});
    EXPECT_THAT(Indices(*t), ElementsAre(2, 3, 4, 5, 6, 7));
    ScrollTo(t, {0, 0});
    EXPECT_THAT(Indices(*t), ElementsAre(0, 1, 2, 3, 4));
}

TEST_F(TableViewTest, CellsThatFitAcrossFormRowsOfAGrid) {
    TableView* t = MakeView(false, {330, 500}, {100, 100}, 7);
    t->ReloadData();
    EXPECT_EQ(t->numCellsPerRow, 3) << "(330 + 5) / 105 = 3.19";
    // Seven cells in rows of three fill two rows and leave cell 6 alone in the third. A row shares
    // one y, and the next row is 105 lower.
    EXPECT_THAT(Positions(*t),
                ElementsAre(Vector2{0, 0}, Vector2{105, 0}, Vector2{210, 0}, Vector2{0, -105},
                            Vector2{105, -105}, Vector2{210, -105}, Vector2{0, -210}));
    // An offset inside a row finds the row's last cell.
    EXPECT_EQ(t->IndexFromOffset(t->content->rect().height - 150), 5);
}

TEST_F(TableViewTest, IndexFromOffsetAtTheEdgesOfTheTable) {
    TableView* t = MakeView(false, {300, 500}, {300, 100}, 10);
    t->ReloadData();
    const float h = t->content->rect().height;  // offsets count from the content's bottom
    // Each cell owns the span from its own start up to the next cell's start, gap included. So
    // 104.9 is still cell 0 and 105 is already cell 1. Above the top the answer is clamped to 0,
    // but at or past the end (1050) it is -1, so callers must handle a missing index at that side
    // only.
    struct Case {
        float below;
        int index;
    } cases[] = {{0, 0},   {104.9f, 0}, {105, 1},   {500, 4},   {944, 8},
                 {945, 9}, {1049, 9},   {1050, -1}, {2000, -1}, {-10, 0}};
    for (const Case& c : cases) EXPECT_EQ(t->IndexFromOffset(h - c.below), c.index) << c.below;
}

TEST_F(TableViewTest, TheJumpToACellPutsItsTopAtTheViewportsTop) {
    TableView* t = MakeView(false, {300, 500}, {300, 100}, 10);
    t->ReloadData();
    // With a duration of 0 the move takes effect within the call, with no frames run. The target
    // is the viewport's height plus the cell's start: 500 + 315 = 815. The viewport then covers
    // 315..815, and cell 8, at 840, stays out.
    t->SetPositionByIndex(3, 0);
    EXPECT_FLOAT_EQ(t->content->anchoredPosition().y, 815);
    EXPECT_THAT(Indices(*t), ElementsAre(3, 4, 5, 6, 7));
    // Both calls must leave the position alone. The table's last entry is 10, so 11 is beyond even
    // the end marker.
    t->SetPositionByIndex(-1, 0);
    t->SetPositionByIndex(11, 0);
    EXPECT_FLOAT_EQ(t->content->anchoredPosition().y, 815) << "out of range: nothing";
}

TEST_F(TableViewTest, ScrollingIntoViewOnlyGoesForward) {
    TableView* t = MakeView(false, {300, 500}, {300, 100}, 10);
    t->ReloadData();
    int rolled = -1;
    t->rollCellsCall = [&](int i) { rolled = i; };
    // Cell 2 spans 210..310 and the viewport's bottom is at 500, so no movement is needed and no
    // tween may be created.
    t->SetPositionInViewByIndexWithAnimation(2, 30, 0.1f);
    EXPECT_FALSE(t->scrollTweener) << "cell 2 is above the bottom edge";
    t->SetPositionInViewByIndexWithAnimation(7, 30, 0.1f);
    ASSERT_TRUE(t->scrollTweener);
    // Enough frames for the 0.1 s tween to finish; the position checked next is the end value, not
    // one on the way.
    Frames(10);
    EXPECT_EQ(rolled, 7);
    // Cell 7's bottom (840 below the top) 30 above the viewport's bottom.
    EXPECT_FLOAT_EQ(t->content->anchoredPosition().y, 100 - (-735) + 30);
    EXPECT_TRUE(t->IsCellFullInView(7));
    // The position is now 865, so the viewport covers 365..865. Cell 9 starts at 945 and lies
    // wholly below it.
    EXPECT_FALSE(t->IsCellFullInView(9));
    EXPECT_FALSE(t->IsCellFullInView(-1));

    t->content->SetAnchoredPosition({0, 900});
    // The offset is added to the current position: 900 + 200 = 1100, which is past the content's
    // height of 1050.
    t->SetOffsetWithAnimation(200, 0.1f);
    Frames(10);
    EXPECT_FLOAT_EQ(t->content->anchoredPosition().y, 1050) << "clamped to the content's height";
    // The fraction is taken of the content's height, 0.5 * 1050 = 525, and is applied without a
    // tween.
    t->SetOffsetPercent(0.5f);
    EXPECT_FLOAT_EQ(t->content->anchoredPosition().y, 525);
}

TEST_F(TableViewTest, AddingAtEitherEndShiftsTheCellsAfterIt) {
    TableView* t = MakeView(false, {300, 500}, {300, 100}, 10);
    std::vector<int> created;
    t->cellCreateCall = [&](TableView*, TableViewCell* c) { created.push_back(c->index); };
    t->ReloadData();
    // Forgets the five cells of the reload, so that what follows counts only cells the insertion
    // creates. The shifted cells keep their objects and just get a new index, so they are not
    // reported again.
    created.clear();
    t->AddCell(0, true);
    EXPECT_EQ(t->numOfCell, 11);
    EXPECT_THAT(created, ElementsAre(0));
    // Six cells are in use for the moment: the old cell 4 is now index 5 and is still moving to
    // 525, below the viewport's bottom at 500.
    EXPECT_THAT(Indices(*t), ElementsAre(0, 1, 2, 3, 4, 5)) << "kept in index order";
    Frames(15);  // the shifted cells move over 0.2 s; the one pushed out of view retires
    EXPECT_THAT(Indices(*t), ElementsAre(0, 1, 2, 3, 4));
    EXPECT_EQ(t->CellAtIndex(4)->rect()->anchoredPosition(), (Vector2{0, -420}));
    EXPECT_EQ(t->CellAtIndex(0)->rect()->anchoredPosition(), (Vector2{0, 0}));

    // An index equal to the count appends. The new cell starts at 11 * 105 = 1155, far below the
    // viewport, yet it gets an object at once; the next scroll update retires it.
    t->AddCell(11, false);
    auto* last = t->CellAtIndex(11);
    ASSERT_NE(last, nullptr);
    EXPECT_FLOAT_EQ(last->canvasGroup()->alpha, 0) << "added hidden";
    EXPECT_FLOAT_EQ(t->content->rect().height, 12 * 105);
    ScrollTo(t, {0, 500});
    EXPECT_EQ(t->CellAtIndex(11), nullptr);
    t->AddCell(13, true);  // past the end: nothing
    t->AddCell(-1, true);
    EXPECT_EQ(t->numOfCell, 12);
}

TEST_F(TableViewTest, RemovingACellReusesItForTheNextIndexOrRetiresIt) {
    TableView* t = MakeView(false, {300, 500}, {300, 100}, 10);
    int creates = 0, removes = 0;
    t->cellCreateCall = [&](TableView*, TableViewCell*) { ++creates; };
    t->cellRemoveCall = [&](TableView*, TableViewCell*) { ++removes; };
    t->ReloadData();
    TableViewCell* three = t->CellAtIndex(3);
    TableViewCell* two = t->CellAtIndex(2);
    // Only the removal's own calls matter here, so the reload's five are discarded.
    creates = 0;
    t->RemoveCell(2);
    EXPECT_THAT(Indices(*t), ElementsAre(0, 1, 2, 3, 4));
    EXPECT_EQ(t->CellAtIndex(2), three);
    // The removed cell's object is given the index that came into view at the bottom. Filling it
    // counts as a create, but since the object never leaves use, no remove is reported.
    EXPECT_EQ(t->CellAtIndex(4), two);
    EXPECT_EQ(creates, 1);
    EXPECT_EQ(removes, 0);
    // Nine cells are left, with 8 as the last index, so this call must not change the count.
    t->RemoveCell(9);  // now past the end
    EXPECT_EQ(t->numOfCell, 9);

    TableView* small = MakeView(false, {300, 500}, {300, 100}, 5);
    small->cellRemoveCall = [&](TableView*, TableViewCell*) { ++removes; };
    small->ReloadData();
    // All five cells are in view and none waits below, so no index is left for the freed object.
    // It is retired, and this time the remove callback runs.
    small->RemoveCell(2);
    EXPECT_THAT(Indices(*small), ElementsAre(0, 1, 2, 3));
    EXPECT_EQ(removes, 1);
}

TEST_F(TableViewTest, AReverseOrderDrawsTheHighestIndexFirst) {
    TableView* t = MakeView(false, {300, 500}, {300, 100}, 10);
    t->forceOrder = ui::ListOrder::Reverse;
    t->ReloadData();
    // Siblings with a lower index are drawn earlier, so in reverse order cell 0 comes last and
    // lies on top where cells overlap.
    EXPECT_EQ(t->CellAtIndex(4)->transform()->GetSiblingIndex(), 0);
    EXPECT_EQ(t->CellAtIndex(0)->transform()->GetSiblingIndex(), 4);
    t->forceOrder = ui::ListOrder::Positive;
    t->ReloadData();
    for (int i = 0; i < 5; ++i) EXPECT_EQ(t->CellAtIndex(i)->transform()->GetSiblingIndex(), i);
}

TEST_F(TableViewTest, TheSizeCallbackIsAskedFromMinusOneWhenTheTableIsBuilt) {
    TableView* t = MakeView(false, {300, 500}, {300, 100}, 3);
    std::vector<int> asked;
    t->getCellSizeCall = [&](int i, TableViewCell*) {
        asked.push_back(i);
        return Vector2{300, i == 0 ? 50.0f : 100.0f};
    };
    t->ReloadData();
    // The callback is asked once with -1 before the real indices, so one that looks up its data by
    // index has to accept -1.
    EXPECT_THAT(asked, ElementsAre(-1, 0, 1, 2));
    // Cell 1 starts after cell 0's 50, cell 2 after cell 1's 100.
    EXPECT_FLOAT_EQ(t->mCellPositions[1].y, 55);
    EXPECT_FLOAT_EQ(t->mCellPositions[2].y, 160);
    asked.clear();
    // Scrolling works from the stored positions alone. A size that changes later therefore has no
    // effect until the table is built again.
    ScrollTo(t, {0, 600});
    EXPECT_TRUE(asked.empty()) << "never asked while scrolling";
}

TEST_F(TableViewTest, EmptyListsZeroSizesAndCountsPastTheTableAreDefined) {
    TableView* t = MakeView(false, {300, 500}, {300, 100}, 0);
    int reloaded = 0;
    t->ReloadedCall = [&] { ++reloaded; };
    // An empty list still completes its reload and reports it. Its table has no entries at all,
    // not even the end marker that a filled list carries.
    t->ReloadData();
    EXPECT_EQ(reloaded, 1);
    EXPECT_TRUE(t->mCellPositions.empty());
    EXPECT_TRUE(t->mCellsUsed.empty());
    EXPECT_EQ(t->IndexFromOffset(0), -1);

    TableView* flat = MakeView(false, {0, 0}, {0, 0}, 4);
    flat->ReloadData();
    // The gap keeps the division defined: (0 + 5) / (0 + 5) = 1 cell in a row.
    EXPECT_EQ(flat->numCellsPerRow, 1);
    EXPECT_EQ(flat->mCellPositions.size(), 5u);

    TableView* raised = MakeView(false, {300, 500}, {300, 100}, 3);
    raised->ReloadData();
    // The table still describes three cells, with its end at 315, although the count now says 50.
    // The search must be bounded by the table and not by the count.
    raised->numOfCell = 50;  // written by a script without a reload
    ScrollTo(raised, {0, 520});
    EXPECT_THAT(Indices(*raised), ElementsAre(0, 1, 2)) << "the search stays inside the table";
    raised->numOfCell = 1;
    // Writing the count does nothing by itself; the scroll update that follows compares the cells
    // in use with it and retires 1 and 2.
    ScrollTo(raised, {0, 500});
    EXPECT_THAT(Indices(*raised), ElementsAre(0)) << "cells past a lowered count retire";
    EXPECT_EQ(raised->CellAtIndex(5), nullptr);
}

TEST_F(TableViewTest, AReloadWhoseTemplateNeverArrivesEndsEmptyAndReplaysItsQueue) {
    TableView* t = MakeView(false, {300, 500}, {300, 100}, 10);
    // Without a template the reload has to load one by path and wait for it, which keeps it open
    // across frames. The path leads to no asset, so the wait ends in a failed load.
    t->SetCellTemp(nullptr);
    t->cellAssetPath = "Assets/Art/Missing/Cell.prefab";
    std::vector<std::string> order;
    t->ReloadedCall = [&] { order.push_back("reloaded"); };
    t->ReloadData();
    EXPECT_TRUE(t->reloadingData);
    t->SetOffsetWithAnimation(-100, 0.1f);  // queued
    EXPECT_FALSE(t->scrollTweener);
    // A failed load must still close the reload: the flag is cleared and the callback runs once,
    // or the queued calls would never be replayed.
    Frames(3);
    EXPECT_FALSE(t->reloadingData);
    EXPECT_THAT(order, ElementsAre("reloaded"));
    EXPECT_TRUE(t->mCellsUsed.empty());
    Frames(10);
    // Replayed after the reload put the content back at the top (500).
    EXPECT_FLOAT_EQ(t->content->anchoredPosition().y, 400);
    EXPECT_TRUE(log.Contains("LoadGameObjectAsync:Assets/Art/Missing/Cell.prefab failed"));
}

TEST_F(TableViewTest, AReloadGoesOnWhileTheViewIsInactive) {
    TableView* t = MakeView(false, {300, 500}, {300, 100}, 10);
    t->SetCellTemp(nullptr);
    t->cellAssetPath = "Assets/Art/Missing/Cell.prefab";
    int reloaded = 0;
    t->ReloadedCall = [&] { ++reloaded; };
    t->ReloadData();
    // The reload is already waiting for its template at this point. It must still reach its end
    // and report it, even though the view's own object no longer runs.
    t->gameObject()->SetActive(false);
    Frames(3);
    EXPECT_EQ(reloaded, 1) << "the reload runs on the hub";
    EXPECT_FALSE(t->reloadingData);
}

TEST_F(TableViewTest, OnlyTheNewestOfOverlappingReloadsFinishes) {
    TableView* t = MakeView(false, {300, 500}, {300, 100}, 10);
    t->SetCellTemp(nullptr);
    t->cellAssetPath = "Assets/Art/Missing/Cell.prefab";
    int reloaded = 0;
    t->ReloadedCall = [&] { ++reloaded; };
    t->ReloadData();              // waits for its template
    // If this jump survived the second reload, the content would end at 815 and not at the 500
    // checked below.
    t->SetPositionByIndex(3, 0);  // queued, then dropped by the next reload
    t->SetCellTemp(MakeTemplate({300, 100}));
    t->ReloadData();  // has a template: finishes at once
    EXPECT_EQ(reloaded, 1);
    EXPECT_FALSE(t->reloadingData);
    EXPECT_THAT(Indices(*t), ElementsAre(0, 1, 2, 3, 4));
    // Gives the first reload's load time to fail. If it still finished, it would report a second
    // time and could empty the list the newer reload has filled.
    Frames(3);
    EXPECT_EQ(reloaded, 1) << "the older reload gave up";
    EXPECT_FLOAT_EQ(t->content->anchoredPosition().y, 500);
    EXPECT_THAT(Indices(*t), ElementsAre(0, 1, 2, 3, 4));
}

TEST_F(TableViewTest, AViewDestroyedWhileItsReloadWaitsEndsTheReload) {
    TableView* t = MakeView(false, {300, 500}, {300, 100}, 10);
    t->SetCellTemp(nullptr);
    t->cellAssetPath = "Assets/Art/Missing/Cell.prefab";
    int reloaded = 0;
    t->ReloadedCall = [&] { ++reloaded; };
    t->ReloadData();
    // The view is gone from here on, so the test reads only its own counter. The frames then let
    // the pending load come to its end, which must not call back into the destroyed view.
    engine::DestroyImmediate(t->gameObject());
    Frames(3);
    EXPECT_EQ(reloaded, 0);
}

TEST_F(TableViewTest, TheContentHoldsStillWhileAReloadIsUnderWay) {
    TableView* t = MakeView(false, {300, 500}, {300, 100}, 10);
    t->ReloadData();
    t->SetCellTemp(nullptr);
    t->cellAssetPath = "Assets/Art/Missing/Cell.prefab";
    t->ReloadData();
    // Moves the content by 200, which would count as a scroll at any other time. No frames run
    // before the direct LateUpdate call, so the reload is still waiting for its template.
    t->content->SetAnchoredPosition({0, 700});
    int updates = 0;
    t->cellUpdateCall = [&](TableView*, TableViewCell*) { ++updates; };
    EXPECT_TRUE(t->reloadingData);
    t->LateUpdate();
    EXPECT_EQ(updates, 0) << "no value change reported during the reload";
}

TEST_F(TableViewTest, DragsAreIgnoredWhileNotInteractable) {
    TableView* t = MakeView(false, {300, 500}, {300, 100}, 10);
    t->ReloadData();
    int begins = 0, ends = 0;
    t->beginDragAction = [&] { ++begins; };
    t->endDragAction = [&] { ++ends; };
    engine::PointerEventData e(es);
    t->interactable = false;
    t->OnBeginDrag(e);
    t->OnEndDrag(e);
    EXPECT_EQ(begins + ends, 0);
    t->interactable = true;
    // The same pair of events now gets through once each, which also shows that the ignored pair
    // left nothing behind.
    t->OnBeginDrag(e);
    t->OnEndDrag(e);
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(ends, 1);
}

TEST_F(TableViewTest, ExchangesSwapOrMoveTheCellsInUse) {
    TableView* t = MakeView(false, {300, 500}, {300, 100}, 10);
    t->ReloadData();
    TableViewCell* c1 = t->CellAtIndex(1);
    TableViewCell* c3 = t->CellAtIndex(3);
    // The two cells swap indices and the rest stay as they are. Both indices need a cell in use.
    t->ExchangeCellIndex(1, 3);
    EXPECT_EQ(t->CellAtIndex(3), c1);
    EXPECT_EQ(t->CellAtIndex(1), c3);
    t->ExchangeCellIndex(1, 8);  // 8 has no cell: nothing
    EXPECT_EQ(t->CellAtIndex(1), c3);
    TableViewCell* c0 = t->CellAtIndex(0);
    // Before the move the order is c3 at 1 and c1 at 3, with c0 in front. Taking c0 out and
    // putting it in at 2 shifts c3 to 0 and the old cell 2 to 1, while indices 3 and 4 are
    // untouched.
    t->ExchangeMoveCellIndex(0, 2);  // 0 moves to 2; 1 and 2 move up one
    EXPECT_EQ(t->CellAtIndex(2), c0);
    EXPECT_EQ(t->CellAtIndex(0), c3);
    EXPECT_THAT(Indices(*t), ElementsAre(0, 1, 2, 3, 4));
    // The indices change at once but the cells travel to their places, so the position is checked
    // only after the movement: 2 * 105 = 210 below the top.
    Frames(15);
    EXPECT_EQ(c0->rect()->anchoredPosition(), (Vector2{0, -210}));
}

}  // namespace
}  // namespace corva::testing
