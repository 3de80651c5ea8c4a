/*
 * Shows a long scrolling grid with a small pool of item objects that are moved between precomputed
 * slots. SetAmount runs Init on first use, which measures the content, copies the template
 * children into the pool and takes over from the engine's layout; it then rebuilds the slots,
 * sizes the content and draws. UpdateRender, run from there and from the scroll view's
 * value-changed event, finds the slots in the window, gives them items and calls the script
 * callbacks. Items point into mDictRect, so their pointers last only until the next BuildSlots.
 */
#include "client/ui/infinity_grid.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/core/guard.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/scene/game_object.h"

namespace corva::ui {

using engine::Rect;
using engine::RectTransform;
using engine::Ref;
using engine::Vector2;
using Constraint = engine::GridLayoutGroup::Constraint;

namespace {

// Shortest text that reads back as the same float ("100", "2.5", "-250").
std::string Num(float v) {
    // The shortest form of a float fits well within 32 characters. to_chars writes no terminating
    // zero, so the string is cut at r.ptr.
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// Parses only leading digits: "7" gives 1, "12" gives 0, "3b" gives 1. A name that does not start
// with a number, such as "Item1", or one too large for an int counts as even.
int ParityOfName(const std::string& name) {
    int value = 0;
    auto r = std::from_chars(name.data(), name.data() + name.size(), value);
    if (r.ec != std::errc()) return 0;
    return value & 1;
}

}  // namespace

bool DynamicRect::Overlaps(const Rect& r) const {
    return mRect.x < r.x + r.width && mRect.x + mRect.width > r.x && mRect.y < r.y + r.height &&
           mRect.y + mRect.height > r.y;
}

std::string DynamicRect::ToString() const {
    return "index:" + std::to_string(Index) + ",x:" + Num(mRect.x) + ",y:" + Num(mRect.y) +
           ",w:" + Num(mRect.width) + ",h:" + Num(mRect.height);
}

// The slot stays owned by mDictRect; the item only borrows it. The pointer is recorded even when
// the item object is gone.
void DynamicItem::SetDRect(const DynamicRect* slot) {
    mDRect = slot;
    if (Item && Item->gameObject()) Item->gameObject()->SetActive(slot != nullptr);
}

// The listener captures this, so it must not outlive the component.
void InfinityGridLayoutGroup::OnDestroy() {
    if (mScrollRect && scrollListener_) mScrollRect->onValueChanged.RemoveListener(scrollListener_);
    scrollListener_ = 0;
    updateChildrenCallback = {};
    updateOverCallback = {};
}

bool InfinityGridLayoutGroup::fixedColumns() const {
    return !mGridLayout || mGridLayout->constraint != Constraint::FixedRowCount;
}

// Never below 1, because the callers divide by it.
int InfinityGridLayoutGroup::perLine() const {
    return mGridLayout ? std::max(mGridLayout->constraintCount, 1) : 1;
}

// The distance from one cell's edge to the same edge of the next: size plus spacing.
Vector2 InfinityGridLayoutGroup::block() const {
    if (!mGridLayout) return {};
    return mGridLayout->cellSize + mGridLayout->spacing;
}

bool InfinityGridLayoutGroup::Init() {
    engine::Transform* self = transform();
    if (!self || self->childCount() < 1) {
        engine::Log::Error("InfinityGridLayoutGroup initiate failed : transform.childCount < 1");
        return false;
    }
    // Everything is looked up and checked before anything is changed, so a failed Init leaves the
    // scene as it was and the next SetAmount tries again.
    mRectTransform = Ref<RectTransform>(dynamic_cast<RectTransform*>(self));
    auto* parent = self->parent() ? dynamic_cast<RectTransform*>(self->parent()) : nullptr;
    mRectParent = Ref<RectTransform>(parent);
    mScrollRect = Ref<engine::ScrollRect>(
        parent ? parent->gameObject()->GetComponent<engine::ScrollRect>() : nullptr);
    mGridLayout =
        Ref<engine::GridLayoutGroup>(gameObject()->GetComponent<engine::GridLayoutGroup>());
    if (!mRectTransform || !mRectParent || !mScrollRect || !mGridLayout) {
        engine::Log::Error(
            "InfinityGridLayoutGroup initiate failed : needs a grid layout and a scroll view "
            "parent");
        return false;
    }
    if (!scrollListener_)
        scrollListener_ =
            mScrollRect->onValueChanged.AddListener([this](Vector2) { UpdateRender(); });
    if (mGridLayout->constraint == Constraint::Flexible) {
        engine::Log::Warning(
            "InfinityGridLayoutGroup initiate failed : mGridLayout.constraint == "
            "GridLayoutGroup.Constraint.Flexible");
        mGridLayout->constraint =
            mScrollRect->vertical ? Constraint::FixedColumnCount : Constraint::FixedRowCount;
        mGridLayout->constraintCount = 1;
    }
    // The size fitter and the grid layout would otherwise compete with the sizes and positions set
    // here. The disabled layout is still read for its settings.
    if (auto* fitter = gameObject()->GetComponent<engine::ContentSizeFitter>())
        fitter->SetEnabled(false);
    mGridLayout->SetEnabled(false);

    // Measured before the pivot and anchors change below, since those decide what the numbers
    // mean. The content's top-left corner is re-expressed from the parent's top-left corner: in a
    // 400 by 600 parent with pivot (0.5, 0.5), a corner at (-200, 300) gives mRectPOS (0, 0).
    RectTransform* rt = mRectTransform.get();
    std::array<engine::Vector3, 4> corners{};
    rt->GetLocalCorners(corners);
    const engine::Vector3 local = rt->localPosition();
    const Rect pr = parent->rect();
    const Vector2 pp = parent->pivot();
    mRectPOS = {corners[1].x + local.x + pr.width * pp.x,
                corners[1].y + local.y - pr.height * (1 - pp.y)};
    mRectSize = rt->rect();
    rt->SetPivot({0, 1});
    rt->SetAnchorMin({0, 1});
    rt->SetAnchorMax({0, 1});
    mMaskSize = pr;

    const int c = perLine();
    const Vector2 b = block();
    const float visible = fixedColumns() ? mMaskSize.height : mMaskSize.width;
    const float step = fixedColumns() ? b.y : b.x;
    // Lines needed to cover the window, plus one for the line cut off at each edge while
    // scrolling. Rounding up to even gives the pool as many even indexes as odd ones: one column,
    // height 400 and step 120 give 4 + 1 = 5, so 6 items.
    int n = c * (static_cast<int>(std::ceil(step > 0 ? visible / step : 0.0f)) + 1);
    if (n % 2 != 0) ++n;

    for (int k = self->childCount(); k < n; ++k) {
        // Odd copies come from the second child and even ones from the first; with a single child,
        // that one serves both. The number given as name is what ParityOfName reads below.
        const int from = (k % 2 == 1 && self->childCount() > 1) ? 1 : 0;
        engine::Transform* original = self->GetChild(from);
        engine::GameObject* copy =
            engine::GameObject::Instantiate(original->gameObject(), self, false);
        copy->transform()->SetLocalScale(original->localScale());
        copy->SetName(std::to_string(k));
    }
    BuildSlots(n);
    mListItems.clear();
    for (int k = 0; k < self->childCount(); ++k) {
        auto* child = dynamic_cast<RectTransform*>(self->GetChild(k));
        // Surplus children are hidden and kept out of the pool, not destroyed.
        if (k >= n) {
            if (child) child->gameObject()->SetActive(false);
            continue;
        }
        if (!child) continue;
        // Slots store their bottom-left corner, so the item's pivot has to be there too.
        child->SetPivot({0, 0});
        DynamicItem item;
        item.Item = Ref<RectTransform>(child);
        item.parity = ParityOfName(child->gameObject()->name());
        auto it = mDictRect.find(k);
        item.mDRect = it == mDictRect.end() ? nullptr : &it->second;
        mListItems.push_back(item);
    }
    SizeFor(n);
    mHasInited = true;
    return true;
}

// Clearing the map invalidates the pointers held by items, so they are nulled here, but the
// objects stay as shown or hidden as they were; callers follow with ClearSlots to hide them. Map
// nodes do not move, so pointers to the new slots hold until the next call.
void InfinityGridLayoutGroup::BuildSlots(int count) {
    mDictRect.clear();
    for (auto& item : mListItems) item.mDRect = nullptr;
    if (!mGridLayout) return;
    const int c = perLine();
    const Vector2 b = block();
    const Vector2 cell = mGridLayout->cellSize;
    const auto& pad = mGridLayout->padding;
    const bool middleLeft = mGridLayout->childAlignment == engine::TextAnchor::MiddleLeft;
    for (int i = 0; i < count; ++i) {
        // With fixed columns the indexes run along rows, with fixed rows down columns. For c = 3,
        // index 7 is row 2, column 1 in the first case and row 1, column 2 in the second.
        const int row = fixedColumns() ? i / c : i % c;
        const int column = fixedColumns() ? i % c : i / c;
        const float x = static_cast<float>(pad.left) + static_cast<float>(column) * b.x;
        // The bottom edge, counted negative downwards: row 2 with step 110, cell height 100 and
        // top padding 5 gives -220 - 100 - 5 = -325.
        float y = -static_cast<float>(row) * b.y - cell.y - static_cast<float>(pad.top);
        // Centres a single line in the content's original height: height 300, no padding and cell
        // 100 move it down by 100.
        if (middleLeft) y -= (mRectSize.height - static_cast<float>(pad.top) - cell.y) / 2;
        mDictRect.emplace(i, DynamicRect(x, y, cell.x, cell.y, i));
    }
}

void InfinityGridLayoutGroup::SizeFor(int count) {
    RectTransform* rt = mRectTransform.get();
    if (!rt || !mScrollRect) return;
    const int c = perLine();
    const Vector2 b = block();
    // Rounds up to whole lines: 7 items at 3 per line make 3. With fixed rows this counts columns.
    const int rows = (std::max(count, 0) + c - 1) / c;
    mRectMask = Rect{0, -mMaskSize.height, mMaskSize.width, mMaskSize.height};
    if (fixedColumns()) {
        rt->SetSizeDelta({mRectSize.width, b.y * static_cast<float>(rows)});
        // Scrolling along the grid's direction is allowed only when the content is longer than the
        // window.
        mScrollRect->vertical = rt->rect().height > mMaskSize.height;
    } else {
        rt->SetSizeDelta({b.x * static_cast<float>(rows), mRectSize.height});
        mScrollRect->horizontal = rt->rect().width > mMaskSize.width;
    }
}

// Hides every item, including those whose pointer BuildSlots has already nulled.
void InfinityGridLayoutGroup::ClearSlots() {
    for (auto& item : mListItems) item.SetDRect(nullptr);
}

void InfinityGridLayoutGroup::SetAmount(int count, int init) {
    if (!mHasInited && !Init()) return;
    // A move still running from an earlier call would overwrite the position set below.
    StopRoutine(m_Coroutine);
    m_Coroutine = {};
    if (!mScrollRect->content) mScrollRect->content = mRectTransform;
    mScrollRect->SetNormalizedPosition({0, 1});
    mRectTransform->SetAnchoredPosition(mRectPOS);
    mAmount = count;
    mIND = init;
    // Order matters: slots come first, then the content size, then hiding the items, and only then
    // UpdateRender, which reads all of these. mAmount and mIND are set before it because it tests
    // both.
    BuildSlots(std::max(count, 0));
    SizeFor(count);
    ClearSlots();
    UpdateRender();
    LocateRenderItemAtIndex(init, 0);
}

void InfinityGridLayoutGroup::RefreshDataProvider() {
    if (mAmount < 0) engine::Log::Warning("data为空！");
    if (!mHasInited) return;
    BuildSlots(std::max(mAmount, 0));
    SizeFor(mAmount);
    ClearSlots();
}

void InfinityGridLayoutGroup::UpdateRender() {
    // A negative mAmount means no data has been set, so the slots Init built for the pool are not
    // drawn.
    if (!mHasInited || mAmount < 0 || !mRectTransform) return;
    const Vector2 pos = mRectTransform->anchoredPosition();
    // Moves the window in content coordinates, where y is negative downwards: height 400 scrolled
    // by 250 covers -650 to -250.
    if (fixedColumns())
        mRectMask.y = -mMaskSize.height - pos.y;
    else
        mRectMask.x = -pos.x;

    // The candidates come from the window by arithmetic; each is still tested for overlap,
    // so the result is the full scan's at the cost of the visible slots only.
    visible_.clear();
    const int c = perLine();
    const Vector2 b = block();
    const int lines = (static_cast<int>(mDictRect.size()) + c - 1) / c;
    int lo = 0;
    int hi = lines - 1;
    if (fixedColumns() && b.y > 0) {
        // Two extra lines on each side allow for padding and alignment, which shift slots from the
        // plain line times step assumed here. For a window from -650 to -250 and step 110, lo is 2
        // - 2 = 0 and hi is 6 + 2 = 8. With a step of 0 all lines remain candidates.
        lo = static_cast<int>(std::floor(-(mRectMask.y + mRectMask.height) / b.y)) - 2;
        hi = static_cast<int>(std::ceil(-mRectMask.y / b.y)) + 2;
    } else if (!fixedColumns() && b.x > 0) {
        lo = static_cast<int>(std::floor(mRectMask.x / b.x)) - 2;
        hi = static_cast<int>(std::ceil((mRectMask.x + mRectMask.width) / b.x)) + 2;
    }
    lo = std::max(lo, 0);
    hi = std::min(hi, lines - 1);
    if (hi >= lo) {
        const int first = lo * c;
        const int last = std::min((hi + 1) * c, static_cast<int>(mDictRect.size())) - 1;
        for (auto it = mDictRect.lower_bound(first); it != mDictRect.end() && it->first <= last;
             ++it)
            if (it->second.Overlaps(mRectMask)) visible_.push_back(&it->second);
    }

    // Items that left the window are released before any slot is filled, so the loop below can
    // reuse them in the same pass.
    for (auto& item : mListItems) {
        if (!item.mDRect) continue;
        const bool keep =
            std::find(visible_.begin(), visible_.end(), item.mDRect) != visible_.end() &&
            (item.mDRect->Index & 1) == item.parity;
        if (!keep) item.SetDRect(nullptr);
    }
    int k = 0;
    for (const DynamicRect* slot : visible_) {
        // An item already on the slot keeps it; otherwise the first free one of matching parity is
        // taken.
        DynamicItem* chosen = nullptr;
        for (auto& item : mListItems)
            if (item.mDRect == slot) chosen = &item;
        if (!chosen)
            for (auto& item : mListItems)
                if (!item.mDRect && item.parity == (slot->Index & 1)) {
                    chosen = &item;
                    break;
                }
        if (!chosen || !chosen->Item) {
            engine::Log::Error("InfinityGridLayoutGroup UpdateRender " +
                               std::to_string(slot->Index) + " " +
                               std::to_string(mListItems.size()));
            continue;
        }
        chosen->SetDRect(slot);
        RectTransform* r = chosen->Item.get();
        r->SetAnchoredPosition3D({0, 0, 0});
        r->SetAnchoredPosition({slot->mRect.x, slot->mRect.y});
        // Runs for kept items as well as newly placed ones, so the callback is called for each
        // filled slot on every pass and should be cheap to repeat.
        if (slot->Index < mAmount && updateChildrenCallback) {
            engine::Guarded(engine::LogType::Exception, "updateChildrenCallback: ", [&] {
                updateChildrenCallback(slot->Index, r);
            });
            if (mIND >= 0 && mIND == slot->Index && updateOverCallback) {
                // Cleared before the call, so the callback runs once per SetAmount even if it
                // leads to another UpdateRender.
                mIND = -1;
                engine::Guarded(engine::LogType::Exception,
                                "updateOverCallback: ", [&] { updateOverCallback(r); });
            }
        }
        // Keeps the sibling order equal to the index order, whichever pool object was picked.
        r->SetSiblingIndex(k);
        ++k;
    }
}

void InfinityGridLayoutGroup::LocateRenderItemAtIndex(int index, float delay) {
    if (index < 0 || index >= mAmount)
        engine::Log::Warning("Locate Index Error " + std::to_string(index));
    if (!mHasInited || !mRectTransform) return;
    const int c = perLine();
    const Vector2 b = block();
    const int amount = std::max(mAmount, 0);
    const int lines = (amount + c - 1) / c;
    const int line = std::max(0, std::min(index, amount - 1)) / c;
    // The farthest line that still fills the window, in lines (it may be a fraction).
    const float step = fixedColumns() ? b.y : b.x;
    const float visibleLines =
        step > 0 ? (fixedColumns() ? mMaskSize.height : mMaskSize.width) / step : 0.0f;
    const float maxLine = std::max(0.0f, static_cast<float>(lines) - visibleLines);
    const float at = std::min(static_cast<float>(line), maxLine);
    const Vector2 now = mRectTransform->anchoredPosition();
    const Vector2 target = fixedColumns() ? Vector2{now.x, mRectPOS.y + b.y * at}
                                          : Vector2{mRectPOS.x - b.x * at, now.y};
    // In an inactive hierarchy nothing starts, and a move already under way is left alone.
    if (!gameObject()->activeInHierarchy()) return;
    StopRoutine(m_Coroutine);
    m_Coroutine = StartRoutine(MoveTo(Ref<InfinityGridLayoutGroup>(this), now, target, delay));
}

engine::Routine InfinityGridLayoutGroup::MoveTo(Ref<InfinityGridLayoutGroup> self, Vector2 from,
                                                Vector2 to, float delay) {
    float elapsed = 0;
    while (true) {
        co_await engine::WaitEndOfFrame{};
        // The component may be destroyed during the wait, so the reference is resolved again after
        // each one.
        InfinityGridLayoutGroup* g = self.get();
        if (!g || !g->mRectTransform) co_return;
        elapsed += engine::Time::deltaTime;
        // With a delay of 0 this is false at once, which also avoids dividing by zero; the target
        // is then set at the end of the first frame.
        if (elapsed < delay) {
            g->mRectTransform->SetAnchoredPosition(Vector2::Lerp(from, to, elapsed / delay));
            continue;
        }
        g->mRectTransform->SetAnchoredPosition(to);
        g->m_Coroutine = {};
        co_return;
    }
}

}  // namespace corva::ui
