/*
 * Decides which of two nested scroll views receives a drag, and passes pointer events on to
 * objects behind the front one. Both nested classes find their partner view in Awake unless one is
 * set, choose a receiver in OnBeginDrag and disable the other view, then enable both again in
 * OnEndDrag. The forwarder raycasts for presses and clicks but hands drags to one fixed table
 * view.
 */
#include "client/ui/nested_scroll.h"

#include <cmath>

#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "engine/ui/event_system.h"

namespace corva::ui {

using engine::PointerEventData;
using engine::Ref;
using engine::ScrollRect;

namespace {

// The comparison is strict, so a tie, including no movement at all, counts as vertical: (-6, 4) is
// horizontal, (3, -5) and (4, 4) are not.
bool Horizontal(const PointerEventData& e) {
    return std::abs(e.delta.x) > std::abs(e.delta.y);
}

// The first component of kind T on the object or its parents, nearest first, skipping one.
template <class T>
T* FindUp(engine::GameObject* from, const void* skip = nullptr) {
    // The search starts on the object itself, so a caller that wants a component further up must
    // pass its own as `skip`. A null start gives null.
    for (engine::Transform* t = from ? from->transform() : nullptr; t; t = t->parent())
        for (T* c : t->gameObject()->GetComponents<T>())
            if (c != skip) return c;
    return nullptr;
}

}  // namespace

// ---- NestedTableView ----

void NestedTableView::Awake() {
    // References that are already set are kept; the lookups fill the empty ones.
    if (!thisScrollRect) thisScrollRect = Ref<ScrollRect>(gameObject()->GetComponent<ScrollRect>());
    if (!tableViewRoot) {
        // An inner view that is a TableView itself looks past itself to the outer one.
        TableView* found = FindUp<TableView>(gameObject(), thisScrollRect.get());
        // With no table view beyond the inner one, the search runs again without the skip, so the
        // root can end up being the inner view itself.
        if (!found) found = FindUp<TableView>(gameObject());
        tableViewRoot = Ref<TableView>(found);
    }
}

void NestedTableView::OnBeginDrag(PointerEventData& e) {
    // The direction is stored before InnerOwns is asked. OnDrag and OnEndDrag do not measure it
    // again.
    isHorizontalMove = Horizontal(e);
    ScrollRect* inner = thisScrollRect.get();
    TableView* outer = tableViewRoot.get();
    if (InnerOwns()) {
        // The view that loses the drag stays disabled until OnEndDrag, and the receiver is enabled
        // before it is handed the event.
        if (outer) outer->SetEnabled(false);
        if (inner) {
            inner->SetEnabled(true);
            inner->OnBeginDrag(e);
        }
    } else {
        if (outer) outer->SetEnabled(true);
        if (inner) inner->SetEnabled(false);
        if (outer) outer->OnBeginDrag(e);
    }
}

void NestedTableView::OnDrag(PointerEventData& e) {
    if (InnerOwns()) {
        if (ScrollRect* inner = thisScrollRect.get()) inner->OnDrag(e);
    } else if (TableView* outer = tableViewRoot.get()) {
        outer->OnDrag(e);
    }
}

void NestedTableView::OnEndDrag(PointerEventData& e) {
    ScrollRect* inner = thisScrollRect.get();
    TableView* outer = tableViewRoot.get();
    if (InnerOwns()) {
        if (inner) inner->OnEndDrag(e);
    } else if (outer) {
        outer->OnEndDrag(e);
    }
    // Undoes the disabling from OnBeginDrag whichever view had the drag; without it the losing
    // view would stay off. The end event is delivered first.
    if (inner) inner->SetEnabled(true);
    if (outer) outer->SetEnabled(true);
}

// ---- NestedScrollRect ----

ScrollRect* NestedScrollRect::outer() const {
    // Looked up through the list at each call, so a change to the list's scrollRect takes effect
    // at once.
    engine::RecyclingListView* list = anotherScrollRect.get();
    return list ? list->scrollRect.get() : nullptr;
}

void NestedScrollRect::Awake() {
    if (!thisScrollRect) thisScrollRect = Ref<ScrollRect>(gameObject()->GetComponent<ScrollRect>());
    if (!anotherScrollRect) {
        if (auto* list = FindUp<engine::RecyclingListView>(gameObject())) {
            anotherScrollRect = Ref<engine::RecyclingListView>(list);
            // outer() reads this field, so it is filled together with the reference. A list that
            // was already assigned is left with the scrollRect it has.
            list->scrollRect = Ref<ScrollRect>(list->gameObject()->GetComponent<ScrollRect>());
        }
    }
}

// The rectangle serves to find the recycling list on its object; without such a list the current
// partner stays. The bool is ignored.
void NestedScrollRect::SetScrollRectRoot(ScrollRect* scrollRect, bool) {
    if (!scrollRect) return;
    auto* list = scrollRect->gameObject()->GetComponent<engine::RecyclingListView>();
    if (!list) return;
    anotherScrollRect = Ref<engine::RecyclingListView>(list);
    list->scrollRect = Ref<ScrollRect>(list->gameObject()->GetComponent<ScrollRect>());
}

void NestedScrollRect::OnBeginDrag(PointerEventData& e) {
    isHorizontalMove = Horizontal(e);
    ScrollRect* inner = thisScrollRect.get();
    ScrollRect* out = outer();
    // Horizontal drags go to the outer view and vertical ones to the inner.
    if (isHorizontalMove) {
        if (out) out->SetEnabled(true);
        if (inner) inner->SetEnabled(false);
        if (out) out->OnBeginDrag(e);
        // The list receives the event in addition to its scroll rectangle, and after it; OnDrag
        // and OnEndDrag keep the same order.
        if (auto* list = anotherScrollRect.get()) list->OnBeginDrag(e);
    } else {
        if (out) out->SetEnabled(false);
        if (inner) {
            inner->SetEnabled(true);
            inner->OnBeginDrag(e);
        }
    }
}

void NestedScrollRect::OnDrag(PointerEventData& e) {
    // Uses the direction stored at the start, so a drag that begins sideways and then turns
    // downwards stays with the outer view.
    if (isHorizontalMove) {
        if (ScrollRect* out = outer()) out->OnDrag(e);
        if (auto* list = anotherScrollRect.get()) list->OnDrag(e);
    } else if (ScrollRect* inner = thisScrollRect.get()) {
        inner->OnDrag(e);
    }
}

void NestedScrollRect::OnEndDrag(PointerEventData& e) {
    ScrollRect* inner = thisScrollRect.get();
    ScrollRect* out = outer();
    if (isHorizontalMove) {
        if (out) out->OnEndDrag(e);
        if (auto* list = anotherScrollRect.get()) list->OnEndDrag(e);
    } else if (inner) {
        inner->OnEndDrag(e);
    }
    // Both are enabled again whatever the direction was, since either may have been disabled at
    // the start.
    if (inner) inner->SetEnabled(true);
    if (out) out->SetEnabled(true);
}

// ---- EventForward ----

template <class H>
void EventForward::Forward(PointerEventData& e) {
    // Cleared before the event system is checked, so without one no hits from an earlier event
    // remain.
    results.clear();
    engine::EventSystem* system = engine::EventSystem::current();
    if (!system) return;
    system->RaycastAll(e, results);
    engine::GameObject* front = e.pointerCurrentRaycast.gameObject.get();
    // Handlers may change what lies under the pointer; walk a copy of the handles.
    const std::vector<engine::RaycastResult> hits = results;
    for (const auto& hit : hits) {
        engine::GameObject* go = hit.gameObject.get();
        // The front object is skipped; if that is this component's own object, executing the
        // handler on it would lead back into Forward without end. Each handle is resolved just
        // before use, and one that gives null is passed over.
        if (go && go != front) engine::ExecuteEvents::Execute<H>(go, e);
    }
}

void EventForward::OnPointerDown(PointerEventData& e) {
    Forward<engine::IPointerDownHandler>(e);
}

void EventForward::OnPointerClick(PointerEventData& e) {
    Forward<engine::IPointerClickHandler>(e);
}

void EventForward::OnBeginDrag(PointerEventData& e) {
    // Drags need no raycast: they go to the assigned table view wherever the pointer is, and
    // nowhere if none is set.
    if (TableView* t = targetTableView.get()) t->OnBeginDrag(e);
}

void EventForward::OnDrag(PointerEventData& e) {
    if (TableView* t = targetTableView.get()) t->OnDrag(e);
}

void EventForward::OnEndDrag(PointerEventData& e) {
    if (TableView* t = targetTableView.get()) t->OnEndDrag(e);
}

}  // namespace corva::ui
