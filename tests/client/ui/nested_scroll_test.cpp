// Drags in nested scroll views: the first movement decides which view owns the whole drag,
// and the overlay that forwards pointer events to what lies beneath it.

#include <gmock/gmock.h>

#include "client/ui/nested_scroll.h"
#include "list_fixture.h"

namespace corva::testing {
namespace {

using engine::PointerEventData;
using engine::Vector2;
using ui::NestedTableView;
using ui::TableView;

// Puts a horizontal strip inside a vertical list and sends hand-made drag events to it, to see
// which of the two views takes a drag. SetUpNest has to run before Drag, which goes through the
// nested component created there. Drag notes in duringOuter and duringInner which view was enabled
// while the drag was under way, and the list's begin and end actions add to outerBegins and
// outerEnds. Nothing resets these counters between drags, so a test with several drags compares
// running totals.
class NestedScrollTest : public ListTest {
  protected:
    // A vertical list 300 x 500 of 100-high rows; in row 0 a horizontal strip, 300 wide, whose
    // content is 1000 wide.
    void SetUpNest(bool innerVertical = false) {
        outer = MakeView(false, {300, 500}, {300, 100}, 10);
        // Unrestricted movement lets the content follow the pointer past its bounds, so a list
        // still at its top moves whichever way it is dragged.
        outer->movementType = engine::ScrollRect::MovementType::Unrestricted;
        // CellAtIndex(0) is dereferenced next to give the strip its parent, so the reload must
        // have made the rows by then.
        outer->ReloadData();
        auto* row = outer->CellAtIndex(0)->gameObject();
        auto* stripGo = Child("Strip", row, {}, {300, 100});
        auto* stripContent = Child("StripContent", stripGo, {}, {1000, 100});
        strip = stripGo->AddComponent<engine::ScrollRect>();
        strip->content = engine::Ref<engine::RectTransform>(Rt(stripContent));
        strip->horizontal = !innerVertical;
        strip->vertical = innerVertical;
        strip->movementType = engine::ScrollRect::MovementType::Unrestricted;
        // Without inertia the strip stops when the drag does, so a position read afterwards can be
        // compared exactly later on.
        strip->inertia = false;
        nested = stripGo->AddComponent<NestedTableView>();
        // Names the axis the inner view keeps for itself: true for mostly vertical drags, false
        // for mostly horizontal ones. Drags along the other axis go to the outer list.
        nested->thisIsUpAndDown = innerVertical;
        Frames(1);
        outer->beginDragAction = [this] { ++outerBegins; };
        outer->endDragAction = [this] { ++outerEnds; };
    }
    // A drag from the screen centre whose first movement is `first`, then `more`.
    void Drag(Vector2 first, Vector2 more) {
        PointerEventData e(es);
        e.position = {640, 360};
        e.pressPosition = e.position;
        // The first movement goes into both delta and position, so the two agree: {10, 3} takes
        // the pointer from {640, 360} to {650, 363}, and a following {40, 20} takes it to {690,
        // 383}.
        e.delta = first;
        e.position = e.position + first;
        nested->OnBeginDrag(e);
        // Read between the begin and the end, because both views are enabled again once the drag
        // is over and the choice would no longer show.
        duringOuter = outer->enabled();
        duringInner = strip->enabled();
        e.delta = more;
        e.position = e.position + more;
        nested->OnDrag(e);
        nested->OnEndDrag(e);
    }

    TableView* outer = nullptr;
    engine::ScrollRect* strip = nullptr;
    NestedTableView* nested = nullptr;
    int outerBegins = 0;
    int outerEnds = 0;
    bool duringOuter = true;
    bool duringInner = true;
};

TEST_F(NestedScrollTest, TheFirstMovementGivesTheWholeDragToOneView) {
    SetUpNest();
    EXPECT_EQ(nested->tableViewRoot.get(), outer);
    EXPECT_EQ(nested->thisScrollRect.get(), strip);
    const Vector2 outerAt = outer->content->anchoredPosition();
    const Vector2 stripAt = strip->content->anchoredPosition();

    Drag({10, 3}, {40, 20});  // along the strip
    EXPECT_FALSE(duringOuter);
    EXPECT_TRUE(duringInner);
    EXPECT_NE(strip->content->anchoredPosition().x, stripAt.x);
    EXPECT_EQ(outer->content->anchoredPosition(), outerAt);
    EXPECT_EQ(outerBegins, 0);
    EXPECT_TRUE(outer->enabled() && strip->enabled()) << "both enabled after the drag";

    // The first drag moved the strip, so a fresh position is needed here. The list has not moved
    // yet, so outerAt still serves.
    const Vector2 stripNow = strip->content->anchoredPosition();
    Drag({3, 10}, {20, 40});  // across it: the list's
    EXPECT_TRUE(duringOuter);
    EXPECT_FALSE(duringInner);
    EXPECT_EQ(strip->content->anchoredPosition(), stripNow);
    EXPECT_NE(outer->content->anchoredPosition().y, outerAt.y);
    EXPECT_EQ(outerBegins, 1);
    EXPECT_EQ(outerEnds, 1);
    EXPECT_TRUE(outer->enabled() && strip->enabled());

    Drag({5, 5}, {0, 10});  // a diagonal start counts as vertical
    // With 5 against 5 neither axis leads and the tie goes to the list, whose begin count rises
    // from 1 to 2.
    EXPECT_TRUE(duringOuter);
    EXPECT_EQ(outerBegins, 2);
}

TEST_F(NestedScrollTest, AnInnerVerticalViewOwnsVerticalDrags) {
    SetUpNest(true);
    // Both views scroll vertically here, so the choice follows the inner view's axis and not the
    // list's: {3, 10} stays inside, while the sideways {10, 3} goes to the list although it is a
    // vertical one.
    Drag({3, 10}, {0, 30});
    EXPECT_FALSE(duringOuter);
    EXPECT_EQ(outerBegins, 0);
    Drag({10, 3}, {30, 0});
    EXPECT_TRUE(duringOuter);
    EXPECT_EQ(outerBegins, 1);
}

TEST_F(NestedScrollTest, AnOuterListThatIsNotInteractableMovesNothing) {
    SetUpNest();
    outer->interactable = false;
    const Vector2 at = outer->content->anchoredPosition();
    // A mostly vertical start, which the list would take if it were interactable.
    Drag({3, 10}, {20, 40});
    EXPECT_EQ(outer->content->anchoredPosition(), at);
    // The counters only go up, so a sum of zero means that neither action ran.
    EXPECT_EQ(outerBegins + outerEnds, 0);
}

TEST_F(NestedScrollTest, AListInsideAListFindsTheOuterOne) {
    TableView* big = MakeView(false, {300, 500}, {300, 200}, 3);
    big->ReloadData();
    auto* row = big->CellAtIndex(0)->gameObject();
    auto* innerGo = Child("Inner", row, {}, {300, 200});
    auto* innerViewport = Child("InnerViewport", innerGo, {}, {300, 200});
    auto* innerContent = Child("InnerContent", innerViewport, {}, {300, 200});
    // This list sits on the same object as the nested component, so the search for the outer list
    // has to pass over it and carry on to the parents.
    auto* inner = innerGo->AddComponent<TableView>();
    inner->content = engine::Ref<engine::RectTransform>(Rt(innerContent));
    inner->viewport = engine::Ref<engine::RectTransform>(Rt(innerViewport));
    auto* n = innerGo->AddComponent<NestedTableView>();
    // No frame has run since AddComponent, so both references have to be available straight away.
    EXPECT_EQ(n->thisScrollRect.get(), inner);
    EXPECT_EQ(n->tableViewRoot.get(), big);
    // An explicit root replaces the one found by the search, even when it is the view on the
    // component's own object.
    n->SetTableViewRoot(inner);
    EXPECT_EQ(n->tableViewRoot.get(), inner);
}

TEST_F(NestedScrollTest, ANestedScrollViewInARecyclingListGivesItTheSidewaysDrags) {
    auto* listGo = Child("Pager", canvasGo, {}, {300, 500});
    auto* pagerScroll = listGo->AddComponent<engine::ScrollRect>();
    auto* list = listGo->AddComponent<engine::RecyclingListView>();
    auto* pageGo = Child("Page", listGo, {}, {300, 500});
    auto* pageScroll = pageGo->AddComponent<engine::ScrollRect>();
    auto* n = pageGo->AddComponent<ui::NestedScrollRect>();
    // The list and a scroll rect share one object. The nested view reports the list as its
    // partner, and the scroll rect is reached through list->scrollRect.
    EXPECT_EQ(n->anotherScrollRect.get(), list);
    EXPECT_EQ(list->scrollRect.get(), pagerScroll);
    EXPECT_EQ(n->thisScrollRect.get(), pageScroll);
    PointerEventData e(es);
    // The position is left alone because delta decides: 10 against 2 is sideways, so the page's
    // own scroll is switched off until the drag ends.
    e.delta = {10, 2};
    n->OnBeginDrag(e);
    EXPECT_FALSE(pageScroll->enabled());
    n->OnDrag(e);
    n->OnEndDrag(e);
    EXPECT_EQ(list->beginDrags + list->drags + list->endDrags, 3);
    EXPECT_TRUE(pageScroll->enabled() && pagerScroll->enabled());
    e.delta = {2, 10};
    n->OnBeginDrag(e);
    EXPECT_FALSE(pagerScroll->enabled());
    n->OnDrag(e);
    n->OnEndDrag(e);
    EXPECT_EQ(list->drags, 1) << "vertical drags stay with the page";
    n->SetScrollRectRoot(nullptr, true);
    // The argument is the plain scroll rect, yet the partner ends up as the list that shares its
    // object.
    n->SetScrollRectRoot(pagerScroll, false);
    EXPECT_EQ(n->anotherScrollRect.get(), list);
}

struct ClickCounter : engine::Component, engine::IPointerClickHandler, engine::IPointerDownHandler {
    static constexpr std::string_view kTypeName = "ClickCounter";
    std::string_view TypeName() const override { return kTypeName; }
    void OnPointerClick(PointerEventData&) override { ++clicks; }
    void OnPointerDown(PointerEventData&) override { ++downs; }
    int clicks = 0;
    int downs = 0;
};

TEST_F(NestedScrollTest, TheOverlayPassesClicksToEverythingUnderIt) {
    auto* back = AddImage("Back", canvasGo, {}, {200, 200});
    auto* middle = AddImage("Middle", canvasGo, {}, {200, 200});
    auto* front = AddImage("Front", canvasGo, {}, {200, 200});
    auto* b = back->gameObject()->AddComponent<ClickCounter>();
    auto* m = middle->gameObject()->AddComponent<ClickCounter>();
    auto* forward = front->gameObject()->AddComponent<ui::EventForward>();
    // A counter on the overlay's own object shows whether a forwarded click comes back to it.
    auto* f = front->gameObject()->AddComponent<ClickCounter>();
    PointerEventData e(es);
    e.position = {640, 360};
    std::vector<engine::RaycastResult> hits;
    es->RaycastAll(e, hits);
    // ASSERT ends the test here if nothing was hit, since front() on an empty vector is undefined.
    ASSERT_EQ(hits.size(), 3u);
    e.pointerCurrentRaycast = hits.front();
    forward->OnPointerClick(e);
    forward->OnPointerDown(e);
    EXPECT_EQ(b->clicks, 1);
    EXPECT_EQ(m->clicks, 1);
    EXPECT_EQ(f->clicks, 0) << "not the front-most";
    EXPECT_EQ(b->downs + m->downs, 2);

    TableView* t = MakeView(false, {300, 500}, {300, 100}, 10);
    t->ReloadData();
    int begins = 0;
    t->beginDragAction = [&] { ++begins; };
    // The same event is sent before and after the target is set, so the final count of 1 comes
    // from the second begin alone.
    forward->OnBeginDrag(e);
    EXPECT_EQ(begins, 0) << "no target yet";
    forward->targetTableView = engine::Ref<TableView>(t);
    forward->OnBeginDrag(e);
    forward->OnDrag(e);
    forward->OnEndDrag(e);
    EXPECT_EQ(begins, 1);
}

}  // namespace
}  // namespace corva::testing
