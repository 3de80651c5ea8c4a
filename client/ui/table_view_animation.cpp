// The list view's cell animations: the slide-in entry, the clip intro, the pop-in sequence
// and the reveal that flies cells in along a curved path.

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

#include "client/scripting/game_helper.h"
#include "client/ui/table_view.h"
#include "client/units/bezier_path.h"
#include "engine/anim/legacy_animation.h"
#include "engine/core/log.h"
#include "engine/ui/canvas.h"

namespace corva::ui {

using engine::RectTransform;
using engine::Ref;
using engine::Transform;
using engine::Vector2;
using engine::Vector3;
using engine::tween::Tweens;

namespace {

// The animated part of a cell: its first child.
Transform* Animated(TableViewCell* cell) {
    // A null cell and a cell without children both give null; callers either skip such a cell or
    // treat its step as finished at once.
    Transform* t = cell ? cell->transform() : nullptr;
    return t && t->childCount() > 0 ? t->GetChild(0) : nullptr;
}

// The closures read and write through a Ref that they test on each call, so the getter falls back
// to a scale of one and the setter does nothing when the handle is empty. Ease and completion are
// left for the caller to chain.
engine::tween::Tween ScaleTo(Transform* t, Vector3 to, float duration) {
    Ref<Transform> h(t);
    return Tweens::To<Vector3>([h] { return h ? h->localScale() : Vector3::one(); },
                               [h](const Vector3& s) {
                                   if (h) h->SetLocalScale(s);
                               },
                               to, duration)
        .SetTarget(static_cast<const engine::Object*>(t));
}

}  // namespace

// ---- slide-in and clip intro ----

void TableView::DoCellsAnimation() {
    if (AnimationsOff()) return;
    Ref<TableView> self(this);
    // A set clip name chooses the clip mode, which only schedules Play calls and returns before
    // the tweened slide below.
    if (!aniName.empty()) {
        int column = 0;
        int row = 1;
        for (size_t k = 0; k < mCellsUsed.size(); ++k) {
            TableViewCell* cell = mCellsUsed[k].get();
            auto* anim = cell ? cell->gameObject()->GetComponent<engine::Animation>() : nullptr;
            // A cell that lacks the clip is skipped before it is hidden, so it stays visible and
            // does not advance the row and column counts.
            if (!anim || !anim->GetState(aniName)) continue;
            cell->SetVisible(false);
            // An offset within 0.1 of the top counts as the first row. In a single-column list
            // with offsets 0, -100 and -200, row * column gives 1, 2 and 3, so each clip starts
            // one aniIntervalTime after the previous one.
            if (OffsetFromIndex(cell->index).y < -0.1f) {
                column = 1;
                ++row;
            } else {
                ++column;
            }
            const float delay = startDelayTime + aniIntervalTime * static_cast<float>(row * column);
            const int place = static_cast<int>(k);
            // Each place in mCellsUsed has at most one pending call. Without the kill, an
            // overwritten entry could still fire and restart the clip.
            if (auto it = delayedTweenMap.find(place); it != delayedTweenMap.end())
                it->second.Kill();
            Ref<TableViewCell> target(cell);
            delayedTweenMap[place] =
                Tweens::DelayedCall(delay, [self, target, place] {
                    TableView* view = self.get();
                    TableViewCell* c = target.get();
                    if (!view) return;
                    // The entry goes before the cell is checked, so a call that has fired leaves
                    // no stale handle behind even when its cell is gone.
                    view->delayedTweenMap.erase(place);
                    if (!c) return;
                    c->SetVisible(true);
                    // The slot is worked out from the index the cell has when the call fires,
                    // which may differ from the one it had when the delay began.
                    if (RectTransform* r = c->rect())
                        r->SetAnchoredPosition(view->OffsetFromIndex(c->index));
                    if (auto* a = c->gameObject()->GetComponent<engine::Animation>())
                        a->Play(view->aniName);
                }).SetTarget(static_cast<const engine::Object*>(this));
        }
        return;
    }

    // Slides still running are completed before new ones are made, so two tweens do not write the
    // same cell's position.
    for (auto& t : cellAnimTweeners) t.Complete();
    cellAnimTweeners.clear();
    RectTransform* view = viewRect();
    const Vector2 vs = view ? view->rect().size() : Vector2{};
    // animationOffset is a fraction of the viewport, not a distance: (1, 0) with a 600 wide view
    // starts cells 600 units to the right. Without a viewport the offset is zero and cells start
    // in their slots.
    const Vector2 startOffset{animationOffset.x * vs.x, animationOffset.y * vs.y};
    int column = 1;
    int row = 1;
    for (auto& ref : mCellsUsed) {
        TableViewCell* cell = ref.get();
        RectTransform* r = cell ? cell->rect() : nullptr;
        if (!r) continue;
        const Vector2 p = OffsetFromIndex(cell->index);
        r->SetLocalScale(Vector3::one());
        r->SetAnchoredPosition(p + startOffset);
        if (p.y < -0.1f) {
            column = 1;
            ++row;
        } else {
            ++column;
        }
        // The slides all start together and the cascade comes from their lengths. Column starts at
        // 1 and is raised before use, so the first cell lasts two column times plus one row time;
        // the next one down a single column lasts one column time plus two row times.
        const float duration = animationColumnTime * static_cast<float>(column) +
                               animationRowTime * static_cast<float>(row);
        Ref<RectTransform> h(r);
        cellAnimTweeners.push_back(
            Tweens::To<Vector2>([h] { return h ? h->anchoredPosition() : Vector2{}; },
                                [h](const Vector2& v) {
                                    if (h) h->SetAnchoredPosition(v);
                                },
                                p, duration)
                .SetEase(ease, overshoot)
                .SetTarget(static_cast<const engine::Object*>(r)));
        if (auto* group = cell->gameObject()->GetComponent<engine::CanvasGroup>()) {
            group->alpha = startFadeValue;
            // A start value of 1 means no fade: alpha is still written, which resets a group left
            // transparent, but no tween is made.
            if (startFadeValue != 1) {
                const float fade = animationColumnFadeTime * static_cast<float>(column) +
                                   animationRowFadeTime * static_cast<float>(row);
                Ref<engine::CanvasGroup> g(group);
                tweenerFade = Tweens::To<float>([g] { return g ? g->alpha : 1.0f; },
                                                [g](const float& a) {
                                                    if (g) g->alpha = a;
                                                },
                                                1.0f, fade)
                                  .SetEase(easeFade)
                                  .SetTarget(static_cast<const engine::Object*>(group))
                                  .OnComplete([self] {
                                      if (TableView* v = self.get()) v->tweenerFade = {};
                                  });
            }
        }
    }
}

// Cancels what is waiting to start, namely the delayed clip calls and the timer for the next
// reveal flight. A revealCall_ of zero means that no timer is pending, so it is reset here and
// when the timer fires.
void TableView::KillDelayedSteps() {
    for (auto& [place, call] : delayedTweenMap) call.Kill();
    delayedTweenMap.clear();
    if (revealCall_) GameHelper::RemoveTimer(static_cast<int>(revealCall_));
    revealCall_ = 0;
}

void TableView::CompleteClipIntro() {
    if (aniName.empty()) return;
    for (auto& ref : mCellsUsed) {
        TableViewCell* cell = ref.get();
        auto* anim = cell ? cell->gameObject()->GetComponent<engine::Animation>() : nullptr;
        if (!anim || !anim->Play(aniName)) continue;
        // The clip lands on its last pose at once.
        if (engine::AnimationState* s = anim->GetState(aniName)) s->normalizedTime = 1;
        // Setting the time only moves the clip's clock; Sample writes that pose to the cell. Stop
        // comes last because it ends the playback that Sample draws on.
        anim->Sample();
        anim->Stop();
    }
}

// ---- pop-in ----

int TableView::LastRowPlace() const {
    // At least one cell per row is assumed, which keeps the division below from dividing by zero.
    const int perRow = std::max(numCellsPerRow, 1);
    const int used = static_cast<int>(mCellsUsed.size());
    // Rounds up, so a partly filled row counts. Ten used cells at four per row give (10 + 3) / 4 =
    // 3 rows, and the last row begins at place 8. With no used cells the result is negative, so
    // callers must clamp or range-check it.
    const int rows = (used + perRow - 1) / perRow;
    return perRow * (rows - 1);
}

// Starts a chain in which one cell pops at a time. All animated children are shrunk first, then
// each finished pop starts the next through _playCellAnimation.
void TableView::DoCellsMoveInAnimation() {
    if (AnimationsOff() || mCellsUsed.empty()) return;
    anIndex = 0;
    popping_ = true;
    // Cell indexes start at 0, so -1 marks that not even the first has popped.
    poppedIndex_ = -1;
    for (auto& ref : mCellsUsed)
        if (Transform* t = Animated(ref.get())) t->SetLocalScale({0, 0, 1});
    cellMove = mCellsUsed.front();
    _playCellAnimation();
}

void TableView::_playCellAnimation() {
    TableViewCell* cell = cellMove.get();
    if (!cell) return;
    Ref<TableView> self(this);
    // Runs after a cell has popped: it reports the cell, then moves to the next place or scrolls
    // further cells in. The tween callbacks keep copies of it because they run after this method
    // has returned.
    auto next = [self] {
        TableView* v = self.get();
        if (!v) return;
        TableViewCell* done = v->cellMove.get();
        // Progress is kept as a cell index, not as a place, because scrolling changes which cell
        // sits at which place. UpdateCellsStartAnimationPos uses it to find where to go on.
        if (done) v->poppedIndex_ = std::max(v->poppedIndex_, done->index);
        if (done && v->moveCellCall) v->Call("moveCellCall", [&] { v->moveCellCall(v, done); });
        v->cellMove = {};
        ++v->anIndex;
        if (v->anIndex < static_cast<int>(v->mCellsUsed.size())) {
            v->cellMove = v->mCellsUsed[static_cast<size_t>(v->anIndex)];
            v->_playCellAnimation();
        } else if (!v->mCellsUsed.empty()) {
            // With 20 cells and a last used index of 7, cell 8 is scrolled in and the chain waits
            // for the roll callback. With a last used index of 19 the pop-in is over and popping_
            // is cleared.
            const int last = v->mCellsUsed.back()->index;
            if (last + 1 >= v->numOfCell) v->popping_ = false;
            if (last + 1 < v->numOfCell) {
                v->isStartMove = true;
                // The callback is installed before the scroll is requested, so it is already in
                // place whenever the scroll ends.
                v->rollCellsCall = [self](int i) {
                    if (TableView* w = self.get()) w->DoCallAnimation(i);
                };
                v->SetPositionInViewByIndexWithAnimation(last + 1, 30, 0.1f);
            }
        }
    };
    // A cell with nothing to animate still goes through next, so it is reported and the chain does
    // not stall on it.
    Transform* t = Animated(cell);
    if (!t) {
        next();
        return;
    }
    Ref<Transform> h(t);
    // The pop overshoots to 1.5 and then settles at 1. Each half takes animationRowTime, so a
    // value of 0.1 makes a cell take 0.2 seconds before the next one begins.
    cellMoveTweener =
        ScaleTo(t, {1.5f, 1.5f, 1}, animationRowTime).SetEase(ease).OnComplete([self, h, next] {
            TableView* v = self.get();
            if (!v || !h) return;
            v->cellMoveTweener = {};
            v->tweenerOut = ScaleTo(h.get(), {1, 1, 1}, v->animationRowTime)
                                .SetEase(v->easeOut)
                                .OnComplete([self, next] {
                                    if (TableView* w = self.get()) {
                                        w->tweenerOut = {};
                                        next();
                                    }
                                });
        });
}

void TableView::UpdateCellsStartAnimationPos() {
    // Outside a pop-in, the animation restarts at the first cell of the last row.
    anIndex = LastRowPlace();
    if (popping_) {
        // A pop-in goes on from the first cell it has not popped: cells scrolled in before the
        // last row would otherwise stay hidden for good.
        anIndex = static_cast<int>(mCellsUsed.size());
        // If the highest popped index is 7 and the used cells run from 4 to 11, the search stops
        // at place 4, which holds cell 8. When no cell is left to pop, anIndex stays at the size,
        // so the loop below hides nothing and DoCallAnimation does nothing.
        for (size_t k = 0; k < mCellsUsed.size(); ++k)
            if (mCellsUsed[k]->index > poppedIndex_) {
                anIndex = static_cast<int>(k);
                break;
            }
    }
    // The clamp matters for an empty list, where LastRowPlace is negative and would turn into a
    // huge unsigned start.
    for (size_t k = static_cast<size_t>(std::max(anIndex, 0)); k < mCellsUsed.size(); ++k)
        if (Transform* t = Animated(mCellsUsed[k].get())) t->SetLocalScale({0, 0, 1});
}

// Takes up the pop-in after a scroll. The index passed in is ignored; the place to go on from is
// anIndex, which UpdateCellsStartAnimationPos sets.
void TableView::DoCallAnimation(int) {
    isStartMove = false;
    if (anIndex >= 0 && anIndex < static_cast<int>(mCellsUsed.size())) {
        cellMove = mCellsUsed[static_cast<size_t>(anIndex)];
        _playCellAnimation();
    }
}

// ---- reveal ----

void TableView::ClearReveal() {
    // This also drops the stored callbacks, so a caller that still has to report the end must copy
    // the finish callback first. A pending revealCall_ timer is not touched here.
    _isPlay = false;
    _isStop = false;
    _delay = 0;
    _baseDuration = 0;
    _bornPos = {};
    _bornBound = {};
    _gachaCellAnimationStart = {};
    _gachaCellAnimationFinished = {};
    _gachaAnimationFinished = {};
    _currentCellIndex = 0;
}

// Reveals the cell at _currentCellIndex and is called again for each one after it, with the stored
// arguments. One round runs from here through a timer to FlyCell and then OnFlightEnded, which
// picks the next cell.
void TableView::PlayGachaAnimation(float delay, float baseDuration, Vector3 bornPos,
                                   Vector3 bornBound, CellCall gachaCellAnimationStart,
                                   CellCall gachaCellAnimationFinished,
                                   Action gachaAnimationFinished) {
    // With animations off the end is still reported, so a caller waiting for it goes on; the
    // per-cell callbacks are not called.
    if (AnimationsOff()) {
        if (gachaAnimationFinished) Call("gachaAnimationFinished", gachaAnimationFinished);
        return;
    }
    _delay = delay;
    _isPlay = true;
    _bornPos = bornPos;
    _bornBound = bornBound;
    // The duration is stored already scaled, so the repeat calls divide by 0.572 before passing it
    // back. A base of 1 is kept as 0.572 and returns as 1; without the division each cell would
    // fly faster than the last.
    _baseDuration = baseDuration * 0.572f;
    _localBornPos = content ? content->InverseTransformPoint(bornPos) : bornPos;
    // The repeat calls pass these same members, which works because the parameters are by-value
    // copies. With reference parameters, the moves would be from a member into itself.
    _gachaCellAnimationStart = std::move(gachaCellAnimationStart);
    _gachaCellAnimationFinished = std::move(gachaCellAnimationFinished);
    _gachaAnimationFinished = std::move(gachaAnimationFinished);
    for (auto& ref : mCellsUsed) {
        TableViewCell* cell = ref.get();
        // Cells before the current index have already landed and must keep their look; the rest
        // are collapsed and made transparent until their flight.
        if (!cell || cell->index < _currentCellIndex) continue;
        if (Transform* t = Animated(cell)) {
            t->SetLocalScale({0, 0, 0});
            if (auto* g = t->gameObject()->GetComponent<engine::CanvasGroup>()) g->alpha = 0;
        }
    }
    if (_currentCellIndex >= numOfCell) return;
    TableViewCell* cell = CellAtIndex(_currentCellIndex);
    if (cell && _gachaCellAnimationStart)
        Call("gachaCellAnimationStart", [&] { _gachaCellAnimationStart(this, cell); });
    // The start callback may call StopGachaAnimation. The cell then stays hidden and no flight is
    // scheduled until ResumeGachaAnimation.
    if (_isStop) return;
    const int index = _currentCellIndex;
    Ref<TableView> self(this);
    // Only one flight may be pending, so an earlier timer is dropped. The new one captures the
    // index and looks the cell up when it fires, since the cell objects may have changed by then.
    if (revealCall_) GameHelper::RemoveTimer(static_cast<int>(revealCall_));
    revealCall_ = static_cast<uint64_t>(GameHelper::DelayedCall(0, [self, index] {
        TableView* v = self.get();
        if (!v) return;
        v->revealCall_ = 0;
        v->_currentCellIndex = index;
        if (TableViewCell* c = v->CellAtIndex(index)) v->FlyCell(c);
    }));
}

// Flies the cell's first child from near the birth point to its own slot while it grows and fades
// in. The cell itself does not move.
void TableView::FlyCell(TableViewCell* cell) {
    Transform* t = Animated(cell);
    if (!t) {
        OnFlightEnded(cell);
        return;
    }
    // The slot is read before the child is moved to the start of the path; read later, it would be
    // the birth point.
    const Vector3 target = t->localPosition();
    std::uniform_real_distribution<float> bx(-_bornBound.x / 2, _bornBound.x / 2);
    std::uniform_real_distribution<float> by(-_bornBound.y / 2, _bornBound.y / 2);
    // Scatters the start around the birth point. A bound of 118 gives a draw from -59 to 59, which
    // becomes an offset between -0.5 and 0.5.
    const Vector3 r = Vector3{bx(random_), by(random_), 0} / 118.0f;
    // The target is in the cell's space; so is the birth point the card leaves from.
    _startPos = cell->transform()->InverseTransformPoint(_bornPos) + r;
    const Vector3 d = target - _startPos;
    _gachaDuration = _baseDuration * static_cast<float>(MIN_BAI_TIME);
    _keyPosList.clear();
    std::uniform_int_distribution<int> jitter(0, 99);
    Vector3 prev = _startPos;
    float sign = 1;
    const float parts = static_cast<float>(MIN_BAI_TIME + 1);
    for (int m = 0; m < MIN_BAI_TIME; ++m) {
        const float j = static_cast<float>(jitter(random_));
        // Each key point advances an equal share of the way, with a sideways shift below 0.5 that
        // changes side each time. If MIN_BAI_TIME were 3 and d were (400, 800), the steps would be
        // about (100, 200), and the target added below would supply the fourth.
        prev = prev + Vector3{d.x / parts + sign * j / 200.0f, d.y / parts, 0};
        _keyPosList.push_back(prev);
        sign = -sign;
    }
    _keyPosList.push_back(target);
    // If no curve can be built, the card follows the raw key points, which always include at least
    // the target.
    _pathList = BezierPath::GetBezierPath(_keyPosList, 2).value_or(_keyPosList);
    // The card leaves from the birth point, not from its own slot.
    t->SetLocalPosition(_pathList.front());

    Ref<Transform> h(t);
    auto seq = Tweens::NewSequence();
    seq.Append(ScaleTo(t, {1, 1, 1}, _gachaDuration).SetEase(engine::tween::Ease::Linear));
    // Inserting at time 0 runs the move beside the scaling instead of after it. Scale, path and
    // fade share one duration, so they end together.
    seq.Insert(0, Tweens::Get()
                      .Path<Vector3>([h] { return h ? h->localPosition() : Vector3{}; },
                                     [h](const Vector3& p) {
                                         if (h) h->SetLocalPosition(p);
                                     },
                                     _pathList, _gachaDuration, engine::tween::PathType::CatmullRom)
                      .SetEase(engine::tween::Ease::InSine));
    if (auto* group = t->gameObject()->GetComponent<engine::CanvasGroup>()) {
        Ref<engine::CanvasGroup> g(group);
        seq.Insert(0, Tweens::To<float>([g] { return g ? g->alpha : 1.0f; },
                                        [g](const float& a) {
                                            if (g) g->alpha = a;
                                        },
                                        1.0f, _gachaDuration)
                          .SetEase(engine::tween::Ease::InSine));
    }
    Ref<TableView> self(this);
    Ref<TableViewCell> flown(cell);
    seq.SetTarget(static_cast<const engine::Object*>(this));
    seq.OnComplete([self, flown] {
        TableView* v = self.get();
        if (v && flown) v->OnFlightEnded(flown.get());
    });
}

// Decides how the reveal goes on: scroll when the next cell is out of view or not made yet, finish
// after the last cell, otherwise start the next one directly.
void TableView::OnFlightEnded(TableViewCell* cell) {
    if (_gachaCellAnimationFinished)
        Call("gachaCellAnimationFinished", [&] { _gachaCellAnimationFinished(this, cell); });
    if (!_isPlay) return;  // the callback ended the reveal
    const int n = cell->index + 1;
    TableViewCell* next = CellAtIndex(n);
    const float flownHeight = cell->rect() ? cell->rect()->rect().height : 0.0f;
    const float contentY = content ? content->anchoredPosition().y : 0.0f;
    const bool below =
        next && next->rect() && next->rect()->anchoredPosition().y + contentY - flownHeight < 0;
    // A next cell below the viewport, or none made yet while cells remain: scroll it in.
    if (below || (!next && n < numOfCell)) {
        // ResumeGachaAnimation returns at once unless the reveal is both playing and stopped, so
        // the flag must be set before resume can work.
        if (_isPlay && !_isStop) _isStop = true;
        isStartMove = true;
        Ref<TableView> self(this);
        auto resume = [self, n](int) {
            TableView* v = self.get();
            if (!v) return;
            v->isStartMove = false;
            v->_currentCellIndex = n;
            v->ResumeGachaAnimation(false);
        };
        rollCellsCall = resume;
        SetPositionInViewByIndexWithAnimation(n, 30, 0.1f);
        // Already in view: no scroll starts, so resume now rather than wait for ever.
        if (!scrollTweener && !reloadingData) resume(n);
        return;
    }
    if (!next && n >= numOfCell) {
        // ClearReveal empties the member, hence the copy. Clearing before the call lets the
        // callback start a new reveal without having its state wiped afterwards.
        Action finished = _gachaAnimationFinished;
        ClearReveal();
        if (finished) Call("gachaAnimationFinished", finished);
        return;
    }
    _currentCellIndex = n;
    PlayGachaAnimation(_delay, _baseDuration / 0.572f, _bornPos, _bornBound,
                       _gachaCellAnimationStart, _gachaCellAnimationFinished,
                       _gachaAnimationFinished);
}

// Only raises a flag that PlayGachaAnimation tests after the start callback. A flight already
// scheduled or under way runs to its end.
void TableView::StopGachaAnimation() {
    if (_isPlay && !_isStop) _isStop = true;
}

// Goes on after a stop. If the reveal stopped at cell 5, addIndex moves on to cell 6, while false
// plays cell 5 and calls its start callback again.
void TableView::ResumeGachaAnimation(bool addIndex) {
    if (!_isPlay || !_isStop) return;
    _isStop = false;
    if (addIndex) ++_currentCellIndex;
    // No cell object means either that the index has not been scrolled in yet or that it lies past
    // the end; the count tells the two apart.
    if (!CellAtIndex(_currentCellIndex)) {
        engine::Log::Info("AVAV:" + std::to_string(_currentCellIndex) + "," +
                          std::to_string(numOfCell));
        if (_currentCellIndex < numOfCell) {
            _isStop = true;
            isStartMove = true;
            Ref<TableView> self(this);
            auto resume = [self](int) {
                TableView* v = self.get();
                if (!v) return;
                v->isStartMove = false;
                const int k = v->LastRowPlace();
                // After the scroll the reveal goes on from the first cell of the last used row,
                // not from the index that was asked for. With no used cells the range check leaves
                // the index unchanged.
                if (k >= 0 && k < static_cast<int>(v->mCellsUsed.size()))
                    v->_currentCellIndex = v->mCellsUsed[static_cast<size_t>(k)]->index;
                v->ResumeGachaAnimation(false);
            };
            rollCellsCall = resume;
            SetPositionInViewByIndexWithAnimation(_currentCellIndex, 30, 0.1f);
            if (!scrollTweener && !reloadingData) resume(_currentCellIndex);
        } else {
            Action finished = _gachaAnimationFinished;
            ClearReveal();
            if (finished) Call("gachaAnimationFinished", finished);
        }
        return;
    }
    PlayGachaAnimation(_delay, _baseDuration / 0.572f, _bornPos, _bornBound,
                       _gachaCellAnimationStart, _gachaCellAnimationFinished,
                       _gachaAnimationFinished);
}

}  // namespace corva::ui
