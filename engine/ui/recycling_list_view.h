#pragma once
// Stand-in for the recycling list-view package: a list view that recycles its items on top
// of an engine scroll view, with drag handlers of its own. Here it only records the drag
// events it receives and holds the scroll-view reference the nested views set.

#include <string_view>

#include "engine/scene/component.h"
#include "engine/ui/execute_events.h"
#include "engine/ui/scroll_rect.h"

namespace engine {

class RecyclingListView : public Component,
                          public IBeginDragHandler,
                          public IDragHandler,
                          public IEndDragHandler {
  public:
    static constexpr std::string_view kTypeName = "RecyclingListView";
    std::string_view TypeName() const override { return kTypeName; }

    RecyclingListView() = default;
    RecyclingListView(const RecyclingListView& o) : Component(), scrollRect(o.scrollRect) {}

    Ref<ScrollRect> scrollRect;
    int beginDrags = 0;
    int drags = 0;
    int endDrags = 0;

    void OnBeginDrag(PointerEventData&) override { ++beginDrags; }
    void OnDrag(PointerEventData&) override { ++drags; }
    void OnEndDrag(PointerEventData&) override { ++endDrags; }

    template <class D>
    static void Describe(D& d) {
        d.template Base<Component>();
        d.Field("scrollRect", &RecyclingListView::scrollRect);
    }
};

}  // namespace engine
