#pragma once
// The virtualised list and grid view. The view keeps the start of every cell in a table,
// finds from the scroll position which cells meet the viewport (a binary search), and keeps
// exactly those, plus extraAddCellNum after them, alive as TableViewCell copies of one
// template; a cell that leaves goes to a pool and serves the next index that comes into view.
// Cells refresh when the scroll view reports a change (from its late step), after a reload
// and after the positioning operations. Main thread only.
//
// A vertical view lays rows from the content's top down, a horizontal one columns from its
// left edge; when several cells fit across the view they form rows of a grid. Table entries
// of a vertical view are distances below the content's top (a cell's anchored position is
// (x, -y)); those of a horizontal view are anchored positions themselves.

#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "client/ui/table_view_cell.h"
#include "engine/core/guard.h"
#include "engine/math/vector.h"
#include "engine/scene/game_object.h"
#include "engine/tween/ease.h"
#include "engine/tween/tween.h"
#include "engine/ui/scroll_rect.h"
#include "lua/value.h"

namespace corva::ui {

// Sibling order given to the cells in use.
enum class ListOrder { None = 1, Positive = 2, Reverse = 3 };

class TableView : public engine::ScrollRect {
  public:
    static constexpr std::string_view kTypeName = "TableView";
    std::string_view TypeName() const override { return kTypeName; }

    using Vector2 = engine::Vector2;
    using Vector3 = engine::Vector3;
    using CellCall = std::function<void(TableView*, TableViewCell*)>;
    using SizeCall = std::function<Vector2(int, TableViewCell*)>;
    using MoveCellCall = std::function<void(int)>;
    using Action = std::function<void()>;
    using Ease = engine::tween::Ease;

    TableView() = default;
    TableView(const TableView& o);
    ~TableView() override;

    // ---- fields (the scripts read and write most of them) ----
    bool interactable = true;
    int numCellsPerRow = 1;
    std::string cellAssetPath;
    int numOfCell = 1;
    std::vector<Vector2> mCellPositions;
    Vector2 cellsOffset;
    Vector2 padding{5, 5};
    Vector2 rootPadding;
    std::vector<engine::Ref<TableViewCell>> mCellsUsed;   // kept sorted by index
    std::vector<engine::Ref<TableViewCell>> mCellsFreed;  // a stack: the back is the top
    std::vector<int> mIndices;
    Vector2 viewSize;
    Vector2 cellSize;
    Vector2 lastCellSize;
    engine::Ref<engine::RectTransform> rt;
    CellCall cellCreateCall;
    CellCall cellUpdateCall;
    CellCall cellRemoveCall;
    CellCall refreshCall;
    CellCall moveCall;
    SizeCall getCellSizeCall;
    MoveCellCall rollCellsCall;
    CellCall moveCellCall;
    Action ReloadedCall;
    Action endDragAction;
    Action beginDragAction;
    bool reloading = false;

    // Animations and positioning.
    bool enableAnimation = true;
    float animationColumnTime = 0.1f;
    float animationRowTime = 0.1f;
    Vector2 animationOffset{1, 0};
    static bool disableAllAnimatoin;
    engine::tween::Tween cellMoveTweener;
    std::vector<engine::tween::Tween> cellAnimTweeners;
    engine::tween::Tween tweenerOut;
    engine::tween::Tween scrollTweener;
    int animationCount = 0;
    Ease ease = Ease::InSine;
    Ease easeOut = Ease::OutSine;
    float removeItemAnimTime = 0.2f;
    float rollTime = 1;
    Vector2 scrollFromPoint;
    Vector2 scrollToPoint;
    int anIndex = 0;
    engine::Ref<TableViewCell> cellMove;
    bool isStartMove = false;
    engine::tween::Tween tweenerFade;
    float startFadeValue = 1;
    float overshoot = 1.70158f;
    Ease easeFade = Ease::InSine;
    float animationColumnFadeTime = 0.1f;
    float animationRowFadeTime = 0.1f;
    std::string aniName;
    float aniIntervalTime = 0.1f;
    float startDelayTime = 0;

    int extraAddCellNum = 0;
    int tableViewIndex = 1;
    ListOrder forceOrder = ListOrder::None;
    std::map<int, engine::tween::Tween> delayedTweenMap;
    lua::Value UserData;
    bool reloadingData = false;
    std::vector<Action> reloadActionList;

    // Reveal state.
    CellCall _gachaCellAnimationStart;
    CellCall _gachaCellAnimationFinished;
    Action _gachaAnimationFinished;
    float _gachaDuration = 0;
    bool _isPlay = false;
    bool _isStop = false;
    int _currentCellIndex = 0;
    float _delay = 0;
    float _baseDuration = 0;
    Vector3 _bornPos;
    Vector3 _bornBound;
    Vector3 _localBornPos;
    Vector3 _startPos;
    std::vector<Vector3> _keyPosList;
    std::vector<Vector3> _pathList;
    int MIN_BAI_TIME = 3;

    // ---- template and cells ----
    TableViewCell* CellTemplate() const { return cellTemp_.get(); }
    void SetCellTemplate(TableViewCell* cell);
    void SetCellPath(const std::string& path);
    void SetCellTemp(engine::GameObject* go);

    // ---- reloads ----
    void ReloadData();
    void ReloadData(bool resetPos, float offsetY = 0);
    void ReloadDataWithOffset(bool resetPos, float offsetY) { ReloadData(resetPos, offsetY); }
    void ReloadCell(int index);
    void ReloadAllCell();
    void RefreshAllUsedCell();

    // ---- editing ----
    void AddCell(int index, bool isShow);
    void RemoveCell(int index);
    void ExchangeCellIndex(int startIndex, int endIndex);
    void ExchangeMoveCellIndex(int startIndex, int endIndex);

    // ---- queries ----
    TableViewCell* CellAtIndex(int idx) const;
    const std::vector<engine::Ref<TableViewCell>>& GetAllUsedCells() const { return mCellsUsed; }
    Vector2 CellSize() const;
    Vector2 GetViewSize() const;
    // The cell index at a scroll offset (a vertical offset counts from the content's bottom):
    // -1 past the end, 0 before the first cell.
    int IndexFromOffset(float offset) const;
    // The anchored position of table entry `index` (0 to numOfCell); zero outside.
    Vector2 OffsetFromIndex(int index) const;

    // ---- positioning ----
    void SetPositionByIndex(int firstCellIndex, float offset);
    void SetPositionByIndexWithAnimation(int firstCellIndex, float offset, float duration);
    void SetPositionInViewByIndexWithAnimation(int cellIndex, float offset, float duration);
    void SetPositionInViewByIndexWithAnimation(int cellIndex, float offset, float duration,
                                               std::function<void(int)> cellCall);
    void SetOffsetWithAnimation(float offset, float duration);
    void StopMoveAnimation();
    bool IsCellFullInView(int cellIndex) const;
    void SetOffsetPercent(float i);

    // ---- animations ----
    void DoCellsAnimation();
    void DoCellsMoveInAnimation();
    void _playCellAnimation();
    void UpdateCellsStartAnimationPos();
    void DoCallAnimation(int index);
    void PlayGachaAnimation(float delay, float baseDuration, Vector3 bornPos, Vector3 bornBound,
                            CellCall gachaCellAnimationStart, CellCall gachaCellAnimationFinished,
                            Action gachaAnimationFinished);
    void StopGachaAnimation();
    void ResumeGachaAnimation(bool addIndex);
    bool AnimationsOff() const { return disableAllAnimatoin || !enableAnimation; }

    // ---- engine hooks ----
    void OnBeginDrag(engine::PointerEventData& e) override;
    void OnDrag(engine::PointerEventData& e) override;
    void OnEndDrag(engine::PointerEventData& e) override;
    void LateUpdate() override;

    // The refresh: recycles the cells that left the visible range and binds the new ones.
    void UpdateCells();
    // Copies of the template made so far (a pool that works makes none while scrolling).
    int64_t cellsCreated() const { return cellsCreated_; }

    template <class D>
    static void Describe(D& d);

  protected:
    void Start() override;
    void OnDisable() override;
    void OnDestroy() override;

  private:
    bool vertical_() const { return !horizontal; }
    int axis() const { return horizontal ? 0 : 1; }
    TableViewCell* TakeCell();
    void BindCell(int idx);
    void RetireCell(TableViewCell* cell);
    void InsertUsed(TableViewCell* cell);
    void EraseUsed(TableViewCell* cell);
    void SortUsed();
    void PruneDead();
    void ApplyOrder();
    void ComputePositions();
    void UpdateContentSize();
    Vector2 GetCellSizeAt(int index);
    void MoveCellTo(TableViewCell* cell, float duration);
    void DestroyCells();
    void StartScroll(Vector2 target, float duration, Ease ease, std::function<void()> done);
    void SetContentPosition(Vector2 p);
    engine::RectTransform* ownRect();
    static engine::Routine ReloadRoutine(engine::Ref<TableView> self, uint64_t generation,
                                         bool resetPos, float offsetY);
    void BeginReload();
    void FinishReload(uint64_t generation, bool resetPos, float offsetY);
    // Table entries the search may use: numOfCell, but never past the table.
    int CountInTable() const;
    void Queue(Action action);
    void CompleteClipIntro();
    void KillDelayedSteps();
    void FlyCell(TableViewCell* cell);
    void OnFlightEnded(TableViewCell* cell);
    void ClearReveal();
    int LastRowPlace() const;
    // Callbacks run guarded: a failing script callback is logged and the list goes on.
    template <class F>
    void Call(const char* what, F&& f) {
        try {
            f();
        } catch (...) {
            engine::Log::Exception(std::string("TableView ") + what + ": " +
                                   engine::ExceptionText(std::current_exception()));
        }
    }

    engine::Ref<TableViewCell> cellTemp_;
    uint64_t scrollListener_ = 0;
    uint64_t reloadGeneration_ = 0;
    uint64_t revealCall_ = 0;  // the pending zero-delay flight step
    int64_t cellsCreated_ = 0;
    std::mt19937 random_{20};  // the reveal's jitter
    bool popping_ = false;     // a pop-in is under way
    int poppedIndex_ = -1;     // the highest index it has popped
};

template <class D>
void TableView::Describe(D& d) {
    using T = TableView;
    d.template Base<engine::ScrollRect>();
    d.Field("interactable", &T::interactable);
    d.Field("cellAssetPath", &T::cellAssetPath);
    d.Field("numOfCell", &T::numOfCell);
    d.Field("cellsOffset", &T::cellsOffset);
    d.Field("padding", &T::padding);
    d.Field("rootPadding", &T::rootPadding);
    d.Field("extraAddCellNum", &T::extraAddCellNum);
    d.Field("tableViewIndex", &T::tableViewIndex);
    d.Field("forceOrder", &T::forceOrder);
    d.Field("enableAnimation", &T::enableAnimation);
    d.Field("animationColumnTime", &T::animationColumnTime);
    d.Field("animationRowTime", &T::animationRowTime);
    d.Field("animationOffset", &T::animationOffset);
    d.Field("animationCount", &T::animationCount);
    d.Field("ease", &T::ease);
    d.Field("easeOut", &T::easeOut);
    d.Field("removeItemAnimTime", &T::removeItemAnimTime);
    d.Field("rollTime", &T::rollTime);
    d.Field("startFadeValue", &T::startFadeValue);
    d.Field("overshoot", &T::overshoot);
    d.Field("easeFade", &T::easeFade);
    d.Field("animationColumnFadeTime", &T::animationColumnFadeTime);
    d.Field("animationRowFadeTime", &T::animationRowFadeTime);
    d.Field("aniName", &T::aniName);
    d.Field("aniIntervalTime", &T::aniIntervalTime);
    d.Field("startDelayTime", &T::startDelayTime);
    d.ScriptField("numCellsPerRow", &T::numCellsPerRow);
    d.ScriptField("viewSize", &T::viewSize);
    d.ScriptField("cellSize", &T::cellSize);
    d.ScriptField("lastCellSize", &T::lastCellSize);
    d.ScriptField("cellCreateCall", &T::cellCreateCall);
    d.ScriptField("cellUpdateCall", &T::cellUpdateCall);
    d.ScriptField("cellRemoveCall", &T::cellRemoveCall);
    d.ScriptField("refreshCall", &T::refreshCall);
    d.ScriptField("moveCall", &T::moveCall);
    d.ScriptField("getCellSizeCall", &T::getCellSizeCall);
    d.ScriptField("rollCellsCall", &T::rollCellsCall);
    d.ScriptField("moveCellCall", &T::moveCellCall);
    d.ScriptField("ReloadedCall", &T::ReloadedCall);
    d.ScriptField("endDragAction", &T::endDragAction);
    d.ScriptField("beginDragAction", &T::beginDragAction);
    d.ScriptField("reloading", &T::reloading);
    d.ScriptField("isStartMove", &T::isStartMove);
    d.ScriptField("UserData", &T::UserData);
    d.StaticProperty(
        "disableAllAnimatoin", [] { return disableAllAnimatoin; },
        [](bool off) { disableAllAnimatoin = off; });
    d.ScriptProperty("CellTemplate", &T::CellTemplate, &T::SetCellTemplate);
    d.Method("SetCellPath", &T::SetCellPath);
    d.Method("SetCellTemp", &T::SetCellTemp);
    d.Method("ReloadData", [](T& v) { v.ReloadData(); });
    d.Method("ReloadData", [](T& v, bool resetPos) { v.ReloadData(resetPos); });
    d.Method("ReloadData",
             [](T& v, bool resetPos, float offsetY) { v.ReloadData(resetPos, offsetY); });
    d.Method("ReloadDataWithOffset", &T::ReloadDataWithOffset);
    d.Method("ReloadCell", &T::ReloadCell);
    d.Method("ReloadAllCell", &T::ReloadAllCell);
    d.Method("RefreshAllUsedCell", &T::RefreshAllUsedCell);
    d.Method("AddCell", &T::AddCell);
    d.Method("RemoveCell", &T::RemoveCell);
    d.Method("ExchangeCellIndex", &T::ExchangeCellIndex);
    d.Method("ExchangeMoveCellIndex", &T::ExchangeMoveCellIndex);
    d.Method("CellAtIndex", &T::CellAtIndex);
    d.Method("GetAllUsedCells", &T::GetAllUsedCells);
    d.Method("CellSize", &T::CellSize);
    d.Method("GetViewSize", &T::GetViewSize);
    d.Method("IndexFromOffset", &T::IndexFromOffset);
    d.Method("OffsetFromIndex", &T::OffsetFromIndex);
    d.Method("SetPositionByIndex", &T::SetPositionByIndex);
    d.Method("SetPositionByIndexWithAnimation", &T::SetPositionByIndexWithAnimation);
    d.Method("SetPositionInViewByIndexWithAnimation", [](T& v, int i, float o, float t) {
        v.SetPositionInViewByIndexWithAnimation(i, o, t);
    });
    d.Method("SetPositionInViewByIndexWithAnimation",
             [](T& v, int i, float o, float t, std::function<void(int)> call) {
                 v.SetPositionInViewByIndexWithAnimation(i, o, t, std::move(call));
             });
    d.Method("SetOffsetWithAnimation", &T::SetOffsetWithAnimation);
    d.Method("StopMoveAnimation", &T::StopMoveAnimation);
    d.Method("IsCellFullInView", &T::IsCellFullInView);
    d.Method("SetOffsetPercent", &T::SetOffsetPercent);
    d.Method("DoCellsAnimation", &T::DoCellsAnimation);
    d.Method("DoCellsMoveInAnimation", &T::DoCellsMoveInAnimation);
    d.Method("_playCellAnimation", &T::_playCellAnimation);
    d.Method("UpdateCellsStartAnimationPos", &T::UpdateCellsStartAnimationPos);
    d.Method("DoCallAnimation", &T::DoCallAnimation);
    d.Method("PlayGachaAnimation", &T::PlayGachaAnimation);
    d.Method("StopGachaAnimation", &T::StopGachaAnimation);
    d.Method("ResumeGachaAnimation", &T::ResumeGachaAnimation);
    d.Method("OnBeginDrag", [](T& v, engine::PointerEventData* e) {
        if (e) v.OnBeginDrag(*e);
    });
    d.Method("OnDrag", [](T& v, engine::PointerEventData* e) {
        if (e) v.OnDrag(*e);
    });
    d.Method("OnEndDrag", [](T& v, engine::PointerEventData* e) {
        if (e) v.OnEndDrag(*e);
    });
}

}  // namespace corva::ui
