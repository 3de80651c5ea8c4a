/*
 * Turns a count of cells and a scroll position into a small set of live cell objects. A reload
 * runs as a routine: it hides the cells in use, loads the template if need be, rebuilds the
 * position table, sizes the content and then calls UpdateCells, which scrolling and positioning
 * also call. UpdateCells moves cells between mCellsUsed, ordered by index with mIndices as its
 * parallel copy, and the pool mCellsFreed. Editing methods change indices in place and slide the
 * cells to their new table entries, so the table has to exist before them. Positioning requests
 * made during a reload wait in reloadActionList, and a generation number lets the newest reload
 * displace older ones.
 */
#include "client/ui/table_view.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "client/content/resource_helper.h"
#include "client/core/corva_main.h"
#include "engine/core/guard.h"
#include "engine/core/log.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"

namespace corva::ui {

using engine::RectTransform;
using engine::Ref;
using engine::Vector2;
using engine::tween::Tweens;

// One switch for every view in the process; AnimationsOff combines it with the view's own
// enableAnimation.
bool TableView::disableAllAnimatoin = false;

// Copies the settings only. Cells, template, position table, callbacks and tweens start out empty,
// so a copy has to reload before it shows anything of its own. A new setting must be added to this
// list by hand, or copies silently get its default.
TableView::TableView(const TableView& o)
    : engine::ScrollRect(o),
      interactable(o.interactable),
      cellAssetPath(o.cellAssetPath),
      numOfCell(o.numOfCell),
      cellsOffset(o.cellsOffset),
      padding(o.padding),
      rootPadding(o.rootPadding),
      enableAnimation(o.enableAnimation),
      animationColumnTime(o.animationColumnTime),
      animationRowTime(o.animationRowTime),
      animationOffset(o.animationOffset),
      animationCount(o.animationCount),
      ease(o.ease),
      easeOut(o.easeOut),
      removeItemAnimTime(o.removeItemAnimTime),
      rollTime(o.rollTime),
      startFadeValue(o.startFadeValue),
      overshoot(o.overshoot),
      easeFade(o.easeFade),
      animationColumnFadeTime(o.animationColumnFadeTime),
      animationRowFadeTime(o.animationRowFadeTime),
      aniName(o.aniName),
      aniIntervalTime(o.aniIntervalTime),
      startDelayTime(o.startDelayTime),
      extraAddCellNum(o.extraAddCellNum),
      tableViewIndex(o.tableViewIndex),
      forceOrder(o.forceOrder) {}

TableView::~TableView() = default;

// Looks the rect up on first use and keeps it in rt. A transform of another type leaves rt empty,
// so the result can be null and the lookup is tried again next time.
RectTransform* TableView::ownRect() {
    if (!rt) rt = Ref<RectTransform>(dynamic_cast<RectTransform*>(transform()));
    return rt.get();
}

// ---- engine hooks ----

void TableView::Start() {
    if (RectTransform* c = content.get()) {
        // The size is read before the anchors collapse to one point, because from then on
        // sizeDelta is the whole size and the old value would mean something else. With the anchor
        // at the bottom left and the pivot at the top left, an anchored y equal to the view's
        // height puts the content's top at the view's top; the positioning code below relies on
        // this.
        const Vector2 size = c->rect().size();
        c->SetAnchorMin({0, 0});
        c->SetAnchorMax({0, 0});
        c->SetSizeDelta(size);
        c->SetPivot({0, 1});
    }
    // Zero means not registered, which keeps a second Start from adding a second listener.
    if (!scrollListener_)
        scrollListener_ = onValueChanged.AddListener([this](Vector2) { UpdateCells(); });
}

void TableView::LateUpdate() {
    // The content holds still while a reload is under way.
    if (!reloadingData) engine::ScrollRect::LateUpdate();
}

void TableView::OnBeginDrag(engine::PointerEventData& e) {
    // A view that is not interactable swallows the whole gesture: neither the scroll base nor the
    // script callback sees it.
    if (!interactable) return;
    engine::ScrollRect::OnBeginDrag(e);
    if (beginDragAction) Call("beginDragAction", beginDragAction);
}

void TableView::OnDrag(engine::PointerEventData& e) {
    if (!interactable) return;
    engine::ScrollRect::OnDrag(e);
}

void TableView::OnEndDrag(engine::PointerEventData& e) {
    if (!interactable) return;
    engine::ScrollRect::OnEndDrag(e);
    if (endDragAction) Call("endDragAction", endDragAction);
}

void TableView::OnDisable() {
    engine::ScrollRect::OnDisable();
    // Running tweens are completed rather than killed, so what they move ends at its target
    // instead of halfway. The handles are then emptied so that nothing later acts on a finished
    // tween.
    cellMoveTweener.Complete();
    for (auto& t : cellAnimTweeners) t.Complete();
    cellAnimTweeners.clear();
    tweenerOut.Complete();
    scrollTweener.Complete();
    tweenerFade.Complete();
    cellMoveTweener = {};
    tweenerOut = {};
    scrollTweener = {};
    tweenerFade = {};
    // Delayed steps would act on the cells of a disabled view.
    KillDelayedSteps();
}

// Emptying the callbacks and the queue releases whatever they captured. Queued requests hold a
// plain pointer to this view, so they must not outlast it.
void TableView::OnDestroy() {
    KillDelayedSteps();
    if (scrollListener_) onValueChanged.RemoveListener(scrollListener_);
    scrollListener_ = 0;
    cellCreateCall = {};
    cellUpdateCall = {};
    cellRemoveCall = {};
    refreshCall = {};
    moveCall = {};
    getCellSizeCall = {};
    rollCellsCall = {};
    moveCellCall = {};
    ReloadedCall = {};
    endDragAction = {};
    beginDragAction = {};
    _gachaCellAnimationStart = {};
    _gachaCellAnimationFinished = {};
    _gachaAnimationFinished = {};
    reloadActionList.clear();
}

// ---- template ----

void TableView::SetCellTemplate(TableViewCell* cell) {
    // Setting the current template again has to stop here, since the next step destroys the old
    // template, which would be this very object.
    if (cell == cellTemp_.get() && cell) return;
    if (!cell && !cellTemp_) return;
    if (TableViewCell* old = cellTemp_.get()) engine::Destroy(old->gameObject());
    cellTemp_ = Ref<TableViewCell>(cell);
    if (!cell) return;
    cell->InitRect();
    RectTransform* r = cell->rect();
    if (!r) return;
    if (content) r->SetParent(content.get(), false);
    r->SetPivot(horizontal ? Vector2{0, 0} : Vector2{0, 1});
    // Read before the anchors change: once both anchors share a point, sizeDelta is the size
    // itself, and writing this value back keeps the template as large as it was.
    cellSize = cell->GetCellSize();
    r->SetAnchorMin({0, 1});
    r->SetAnchorMax({0, 1});
    r->SetSizeDelta(cellSize);
    if (RectTransform* view = viewRect()) r->SetParent(view, false);
    cell->SetVisible(false);
}

void TableView::SetCellTemp(engine::GameObject* go) {
    if (!go) {
        SetCellTemplate(nullptr);
        return;
    }
    auto* cell = go->GetComponent<TableViewCell>();
    // A plain object becomes a usable template by gaining the cell component here.
    if (!cell) cell = go->AddComponent<TableViewCell>();
    SetCellTemplate(cell);
}

// Destroys used and pooled cells alike. The position table stays as it was, so a reload should
// follow.
void TableView::DestroyCells() {
    for (auto& c : mCellsUsed)
        if (c) engine::Destroy(c->gameObject());
    for (auto& c : mCellsFreed)
        if (c) engine::Destroy(c->gameObject());
    mCellsUsed.clear();
    mCellsFreed.clear();
    mIndices.clear();
}

void TableView::SetCellPath(const std::string& path) {
    // An unchanged path keeps the template and the pool. A new one drops both, since pooled copies
    // of the old template could not stand in for the new one; the empty cellTemp_ is what makes
    // the next reload load the asset.
    if (path == cellAssetPath) return;
    cellAssetPath = path;
    if (TableViewCell* old = cellTemp_.get()) engine::Destroy(old->gameObject());
    cellTemp_ = {};
    DestroyCells();
}

// ---- cells in use ----

void TableView::PruneDead() {
    // Cells the scripts destroyed leave the lists.
    auto dead = [](const Ref<TableViewCell>& c) { return !c; };
    // Must run before any loop that reads c->index without a check. mIndices is rebuilt only if a
    // used cell has gone, because only then do the two lists differ.
    if (std::any_of(mCellsUsed.begin(), mCellsUsed.end(), dead)) {
        std::erase_if(mCellsUsed, dead);
        mIndices.clear();
        for (auto& c : mCellsUsed) mIndices.push_back(c->index);
    }
    std::erase_if(mCellsFreed, dead);
}

// Needs mCellsUsed sorted and mIndices in step with it. With 3, 4, 6 in use, index 5 goes to place
// 2 in both lists.
void TableView::InsertUsed(TableViewCell* cell) {
    auto it =
        std::upper_bound(mCellsUsed.begin(), mCellsUsed.end(), cell->index,
                         [](int index, const Ref<TableViewCell>& c) { return index < c->index; });
    // Taken before the insert, which invalidates the iterator.
    const auto at = it - mCellsUsed.begin();
    mCellsUsed.insert(it, Ref<TableViewCell>(cell));
    mIndices.insert(mIndices.begin() + at, cell->index);
}

// Finds the cell by identity, not by index, so it works even after the index has been changed. A
// cell that is not in use is ignored.
void TableView::EraseUsed(TableViewCell* cell) {
    for (size_t i = 0; i < mCellsUsed.size(); ++i) {
        if (mCellsUsed[i].get() == cell) {
            mCellsUsed.erase(mCellsUsed.begin() + static_cast<std::ptrdiff_t>(i));
            mIndices.erase(mIndices.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

// Restores both list invariants after indices were edited in place: ascending order, and mIndices
// matching it entry by entry.
void TableView::SortUsed() {
    std::stable_sort(mCellsUsed.begin(), mCellsUsed.end(),
                     [](const Ref<TableViewCell>& a, const Ref<TableViewCell>& b) {
                         return a->index < b->index;
                     });
    mIndices.clear();
    for (auto& c : mCellsUsed) mIndices.push_back(c->index);
}

// Takes from the pool first and copies the template only when no live cell is left there. The
// result is in neither list, so the caller must give it an index and insert it. Null means an
// empty pool and no template, or a copy that failed.
TableViewCell* TableView::TakeCell() {
    while (!mCellsFreed.empty()) {
        Ref<TableViewCell> top = mCellsFreed.back();
        mCellsFreed.pop_back();
        if (top) return top.get();
    }
    TableViewCell* templ = cellTemp_.get();
    if (!templ) return nullptr;
    engine::GameObject* copy = engine::GameObject::Instantiate(templ->gameObject());
    if (!copy) return nullptr;
    ++cellsCreated_;
    auto* cell = copy->GetComponent<TableViewCell>();
    if (!cell) cell = copy->AddComponent<TableViewCell>();
    cell->InitRect();
    return cell;
}

void TableView::BindCell(int idx) {
    if (idx < 0 || idx >= numOfCell) return;
    // An index has at most one cell. The retired cell lands on top of the pool, so TakeCell
    // normally hands the same one straight back.
    if (TableViewCell* old = CellAtIndex(idx)) RetireCell(old);
    TableViewCell* cell = TakeCell();
    if (!cell) return;
    cell->SetIndex(idx);
    cell->SetVisible(true);
    RectTransform* r = cell->rect();
    if (r) {
        if (content && r->parent() != content.get()) r->SetParent(content.get(), false);
        r->SetAnchoredPosition(OffsetFromIndex(idx));
    }
    // Inserted before the callback runs, so a script that calls CellAtIndex from cellCreateCall
    // already finds this cell.
    InsertUsed(cell);
    if (cellCreateCall) Call("cellCreateCall", [&] { cellCreateCall(this, cell); });
}

// The lists are settled before cellRemoveCall runs. By then the cell is hidden and in the pool but
// still carries its old index, so the script can tell which item left.
void TableView::RetireCell(TableViewCell* cell) {
    EraseUsed(cell);
    mCellsFreed.emplace_back(cell);
    cell->SetVisible(false);
    if (cellRemoveCall) Call("cellRemoveCall", [&] { cellRemoveCall(this, cell); });
}

void TableView::ApplyOrder() {
    if (forceOrder == ListOrder::Positive) {
        for (size_t k = 0; k < mCellsUsed.size(); ++k)
            mCellsUsed[k]->transform()->SetSiblingIndex(static_cast<int>(k));
    } else if (forceOrder == ListOrder::Reverse) {
        // Counts from the back: cells 4, 5, 6 get sibling places 2, 1, 0, so the lowest index
        // comes last among them.
        const size_t n = mCellsUsed.size();
        for (size_t k = 0; k < n; ++k)
            mCellsUsed[n - 1 - k]->transform()->SetSiblingIndex(static_cast<int>(k));
    }
}

// Searches only the cells in use, so null is the normal answer for a valid index that is scrolled
// out of view.
TableViewCell* TableView::CellAtIndex(int idx) const {
    for (const auto& c : mCellsUsed)
        if (c && c->index == idx) return c.get();
    return nullptr;
}

// ---- geometry ----

Vector2 TableView::CellSize() const {
    // Reads the template as it is now, while the cellSize field holds the value from the last
    // template or table update.
    return cellTemp_ ? cellTemp_->GetCellSize() : Vector2{};
}

Vector2 TableView::GetViewSize() const {
    // The cast is needed because ownRect fills its cache on first use.
    auto* self = const_cast<TableView*>(this);
    RectTransform* own = self->ownRect();
    return own ? own->rect().size() : Vector2{};
}

// Starts from cellSize, so if the script callback throws, Call logs it and the uniform size
// stands. The callback has to accept index -1, which ComputePositions passes for the cell before
// the first.
Vector2 TableView::GetCellSizeAt(int index) {
    if (getCellSizeCall) {
        Vector2 s = cellSize;
        Call("getCellSizeCall", [&] { s = getCellSizeCall(index, cellTemp_.get()); });
        return s;
    }
    return cellSize;
}

// Rebuilds the whole table from viewSize, which only a reload refreshes, and asks for each cell's
// size once or twice through GetCellSizeAt. Without cells or a template the table stays empty, and
// the other methods treat that as nothing to show.
void TableView::ComputePositions() {
    mCellPositions.clear();
    if (numOfCell <= 0 || !cellTemp_) return;
    const int a = axis();
    const int cross = 1 - a;
    // Cells across the view, from the size held before this step.
    const float across = viewSize[cross] + padding[cross];
    // One padding is added to the view because the last cell in a row needs no gap after it. A 500
    // wide view with 120 wide cells and padding 5 gives 505 / 125 = 4.04, so 4 cells.
    const float step = padding[cross] + cellSize[cross];
    float perRow = step > 0 ? std::trunc(across / step) : 1.0f;
    // Written as a negation so that NaN also falls back to 1. The cap in the next step keeps the
    // conversion to int within range.
    if (!(perRow >= 1)) perRow = 1;
    numCellsPerRow = static_cast<int>(std::min(perRow, 1e6f));
    cellSize = cellTemp_->GetCellSize();

    const float contentHeight = content ? content->rect().height : 0.0f;
    // rootPadding runs along the scroll axis in both directions: x is the margin before the first
    // row, y the one after the last, added in UpdateContentSize.
    float start = cellsOffset[a] + rootPadding.x;
    float crossPos = cellsOffset[cross];
    mCellPositions.reserve(static_cast<size_t>(numOfCell) + 1);
    int row = 0;
    for (int i = 0; i < numOfCell; ++i) {
        // The size of the previous cell, since a row starts where the row before it ended. In a
        // grid the last cell of a row therefore decides how far the next row moves on.
        const Vector2 s = GetCellSizeAt(i - 1);
        if (i / numCellsPerRow != row) {
            row = i / numCellsPerRow;
            start += padding[a] + s[a];
        }
        // With one cell per row the cross position stays at cellsOffset. In a vertical grid with
        // 100 wide cells and padding 5 the places are 0, 105 and 210; a horizontal one counts down
        // from the content's height, so 400 high gives 295, then 190.
        if (numCellsPerRow >= 2) {
            const int k = i % numCellsPerRow;
            crossPos = horizontal ? cellsOffset.y + contentHeight - (padding.y + s.y) * (k + 1)
                                  : cellsOffset.x + (padding.x + s.x) * k;
        }
        Vector2 entry;
        entry[a] = start;
        entry[cross] = crossPos;
        mCellPositions.push_back(entry);
    }
    // The extra entry marks the end of the last row, so the search can read entry mid + 1 for
    // every cell. Six 100 high cells, three per row with padding 5, give starts 0, 0, 0, 105, 105,
    // 105 and the end 210.
    const Vector2 s = GetCellSizeAt(numOfCell - 1);
    lastCellSize = s;
    Vector2 end = mCellPositions.back();
    end[a] = start + padding[a] + s[a];
    mCellPositions.push_back(end);
}

void TableView::UpdateContentSize() {
    RectTransform* c = content.get();
    // An empty list leaves the content's size alone. Otherwise the second last entry is the start
    // of the last cell.
    if (!c || numOfCell <= 0 || mCellPositions.size() < 2) return;
    const int a = axis();
    const float lastStart = mCellPositions[mCellPositions.size() - 2][a];
    // At least as long as the view, so a short list still fills it. A last start of 105, size 100
    // and padding 5 come to 210, which a 500 high view raises to 500.
    const float length =
        std::max(lastStart + lastCellSize[a] + padding[a] + rootPadding.y, viewSize[a]);
    Vector2 size = c->sizeDelta();
    size[a] = length;
    c->SetSizeDelta(size);
}

int TableView::CountInTable() const {
    // An empty table yields -1 here, which the clamp below turns into 0. Scripts can change
    // numOfCell without a reload, hence the smaller of the two.
    const int entries = static_cast<int>(mCellPositions.size()) - 1;
    return std::max(0, std::min(numOfCell, entries));
}

Vector2 TableView::OffsetFromIndex(int index) const {
    if (index < 0 || index >= static_cast<int>(mCellPositions.size())) return {};
    const Vector2 p = mCellPositions[static_cast<size_t>(index)];
    return horizontal ? p : Vector2{p.x, -p.y};
}

int TableView::IndexFromOffset(float offset) const {
    // Turns a distance from the content's bottom into one from its top, as the table stores it: in
    // 1000 high content, 900 becomes 100.
    if (!horizontal) offset = (content ? content->rect().height : 0.0f) - offset;
    const int a = axis();
    const int n = CountInTable();
    int lo = 0;
    int hi = n - 1;
    int found = -2;
    while (hi >= lo) {
        const int mid = lo + (hi - lo) / 2;
        const float begin = mCellPositions[static_cast<size_t>(mid)][a];
        const float end = mCellPositions[static_cast<size_t>(mid) + 1][a];
        // Cells of one grid row share a start, so all but the last span nothing and cannot match.
        // With starts 0, 0, 0, 105 the offset 50 finds cell 2, the last of its row.
        if (begin <= offset && offset < end) {
            found = mid;
            break;
        }
        if (offset < begin)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    // If lo has not moved, the offset lies before the first cell, which counts as 0; otherwise it
    // lies past the end. With no cells the 0 fails the next check and becomes -1.
    if (found == -2) found = lo == 0 ? 0 : -1;
    if (found == -1 || found > n - 1) return -1;
    return std::max(found, 0);
}

// ---- refresh ----

void TableView::UpdateCells() {
    if (mCellPositions.empty()) return;
    RectTransform* c = content.get();
    if (!c) return;
    PruneDead();
    const int n = CountInTable();
    if (n <= 0) return;
    const Vector2 lowerLeft = c->offsetMin();
    // Both edges are in the form IndexFromOffset expects. For 1000 high content at y 600 in a 600
    // high view, offsetMin.y is -400, so leading is 1000 and trailing 400: distances 0 and 600
    // from the top.
    const float leading = horizontal ? -lowerLeft.x : viewSize.y - lowerLeft.y;
    const float trailing = horizontal ? leading + viewSize.x : leading - viewSize.y;

    // The search returns the last cell of a grid row, so the remainder is taken off to start at
    // the row's first: 5 with three per row becomes 3. Past the end, the last cell is kept.
    int first = IndexFromOffset(leading);
    if (first == -1)
        first = n - 1;
    else
        first -= first % std::max(numCellsPerRow, 1);
    int last = IndexFromOffset(trailing);
    if (last == -1) last = n - 1;
    last = std::min(last + std::max(extraAddCellNum, 0), n - 1);

    // The list is sorted, so cells outside the range can only sit at its ends. Retiring comes
    // before binding so that the freed cells serve the new indices without fresh copies.
    while (!mCellsUsed.empty() && mCellsUsed.front()->index < first)
        RetireCell(mCellsUsed.front().get());
    // Also whatever lies past a lowered count.
    while (!mCellsUsed.empty() && mCellsUsed.back()->index > last)
        RetireCell(mCellsUsed.back().get());

    bool bound = false;
    // The cursor walks the sorted list alongside idx, so cells already in place are skipped and
    // not bound again. After a bind it starts over, since the insertion and the script callback
    // may have shifted the list.
    size_t cursor = 0;
    for (int idx = first; idx <= last; ++idx) {
        while (cursor < mCellsUsed.size() && mCellsUsed[cursor]->index < idx) ++cursor;
        if (cursor < mCellsUsed.size() && mCellsUsed[cursor]->index == idx) continue;
        BindCell(idx);
        bound = true;
        cursor = 0;
    }
    if (bound) {
        // Bound cells join in order; a sort (which takes a buffer) is rarely needed.
        const auto byIndex = [](const Ref<TableViewCell>& a, const Ref<TableViewCell>& b) {
            return a->index < b->index;
        };
        if (!std::is_sorted(mCellsUsed.begin(), mCellsUsed.end(), byIndex)) SortUsed();
        ApplyOrder();
    }
    if (cellUpdateCall) {
        // Looped by place with the size read afresh each time, because a callback may change the
        // list, which would invalidate iterators.
        for (size_t i = 0; i < mCellsUsed.size(); ++i) {
            TableViewCell* cell = mCellsUsed[i].get();
            if (cell) Call("cellUpdateCall", [&] { cellUpdateCall(this, cell); });
        }
    }
    if (isStartMove) UpdateCellsStartAnimationPos();
}

// ---- reloads ----

void TableView::ReloadData() {
    StopMovement();
    ReloadData(true, 0);
}

// Marks the view as reloading, so positioning calls made from now on are queued. Requests queued
// for an earlier reload are dropped, and the new generation makes that reload's routine stop at
// its next check. If the template has to be loaded, the cells are not ready when this returns.
void TableView::ReloadData(bool resetPos, float offsetY) {
    reloadingData = true;
    reloadActionList.clear();
    const uint64_t generation = ++reloadGeneration_;
    // Hosted on the hub so it goes on while the view is inactive; it holds the view weakly.
    CorvaMain::Instance()->StartRoutine(
        ReloadRoutine(Ref<TableView>(this), generation, resetPos, offsetY));
}

void TableView::BeginReload() {
    KillDelayedSteps();
    CompleteClipIntro();
    // Walks backwards so that the lowest index ends on top of the pool: 4, 5, 6 are pushed as 6,
    // 5, 4, and the next cell taken is 4. Unlike RetireCell, this makes no cellRemoveCall.
    for (size_t i = mCellsUsed.size(); i-- > 0;) {
        TableViewCell* cell = mCellsUsed[i].get();
        if (!cell) continue;
        cell->SetVisible(false);
        // A slide still running would otherwise keep moving the cell after it has been reused for
        // another index.
        if (RectTransform* r = cell->rect()) Tweens::Kill(static_cast<const engine::Object*>(r));
        mCellsFreed.emplace_back(cell);
    }
    mCellsUsed.clear();
    mIndices.clear();
    // Must precede ComputePositions, which derives the cells per row from it.
    viewSize = GetViewSize();
}

engine::Routine TableView::ReloadRoutine(Ref<TableView> self, uint64_t generation, bool resetPos,
                                         float offsetY) {
    TableView* view = self.get();
    if (!view || view->reloadGeneration_ != generation) co_return;
    view->BeginReload();
    // Only a missing template with a known path causes a wait; in all other cases the reload goes
    // straight on to FinishReload.
    if (!view->cellAssetPath.empty() && !view->cellTemp_) {
        auto op = ResourceHelper::GetInstance()->CO_LoadGameObjectAsync(view->cellAssetPath, true);
        co_await op;
        auto* loaded = dynamic_cast<engine::GameObject*>(op->result());
        view = self.get();
        // The view went away, or a newer reload took over: the copy has no owner.
        if (!view || view->reloadGeneration_ != generation) {
            if (loaded) engine::Destroy(loaded);
            co_return;
        }
        // If nothing usable was loaded the reload still finishes: the table stays empty, but
        // ReloadedCall runs and the queue is released.
        if (loaded) view->SetCellTemp(loaded);
    }
    view->FinishReload(generation, resetPos, offsetY);
}

void TableView::FinishReload(uint64_t generation, bool resetPos, float offsetY) {
    // The order matters: the content size comes from the table, and UpdateCells needs the table,
    // the size and the position all in place.
    ComputePositions();
    UpdateContentSize();
    if (resetPos && content) {
        if (horizontal) {
            SetContentPosition({0, content->anchoredPosition().y});
        } else {
            RectTransform* view = viewRect();
            // The view's height puts the content's top at the view's top; an offsetY of 40 starts
            // the list scrolled 40 further down.
            SetContentPosition({0, (view ? view->rect().height : 0.0f) + offsetY});
        }
    }
    reloading = true;
    UpdateCells();
    reloading = false;
    // A positive count animates that many reloads and then stops; a negative one animates every
    // reload, as it is not counted down.
    if (animationCount != 0) {
        DoCellsAnimation();
        if (animationCount > 0) --animationCount;
    }
    // reloadingData is still set here, so a positioning call from this callback is queued and
    // replayed just below.
    if (ReloadedCall) Call("ReloadedCall", ReloadedCall);
    if (reloadGeneration_ != generation) return;  // the callback started another reload
    reloadingData = false;
    // Moved out first, so an action that adds to or clears reloadActionList does not disturb the
    // loop.
    std::vector<Action> queued = std::move(reloadActionList);
    reloadActionList.clear();
    for (auto& action : queued) {
        // A replayed request that starts a new reload drops the rest, as any new reload does.
        if (reloadGeneration_ != generation) break;
        if (action) Call("queued request", action);
    }
}

void TableView::Queue(Action action) {
    reloadActionList.push_back(std::move(action));
}

// Runs cellCreateCall again on the cell already bound, to refill it. An index out of view needs
// nothing, as it is filled when it is bound.
void TableView::ReloadCell(int index) {
    TableViewCell* cell = CellAtIndex(index);
    if (cell && cellCreateCall) Call("cellCreateCall", [&] { cellCreateCall(this, cell); });
}

void TableView::ReloadAllCell() {
    if (!cellCreateCall) return;
    for (size_t i = 0; i < mCellsUsed.size(); ++i)
        if (TableViewCell* cell = mCellsUsed[i].get())
            Call("cellCreateCall", [&] { cellCreateCall(this, cell); });
}

void TableView::RefreshAllUsedCell() {
    if (!refreshCall) return;
    for (size_t i = 0; i < mCellsUsed.size(); ++i)
        if (TableViewCell* cell = mCellsUsed[i].get())
            Call("refreshCall", [&] { refreshCall(this, cell); });
}

// ---- editing ----

void TableView::MoveCellTo(TableViewCell* cell, float duration) {
    RectTransform* r = cell->rect();
    if (!r) return;
    // One slide per cell: an older one would compete for the same position. The target is read
    // from the table now, so later table changes do not steer a slide already under way.
    Tweens::Kill(static_cast<const engine::Object*>(r));
    const Vector2 target = OffsetFromIndex(cell->index);
    Ref<RectTransform> handle(r);
    Tweens::To<Vector2>([handle] { return handle ? handle->anchoredPosition() : Vector2{}; },
                        [handle](const Vector2& p) {
                            if (handle) handle->SetAnchoredPosition(p);
                        },
                        target, duration)
        .SetTarget(static_cast<const engine::Object*>(r));
}

void TableView::AddCell(int index, bool isShow) {
    // An index equal to numOfCell is allowed and appends.
    if (index < 0 || index > numOfCell) return;
    PruneDead();
    ++numOfCell;
    TableViewCell* cell = TakeCell();
    // With no cell to show, the count, table and content size still change, so a later refresh
    // works with the new count.
    if (!cell) {
        ComputePositions();
        UpdateContentSize();
        return;
    }
    cell->SetIndex(index);
    cell->SetVisible(isShow);
    ComputePositions();
    RectTransform* r = cell->rect();
    if (r && content && r->parent() != content.get()) r->SetParent(content.get(), false);
    if (r) r->SetAnchoredPosition(OffsetFromIndex(index));
    for (auto& c : mCellsUsed) {
        // Raising every index from the new one on by 1 keeps the order, so no sort is needed: 3,
        // 4, 5 with an insert at 4 become 3, 5, 6, and InsertUsed then fills the gap. Cells pushed
        // out of view stay until the next UpdateCells.
        if (c->index >= index) {
            ++c->index;
            MoveCellTo(c.get(), removeItemAnimTime);
        }
    }
    for (size_t i = 0; i < mCellsUsed.size(); ++i) mIndices[i] = mCellsUsed[i]->index;
    InsertUsed(cell);
    UpdateContentSize();
    if (cellCreateCall) Call("cellCreateCall", [&] { cellCreateCall(this, cell); });
}

void TableView::RemoveCell(int index) {
    if (index < 0 || index >= numOfCell) return;
    PruneDead();
    --numOfCell;
    ComputePositions();
    TableViewCell* removed = CellAtIndex(index);
    int highest = -1;
    // Taken before the indices shift, as it tells below whether an item follows the cells in use.
    for (auto& c : mCellsUsed) highest = std::max(highest, c->index);
    for (auto& c : mCellsUsed) {
        // The shifted cells keep their contents and get no cellCreateCall; only their index and
        // position change.
        if (c->index > index) {
            --c->index;
            MoveCellTo(c.get(), removeItemAnimTime);
        }
    }
    if (removed) {
        // The removed cell is reused for the item that moves up into range. With 10 cells, 2 to 6
        // in use and 4 removed, 5 and 6 become 4 and 5, and the removed cell becomes 6, sliding in
        // from entry 7. With 5 to 9 in use, the highest, 9, is not below the new count of 9, so
        // the cell is retired.
        if (highest < numOfCell) {
            removed->index = highest;
            SortUsed();
            if (RectTransform* r = removed->rect())
                r->SetAnchoredPosition(OffsetFromIndex(highest + 1));
            MoveCellTo(removed, removeItemAnimTime);
            if (cellCreateCall) Call("cellCreateCall", [&] { cellCreateCall(this, removed); });
        } else {
            SortUsed();
            RetireCell(removed);
        }
    } else {
        SortUsed();
    }
    UpdateContentSize();
}

// Works only if both cells are in use; otherwise nothing changes. No cellCreateCall is made, so
// each cell carries its contents to the new index.
void TableView::ExchangeCellIndex(int startIndex, int endIndex) {
    if (startIndex < 0 || startIndex >= numOfCell || endIndex < 0 || endIndex >= numOfCell) return;
    TableViewCell* a = CellAtIndex(startIndex);
    TableViewCell* b = CellAtIndex(endIndex);
    if (!a || !b) return;
    a->index = endIndex;
    b->index = startIndex;
    MoveCellTo(a, removeItemAnimTime);
    MoveCellTo(b, removeItemAnimTime);
    SortUsed();
    ComputePositions();
}

void TableView::ExchangeMoveCellIndex(int startIndex, int endIndex) {
    if (startIndex < 0 || startIndex >= numOfCell || endIndex < 0 || endIndex >= numOfCell) return;
    TableViewCell* moving = CellAtIndex(startIndex);
    if (!moving || !CellAtIndex(endIndex)) return;
    // The cells between close the gap, moving against the moved cell. From 2 to 5, cells 3, 4, 5
    // become 2, 3, 4; from 5 to 2, cells 2, 3, 4 become 3, 4, 5.
    const int d = endIndex < startIndex ? 1 : -1;
    for (auto& c : mCellsUsed) {
        if (c.get() == moving) continue;
        const bool between = d > 0 ? (c->index >= endIndex && c->index < startIndex)
                                   : (c->index <= endIndex && c->index > startIndex);
        if (between) {
            c->index += d;
            MoveCellTo(c.get(), removeItemAnimTime);
        }
    }
    moving->index = endIndex;
    MoveCellTo(moving, removeItemAnimTime);
    SortUsed();
    ComputePositions();
}

// ---- positioning ----

void TableView::SetContentPosition(Vector2 p) {
    if (RectTransform* c = content.get()) c->SetAnchoredPosition(p);
}

void TableView::SetPositionByIndex(int firstCellIndex, float offset) {
    if (reloadingData) {
        Queue([this, firstCellIndex, offset] { SetPositionByIndex(firstCellIndex, offset); });
        return;
    }
    RectTransform* c = content.get();
    if (!c || firstCellIndex < 0 || firstCellIndex >= static_cast<int>(mCellPositions.size()))
        return;
    const Vector2 p = OffsetFromIndex(firstCellIndex);
    Vector2 pos = c->anchoredPosition();
    if (horizontal) {
        pos.x = offset - p.x - CellSize().x;
    } else {
        RectTransform* view = viewRect();
        // p.y is negative, so subtracting it adds the distance: a row 210 below the content's top
        // in a 600 high view gives 810, which brings that row to the view's top.
        pos.y = (view ? view->rect().height : 0.0f) - p.y + offset;
    }
    c->SetAnchoredPosition(pos);
    UpdateCells();
}

void TableView::StartScroll(Vector2 target, float duration, Ease withEase,
                            std::function<void()> done) {
    RectTransform* c = content.get();
    if (!c) return;
    // There is one scroll at a time, since its end points live in members that the next scroll
    // overwrites.
    scrollTweener.Kill();
    scrollFromPoint = c->anchoredPosition();
    scrollToPoint = target;
    auto tween = Tweens::Float(0, 1, duration, [this](float v) {
        // Unclamped, so an ease that overshoots can carry the content past the target. Cells are
        // refreshed at every step because the content is moved directly.
        SetContentPosition(Vector2::LerpUnclamped(scrollFromPoint, scrollToPoint, v));
        UpdateCells();
    });
    if (withEase != Ease::Unset) tween.SetEase(withEase);
    tween.SetTarget(static_cast<const engine::Object*>(this)).OnComplete([this, done] {
        SetContentPosition(scrollToPoint);
        // Emptied before done runs, so a scroll started from done keeps its own handle.
        scrollTweener = {};
        if (done) done();
    });
    scrollTweener = tween;
}

void TableView::SetPositionByIndexWithAnimation(int firstCellIndex, float offset, float duration) {
    if (reloadingData) {
        Queue([this, firstCellIndex, offset, duration] {
            SetPositionByIndexWithAnimation(firstCellIndex, offset, duration);
        });
        return;
    }
    RectTransform* c = content.get();
    if (!c || firstCellIndex < 0 || firstCellIndex >= static_cast<int>(mCellPositions.size()))
        return;
    const Vector2 p = OffsetFromIndex(firstCellIndex);
    Vector2 target = c->anchoredPosition();
    if (horizontal) {
        target.x = offset - p.x - CellSize().x;
    } else {
        RectTransform* view = viewRect();
        target.y = (view ? view->rect().height : 0.0f) - p.y + offset;
    }
    StartScroll(target, duration, Ease::Unset, nullptr);
}

void TableView::SetPositionInViewByIndexWithAnimation(int cellIndex, float offset, float duration) {
    if (reloadingData) {
        Queue([this, cellIndex, offset, duration] {
            SetPositionInViewByIndexWithAnimation(cellIndex, offset, duration);
        });
        return;
    }
    RectTransform* c = content.get();
    if (!c || cellIndex < 0 || cellIndex >= static_cast<int>(mCellPositions.size())) return;
    const Vector2 p = OffsetFromIndex(cellIndex);
    const Vector2 s = GetCellSizeAt(cellIndex);
    const Vector2 now = c->anchoredPosition();
    Vector2 target = now;
    if (!horizontal) {
        // Brings the cell's lower edge to the view's bottom: a 100 high cell starting at 700 needs
        // y 800. If the content is already that far, nothing scrolls and rollCellsCall does not
        // run.
        target.y = s.y - p.y + offset;
        // Only forward.
        if (!(target.y > now.y)) return;
    } else {
        const float w = GetViewSize().x;
        // Moves by whichever edge is cut off. In a 500 wide view at x 0, a 100 wide cell at 600
        // ends at 700, so the target is -200 plus the offset; a cell already fully inside returns
        // without a callback.
        if (w - now.x < p.x + s.x)
            target.x = w - p.x - s.x + offset;
        else if (p.x < -now.x)
            target.x = offset - p.x;
        else
            return;
    }
    StartScroll(target, duration, Ease::Linear, [this, cellIndex] {
        if (rollCellsCall) Call("rollCellsCall", [&] { rollCellsCall(cellIndex); });
    });
}

void TableView::SetPositionInViewByIndexWithAnimation(int cellIndex, float offset, float duration,
                                                      std::function<void(int)> cellCall) {
    // Replaces rollCellsCall for good, so later scrolls use it too. The callback receives a place
    // in mCellsUsed, not a cell index, and is skipped when that place is out of range.
    rollCellsCall = [this, cellCall](int) {
        if (!cellCall) return;
        const int k = LastRowPlace();
        if (k >= 0 && k < static_cast<int>(mCellsUsed.size())) cellCall(k);
    };
    SetPositionInViewByIndexWithAnimation(cellIndex, offset, duration);
}

void TableView::SetOffsetWithAnimation(float offset, float duration) {
    if (reloadingData) {
        Queue([this, offset, duration] { SetOffsetWithAnimation(offset, duration); });
        return;
    }
    RectTransform* c = content.get();
    if (!c || horizontal) return;
    Vector2 target = c->anchoredPosition();
    // Capped where the content's bottom meets the view's bottom: in 1000 high content at y 900, an
    // offset of 200 stops at 1000.
    target.y = std::min(target.y + offset, c->rect().height);
    StartScroll(target, duration, Ease::Unset, nullptr);
}

void TableView::StopMoveAnimation() {
    // Killed, not completed, so the content stays where the scroll had brought it.
    scrollTweener.Kill();
    scrollTweener = {};
}

bool TableView::IsCellFullInView(int cellIndex) const {
    RectTransform* c = content.get();
    if (!c || cellIndex < 0 || cellIndex >= static_cast<int>(mCellPositions.size())) return false;
    const Vector2 p = OffsetFromIndex(cellIndex);
    const Vector2 s = const_cast<TableView*>(this)->GetCellSizeAt(cellIndex);
    const Vector2 now = c->anchoredPosition();
    // The visible span runs from -now.x to the view's width minus now.x. At x -200 in a 500 wide
    // view that is 200 to 700, so a 100 wide cell at 650 does not fit.
    if (horizontal) return GetViewSize().x - now.x >= p.x + s.x && p.x >= -now.x;
    return s.y - p.y <= now.y;
}

void TableView::SetOffsetPercent(float i) {
    RectTransform* c = content.get();
    if (!c) return;
    Vector2 p = c->anchoredPosition();
    if (horizontal)
        p.x = c->rect().width * i;
    else
        p.y = c->rect().height * i;
    // Unlike SetPositionByIndex, this does not refresh the cells itself.
    c->SetAnchoredPosition(p);
}

}  // namespace corva::ui
