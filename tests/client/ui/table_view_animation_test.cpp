// The list view's cell animations: slide-in timings, the clip intro's delays, the pop-in and
// the reveal sequences, and what disabling the view ends.

#include <gmock/gmock.h>

#include <algorithm>

#include "client/ui/table_view.h"
#include "engine/anim/legacy_animation.h"
#include "engine/assets/asset.h"
#include "engine/assets/clips.h"
#include "list_fixture.h"

namespace corva::testing {
namespace {

using engine::Vector2;
using engine::Vector3;
using ::testing::ElementsAre;
using ui::TableView;
using ui::TableViewCell;

// Runs the list's cell animations frame by frame and checks tween lengths, callbacks and where the
// cells end up. The tests build a view and reload it first, because the animations work on cells
// that are already shown. Durations lists the lengths of the cell tweens in the order the view
// holds them, which the slide-in test reads as cell order.
class TableViewAnimationTest : public ListTest {
  protected:
    static std::vector<float> Durations(const TableView& t) {
        std::vector<float> out;
        for (const auto& tw : t.cellAnimTweeners) out.push_back(tw.Duration());
        return out;
    }
};

TEST_F(TableViewAnimationTest, TheSlideInStaggersByColumnAndRow) {
    TableView* v = MakeView(false, {300, 500}, {300, 100}, 10);
    v->ReloadData();
    v->DoCellsAnimation();
    auto d = Durations(*v);
    // Rows are 105 apart, 100 high with a gap of 5, so a 500 high view shows five of them, the
    // last one cut off.
    ASSERT_EQ(d.size(), 5u);
    EXPECT_NEAR(d[0], 0.3f, 1e-5f);
    // In a vertical list the first two rows share the shortest time and the next ones take 0.1 s
    // more each. In the horizontal list below, the second cell is already slower.
    EXPECT_NEAR(d[1], 0.3f, 1e-5f);
    EXPECT_NEAR(d[2], 0.4f, 1e-5f);
    EXPECT_NEAR(d[3], 0.5f, 1e-5f);
    EXPECT_EQ(v->CellAtIndex(1)->rect()->anchoredPosition(), (Vector2{300, -105}))
        << "starts one viewport width to the right";
    Frames(40);
    EXPECT_EQ(v->CellAtIndex(1)->rect()->anchoredPosition(), (Vector2{0, -105}));

    TableView* h = MakeView(true, {500, 100}, {100, 100}, 10);
    h->ReloadData();
    h->DoCellsAnimation();
    d = Durations(*h);
    // ASSERT guards the three reads by index that follow.
    ASSERT_GE(d.size(), 3u);
    EXPECT_NEAR(d[0], 0.3f, 1e-5f);
    EXPECT_NEAR(d[1], 0.4f, 1e-5f);
    EXPECT_NEAR(d[2], 0.5f, 1e-5f);
}

TEST_F(TableViewAnimationTest, AReloadPlaysTheEntryAsManyTimesAsAsked) {
    TableView* v = MakeView(false, {300, 500}, {300, 100}, 10);
    v->animationCount = 1;
    v->startFadeValue = 0.5f;
    v->ReloadData();
    EXPECT_EQ(v->cellAnimTweeners.size(), 5u);
    // The reload used up the one entry it was allowed, so the next reload shows its cells without
    // one.
    EXPECT_EQ(v->animationCount, 0);
    EXPECT_FLOAT_EQ(v->CellAtIndex(0)->canvasGroup()->alpha, 0.5f);
    EXPECT_TRUE(v->tweenerFade);
    Frames(40);
    EXPECT_FLOAT_EQ(v->CellAtIndex(0)->canvasGroup()->alpha, 1);
    EXPECT_FALSE(v->tweenerFade);
    // Finished tweens may still be in the list, so the active ones are counted instead of taking
    // its size.
    auto running = [&] {
        return std::count_if(v->cellAnimTweeners.begin(), v->cellAnimTweeners.end(),
                             [](const auto& tw) { return tw.IsActive(); });
    };
    v->ReloadData();
    EXPECT_EQ(running(), 0) << "the count is used up";
    // The switch is static, so it is shared between views and not held by v, and it holds back
    // even a direct call.
    TableView::disableAllAnimatoin = true;
    v->DoCellsAnimation();
    EXPECT_EQ(running(), 0);
}

TEST_F(TableViewAnimationTest, TheClipIntroStartsEachCellsClipAfterItsDelay) {
    TableView* v = MakeView(false, {300, 500}, {300, 100}, 10);
    auto* clip = engine::NewAsset<engine::AnimationClip>("Intro");
    clip->length = 0.5f;
    // The clip goes on the template before the reload, so the cells made from it have an Animation
    // of their own.
    v->CellTemplate()->gameObject()->AddComponent<engine::Animation>()->AddClip(clip);
    // A clip name makes DoCellsAnimation play that clip on each cell instead of sliding the cells
    // in.
    v->aniName = "Intro";
    v->ReloadData();
    v->DoCellsAnimation();
    auto anim = [&](int i) {
        return v->CellAtIndex(i)->gameObject()->GetComponent<engine::Animation>();
    };
    // Kept as a pointer because the scroll below could give index 1 to another cell, and the step
    // has to stay with this one.
    TableViewCell* cell1 = v->CellAtIndex(1);
    EXPECT_FLOAT_EQ(cell1->canvasGroup()->alpha, 0) << "hidden until its step";
    Frames(6, 0.02f);  // 0.12 s
    EXPECT_TRUE(anim(0)->IsPlaying("Intro"));
    EXPECT_FALSE(anim(1)->isPlaying());
    // Scrolling meanwhile does not hand a step to another cell.
    ScrollTo(v, {0, 500.5f});
    Frames(5, 0.02f);  // 0.24 s
    EXPECT_TRUE(cell1->gameObject()->GetComponent<engine::Animation>()->IsPlaying("Intro"));
    EXPECT_FALSE(anim(2)->isPlaying());
    Frames(4, 0.02f);  // 0.32 s
    EXPECT_TRUE(anim(2)->IsPlaying("Intro"));
    Frames(20);
    EXPECT_TRUE(v->delayedTweenMap.empty());

    // A reload kills what is pending and brings the intro to its end.
    v->DoCellsAnimation();
    // Confirms that steps are waiting. Otherwise the empty map after the reload would prove
    // nothing.
    EXPECT_FALSE(v->delayedTweenMap.empty());
    v->ReloadData();
    EXPECT_TRUE(v->delayedTweenMap.empty());
    EXPECT_FALSE(anim(0)->isPlaying());
    EXPECT_GE(anim(0)->sampleCount(), 1);
}

TEST_F(TableViewAnimationTest, DisablingTheViewEndsItsTweensAndPendingSteps) {
    TableView* v = MakeView(false, {300, 500}, {300, 100}, 10);
    auto* clip = engine::NewAsset<engine::AnimationClip>("Intro");
    v->CellTemplate()->gameObject()->AddComponent<engine::Animation>()->AddClip(clip);
    v->ReloadData();
    v->DoCellsAnimation();  // slide-in
    // The slide-in and this scroll start while no clip name is set. The name is set afterwards, so
    // the second call adds clip steps, and disabling the view has to deal with three kinds of
    // work.
    v->SetPositionByIndexWithAnimation(4, 0, 1);
    v->aniName = "Intro";
    v->DoCellsAnimation();  // clip intro
    ASSERT_FALSE(v->delayedTweenMap.empty());
    v->gameObject()->SetActive(false);
    EXPECT_TRUE(v->cellAnimTweeners.empty());
    EXPECT_FALSE(v->scrollTweener);
    // The scroll jumps to its end instead of stopping halfway: 500 is the content's position at
    // the top of the list, and four rows of 105 make 420.
    EXPECT_FLOAT_EQ(v->content->anchoredPosition().y, 500 + 420) << "the scroll completed";
    EXPECT_TRUE(v->delayedTweenMap.empty());
    // Gives a step that had survived the time to start its clip.
    Frames(30);
    for (const auto& c : v->mCellsUsed)
        EXPECT_FALSE(c->gameObject()->GetComponent<engine::Animation>()->isPlaying());
}

TEST_F(TableViewAnimationTest, APopInOverAWhollyShownListPopsEachCellAndStops) {
    TableView* v = MakeView(false, {300, 500}, {300, 100}, 3);
    v->ReloadData();
    std::vector<int> popped;
    v->moveCellCall = [&](TableView*, TableViewCell* c) { popped.push_back(c->index); };
    v->DoCellsMoveInAnimation();
    // The pop-in scales the cell's first child and not the cell, so the layout of the rows is
    // untouched while the content is hidden.
    EXPECT_EQ(v->CellAtIndex(2)->transform()->GetChild(0)->localScale(), (Vector3{0, 0, 1}));
    Frames(10, 0.05f);
    EXPECT_EQ(v->CellAtIndex(0)->transform()->GetChild(0)->localScale(), Vector3::one());
    Frames(20, 0.05f);
    EXPECT_THAT(popped, ElementsAre(0, 1, 2));
    EXPECT_FALSE(v->isStartMove);
    // Three rows take up 315 of the 500, so there is nothing further down to scroll to.
    EXPECT_FALSE(v->scrollTweener) << "no scroll";
}

TEST_F(TableViewAnimationTest, APopInScrollsOnToTheCellsBelow) {
    TableView* v = MakeView(false, {300, 500}, {300, 100}, 10);
    v->ReloadData();
    std::vector<int> popped;
    v->moveCellCall = [&](TableView*, TableViewCell* c) { popped.push_back(c->index); };
    v->DoCellsMoveInAnimation();
    Frames(100, 0.05f);
    // Five rows are in view at the start and the others come in as the list scrolls. Each index
    // appears once, so a row that stays in view is not popped again.
    EXPECT_THAT(popped, ElementsAre(0, 1, 2, 3, 4, 5, 6, 7, 8, 9));
    EXPECT_FALSE(v->isStartMove);
    // A cell left at zero scale would be an invisible row, so the cells in use at the end are
    // checked too.
    for (const auto& c : v->mCellsUsed)
        EXPECT_EQ(c->transform()->GetChild(0)->localScale(), Vector3::one()) << c->index;
}

TEST_F(TableViewAnimationTest, ARevealFliesEachShownCellInOrderThenFinishesOnce) {
    TableView* v = MakeView(false, {300, 500}, {300, 100}, 4);
    v->ReloadData();
    std::vector<std::string> calls;
    std::vector<float> flights;
    v->PlayGachaAnimation(
        0, 0.5f, {0, 0, 0}, {100, 100, 0},
        [&](TableView* t, TableViewCell* c) {
            calls.push_back("start " + std::to_string(c->index));
            flights.push_back(t->_gachaDuration);
        },
        [&](TableView*, TableViewCell* c) { calls.push_back("end " + std::to_string(c->index)); },
        [&] { calls.push_back("done"); });
    // The last cell is hidden as soon as the call returns, well before its own flight.
    EXPECT_EQ(v->CellAtIndex(3)->transform()->GetChild(0)->localScale(), (Vector3{0, 0, 0}));
    // A flight takes 0.5 x 0.572 x 3 = 0.858 s, so four of them need about 3.4 s of the 4 s run
    // here.
    Frames(200, 0.02f);
    // The strict alternation shows that one flight ends before the next one starts, and that the
    // final callback comes once, after the last end.
    EXPECT_THAT(calls, ElementsAre("start 0", "end 0", "start 1", "end 1", "start 2", "end 2",
                                   "start 3", "end 3", "done"));
    EXPECT_FALSE(v->_isPlay);
    // Every flight lasted baseDuration x 0.572 x 3 (read at the next start).
    for (size_t i = 1; i < flights.size(); ++i) EXPECT_NEAR(flights[i], 0.5f * 0.572f * 3, 1e-5f);
    auto* body = v->CellAtIndex(2)->transform()->GetChild(0);
    EXPECT_EQ(body->localScale(), Vector3::one());
    // The slot is the middle of a 300 x 100 cell measured from its top left corner, hence 150
    // across and 50 down.
    EXPECT_EQ(body->localPosition(), (Vector3{150, -50, 0})) << "landed in its slot";
}

TEST_F(TableViewAnimationTest, ARevealWithAnimationsOffOnlyFinishes) {
    TableView* v = MakeView(false, {300, 500}, {300, 100}, 4);
    v->ReloadData();
    v->enableAnimation = false;
    std::vector<std::string> calls;
    v->PlayGachaAnimation(
        0, 0.5f, {}, {}, [&](TableView*, TableViewCell*) { calls.push_back("start"); },
        [&](TableView*, TableViewCell*) { calls.push_back("end"); },
        [&] { calls.push_back("done"); });
    Frames(20);
    // The final callback still comes, so a caller waiting for it can go on even though no cell
    // flew.
    EXPECT_THAT(calls, ElementsAre("done"));
}

TEST_F(TableViewAnimationTest, AStoppedRevealWaitsForItsResume) {
    TableView* v = MakeView(false, {300, 500}, {300, 100}, 3);
    v->ReloadData();
    int ends = 0, done = 0;
    v->PlayGachaAnimation(
        0, 0.2f, {}, {10, 10, 0}, nullptr, [&](TableView*, TableViewCell*) { ++ends; },
        [&] { ++done; });
    // The first flight is already under way when the stop arrives, so the stop takes effect before
    // cell 1.
    v->StopGachaAnimation();
    EXPECT_TRUE(v->_isStop);
    // Two seconds would be enough for all three flights at 0.2 x 0.572 x 3 = 0.343 s each, so a
    // count of 1 shows that the reveal is really waiting.
    Frames(100, 0.02f);
    EXPECT_EQ(ends, 1) << "the flight under way ends; the next waits";
    v->ResumeGachaAnimation(true);  // skips cell 1
    Frames(100, 0.02f);
    // With cell 1 skipped, just cell 2 flies after the resume, which makes two ends in all.
    EXPECT_EQ(ends, 2);
    EXPECT_EQ(done, 1);
}

TEST_F(TableViewAnimationTest, AskingWhetherACellIsInViewLeavesARunningScrollAlone) {
    TableView* v = MakeView(false, {300, 500}, {300, 100}, 10);
    v->ReloadData();
    v->SetPositionByIndexWithAnimation(5, 0, 0.5f);
    // The query must not overwrite this target while the scroll is using it, or the list would end
    // up at another row.
    const Vector2 to = v->scrollToPoint;
    Frames(5);
    EXPECT_FALSE(v->IsCellFullInView(9));
    EXPECT_EQ(v->scrollToPoint, to);
    Frames(30);
    // Five rows of 105 below the top position of 500, so the scroll arrived where it was first
    // sent.
    EXPECT_FLOAT_EQ(v->content->anchoredPosition().y, 500 + 525);
    EXPECT_THAT(v->mIndices, ElementsAre(5, 6, 7, 8, 9));
}

}  // namespace
}  // namespace corva::testing
