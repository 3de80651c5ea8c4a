#pragma once
// The vertical list for rows whose heights are known only once the scripts have filled them
// (chat messages). It keeps no table of positions: it lays out the rows that cover the
// visible window, places further rows next to those already shown as the player scrolls, and
// grows its content as it goes. Rows build from the top down or from the bottom up (the
// newest row at the bottom). Main thread only.
//
// In a top-down list a row's y is minus the distance of its top below the content's top; in a
// bottom-up list it is the height of its bottom above the content's bottom. Cells not in use
// are parked at (-10000, -10000).

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "client/ui/table_view_cell.h"
#include "engine/core/guard.h"
#include "engine/scene/routine.h"
#include "engine/ui/scroll_rect.h"

namespace corva::ui {

enum class CreateSequence { TopToBottom = 0, BottomToTop = 1 };

class UnfixedTableView : public engine::ScrollRect {
  public:
    static constexpr std::string_view kTypeName = "UnfixedTableView";
    std::string_view TypeName() const override { return kTypeName; }

    using Vector2 = engine::Vector2;
    using CellCall = std::function<void(UnfixedTableView*, TableViewCell*)>;

    UnfixedTableView() = default;
    UnfixedTableView(const UnfixedTableView& o);

    engine::Ref<TableViewCell> cellTemp;
    std::string cellAssetPath;
    int numOfCell = 1;
    int resizeIndex = -1;
    engine::Ref<engine::RectTransform> _rt;
    Vector2 cellsOffset;
    float padding = 5;
    float defaultSize = -1;
    float defaultViewPortSize = -1;
    bool saveHeight = false;
    bool matchCellsSize = false;
    bool forceAlignTop = false;
    std::vector<float> savedHeight;
    std::vector<engine::Ref<TableViewCell>> mCellsUsed;  // in the order taken
    std::deque<engine::Ref<TableViewCell>> mCellsFreed;  // first in, first out
    Vector2 viewSize;
    CreateSequence createSequence = CreateSequence::BottomToTop;
    float viewStart = 0;
    float viewEnd = 0;
    CellCall cellCreateCall;
    CellCall cellRefreshCall;

    // Starts the reload routine on the hub; only the newest of overlapping reloads finishes.
    void ReloadData();
    // True when a cell was laid out for the new row; false when it was only counted because
    // the list's end is off screen.
    bool AddCellToEnd();
    void RemoveCell(int index);
    void ReloadCell(int index);
    void RefreshCell(int index);
    void RefreshAllCell();
    TableViewCell* CellAtIndex(int idx) const;
    TableViewCell* GetBottomCell() const;
    Vector2 GetViewSize();

    // The scroll view's value-changed handler: fills the window and recycles what left it.
    void OnPositionChanged();
    int64_t cellsCreated() const { return cellsCreated_; }

    template <class D>
    static void Describe(D& d) {
        using T = UnfixedTableView;
        d.template Base<engine::ScrollRect>();
        d.Field("cellAssetPath", &T::cellAssetPath);
        d.Field("numOfCell", &T::numOfCell);
        d.Field("cellsOffset", &T::cellsOffset);
        d.Field("padding", &T::padding);
        d.Field("saveHeight", &T::saveHeight);
        d.Field("matchCellsSize", &T::matchCellsSize);
        d.Field("createSequence", &T::createSequence);
        d.ScriptField("resizeIndex", &T::resizeIndex);
        d.ScriptField("viewSize", &T::viewSize);
        d.ScriptField("cellCreateCall", &T::cellCreateCall);
        d.ScriptField("cellRefreshCall", &T::cellRefreshCall);
        d.Method("ReloadData", &T::ReloadData);
        d.Method("AddCellToEnd", &T::AddCellToEnd);
        d.Method("RemoveCell", &T::RemoveCell);
        d.Method("ReloadCell", &T::ReloadCell);
        d.Method("RefreshCell", &T::RefreshCell);
        d.Method("RefreshAllCell", &T::RefreshAllCell);
        d.Method("CellAtIndex", &T::CellAtIndex);
        d.Method("GetBottomCell", &T::GetBottomCell);
        d.Method("GetViewSize", &T::GetViewSize);
    }

  protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

  private:
    bool bottomUp() const { return createSequence == CreateSequence::BottomToTop; }
    static engine::Routine ReloadRoutine(engine::Ref<UnfixedTableView> self, uint64_t generation);
    void BeginReload();
    void LayOut();
    TableViewCell* TakeCell(int idx);
    void Park(TableViewCell* cell);
    void Release(TableViewCell* cell);
    void PruneDead();
    float ViewportHeight();
    float ContentHeight() const;
    void SetContentHeight(float height);
    void MoveAll(float dy);
    void UpdateWindow();
    void Fill();
    void Recycle();
    static float Y(const TableViewCell* cell);
    static void SetY(TableViewCell* cell, float y);
    // Callbacks run guarded: a failing script callback is logged and the list goes on.
    template <class F>
    void Call(const char* what, F&& f) {
        try {
            f();
        } catch (...) {
            engine::Log::Exception(std::string("UnfixedTableView ") + what + ": " +
                                   engine::ExceptionText(std::current_exception()));
        }
    }

    uint64_t scrollListener_ = 0;
    uint64_t reloadGeneration_ = 0;
    bool firstReload_ = true;
    int64_t cellsCreated_ = 0;
    std::vector<TableViewCell*> out_;  // reused by Recycle
};

}  // namespace corva::ui
