/*
 * Bridges the handler interfaces to a list of listeners filled at run time. ExecuteEvents finds
 * the component by casting it to a handler interface and calls the matching method. Each of those
 * methods only adds the event's EventTriggerType and hands the same data object to Execute, which
 * scans the list for that id. AddEntry extends the list and returns the new entry, whose callback
 * is where listeners are attached.
 */
#pragma once
// Receives every event kind and calls the listeners of each entry whose id matches, entries
// in list order. Because it handles every kind, it also catches drags and scrolls that would
// otherwise go on to a parent.

#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/event.h"
#include "engine/scene/component.h"
#include "engine/ui/execute_events.h"

namespace engine {

// The values are written out, so reordering the lines changes no number. A new kind needs a value
// here, a handler base on EventTrigger and an override that forwards it.
enum class EventTriggerType {
    PointerEnter = 0,
    PointerExit = 1,
    PointerDown = 2,
    PointerUp = 3,
    PointerClick = 4,
    Drag = 5,
    Drop = 6,
    Scroll = 7,
    UpdateSelected = 8,
    Select = 9,
    Deselect = 10,
    Move = 11,
    InitializePotentialDrag = 12,
    BeginDrag = 13,
    EndDrag = 14,
    Submit = 15,
    Cancel = 16,
};

// ExecuteEvents picks handlers by interface and does not look at the entries, so an active object
// with this component enabled counts as a handler even while the list is empty. A scroll sent up
// from a child by ExecuteHierarchy stops here, listener or not.
class EventTrigger : public Component,
                     public IPointerEnterHandler,
                     public IPointerExitHandler,
                     public IPointerDownHandler,
                     public IPointerUpHandler,
                     public IPointerClickHandler,
                     public IInitializePotentialDragHandler,
                     public IBeginDragHandler,
                     public IDragHandler,
                     public IEndDragHandler,
                     public IDropHandler,
                     public IScrollHandler,
                     public IUpdateSelectedHandler,
                     public ISelectHandler,
                     public IDeselectHandler,
                     public IMoveHandler,
                     public ISubmitHandler,
                     public ICancelHandler {
  public:
    static constexpr std::string_view kTypeName = "EventTrigger";
    std::string_view TypeName() const override { return kTypeName; }

    template <class D>
    static void Describe(D& d) {
        d.template Base<Component>();
        d.ScriptProperty("entryCount",
                         [](const EventTrigger& t) { return static_cast<int>(t.triggers.size()); });
    }

    using TriggerEvent = Event<BaseEventData&>;
    // Held through unique_ptr so that a listener adding entries during Execute can make the vector
    // grow without moving the Entry whose callback is running.
    struct Entry {
        // An entry pushed straight into the list without an id answers to clicks; AddEntry
        // overwrites this default.
        EventTriggerType eventID = EventTriggerType::PointerClick;
        TriggerEvent callback;
    };
    // Entries are owned by the trigger; their addresses stay put while it lives.
    std::vector<std::unique_ptr<Entry>> triggers;

    // Does not look for an existing entry: two calls with the same id give two entries, and
    // Execute invokes both.
    Entry& AddEntry(EventTriggerType id);
    // Every entry with that id, in order.
    void Execute(EventTriggerType id, BaseEventData& data);

    // Listeners receive the caller's own object as a BaseEventData reference, so one that needs
    // the pointer fields has to cast it back down.
    void OnPointerEnter(PointerEventData& e) override {
        Execute(EventTriggerType::PointerEnter, e);
    }
    void OnPointerExit(PointerEventData& e) override { Execute(EventTriggerType::PointerExit, e); }
    void OnPointerDown(PointerEventData& e) override { Execute(EventTriggerType::PointerDown, e); }
    void OnPointerUp(PointerEventData& e) override { Execute(EventTriggerType::PointerUp, e); }
    void OnPointerClick(PointerEventData& e) override {
        Execute(EventTriggerType::PointerClick, e);
    }
    void OnInitializePotentialDrag(PointerEventData& e) override {
        Execute(EventTriggerType::InitializePotentialDrag, e);
    }
    void OnBeginDrag(PointerEventData& e) override { Execute(EventTriggerType::BeginDrag, e); }
    void OnDrag(PointerEventData& e) override { Execute(EventTriggerType::Drag, e); }
    void OnEndDrag(PointerEventData& e) override { Execute(EventTriggerType::EndDrag, e); }
    void OnDrop(PointerEventData& e) override { Execute(EventTriggerType::Drop, e); }
    void OnScroll(PointerEventData& e) override { Execute(EventTriggerType::Scroll, e); }
    void OnUpdateSelected(BaseEventData& e) override {
        Execute(EventTriggerType::UpdateSelected, e);
    }
    void OnSelect(BaseEventData& e) override { Execute(EventTriggerType::Select, e); }
    void OnDeselect(BaseEventData& e) override { Execute(EventTriggerType::Deselect, e); }
    // The object behind the reference is an AxisEventData here, so a listener shared with pointer
    // kinds must not assume a PointerEventData.
    void OnMove(AxisEventData& e) override { Execute(EventTriggerType::Move, e); }
    void OnSubmit(BaseEventData& e) override { Execute(EventTriggerType::Submit, e); }
    void OnCancel(BaseEventData& e) override { Execute(EventTriggerType::Cancel, e); }
};

}  // namespace engine
