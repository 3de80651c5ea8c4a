// The variable-height list against hand-worked layouts: a chat list filled bottom-up, rows
// appended at either end, scrolling back to rows counted while away, removal and refill.

#include <gmock/gmock.h>

#include <algorithm>

#include "client/ui/unfixed_table_view.h"
#include "list_fixture.h"

namespace corva::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;
using ui::CreateSequence;
using ui::TableViewCell;
using ui::UnfixedTableView;

// Drives a variable-height list in a 300 x 300 viewport and compares the cells in use with layouts
// worked out by hand. Make builds a list and loads its rows, ScrollTo moves the content and runs a
// frame, and Rows returns what is laid out as sorted pairs of index and position. Heights follow
// from the row index through the create callback, so positions can be computed from the heights
// plus a padding of 5 between rows. In a bottom-up list y is a row's bottom edge above the
// content's bottom; in a top-down list it is the top edge, zero or negative.
class UnfixedTableViewTest : public ListTest {
  protected:
    // Row i is 50, 75 or 100 high (i mod 3); the viewport 300 x 300.
    static float HeightOf(int i) { return 50.0f + 25.0f * static_cast<float>(i % 3); }

    // The settings and the create callback are in place before ReloadData, because that call lays
    // the rows out and takes each height from the callback. The callback captures the fixture, so
    // the list must not create cells after the test has ended.
    UnfixedTableView* Make(CreateSequence sequence, int rows) {
        engine::GameObject* go = Child("Chat", canvasGo, {}, {300, 300});
        auto* viewportGo = Child("Viewport", go, {}, {300, 300});
        auto* contentGo = Child("Content", viewportGo, {}, {300, 300});
        auto* v = go->AddComponent<UnfixedTableView>();
        v->content = engine::Ref<engine::RectTransform>(Rt(contentGo));
        v->viewport = engine::Ref<engine::RectTransform>(Rt(viewportGo));
        v->horizontal = false;
        // Unrestricted movement without inertia leaves the content where a test puts it, even past
        // its ends, as with 10 or 5000.
        v->movementType = engine::ScrollRect::MovementType::Unrestricted;
        v->inertia = false;
        v->createSequence = sequence;
        v->numOfCell = rows;
        engine::GameObject* cell = MakeTemplate({300, 10});
        cell->transform()->SetParent(contentGo->transform(), false);
        v->cellTemp = engine::Ref<TableViewCell>(cell->GetComponent<TableViewCell>());
        v->cellCreateCall = [this](UnfixedTableView*, TableViewCell* c) {
            ++created;
            c->SetHeight(HeightOf(c->index));
        };
        Frames(1);
        v->ReloadData();
        return v;
    }
    static std::vector<std::pair<int, float>> Rows(const UnfixedTableView& v) {
        std::vector<std::pair<int, float>> out;
        for (const auto& c : v.mCellsUsed)
            out.emplace_back(c->index, c->rect()->anchoredPosition().y);
        // The cells in use follow no row order after scrolling, so the pairs are sorted by index
        // before they are compared.
        std::sort(out.begin(), out.end());
        return out;
    }
    // A negative y brings earlier rows into a bottom-up list's window; a positive y brings later
    // rows into a top-down one.
    void ScrollTo(UnfixedTableView* v, float y) {
        v->content->SetAnchoredPosition({0, y});
        Frames(1);
    }
    int created = 0;
};

using Row = std::pair<int, float>;

TEST_F(UnfixedTableViewTest, AChatListFillsFromTheBottomUp) {
    // Filling stops once the next row would begin outside the window: row 16 starts at 240, inside
    // 300, but row 15 would start at 240 + 75 + 5 = 320.
    UnfixedTableView* v = Make(CreateSequence::BottomToTop, 20);
    // 19 (75) at 0, 18 (50) at 80, 17 (100) at 135, 16 (75) at 240: 320 laid out.
    EXPECT_THAT(Rows(*v), ElementsAre(Row{16, 240}, Row{17, 135}, Row{18, 80}, Row{19, 0}));
    EXPECT_FLOAT_EQ(v->content->rect().height, 320);
    EXPECT_FALSE(v->forceAlignTop);
    EXPECT_EQ(v->GetBottomCell()->index, 19);

    // 100 up: the window 100..400 of the content's height; rows 15 and 14 go on top, 19 leaves.
    ScrollTo(v, -100);
    Frames(1);
    // Row 18 spans 80 to 130 and still crosses the lower edge at 100, while row 19 ended at 75.
    // Row 14 starts at 375, inside 400, so it is needed too.
    EXPECT_THAT(Rows(*v),
                ElementsAre(Row{14, 375}, Row{15, 320}, Row{16, 240}, Row{17, 135}, Row{18, 80}));
    EXPECT_FLOAT_EQ(v->content->rect().height, 485);
}

TEST_F(UnfixedTableViewTest, AppendingAtTheBottomScrollsToTheNewestRow) {
    UnfixedTableView* v = Make(CreateSequence::BottomToTop, 20);
    // True means the new row was laid out at once, which needs the end of the list to be in view.
    EXPECT_TRUE(v->AddCellToEnd());
    EXPECT_EQ(v->numOfCell, 21);
    // Row 20 is 100 high: everything moves up 105 and the content shows its bottom.
    EXPECT_FLOAT_EQ(v->CellAtIndex(20)->rect()->anchoredPosition().y, 0);
    EXPECT_FLOAT_EQ(v->CellAtIndex(19)->rect()->anchoredPosition().y, 105);
    EXPECT_FLOAT_EQ(v->content->anchoredPosition().y, 0);
    EXPECT_FLOAT_EQ(v->content->rect().height, 405);
}

TEST_F(UnfixedTableViewTest, RowsAppendedWhileAwayComeInWithoutMovingTheRowsOnScreen) {
    UnfixedTableView* v = Make(CreateSequence::BottomToTop, 20);
    ScrollTo(v, -100);
    Frames(1);
    ASSERT_EQ(v->CellAtIndex(19), nullptr);
    EXPECT_FALSE(v->AddCellToEnd()) << "the end is off screen: only counted";
    EXPECT_FALSE(v->AddCellToEnd());
    EXPECT_EQ(v->numOfCell, 22);
    // resizeIndex marks the first row that is counted but not laid out. The second append leaves
    // it at 20, and -1 means no row is waiting.
    EXPECT_EQ(v->resizeIndex, 20);
    auto* row17 = v->CellAtIndex(17);
    const auto screenY = [&](TableViewCell* c) { return c->rect()->GetWorldCorners()[0].y; };
    const float before = screenY(row17);
    // The content starts at -100, so a row that keeps its place inside it has moved y + 100 on
    // screen: 40 at y = -60.
    for (float y = -80; y <= 0; y += 20) {
        ScrollTo(v, std::min(y, 0.0f));
        Frames(1);
        if (v->CellAtIndex(17)) {
            EXPECT_NEAR(screenY(row17), before + (y + 100), 0.01f);
        }
    }
    ScrollTo(v, 0);
    EXPECT_EQ(v->resizeIndex, 20) << "the end of the content shows row 19";
    // Pulling past the end lays the counted rows out below it; everything moves up by their
    // height while the content moves down as much, so nothing jumps on screen.
    TableViewCell* row19 = v->CellAtIndex(19);
    ASSERT_NE(row19, nullptr);
    const float at19 = screenY(row19);
    ScrollTo(v, 10);
    EXPECT_EQ(v->resizeIndex, -1);
    ASSERT_NE(v->CellAtIndex(21), nullptr);
    EXPECT_FLOAT_EQ(v->CellAtIndex(21)->rect()->anchoredPosition().y, 0);
    EXPECT_FLOAT_EQ(v->CellAtIndex(20)->rect()->anchoredPosition().y, 55);
    // Row 21 takes 50 + 5 and row 20 takes 100 + 5, together 160. The content drops from 10 to
    // -150, so row 19 rises on screen only by the 10 just scrolled.
    EXPECT_FLOAT_EQ(v->content->anchoredPosition().y, 10 - 160);
    EXPECT_NEAR(screenY(row19), at19 + 10, 0.01f);
    ScrollTo(v, 0);
    EXPECT_TRUE(v->AddCellToEnd()) << "at the end again";
}

TEST_F(UnfixedTableViewTest, ShortListsAlignToTheTopUntilTheyOverflow) {
    UnfixedTableView* v = Make(CreateSequence::BottomToTop, 2);
    // 1 (75) and 0 (50): 135 laid out, moved up by 300 - 135.
    EXPECT_TRUE(v->forceAlignTop);
    EXPECT_THAT(Rows(*v), ElementsAre(Row{0, 80 + 165}, Row{1, 165}));
    EXPECT_TRUE(v->AddCellToEnd());  // row 2, 100 high, under row 1
    EXPECT_FLOAT_EQ(v->CellAtIndex(2)->rect()->anchoredPosition().y, 165 - 100 - 5);
    EXPECT_TRUE(v->forceAlignTop);
    EXPECT_TRUE(v->AddCellToEnd());  // row 3 (50) at 5: still inside
    EXPECT_TRUE(v->AddCellToEnd());  // row 4 (75) at -75: overflows by 75
    EXPECT_FALSE(v->forceAlignTop);
    // The overflow goes back into the content: row 4 rises from -75 to 0, the other rows move up
    // as much, and the height becomes 300 + 75.
    EXPECT_FLOAT_EQ(v->CellAtIndex(4)->rect()->anchoredPosition().y, 0);
    EXPECT_FLOAT_EQ(v->content->rect().height, 375);
}

TEST_F(UnfixedTableViewTest, AnEmptyListTakesItsFirstRowAtTheRightEnd) {
    UnfixedTableView* down = Make(CreateSequence::TopToBottom, 0);
    EXPECT_TRUE(down->mCellsUsed.empty());
    EXPECT_TRUE(down->AddCellToEnd());
    // An appended first row sits one padding below the top, unlike row 0 of a reload, which starts
    // at 0.
    EXPECT_FLOAT_EQ(down->CellAtIndex(0)->rect()->anchoredPosition().y, -5);

    UnfixedTableView* up = Make(CreateSequence::BottomToTop, 0);
    EXPECT_TRUE(up->forceAlignTop);
    up->cellsOffset = {0, 10};
    EXPECT_TRUE(up->AddCellToEnd());
    // Measured from the bottom, the row's lower edge is the viewport height less the top offset
    // and the row: 240.
    EXPECT_FLOAT_EQ(up->CellAtIndex(0)->rect()->anchoredPosition().y, 300 - 10 - 50);
}

TEST_F(UnfixedTableViewTest, ATopDownListFillsDownwardsAsItScrolls) {
    UnfixedTableView* v = Make(CreateSequence::TopToBottom, 20);
    // 0 (50) at 0, 1 (75) at -55, 2 (100) at -135, 3 (50) at -240: 295 laid out, 4 (75) at -295.
    EXPECT_THAT(Rows(*v),
                ElementsAre(Row{0, 0}, Row{1, -55}, Row{2, -135}, Row{3, -240}, Row{4, -295}));
    // The window becomes 200..500. Row 4 ends at 370, row 5 runs from 375 to 475 and row 6 starts
    // at 480, so row 6 is the last one needed.
    ScrollTo(v, 200);
    Frames(1);
    EXPECT_EQ(v->CellAtIndex(0), nullptr) << "scrolled out";
    ASSERT_NE(v->CellAtIndex(6), nullptr);
    EXPECT_FLOAT_EQ(v->CellAtIndex(6)->rect()->anchoredPosition().y, -480);
}

TEST_F(UnfixedTableViewTest, NoRowInTheWindowIsEverParked) {
    UnfixedTableView* v = Make(CreateSequence::TopToBottom, 40);
    // Down and back up, so the cells in use are in no order of rows.
    for (float y : {300.0f, 900.0f, 1500.0f, 700.0f, 100.0f, 420.0f, 60.0f}) {
        ScrollTo(v, y);
        Frames(1);
        for (const auto& c : v->mCellsUsed) {
            const float top = -c->rect()->anchoredPosition().y;
            EXPECT_GT(top, -1000) << "a parked cell is in use";
        }
        // Every laid-out row that meets the window has its cell.
        std::vector<int> rows;
        for (const auto& c : v->mCellsUsed) rows.push_back(c->index);
        std::sort(rows.begin(), rows.end());
        // Neighbours must differ by exactly one, which rules out both a gap and two cells holding
        // the same row.
        for (size_t i = 0; i + 1 < rows.size(); ++i) EXPECT_EQ(rows[i] + 1, rows[i + 1]) << y;
        // The rows in use cover the whole window.
        float first = 1e9f, last = -1e9f;
        for (const auto& c : v->mCellsUsed) {
            const float top = -c->rect()->anchoredPosition().y;
            first = std::min(first, top);
            last = std::max(last, top + c->GetHeight());
        }
        EXPECT_LE(first, v->viewStart + 0.01f) << y;
        // Nothing can follow the final row, so the lower edge is checked only when more rows
        // remain. Reading back() relies on at least one cell staying in use.
        if (rows.back() + 1 < v->numOfCell) {
            // The window may end in the gap after a row: row 4 ends at 370 and row 5 starts at
            // 375, so a window ending at 373 is still covered.
            EXPECT_GE(last + v->padding, v->viewEnd - 0.01f) << y;
        }
    }
}

TEST_F(UnfixedTableViewTest, OneCellAlwaysStaysInUse) {
    UnfixedTableView* v = Make(CreateSequence::TopToBottom, 1);
    // Far beyond the single 50-high row, so no row meets the window and the cell has to be kept
    // regardless.
    ScrollTo(v, 5000);
    Frames(1);
    EXPECT_EQ(v->mCellsUsed.size(), 1u);
    UnfixedTableView* many = Make(CreateSequence::TopToBottom, 20);
    many->content->SetAnchoredPosition({0, 5000});
    // Calling the handler directly makes it deal with the whole jump in one go, past all 20 rows,
    // which take about 1575.
    many->OnPositionChanged();
    EXPECT_GE(many->mCellsUsed.size(), 1u);
}

TEST_F(UnfixedTableViewTest, RemovingAndRefillingRowsMovesTheirNeighbours) {
    UnfixedTableView* v = Make(CreateSequence::TopToBottom, 20);
    // Indices outside the list are ignored and leave the count alone.
    v->RemoveCell(25);
    v->RemoveCell(-1);
    EXPECT_EQ(v->numOfCell, 20);
    v->RemoveCell(1);  // 75 + 5 closes upwards
    EXPECT_EQ(v->numOfCell, 19);
    EXPECT_FLOAT_EQ(v->CellAtIndex(1)->rect()->anchoredPosition().y, -135 + 80) << "the old 2";
    auto* row2 = v->CellAtIndex(2);
    const float before = row2->rect()->anchoredPosition().y;
    v->cellCreateCall = [](UnfixedTableView*, TableViewCell* c) { c->SetHeight(200); };
    auto* row1 = v->CellAtIndex(1);
    const float h1 = row1->GetHeight();
    // The reload runs the new callback on this row alone. It grows from 100 to 200, so the row
    // below drops by 100, from -160 to -260.
    v->ReloadCell(1);
    EXPECT_FLOAT_EQ(row2->rect()->anchoredPosition().y, before - (200 - h1));

    UnfixedTableView* up = Make(CreateSequence::BottomToTop, 20);
    const float y16 = up->CellAtIndex(16)->rect()->anchoredPosition().y;
    up->RemoveCell(18);  // 50 + 5: the rows above come down
    EXPECT_EQ(up->numOfCell, 19);
    // Row 16 goes from 240 to 185, while the row below the gap keeps its place at 0 and only
    // changes its number.
    EXPECT_FLOAT_EQ(up->CellAtIndex(16)->rect()->anchoredPosition().y, y16 - 55);
    EXPECT_EQ(up->CellAtIndex(18)->rect()->anchoredPosition().y, 0) << "the old 19, renumbered";
}

TEST_F(UnfixedTableViewTest, ARowRemovedOffScreenStillRenumbersTheRowsAfterIt) {
    UnfixedTableView* v = Make(CreateSequence::BottomToTop, 20);
    TableViewCell* last = v->CellAtIndex(19);
    // Row 0 has no cell, as only 16 to 19 are laid out, yet each of those must count down by one.
    // The same cell object then answers to 18.
    v->RemoveCell(0);
    EXPECT_EQ(last->index, 18);
    EXPECT_EQ(v->GetBottomCell(), last);
}

TEST_F(UnfixedTableViewTest, AMissingTemplateEndsTheReloadWithALine) {
    UnfixedTableView* v = Make(CreateSequence::TopToBottom, 3);
    // With neither a template nor an asset path the reload has nothing to build cells from, and
    // the three rows laid out earlier are gone as well.
    v->cellTemp = {};
    v->cellAssetPath.clear();
    v->ReloadData();
    EXPECT_TRUE(log.Contains(" not exist!!!"));
    EXPECT_TRUE(v->mCellsUsed.empty());
}

TEST_F(UnfixedTableViewTest, RefreshCallsReachOnlyTheRowsOnScreen) {
    UnfixedTableView* v = Make(CreateSequence::TopToBottom, 20);
    std::vector<int> refreshed;
    v->cellRefreshCall = [&](UnfixedTableView*, TableViewCell* c) {
        refreshed.push_back(c->index);
    };
    v->RefreshCell(2);
    v->RefreshCell(15);
    v->RefreshAllCell();
    // Row 2 comes from the single refresh and 0 to 4 from the full one, in row order. Row 15 has
    // no cell, so its refresh neither calls back nor creates one.
    EXPECT_THAT(refreshed, ElementsAre(2, 0, 1, 2, 3, 4));
    EXPECT_EQ(v->CellAtIndex(15), nullptr);
    EXPECT_EQ(v->GetViewSize(), (engine::Vector2{300, 300}));
}

}  // namespace
}  // namespace corva::testing
