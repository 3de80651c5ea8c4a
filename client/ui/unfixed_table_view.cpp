/*
 * Scrolls a list whose rows differ in height, with cells only for rows around the visible window.
 * ReloadData starts a routine that frees the old cells, loads the template if needed and lets
 * LayOut place the first screenful. After that a scroll event runs UpdateWindow, Fill and Recycle
 * in this order: measure the window, add rows next to those in place, free the rows outside.
 * TakeCell moves cells into mCellsUsed and Release into mCellsFreed. Top-down lists count y from 0
 * downwards; bottom-up lists count from 0 upwards, with the last row lowest.
 */
#include "client/ui/unfixed_table_view.h"

#include <algorithm>
#include <limits>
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

namespace {
// Freed cells are not deactivated here, only moved this far away.
constexpr Vector2 kParked{-10000, -10000};
}  // namespace

// Copies settings only. Cells, template, callbacks, the listener id and the reload counter start
// afresh, so a copy needs its own callbacks and its own ReloadData before it shows rows.
UnfixedTableView::UnfixedTableView(const UnfixedTableView& o)
    : engine::ScrollRect(o),
      cellAssetPath(o.cellAssetPath),
      numOfCell(o.numOfCell),
      cellsOffset(o.cellsOffset),
      padding(o.padding),
      saveHeight(o.saveHeight),
      matchCellsSize(o.matchCellsSize),
      createSequence(o.createSequence) {}

void UnfixedTableView::Awake() {
    _rt = Ref<RectTransform>(dynamic_cast<RectTransform*>(transform()));
}

void UnfixedTableView::Start() {
    // The id doubles as a flag, 0 for none, so a second Start does not add a second listener.
    if (!scrollListener_)
        scrollListener_ = onValueChanged.AddListener([this](Vector2) { OnPositionChanged(); });
}

void UnfixedTableView::OnDestroy() {
    if (scrollListener_) onValueChanged.RemoveListener(scrollListener_);
    scrollListener_ = 0;
    cellCreateCall = {};
    cellRefreshCall = {};
}

// In a top-down list this is zero or negative, which is why callers there use -Y as the distance
// from the top.
float UnfixedTableView::Y(const TableViewCell* cell) {
    return cell->rect() ? cell->rect()->anchoredPosition().y : 0.0f;
}

void UnfixedTableView::SetY(TableViewCell* cell, float y) {
    if (RectTransform* r = cell->rect()) r->SetAnchoredPosition({r->anchoredPosition().x, y});
}

float UnfixedTableView::ViewportHeight() {
    RectTransform* v = viewRect();
    return v ? v->rect().height : 0.0f;
}

float UnfixedTableView::ContentHeight() const {
    const RectTransform* c = content.get();
    if (!c) return 0;
    return horizontal ? c->rect().width : c->rect().height;
}

void UnfixedTableView::SetContentHeight(float height) {
    RectTransform* c = content.get();
    if (!c) return;
    // Content is kept at least as tall as the viewport: a request for 200 in a 300 view gives 300.
    height = std::max(height, ViewportHeight());
    Vector2 size = c->sizeDelta();
    size[horizontal ? 0 : 1] = height;
    c->SetSizeDelta(size);
}

void UnfixedTableView::MoveAll(float dy) {
    for (auto& c : mCellsUsed)
        if (c) SetY(c.get(), Y(c.get()) + dy);
}

// A destroyed cell leaves an empty Ref. Fill, Recycle and RemoveCell read the used cells without
// testing them, so this has to run before them.
void UnfixedTableView::PruneDead() {
    std::erase_if(mCellsUsed, [](const Ref<TableViewCell>& c) { return !c; });
    std::erase_if(mCellsFreed, [](const Ref<TableViewCell>& c) { return !c; });
}

void UnfixedTableView::Park(TableViewCell* cell) {
    if (RectTransform* r = cell->rect()) r->SetAnchoredPosition(kParked);
}

// Does not take the cell out of mCellsUsed. A caller releasing a used cell must do that too, or
// the cell would be in use and free at once and TakeCell could give it to a second row.
void UnfixedTableView::Release(TableViewCell* cell) {
    Park(cell);
    mCellsFreed.emplace_back(cell);
}

// Looks at cells in use only, so null may also mean a valid row that has no cell right now.
TableViewCell* UnfixedTableView::CellAtIndex(int idx) const {
    for (const auto& c : mCellsUsed)
        if (c && c->index == idx) return c.get();
    return nullptr;
}

TableViewCell* UnfixedTableView::GetBottomCell() const {
    TableViewCell* best = nullptr;
    for (const auto& c : mCellsUsed)
        if (c && (!best || c->index > best->index)) best = c.get();
    return best;
}

Vector2 UnfixedTableView::GetViewSize() {
    // Without a viewport the list's own rect takes its place and stays set for later calls.
    if (!viewport) viewport = Ref<RectTransform>(dynamic_cast<RectTransform*>(transform()));
    RectTransform* v = viewport.get();
    return v ? v->rect().size() : Vector2{};
}

TableViewCell* UnfixedTableView::TakeCell(int idx) {
    // An idx equal to numOfCell is let through, because AddCellToEnd takes the new row's cell
    // before it raises the count.
    if (numOfCell < 0 || idx > numOfCell || idx < 0) return nullptr;
    // A row already in use comes back as it is, with no second cell and no new cellCreateCall.
    if (TableViewCell* used = CellAtIndex(idx)) return used;
    TableViewCell* cell = nullptr;
    while (!mCellsFreed.empty() && !cell) {
        cell = mCellsFreed.front().get();
        mCellsFreed.pop_front();
    }
    if (!cell) {
        if (!cellTemp) return nullptr;
        engine::GameObject* copy = engine::GameObject::Instantiate(cellTemp->gameObject());
        if (!copy) return nullptr;
        ++cellsCreated_;
        cell = copy->GetComponent<TableViewCell>();
        if (!cell) cell = copy->AddComponent<TableViewCell>();
        cell->InitRect();
    }
    cell->index = idx;
    if (RectTransform* r = cell->rect(); r && content && r->parent() != content.get())
        r->SetParent(content.get(), false);
    // Entered before the callback, so CellAtIndex already finds the cell inside cellCreateCall.
    // The callback may change the height, so callers read GetHeight only after this method
    // returns.
    mCellsUsed.emplace_back(cell);
    if (cellCreateCall) Call("cellCreateCall", [&] { cellCreateCall(this, cell); });
    if (saveHeight) {
        if (savedHeight.size() <= static_cast<size_t>(idx))
            savedHeight.resize(static_cast<size_t>(idx) + 1, 0.0f);
        float& saved = savedHeight[static_cast<size_t>(idx)];
        const float h = cell->GetHeight();
        // A saved value up to 0.1 counts as not measured yet. A later shrink is passed on: saved
        // 120 and now 100 takes 20 off the content height and stores 100.
        if (saved <= 0.1f) {
            saved = h;
        } else if (saved - h > 0.1f) {
            SetContentHeight(ContentHeight() - (saved - h));
            saved = h;
        }
    }
    return cell;
}

// ---- reload ----

void UnfixedTableView::ReloadData() {
    // A routine whose number is no longer current stops at its next check. If a second call comes
    // while the first still waits for its template, only the second can go on to lay out rows.
    const uint64_t generation = ++reloadGeneration_;
    CorvaMain::Instance()->StartRoutine(ReloadRoutine(Ref<UnfixedTableView>(this), generation));
}

void UnfixedTableView::BeginReload() {
    // Measured once, because LayOut may later resize both under matchCellsSize. Their difference
    // is the height of the frame around the viewport.
    if (firstReload_) {
        firstReload_ = false;
        defaultSize = _rt ? _rt->rect().height : 0.0f;
        defaultViewPortSize = ViewportHeight();
    }
    PruneDead();
    for (auto& c : mCellsUsed) Release(c.get());
    mCellsUsed.clear();
    forceAlignTop = false;
    // -1 means that no rows added off screen are waiting to be given room.
    resizeIndex = -1;
    viewSize = GetViewSize();
}

engine::Routine UnfixedTableView::ReloadRoutine(Ref<UnfixedTableView> self, uint64_t generation) {
    UnfixedTableView* view = self.get();
    if (!view || view->reloadGeneration_ != generation) co_return;
    view->BeginReload();
    if (!view->cellAssetPath.empty() && !view->cellTemp) {
        auto op = ResourceHelper::GetInstance()->CO_LoadGameObjectAsync(view->cellAssetPath, true);
        // The list may be destroyed or reloaded during this wait, so the raw pointer is read again
        // from self and the generation is compared once more.
        co_await op;
        auto* loaded = dynamic_cast<engine::GameObject*>(op->result());
        view = self.get();
        if (!view || view->reloadGeneration_ != generation) {
            if (loaded) engine::Destroy(loaded);
            co_return;
        }
        if (!loaded) co_return;  // the loader logged it
        auto* cell = loaded->GetComponent<TableViewCell>();
        if (!cell) cell = loaded->AddComponent<TableViewCell>();
        cell->InitRect();
        view->cellTemp = Ref<TableViewCell>(cell);
        if (RectTransform* r = cell->rect(); r && view->content)
            r->SetParent(view->content.get(), false);
        // The template is itself a usable cell: it can be taken as a row, and copies are made only
        // when the pool is empty.
        view->Release(cell);
    }
    // Reached without a template only when cellAssetPath is empty, since a failed load has
    // returned above.
    if (!view->cellTemp) {
        engine::Log::Error(view->cellAssetPath + " not exist!!!");
        co_return;
    }
    view->LayOut();
}

void UnfixedTableView::LayOut() {
    // Anchors and pivot share one corner, so anchored y counts from the bottom or the top edge of
    // the content and sizeDelta is the plain size.
    const Vector2 corner = bottomUp() ? Vector2{0, 0} : Vector2{0, 1};
    for (RectTransform* r : {cellTemp->rect(), content.get()}) {
        if (!r) continue;
        r->SetAnchorMin(corner);
        r->SetAnchorMax(corner);
        r->SetPivot(corner);
    }
    // Cells from the last layout need the corner too, because TakeCell reuses them with the
    // anchors they have. New copies get it from the template.
    for (auto& c : mCellsFreed) {
        if (RectTransform* r = c ? c->rect() : nullptr) {
            r->SetAnchorMin(corner);
            r->SetAnchorMax(corner);
            r->SetPivot(corner);
        }
    }
    if (content) content->SetAnchoredPosition({0, 0});
    const float vh = ViewportHeight();
    SetContentHeight(vh);
    if (saveHeight)
        savedHeight.insert(savedHeight.end(), static_cast<size_t>(std::max(numOfCell, 0)), 0.0f);

    float length = 0;
    if (bottomUp()) {
        if (viewSize.y > 0) {
            // Goes from the last row upwards until the view is full. With five rows of 100,
            // padding 10 and a 300 view, rows 4, 3 and 2 land at 0, 110 and 220, and length ends
            // at 330.
            for (int idx = numOfCell - 1; idx >= 0; --idx) {
                TableViewCell* cell = TakeCell(idx);
                if (!cell) break;
                if (RectTransform* r = cell->rect())
                    r->SetAnchoredPosition({cellsOffset.x, length});
                length += cell->GetHeight() + padding;
                if (length >= viewSize.y) break;
            }
        }
        if (length < vh) {
            // Too few rows to fill the view, so they are lifted to its top. Two rows of 100 with
            // padding 10 give a length of 220 and move up by 80 in a 300 view.
            forceAlignTop = true;
            MoveAll(vh - length);
        }
    } else if (viewSize.y > 0) {
        for (int idx = 0; idx < numOfCell && length < viewSize.y; ++idx) {
            TableViewCell* cell = TakeCell(idx);
            if (!cell) break;
            if (RectTransform* r = cell->rect()) r->SetAnchoredPosition({cellsOffset.x, -length});
            length += cell->GetHeight() + padding;
        }
    }
    // The content covers only the rows laid out so far; Fill extends it as scrolling reaches more.
    if (ContentHeight() < length) {
        SetContentHeight(length);
    } else if (matchCellsSize) {
        // Fits the list to its rows and keeps the frame: a 340 list with a 300 viewport and a
        // length of 200 becomes 240 high.
        if (_rt)
            _rt->SetSizeDelta({_rt->sizeDelta().x, length + (defaultSize - defaultViewPortSize)});
        // Written directly, because SetContentHeight would raise the value to the viewport height,
        // which changes only on the next line.
        if (content) content->SetSizeDelta({content->sizeDelta().x, length});
        if (RectTransform* v = viewport.get()) v->SetSizeDelta({v->sizeDelta().x, length});
    }
}

// ---- scrolling ----

void UnfixedTableView::UpdateWindow() {
    const float y = content ? content->anchoredPosition().y : 0.0f;
    const float vh = ViewportHeight();
    const float ch = ContentHeight();
    viewStart = bottomUp() ? -y : y;
    viewEnd = viewStart + vh;
    // Scrolling past an end must not free rows at the opposite edge. In a top-down list with a 300
    // view and 1000 of content, y -40 gives the window -40 to 300, and y 750 gives 700 to 1050.
    if (viewStart < 0) viewEnd = std::min(vh, ch);
    if (viewEnd > ch) viewStart = std::max(0.0f, ch - vh);
}

void UnfixedTableView::OnPositionChanged() {
    UpdateWindow();
    PruneDead();
    if (mCellsUsed.empty()) return;
    // Runs before Recycle and measures from cells already in place, which is why an empty list has
    // returned above.
    Fill();
    Recycle();
}

void UnfixedTableView::Fill() {
    TableViewCell* first = nullptr;
    TableViewCell* last = nullptr;
    // Searched by index, because mCellsUsed is in the order the cells were taken, not in row
    // order.
    for (auto& c : mCellsUsed) {
        if (!first || c->index < first->index) first = c.get();
        if (!last || c->index > last->index) last = c.get();
    }
    float C = ContentHeight();
    if (!bottomUp()) {
        float top = -Y(first);
        // Where the following row begins: a last row at y -220, 100 high with padding 10, puts it
        // at 330.
        float next = -Y(last) + last->GetHeight() + padding;
        if (top > viewStart && first->index != 0) {
            for (int idx = first->index - 1; idx >= 0 && top > viewStart; --idx) {
                TableViewCell* cell = TakeCell(idx);
                if (!cell) break;
                top -= cell->GetHeight() + padding;
                SetY(cell, -top);
            }
        }
        if (next < viewEnd) {
            for (int idx = last->index + 1; idx < numOfCell && next < viewEnd; ++idx) {
                TableViewCell* cell = TakeCell(idx);
                if (!cell) break;
                SetY(cell, -next);
                next += cell->GetHeight() + padding;
                if (next > C) C = next + padding;
            }
        }
    } else {
        TableViewCell* low = last;
        TableViewCell* high = first;
        const float bottom = Y(low);
        float next = Y(high) + high->GetHeight() + padding;
        if (bottom > viewStart) {
            float y = bottom;
            for (int idx = low->index + 1; idx < numOfCell && y > viewStart; ++idx) {
                TableViewCell* cell = TakeCell(idx);
                if (!cell) break;
                const float step = cell->GetHeight() + padding;
                y = bottom - step;
                SetY(cell, y);
                // Say the lowest row is at 0 and step is 110. The new cell was just set to -110;
                // MoveAll lifts it to 0 with all the others going up by 110, and moving the
                // content down by 110 keeps the older rows where the user sees them.
                if (idx == resizeIndex) {
                    // A row counted while the end was off screen: make room for it below
                    // without moving anything on screen.
                    MoveAll(step);
                    next += step;
                    C += step;
                    if (content) {
                        Vector2 p = content->anchoredPosition();
                        p.y -= step;
                        content->SetAnchoredPosition(p);
                    }
                    // Goes on to the next waiting row. With rows 10 and 11 added off screen, it
                    // runs 10, 11, 12 and then, as 12 equals numOfCell, back to -1.
                    ++resizeIndex;
                    if (resizeIndex >= numOfCell) resizeIndex = -1;
                    y = bottom;
                }
            }
        }
        if (next < viewEnd && high->index != 0) {
            for (int idx = high->index - 1; idx >= 0 && next < viewEnd; --idx) {
                TableViewCell* cell = TakeCell(idx);
                if (!cell) break;
                SetY(cell, next);
                next += cell->GetHeight() + padding;
                if (next > C) C = next + padding;
            }
        }
    }
    SetContentHeight(C);
}

void UnfixedTableView::Recycle() {
    // Fill needs one placed cell to measure from, so a single cell is not even tested.
    if (mCellsUsed.size() < 2) return;
    out_.clear();
    for (auto& c : mCellsUsed) {
        // The distance from the content's fixed edge to the near side of the row. A window from
        // 440 to 740 frees a 100-high row at 330, which ends at 430, but keeps one at 340, which
        // ends exactly on the border.
        const float near = bottomUp() ? Y(c.get()) : -Y(c.get());
        if (near + c->GetHeight() < viewStart || near > viewEnd) out_.push_back(c.get());
    }
    if (out_.empty()) return;
    // At least one cell stays in use.
    if (out_.size() == mCellsUsed.size()) out_.pop_back();
    // Each out-of-window cell goes on its own; rows between them that are still on screen
    // stay.
    for (TableViewCell* cell : out_) Release(cell);
    std::erase_if(mCellsUsed, [this](const Ref<TableViewCell>& c) {
        return std::find(out_.begin(), out_.end(), c.get()) != out_.end();
    });
}

// ---- editing ----

bool UnfixedTableView::AddCellToEnd() {
    PruneDead();
    const float vh = ViewportHeight();
    if (!bottomUp()) {
        TableViewCell* prev = CellAtIndex(numOfCell - 1);
        // The last row has no cell, so there is nothing to place the new one against. It is only
        // counted, resizeIndex keeps the first row added this way, and false reports that no cell
        // was made.
        if (!prev && numOfCell != 0) {
            if (resizeIndex < 0) resizeIndex = numOfCell;
            ++numOfCell;
            return false;
        }
        const float prevY = prev ? Y(prev) : 0.0f;
        const float prevH = prev ? prev->GetHeight() : 0.0f;
        TableViewCell* cell = TakeCell(numOfCell);
        ++numOfCell;
        if (!cell) return false;
        const float y = prev ? prevY - prevH - padding : -padding;
        if (RectTransform* r = cell->rect()) r->SetAnchoredPosition({cellsOffset.x, y});
        // As y is negative, this is the distance from the top to the new row's lower edge: y -330
        // and a height of 80 give 410, and a 300 view is then scrolled to 110, its end.
        SetContentHeight(cell->GetHeight() - y);
        if (content)
            content->SetAnchoredPosition({content->anchoredPosition().x, ContentHeight() - vh});
        return true;
    }
    TableViewCell* low = GetBottomCell();
    if (low && low->index + 1 != numOfCell) {
        if (resizeIndex < 0) resizeIndex = numOfCell;
        ++numOfCell;
        return false;
    }
    TableViewCell* cell = TakeCell(numOfCell);
    ++numOfCell;
    if (!cell) return false;
    const float h = cell->GetHeight();
    if (forceAlignTop) {
        const float y = low ? Y(low) - h - padding : vh - cellsOffset.y - h;
        if (RectTransform* r = cell->rect()) r->SetAnchoredPosition({cellsOffset.x, y});
        // The row no longer fits below the others, so top alignment ends. With the lowest row at
        // 80, a height of 100, padding 10 and no offset, y is -30: the content grows by 30 and all
        // rows move up by 30.
        if (y - cellsOffset.y < 0) {
            forceAlignTop = false;
            const float overflow = -(y - cellsOffset.y);
            SetContentHeight(vh + overflow);
            MoveAll(overflow);
        }
    } else {
        // The view is already full: the row enters below at -a, then everything is lifted by a so
        // that it lands on 0, and the content goes back to its start to show it.
        const float a = h + padding;
        SetContentHeight(vh + a);
        if (RectTransform* r = cell->rect()) r->SetAnchoredPosition({cellsOffset.x, -a});
        MoveAll(a);
        if (content) content->SetAnchoredPosition({content->anchoredPosition().x, 0});
        // Recycle reads viewStart and viewEnd, so they must be renewed after the content has
        // moved.
        UpdateWindow();
        Recycle();
    }
    return true;
}

void UnfixedTableView::RemoveCell(int index) {
    if (index < 0 || index >= numOfCell) return;
    PruneDead();
    if (index == numOfCell - 1 && index == resizeIndex) resizeIndex = -1;
    --numOfCell;
    // The space the row took up, which stays 0 for a row that has neither a cell nor a saved
    // height.
    float b = 0;
    if (TableViewCell* cell = CellAtIndex(index)) {
        b = cell->GetHeight() + padding;
        std::erase_if(mCellsUsed, [cell](const Ref<TableViewCell>& c) { return c.get() == cell; });
        Release(cell);
    }
    if (saveHeight && static_cast<size_t>(index) < savedHeight.size()) {
        b = savedHeight[static_cast<size_t>(index)] + padding;
        savedHeight.erase(savedHeight.begin() + index);
    }
    if (b <= 0) {
        // An off-screen row: the rows after it still move up one index.
        for (auto& c : mCellsUsed)
            if (c->index > index) --c->index;
        return;
    }
    // Rows beyond the gap close it. Taking out row 2 of a top-down list, 100 high with padding 10,
    // turns row 3 at -330 into row 2 at -220. In a bottom-up list the lower indices sit above and
    // come down.
    for (auto& c : mCellsUsed) {
        if (bottomUp()) {
            const bool below = c->index < index;
            if (c->index > index) --c->index;
            if (below) SetY(c.get(), Y(c.get()) - b);
        } else if (c->index > index) {
            --c->index;
            SetY(c.get(), Y(c.get()) + b);
        }
    }
    // Shrunk before the scroll pass, so that UpdateWindow works with the new height; the pass then
    // fills the space that opened up.
    SetContentHeight(ContentHeight() - b);
    OnPositionChanged();
}

void UnfixedTableView::ReloadCell(int index) {
    TableViewCell* cell = CellAtIndex(index);
    if (!cell) return;
    const float before = cell->GetHeight();
    if (cellCreateCall) Call("cellCreateCall", [&] { cellCreateCall(this, cell); });
    const float d = cell->GetHeight() - before;
    // Rows farther from the content's fixed edge move by the change. If the row grows from 100 to
    // 130, later rows of a top-down list go 30 lower, and earlier rows of a bottom-up list go 30
    // higher.
    for (auto& c : mCellsUsed) {
        if (bottomUp() && c->index < index) SetY(c.get(), Y(c.get()) + d);
        if (!bottomUp() && c->index > index) SetY(c.get(), Y(c.get()) - d);
    }
    OnPositionChanged();
    SetContentHeight(ContentHeight() + d);
}

// Does not measure the cell again, so a change that alters the row's height needs ReloadCell
// instead.
void UnfixedTableView::RefreshCell(int index) {
    TableViewCell* cell = CellAtIndex(index);
    if (cell && cellRefreshCall) Call("cellRefreshCall", [&] { cellRefreshCall(this, cell); });
}

void UnfixedTableView::RefreshAllCell() {
    if (!cellRefreshCall) return;
    // Goes by position and reads the size on each round, because a callback may change mCellsUsed,
    // which would invalidate iterators.
    for (size_t i = 0; i < mCellsUsed.size(); ++i)
        if (TableViewCell* cell = mCellsUsed[i].get())
            Call("cellRefreshCall", [&] { cellRefreshCall(this, cell); });
}

}  // namespace corva::ui
