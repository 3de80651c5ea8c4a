#pragma once
// Renderer sorting for the 2.5D map: every marked object in the camera's view gets a sorting
// order from its ground rectangle (lower on the screen draws later), and overlapping
// rectangles that would share an order are pushed apart. Marks register ground rectangles
// in two quad trees (static and dynamic); a job on the scheduler's worker refiles them and
// orders the view, and the marks apply the orders on the main thread every frame.
//
// One lock guards the trees, nodes, maps, lists, queue, view rectangle and refresh window.
// The view pass takes a snapshot of the trees' nodes under it, orders them outside it and
// writes the orders back under it: the same result as holding it for the whole pass.

#include <array>
#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "client/map/quad_tree.h"
#include "engine/math/color.h"
#include "engine/math/rect.h"
#include "engine/math/vector.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"

namespace engine {
class Camera;
class GameObject;
class Renderer;
}  // namespace engine
namespace lua {
class Module;
}

namespace corva {

class SortMark;

class SortMgr : public std::enable_shared_from_this<SortMgr> {
  public:
    static constexpr float kMapSize = 5120;
    static constexpr int kRefreshWindow = 1000;

    // The one instance, made and initialised on the first call.
    static SortMgr* Get();
    // Drops the instance (process state between tests); a queued job keeps its own.
    static void ResetInstance();

    void Init();
    bool isInit() const { return isInit_; }
    void AddStaticNode(SortMark* mark) { AddNode(mark, true); }
    void AddDynamicNode(SortMark* mark) { AddNode(mark, false); }
    void AddNode(SortMark* mark, bool isStatic);
    void RemoveSortNode(const std::string& id, bool isStatic);
    void AddDirtySortNode(const std::string& id);
    int GetNewOrder(const std::string& id);
    void Update();
    void Close();
    void SetCamera(engine::Camera* camera);
    engine::Camera* mainCamera() const;
    engine::Rect GetCameraViewRect();
    static int64_t GetTimeStamp();
    static engine::Vector3 VectorScale(engine::Vector3 v, float s) { return v * s; }
    void CreateGameObjectDelegate(const std::string& resourcePath, engine::GameObject* object);

    // The mark's step under the lock: files its rectangle, and gives the order and the
    // ordered flag to apply, or nothing (moved static mark, unknown node).
    std::optional<std::pair<int, bool>> MarkStep(SortMark& mark, const engine::Rect& rect);

    // The job as the worker runs it; tests call it on their own thread.
    void RunJob();
    void RefreshDynamicRect();
    void RefreshViewInnerOrder();
    void RefreshViewRect();
    bool IsSorting() const { return _IsSorting.load(); }
    // Sets the view rectangle directly (a pass over a chosen area).
    void SetViewRect(const engine::Rect& r);

    // Under the lock, for tests and diagnostics.
    int loopIndex();
    size_t dynamicCount();
    size_t registeredCount();
    SortNodePtr FindNode(const std::string& id);
    int staticTreeCount();
    int dynamicTreeCount();

    static void Bind(lua::Module& m);

  private:
    struct Entry {
        SortNode* node;
        engine::Rect rect;
        int order;
    };
    void SwapOverLapOrder(int bucketOrder, size_t entry);

    std::mutex lock_;
    std::unique_ptr<QuadTree> rootStaticTree, rootDynamicTree;
    std::vector<SortNodePtr> dynamicSortNode;
    std::vector<std::string> staticSortNode;
    std::deque<SortNodePtr> dirtySortNode;
    std::unordered_map<std::string, engine::Ref<SortMark>> sortDict;  // main thread
    std::unordered_map<std::string, SortNodePtr> sortNodeDict;
    engine::Ref<engine::Camera> mainCamera_;
    engine::Rect viweRect{0, 0, 0, 0};
    int loopIndex_ = 0, nextLoopIndex = kRefreshWindow;
    bool isInit_ = false;
    bool closed_ = false;
    std::array<engine::Vector3, 4> cameraRectVector{};
    // The view pass's own working state (the job's thread only).
    std::vector<Entry> entries_;
    std::vector<SortNodePtr> held_;
    std::map<int, std::vector<size_t>> sortOverLap;
    std::atomic<bool> _IsSorting{false};
};

class SortMark : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "SortMark";
    std::string_view TypeName() const override { return kTypeName; }

    std::vector<engine::Ref<engine::Renderer>> com;
    std::string sortNodeId;
    bool isStatic = false;
    engine::Vector2 pivotOffset{1, 1};
    engine::Rect rect{0, 0, 0, 0};
    int originOrder = 0;
    int sortOffset = 0;
    engine::Color color{1, 0, 0, 1};
    bool isInit = false;

    void Init();
    engine::Rect GetRect() const { return rect; }
    // The ground rectangle from the first renderer's bounds; false without renderers.
    bool ComputeRect(engine::Rect& out) const;

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
        d.ScriptField("sortNodeId", &SortMark::sortNodeId);
        d.Field("isStatic", &SortMark::isStatic);
        d.Field("pivotOffset", &SortMark::pivotOffset);
        d.ScriptField("rect", &SortMark::rect);
        d.ScriptField("originOrder", &SortMark::originOrder);
        d.Field("sortOffset", &SortMark::sortOffset);
        d.ScriptField("color", &SortMark::color);
        d.ScriptField("isInit", &SortMark::isInit);
        d.ScriptProperty("com", &SortMark::renderers);
        d.Method("Init", &SortMark::Init);
        d.Method("GetRect", &SortMark::GetRect);
    }
    std::vector<engine::Renderer*> renderers() const;
};

class CameraViewerRect : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "CameraViewerRect";
    std::string_view TypeName() const override { return kTypeName; }
    void LateUpdate() override;
    void OnDestroy() override;

    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
    }
};

}  // namespace corva
