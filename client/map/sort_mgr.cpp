/*
 * Gives renderers sorting orders from where their ground rectangles lie in the camera's view.
 * Marks register nodes and report a fresh rectangle on each update; a driver component on the host
 * object starts one worker job at a time, which refiles nodes in the trees and, after a full sweep
 * of the dynamic ones, orders what is in view. The marks pick up the results on a later update.
 * Both sides share the nodes, trees and queue under one mutex, and closing the manager makes the
 * worker's steps return early.
 */
#include "client/map/sort_mgr.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "client/content/resource_helper.h"
#include "client/core/game_client.h"
#include "client/core/sched.h"
#include "engine/core/log.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "lua/binder.h"

namespace corva {

namespace {
std::shared_ptr<SortMgr>& Slot() {
    static std::shared_ptr<SortMgr> s;
    return s;
}
}  // namespace

SortMgr* SortMgr::Get() {
    // The slot is tested and filled without a lock, so the first call must not race with another.
    // Init runs after make_shared because weak_from_this gives an empty pointer until a shared_ptr
    // owns the object.
    auto& s = Slot();
    if (!s) {
        s = std::make_shared<SortMgr>();
        s->Init();
    }
    return s.get();
}

void SortMgr::ResetInstance() {
    Slot().reset();
}

void SortMgr::Init() {
    IGameSetting* setting = GameClient::Setting();
    // With the setting off, no driver is added and AddNode ignores marks. A closed manager is not
    // initialised again.
    if (!setting || !setting->DynamicSortOrder() || isInit_ || closed_) return;
    engine::GameObject* host = engine::GameObject::Find("GameMain");
    if (!host) {
        // Stays uninitialised, so a later Get once the scene has it tries again.
        engine::Log::Warning("SortMgr: no \"GameMain\" object for the view driver");
        return;
    }
    // The weak pointer keeps the listener from holding the manager alive; once the instance is
    // gone, the callback does nothing.
    std::weak_ptr<SortMgr> weak = weak_from_this();
    ResourceHelper::GetInstance()->RegistCreateGameObjectListener(
        ResourceHelper::CreateGameObjectCallback(
            [weak](const std::string& path, engine::GameObject* go) {
                if (auto self = weak.lock()) self->CreateGameObjectDelegate(path, go);
            }));
    {
        std::lock_guard lock(lock_);
        const engine::Rect map{0, 0, kMapSize, kMapSize};
        rootStaticTree = std::make_unique<QuadTree>(map);
        rootDynamicTree = std::make_unique<QuadTree>(map);
        dynamicSortNode.clear();
        staticSortNode.clear();
        dirtySortNode.clear();
        sortNodeDict.clear();
        isInit_ = true;
    }
    sortDict.clear();
    host->AddComponent<CameraViewerRect>();
}

void SortMgr::AddNode(SortMark* mark, bool isStatic) {
    if (!mark) return;
    auto node = std::make_shared<SortNode>();
    std::lock_guard lock(lock_);
    if (!isInit_) return;
    node->rect = mark->rect;
    node->markRect = mark->rect;
    node->originOrder = mark->originOrder;
    node->isStatic = isStatic;
    // The mark now knows only the new node's id. An earlier node has to be removed before
    // registering again, or it stays filed with no mark pointing to it.
    mark->sortNodeId = node->id;
    mark->isStatic = isStatic;
    (isStatic ? rootStaticTree : rootDynamicTree)->AddSortNode(node);
    sortDict[node->id] = engine::Ref<SortMark>(mark);
    sortNodeDict[node->id] = node;
    if (isStatic)
        staticSortNode.push_back(node->id);
    else
        dynamicSortNode.push_back(node);
}

void SortMgr::RemoveSortNode(const std::string& id, bool isStatic) {
    std::lock_guard lock(lock_);
    auto it = sortNodeDict.find(id);
    // An unknown or already removed id ends here. Close empties this map too, so the trees it
    // drops are not dereferenced afterwards.
    if (it == sortNodeDict.end()) return;
    // This copy keeps the node alive through the erasures below. The isStatic argument has to
    // match the one used on adding, since it picks the tree.
    SortNodePtr node = it->second;
    (isStatic ? rootStaticTree : rootDynamicTree)->RemoveSortNode(node.get());
    sortNodeDict.erase(it);
    sortDict.erase(id);
    dynamicSortNode.erase(std::remove(dynamicSortNode.begin(), dynamicSortNode.end(), node),
                          dynamicSortNode.end());
    staticSortNode.erase(std::remove(staticSortNode.begin(), staticSortNode.end(), id),
                         staticSortNode.end());
}

void SortMgr::AddDirtySortNode(const std::string& id) {
    std::lock_guard lock(lock_);
    auto it = sortNodeDict.find(id);
    if (it != sortNodeDict.end()) dirtySortNode.push_back(it->second);
}

int SortMgr::GetNewOrder(const std::string& id) {
    std::lock_guard lock(lock_);
    auto it = sortNodeDict.find(id);
    return it == sortNodeDict.end() ? 0 : it->second->newOrder;
}

std::optional<std::pair<int, bool>> SortMgr::MarkStep(SortMark& mark, const engine::Rect& r) {
    std::lock_guard lock(lock_);
    const bool moved = r.x != mark.rect.x || r.y != mark.rect.y;
    mark.rect = r;
    auto it = sortNodeDict.find(mark.sortNodeId);
    if (it == sortNodeDict.end()) return std::nullopt;
    it->second->markRect = r;
    // A moved static node waits in the queue for refiling, and its mark applies no order on this
    // update. A dynamic one needs no queue, as the worker's sweep reads markRect from each in
    // turn.
    if (mark.isStatic && moved) {
        dirtySortNode.push_back(it->second);
        return std::nullopt;
    }
    return std::pair{it->second->newOrder, it->second->isOrdered};
}

void SortMgr::Update() {
    if (!isInit_ || closed_) return;
    // The view pass uses entries_, held_ and sortOverLap outside the lock, so this flag has to
    // keep two jobs from running at once.
    if (!_IsSorting.load()) {
        RefreshViewRect();
        _IsSorting = true;
        // The job's own shared_ptr keeps the manager alive if the instance is reset while the job
        // waits.
        std::shared_ptr<SortMgr> self = shared_from_this();
        Sched::Instance()->AsyncCall(Action([self] { self->RunJob(); }));
    }
    // Looked up after the job is queued, so the first pass gets an empty view rectangle unless
    // SetCamera came earlier.
    if (!mainCamera_) {
        if (auto* go = engine::GameObject::Find("Main Camera"))
            SetCamera(go->GetComponent<engine::Camera>());
    }
}

void SortMgr::RunJob() {
    // Cleared on every way out, so one failing job does not stop sorting for good.
    struct Done {
        std::atomic<bool>& flag;
        ~Done() { flag = false; }
    } done{_IsSorting};
    RefreshDynamicRect();
    bool full;
    {
        std::lock_guard lock(lock_);
        // Index 0 means the sweep has wrapped or there are no dynamic nodes. With 2500 nodes,
        // three jobs cover 0 to 999, 1000 to 1999 and 2000 to 2499, and only the third orders the
        // view.
        full = loopIndex_ == 0 && !closed_;
    }
    if (full) RefreshViewInnerOrder();
}

void SortMgr::RefreshDynamicRect() {
    while (true) {
        // The lock is taken afresh for each node, so the main thread can get in between. Close may
        // have dropped the trees meanwhile, hence the check each time.
        std::lock_guard lock(lock_);
        if (closed_ || !isInit_) return;
        // The window is tested before the end of the list: with exactly 1000 nodes the first job
        // stops at 1000, and the second only wraps to 0 and then orders the view.
        if (loopIndex_ >= nextLoopIndex) break;
        if (loopIndex_ >= static_cast<int>(dynamicSortNode.size())) {
            loopIndex_ = 0;
            break;
        }
        const SortNodePtr& node = dynamicSortNode[static_cast<size_t>(loopIndex_)];
        if (node->UpdateRect(node->markRect, *rootDynamicTree)) rootDynamicTree->AddSortNode(node);
        ++loopIndex_;
    }
    {
        std::lock_guard lock(lock_);
        nextLoopIndex = loopIndex_ + kRefreshWindow;
    }
    while (true) {
        std::lock_guard lock(lock_);
        if (closed_ || dirtySortNode.empty()) return;
        SortNodePtr node = std::move(dirtySortNode.front());
        dirtySortNode.pop_front();
        auto it = sortNodeDict.find(node->id);
        // The node may have been removed after it was queued; refiling it would bring it back into
        // the tree.
        if (it == sortNodeDict.end() || it->second != node) continue;
        if (node->UpdateRect(node->markRect, *rootStaticTree)) rootStaticTree->AddSortNode(node);
    }
}

void SortMgr::RefreshViewInnerOrder() {
    float yMin, yMax;
    size_t total;
    entries_.clear();
    {
        std::lock_guard lock(lock_);
        if (closed_ || !isInit_) return;
        auto S = rootStaticTree->GetOverlapNode(viweRect);
        auto D = rootDynamicTree->GetOverlapNode(viweRect);
        total = S.size() + D.size();
        yMin = viweRect.yMin();
        yMax = viweRect.yMax();
        for (auto* list : {&S, &D}) {
            for (const auto& n : *list) {
                auto it = sortNodeDict.find(n->id);
                if (it == sortNodeDict.end() || it->second != n) {
                    rootStaticTree->RemoveSortNode(n.get());
                    rootDynamicTree->RemoveSortNode(n.get());
                    continue;
                }
                // Kept alive by the map until written back (a removal in between only
                // makes the write harmless).
                entries_.push_back({n.get(), n->rect, 0});
            }
        }
        // The nodes stay owned by the map; keep them alive past the lock as well.
        held_.assign(S.begin(), S.end());
        held_.insert(held_.end(), D.begin(), D.end());
    }
    // Buckets are emptied but their keys stay, so later lookups test for an empty bucket as well
    // as a missing one.
    for (auto& [order, bucket] : sortOverLap) bucket.clear();
    const float span = yMax - yMin;
    const double N = static_cast<double>(total);
    for (size_t i = 0; i < entries_.size(); ++i) {
        Entry& e = entries_[i];
        // The height of the rectangle's y within the view, scaled to the node count, sets the
        // order. With 10 nodes and a view from 0 to 100, y = 25 gives 2.5 and order 8, y = 90
        // gives 9 and order 1, and y = -25, below the view, gives -2.5 and order 12. The span test
        // avoids dividing by zero.
        double frac = span > 0 ? (e.rect.y - yMin) / span * N : 0;
        // Keeps the cast to int in range for rectangles far outside a thin view.
        frac = std::clamp(frac, -1e9, 1e9);
        e.order = static_cast<int>(N - std::trunc(frac));
        auto it = sortOverLap.find(e.order);
        if (it != sortOverLap.end() && !it->second.empty())
            SwapOverLapOrder(e.order, i);
        else
            sortOverLap[e.order] = {i};
    }
    {
        std::lock_guard lock(lock_);
        if (!closed_) {
            for (const Entry& e : entries_) {
                e.node->newOrder = e.order;
                e.node->isOrdered = true;
            }
        }
    }
    held_.clear();
}

void SortMgr::SwapOverLapOrder(int bucketOrder, size_t idx) {
    while (true) {
        std::vector<size_t>& bucket = sortOverLap[bucketOrder];
        Entry& node = entries_[idx];
        // Rectangles that do not overlap may share an order. Each index in a bucket has that
        // bucket's key as its order, and the branches below keep it so.
        auto hit = std::find_if(bucket.begin(), bucket.end(), [&](size_t o) {
            return RectsOverlap(entries_[o].rect, node.rect);
        });
        if (hit == bucket.end()) {
            bucket.push_back(idx);
            return;
        }
        const size_t eIdx = *hit;
        Entry& e = entries_[eIdx];
        // Say order 5 holds a node with y = 10. An overlapping newcomer at y = 12 goes to order 4
        // and is checked against that bucket in turn; one at y = 8 or 10 takes order 5 and pushes
        // the older node to 4.
        if (e.rect.y < node.rect.y) {
            // The node lies farther up: it moves one order lower (drawn behind).
            node.order = e.order - 1;
            auto next = sortOverLap.find(node.order);
            if (next != sortOverLap.end() && !next->second.empty()) {
                bucketOrder = node.order;
                continue;
            }
            sortOverLap[node.order] = {idx};
            return;
        }
        // The displaced node may meet another overlap, which the recursion settles further down.
        // Each step lowers the order by one, so orders can fall below 0.
        e.order = node.order - 1;
        auto next = sortOverLap.find(e.order);
        if (next != sortOverLap.end() && !next->second.empty())
            SwapOverLapOrder(e.order, eIdx);
        else
            sortOverLap[e.order] = {eIdx};
        std::vector<size_t>& again = sortOverLap[bucketOrder];
        // The displaced index is sure to be found: the recursion works only on lower orders and
        // leaves this bucket alone.
        again.erase(std::find(again.begin(), again.end(), eIdx));
        again.push_back(idx);
        return;
    }
}

void SortMgr::Close() {
    std::lock_guard lock(lock_);
    isInit_ = false;
    // Stays set, so Init does nothing on this instance again, and Get returns it closed until
    // ResetInstance. A running job sees the flag at its next locked step.
    closed_ = true;
    rootStaticTree.reset();
    rootDynamicTree.reset();
    sortDict.clear();
    sortNodeDict.clear();
    dynamicSortNode.clear();
    staticSortNode.clear();
    dirtySortNode.clear();
}

void SortMgr::SetCamera(engine::Camera* camera) {
    mainCamera_ = engine::Ref<engine::Camera>(camera);
}

engine::Camera* SortMgr::mainCamera() const {
    return mainCamera_.get();
}

void SortMgr::RefreshViewRect() {
    engine::Camera* cam = mainCamera_.get();
    if (!cam) {
        SetViewRect({0, 0, 0, 0});
        return;
    }
    const engine::Transform* t = cam->transform();
    const engine::Vector3 C = t->position();
    const double pitch = t->eulerAngles().x * 3.14159265358979 / 180.0;
    // While positive, this distance cancels out: the centre offset and both half extents scale
    // with it, and the corner directions are normalised. The field of view and the aspect shape
    // the result.
    const double d = C.y / std::cos(pitch);
    const engine::Vector3 M = C + t->forward() * static_cast<float>(d);
    // The view's half extents at the centre distance: the vertical field of view gives the
    // height, the aspect the width.
    const double tanHalf = std::tan(cam->fieldOfView * 0.5 * 3.14159265358979 / 180.0);
    const float hh = static_cast<float>(d * tanHalf);
    const float hw = hh * cam->aspect();
    const engine::Vector3 right = t->right(), up = t->up();
    const engine::Vector3 corners[4] = {M + right * hw + up * hh, M - right * hw + up * hh,
                                        M + right * hw - up * hh, M - right * hw - up * hh};
    for (int i = 0; i < 4; ++i)
        cameraRectVector[static_cast<size_t>(i)] = (corners[i] - C).normalized();
    engine::Vector3 G[3];
    for (int i = 0; i < 3; ++i) {
        // The ground is the plane y = 0: from height 10, a ray with dir.y = -0.5 reaches it after
        // 20 units.
        const engine::Vector3 dir = cameraRectVector[static_cast<size_t>(i)];
        // A ray at or above the horizon never meets the ground: take it to the far plane.
        G[i] = dir.y < -1e-6f ? C + dir * (-C.y / dir.y) : C + dir * cam->farClipPlane;
    }
    const float a = (G[0] - G[1]).magnitude();
    const float b = (G[0] - G[2]).magnitude();
    // The corners used are top right, top left and bottom right. With (x, z) of (20, 30), (-20,
    // 30) and (5, 10), a is 40 and b is 25, giving x -20.5, y 4, width 40.5 and height 26. The
    // rectangle follows the world axes from the top left corner, so it suits a camera without yaw.
    // Measured along the slanted side, b is at least the view's depth in z.
    SetViewRect({G[1].x - 0.5f, G[1].z - b - 1, a + 0.5f, b + 1});
}

void SortMgr::SetViewRect(const engine::Rect& r) {
    std::lock_guard lock(lock_);
    viweRect = r;
}

engine::Rect SortMgr::GetCameraViewRect() {
    std::lock_guard lock(lock_);
    return viweRect;
}

int64_t SortMgr::GetTimeStamp() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

int SortMgr::loopIndex() {
    std::lock_guard lock(lock_);
    return loopIndex_;
}

size_t SortMgr::dynamicCount() {
    std::lock_guard lock(lock_);
    return dynamicSortNode.size();
}

size_t SortMgr::registeredCount() {
    std::lock_guard lock(lock_);
    return sortNodeDict.size();
}

SortNodePtr SortMgr::FindNode(const std::string& id) {
    std::lock_guard lock(lock_);
    auto it = sortNodeDict.find(id);
    return it == sortNodeDict.end() ? nullptr : it->second;
}

int SortMgr::staticTreeCount() {
    std::lock_guard lock(lock_);
    return rootStaticTree ? rootStaticTree->GetCount() : 0;
}

int SortMgr::dynamicTreeCount() {
    std::lock_guard lock(lock_);
    return rootDynamicTree ? rootDynamicTree->GetCount() : 0;
}

void SortMgr::CreateGameObjectDelegate(const std::string& path, engine::GameObject* go) {
    if (!go) return;
    auto has = [&](std::string_view s) { return path.find(s) != std::string::npos; };
    struct Rule {
        engine::Vector2 pivot;
        bool isStatic;
    };
    // The first matching rule wins, so "Scene/Building/City_Build" has to be tested ahead of the
    // general "Scene/Building/". A path without a rule gets no mark.
    std::optional<Rule> rule;
    if (has("Role/") && !has("Footprint"))
        rule = Rule{{0, 0}, false};
    else if (has("Scene/Tree") && !go->GetComponent<SortMark>())
        rule = Rule{{1, 1}, true};
    else if (has("Scene/Decorations/Tree"))
        rule = Rule{{0, 0.3f}, true};
    else if (has("Scene/Decorations/Road"))
        rule = Rule{{0, -4}, true};
    else if (has("Scene/Decorations/Streetlight") || has("BuildingStateUI") ||
             has("City_Peasant_smoke") || has("Scene/Decorations/Stone") ||
             has("Alliance_Castle_a_01"))
        rule = Rule{{0, 0}, true};
    else if (has("City/Goods"))
        rule = Rule{{1, 1}, false};
    else if (has("Scene/Building/City_Build") || has("Shrine_HolyTree"))
        rule = Rule{{0, 0.5f}, true};
    else if (has("Scene/Building/"))
        rule = Rule{{0, -0.2f}, true};
    if (!rule) return;
    // An object already marked keeps its one mark: two would write the same renderers.
    auto* mark = go->GetOrAddComponent<SortMark>();
    mark->pivotOffset = rule->pivot;
    mark->isStatic = rule->isStatic;
    // Init uses pivotOffset for the rectangle, so the rule's values have to be set first.
    mark->Init();
}

// ---- SortMark ----

std::vector<engine::Renderer*> SortMark::renderers() const {
    std::vector<engine::Renderer*> out;
    for (const auto& r : com)
        if (r) out.push_back(r.get());
    return out;
}

bool SortMark::ComputeRect(engine::Rect& out) const {
    if (com.empty() || !com.front()) return false;
    const engine::Vector3 p = transform()->position();
    const engine::Vector3 s = com.front()->bounds().size();
    const float w = s.x;
    // The rectangle is centred on the object's z. At x 100 and z 50, with bounds 4 wide and 10
    // high and a pivot y of 0.5, k is 3.55 and the result is x 98, y 46.45, width 4, height 7.1.
    const float k = 0.71f * s.y * pivotOffset.y;
    out = {p.x - w / 2, p.z - k, w, 2 * k};
    return true;
}

void SortMark::Init() {
    // Cleared first, so a repeated Init does not list renderers twice.
    com.clear();
    for (auto* r : gameObject()->GetComponentsInChildren<engine::Renderer>(false))
        com.emplace_back(r);
    if (com.empty()) return;
    engine::Rect r;
    if (ComputeRect(r)) rect = r;
    originOrder = com.front()->sortingOrder();
}

void SortMark::Start() {
    SortMgr::Get()->AddNode(this, isStatic);
    // Until this is set OnEnable adds nothing, so enabling before Start does not file the mark
    // twice.
    isInit = true;
}

void SortMark::OnEnable() {
    if (isInit) SortMgr::Get()->AddNode(this, isStatic);
}

void SortMark::OnDisable() {
    SortMgr::Get()->RemoveSortNode(sortNodeId, isStatic);
}

void SortMark::Update() {
    SortMgr* mgr = SortMgr::Get();
    engine::Rect r;
    if (!ComputeRect(r)) {
        // Without a usable first renderer the node is taken out. Repeating this on later updates
        // is harmless, as the id is no longer known.
        mgr->RemoveSortNode(sortNodeId, isStatic);
        return;
    }
    const auto order = mgr->MarkStep(*this, r);
    if (!order) return;
    for (const auto& renderer : com)
        if (renderer) renderer->SetSortingOrder(order->first + sortOffset);
    // The mark's debug colour turns from red to blue once a view pass has ordered its node.
    if (order->second) color = {0, 0, 1, 1};
}

// ---- CameraViewerRect ----

void CameraViewerRect::LateUpdate() {
    SortMgr::Get()->Update();
}

void CameraViewerRect::OnDestroy() {
    // The manager ends with its driver, since without LateUpdate nothing here would start further
    // jobs.
    SortMgr::Get()->Close();
}

}  // namespace corva
