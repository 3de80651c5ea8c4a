#pragma once
// A long grid of equally sized items with only as many item objects as fill the visible area
// plus one spare row. It sits on a scroll view's content next to the engine's grid layout
// (cell size, spacing, padding, constraint and alignment are read from it) and switches it
// off: every data index has a fixed slot, and on each scroll the slots that meet the window
// are matched to item objects of the same parity (two templates alternate by the parity of
// the index, so even and odd rows can differ). Main thread only.

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/rect.h"
#include "engine/scene/component.h"
#include "engine/scene/routine.h"
#include "engine/scene/transform.h"
#include "engine/ui/layout.h"
#include "engine/ui/scroll_rect.h"

namespace corva::ui {

// The slot of one data index: x, y (the bottom edge, upwards from the content's top edge),
// width and height.
struct DynamicRect {
    engine::Rect mRect;
    int Index = 0;

    DynamicRect() = default;
    DynamicRect(float x, float y, float width, float height, int index)
        : mRect{x, y, width, height}, Index(index) {}
    // Strict: touching edges do not overlap.
    bool Overlaps(const DynamicRect& o) const { return Overlaps(o.mRect); }
    bool Overlaps(const engine::Rect& r) const;
    std::string ToString() const;
};

struct DynamicItem {
    engine::Ref<engine::RectTransform> Item;
    const DynamicRect* mDRect = nullptr;
    int parity = 0;  // of the item's name
    // Shows the item with a slot, hides it without.
    void SetDRect(const DynamicRect* slot);
};

class InfinityGridLayoutGroup : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "InfinityGridLayoutGroup";
    std::string_view TypeName() const override { return kTypeName; }
    using Vector2 = engine::Vector2;
    using UpdateChildrenCallbackDelegate = std::function<void(int, engine::Transform*)>;
    using UpdateOverCallbackDelegate = std::function<void(engine::Transform*)>;

    InfinityGridLayoutGroup() = default;
    InfinityGridLayoutGroup(const InfinityGridLayoutGroup&) : engine::Component() {}

    UpdateChildrenCallbackDelegate updateChildrenCallback;
    UpdateOverCallbackDelegate updateOverCallback;
    engine::Ref<engine::RectTransform> mRectTransform;
    engine::Ref<engine::RectTransform> mRectParent;
    Vector2 mRectPOS;
    engine::Ref<engine::GridLayoutGroup> mGridLayout;
    engine::Ref<engine::ScrollRect> mScrollRect;
    engine::Rect mRectSize;
    engine::Rect mMaskSize;
    engine::Rect mRectMask;
    std::vector<DynamicItem> mListItems;
    std::map<int, DynamicRect> mDictRect;
    int mAmount = -1;
    int mIND = -1;
    bool mHasInited = false;
    engine::RoutineHandle m_Coroutine;

    void SetAmount(int count, int init);
    void RefreshDataProvider();
    void LocateRenderItemAtIndex(int index, float delay);
    // The value-changed handler: matches the visible slots to items.
    void UpdateRender();

    template <class D>
    static void Describe(D& d) {
        using T = InfinityGridLayoutGroup;
        d.template Base<engine::Component>();
        d.ScriptField("updateChildrenCallback", &T::updateChildrenCallback);
        d.ScriptField("updateOverCallback", &T::updateOverCallback);
        d.Method("SetAmount", &T::SetAmount);
        d.Method("RefreshDataProvider", &T::RefreshDataProvider);
        d.Method("LocateRenderItemAtIndex", &T::LocateRenderItemAtIndex);
    }

  protected:
    void OnDestroy() override;

  private:
    bool Init();
    bool fixedColumns() const;
    int perLine() const;
    Vector2 block() const;
    void BuildSlots(int count);
    void SizeFor(int count);
    void ClearSlots();
    static engine::Routine MoveTo(engine::Ref<InfinityGridLayoutGroup> self, Vector2 from,
                                  Vector2 to, float delay);

    uint64_t scrollListener_ = 0;
    std::vector<const DynamicRect*> visible_;  // reused by UpdateRender
};

}  // namespace corva::ui
