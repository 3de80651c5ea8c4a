#pragma once
// Drags inside nested scroll views. A drag that starts inside an inner scroll view would
// always move the inner one; these decide once per drag, from the direction of its first
// movement, which view owns it, and hand every event of that drag to the owner alone.
// NestedTableView nests in a TableView; NestedScrollRect in a recycling list view;
// EventForward, on an overlay, passes pointer down and click on to everything under the
// pointer and drags to a TableView. Main thread, in the UI event dispatch.

#include <string_view>
#include <vector>

#include "client/ui/table_view.h"
#include "engine/ui/event_data.h"
#include "engine/ui/execute_events.h"
#include "engine/ui/recycling_list_view.h"
#include "engine/ui/scroll_rect.h"

namespace corva::ui {

class NestedTableView : public engine::Component,
                        public engine::IBeginDragHandler,
                        public engine::IDragHandler,
                        public engine::IEndDragHandler {
  public:
    static constexpr std::string_view kTypeName = "NestedTableView";
    std::string_view TypeName() const override { return kTypeName; }

    NestedTableView() = default;
    NestedTableView(const NestedTableView& o)
        : engine::Component(), thisIsUpAndDown(o.thisIsUpAndDown) {}

    engine::Ref<TableView> tableViewRoot;
    bool thisIsUpAndDown = true;
    engine::Ref<engine::ScrollRect> thisScrollRect;
    bool isHorizontalMove = false;

    void SetTableViewRoot(TableView* tableView) {
        tableViewRoot = engine::Ref<TableView>(tableView);
    }
    void OnBeginDrag(engine::PointerEventData& e) override;
    void OnDrag(engine::PointerEventData& e) override;
    void OnEndDrag(engine::PointerEventData& e) override;

    template <class D>
    static void Describe(D& d) {
        using T = NestedTableView;
        d.template Base<engine::Component>();
        d.Field("tableViewRoot", &T::tableViewRoot);
        d.Field("thisIsUpAndDown", &T::thisIsUpAndDown);
        d.Field("thisScrollRect", &T::thisScrollRect);
        d.Method("SetTableViewRoot", &T::SetTableViewRoot);
        d.Method("OnBeginDrag", [](T& n, engine::PointerEventData* e) {
            if (e) n.OnBeginDrag(*e);
        });
        d.Method("OnDrag", [](T& n, engine::PointerEventData* e) {
            if (e) n.OnDrag(*e);
        });
        d.Method("OnEndDrag", [](T& n, engine::PointerEventData* e) {
            if (e) n.OnEndDrag(*e);
        });
    }

  protected:
    void Awake() override;

  private:
    bool InnerOwns() const { return isHorizontalMove != thisIsUpAndDown; }
};

class NestedScrollRect : public engine::Component,
                         public engine::IBeginDragHandler,
                         public engine::IDragHandler,
                         public engine::IEndDragHandler {
  public:
    static constexpr std::string_view kTypeName = "NestedScrollRect";
    std::string_view TypeName() const override { return kTypeName; }

    NestedScrollRect() = default;
    NestedScrollRect(const NestedScrollRect& o)
        : engine::Component(), thisIsUpAndDown(o.thisIsUpAndDown) {}

    engine::Ref<engine::RecyclingListView> anotherScrollRect;
    bool thisIsUpAndDown = true;  // carried; the inner view counts as the vertical one
    engine::Ref<engine::ScrollRect> thisScrollRect;
    bool isHorizontalMove = false;

    void SetScrollRectRoot(engine::ScrollRect* scrollRect, bool needInit);
    void OnBeginDrag(engine::PointerEventData& e) override;
    void OnDrag(engine::PointerEventData& e) override;
    void OnEndDrag(engine::PointerEventData& e) override;

    template <class D>
    static void Describe(D& d) {
        using T = NestedScrollRect;
        d.template Base<engine::Component>();
        d.Field("anotherScrollRect", &T::anotherScrollRect);
        d.Field("thisIsUpAndDown", &T::thisIsUpAndDown);
        d.Field("thisScrollRect", &T::thisScrollRect);
    }

  protected:
    void Awake() override;

  private:
    engine::ScrollRect* outer() const;
};

class EventForward : public engine::Component,
                     public engine::IPointerDownHandler,
                     public engine::IPointerClickHandler,
                     public engine::IBeginDragHandler,
                     public engine::IDragHandler,
                     public engine::IEndDragHandler {
  public:
    static constexpr std::string_view kTypeName = "BrightHarborFramework.EventForward";
    std::string_view TypeName() const override { return kTypeName; }

    EventForward() = default;
    EventForward(const EventForward& o) : engine::Component(), targetTableView(o.targetTableView) {}

    engine::Ref<TableView> targetTableView;
    std::vector<engine::RaycastResult> results;

    void OnPointerDown(engine::PointerEventData& e) override;
    void OnPointerClick(engine::PointerEventData& e) override;
    void OnBeginDrag(engine::PointerEventData& e) override;
    void OnDrag(engine::PointerEventData& e) override;
    void OnEndDrag(engine::PointerEventData& e) override;

    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
        d.Field("targetTableView", &EventForward::targetTableView);
    }

  protected:
    void OnDestroy() override { results.clear(); }

  private:
    template <class H>
    void Forward(engine::PointerEventData& e);
};

}  // namespace corva::ui
