/*
 * Answers nearest-point queries and shows or hides ambient effects by distance. Added points are
 * only collected; the first query after an addition copies them, splits the copy into nested boxes
 * and walks these nearest first, keeping the best hits in a bounded heap. The effect list has to
 * be filled from the scene before a refresh by centre has anything to toggle. A small component
 * also gives building renderers their sorting order on waking.
 */
#include "client/map/scene_objects.h"

#include <algorithm>

#include "client/scripting/game_helper.h"
#include "engine/scene/transform.h"
#include "lua/binder.h"

namespace corva {

// A capacity below 1 is raised to 1. With 0, BuildNode would go on splitting a one-point range
// without end.
SceneObjectTree::SceneObjectTree(int bucketCapacity) : bucket_(std::max(bucketCapacity, 1)) {}

void SceneObjectTree::AddObject(engine::GameObject* object) {
    if (!object) return;
    const engine::Vector3 p = object->transform()->position();
    AddNode(p.x, p.z, object->GetInstanceID());
}

void SceneObjectTree::AddNode(float x, float y, int key) {
    // The running index settles ties between equal distances, and it survives the reordering that
    // BuildNode does on the copy.
    points_.push_back({x, y, key, static_cast<int>(points_.size())});
    dirty_ = true;
}

int SceneObjectTree::BuildNode(int begin, int end) {
    Node n{};
    n.begin = begin;
    n.end = end;
    n.minX = n.minY = std::numeric_limits<float>::max();
    n.maxX = n.maxY = std::numeric_limits<float>::lowest();
    for (int i = begin; i < end; ++i) {
        const Point& p = sorted_[static_cast<size_t>(i)];
        n.minX = std::min(n.minX, p.x);
        n.maxX = std::max(n.maxX, p.x);
        n.minY = std::min(n.minY, p.y);
        n.maxY = std::max(n.maxY, p.y);
    }
    const int index = static_cast<int>(nodes_.size());
    nodes_.push_back(n);
    if (end - begin <= bucket_) return index;
    const bool alongX = (n.maxX - n.minX) >= (n.maxY - n.minY);
    // Halving by count keeps both sides non-empty: with a bucket of 16, 17 points split into 8 and
    // 9, even if they share one position.
    const int mid = begin + (end - begin) / 2;
    std::nth_element(
        sorted_.begin() + begin, sorted_.begin() + mid, sorted_.begin() + end,
        [alongX](const Point& a, const Point& b) { return alongX ? a.x < b.x : a.y < b.y; });
    const int left = BuildNode(begin, mid);
    const int right = BuildNode(mid, end);
    // The recursive calls may reallocate nodes_, so the parent is reached by index again, not
    // through a reference.
    nodes_[static_cast<size_t>(index)].left = left;
    nodes_[static_cast<size_t>(index)].right = right;
    return index;
}

void SceneObjectTree::Build() {
    sorted_ = points_;
    nodes_.clear();
    if (!sorted_.empty()) BuildNode(0, static_cast<int>(sorted_.size()));
    dirty_ = false;
}

namespace {
float BoxDistance2(float x, float y, float minX, float minY, float maxX, float maxY) {
    const float dx = x < minX ? minX - x : (x > maxX ? x - maxX : 0.0f);
    const float dy = y < minY ? minY - y : (y > maxY ? y - maxY : 0.0f);
    return dx * dx + dy * dy;
}
}  // namespace

void SceneObjectTree::Search(int index, float x, float y) {
    const Node& n = nodes_[static_cast<size_t>(index)];
    const float box = BoxDistance2(x, y, n.minX, n.minY, n.maxX, n.maxY);
    if (!(box < bound_)) return;
    // A box at exactly the worst kept distance is still opened, because a point there that was
    // added earlier wins the tie.
    if (heap_.size() == kMaxResults && box > heap_.front().d2) return;
    if (n.left < 0) {
        for (int i = n.begin; i < n.end; ++i) {
            const Point& p = sorted_[static_cast<size_t>(i)];
            const float dx = p.x - x, dy = p.y - y;
            const float d2 = dx * dx + dy * dy;
            if (!(d2 < bound_)) continue;
            const Best b{d2, p.order, p.key};
            // The heap's front is the worst kept point. Once 100 are held, a newcomer has to beat
            // it, and then takes its place.
            if (heap_.size() < kMaxResults) {
                heap_.push_back(b);
                std::push_heap(heap_.begin(), heap_.end());
            } else if (b < heap_.front()) {
                std::pop_heap(heap_.begin(), heap_.end());
                heap_.back() = b;
                std::push_heap(heap_.begin(), heap_.end());
            }
        }
        return;
    }
    const Node& l = nodes_[static_cast<size_t>(n.left)];
    const Node& r = nodes_[static_cast<size_t>(n.right)];
    const float dl = BoxDistance2(x, y, l.minX, l.minY, l.maxX, l.maxY);
    const float dr = BoxDistance2(x, y, r.minX, r.minY, r.maxX, r.maxY);
    // Visiting the nearer side first tightens the worst kept distance early, so more of the
    // farther side can be skipped.
    if (dl <= dr) {
        Search(n.left, x, y);
        Search(n.right, x, y);
    } else {
        Search(n.right, x, y);
        Search(n.left, x, y);
    }
}

const std::vector<int>& SceneObjectTree::Find(float x, float y, float radiu) {
    serchResult.clear();
    if (dirty_) Build();
    heap_.clear();
    // Compared with squared distances: to reach points within 10 units, pass 100. A point exactly
    // on the bound is left out.
    bound_ = radiu;
    if (!nodes_.empty()) Search(0, x, y);
    std::sort_heap(heap_.begin(), heap_.end());
    for (const Best& b : heap_) serchResult.push_back(b.key);
    return serchResult;
}

// Both lambdas return by value, so a script gets a copy of the result list.
void SceneObjectTree::Bind(lua::Module& m) {
    using T = SceneObjectTree;
    lua::Class<T>(m, "SceneObjectTree")
        .Ctor<>()
        .Ctor<int>()
        .Method("AddObject", &T::AddObject)
        .Method("AddNode", &T::AddNode)
        .Method("Find", [](T& t, float x, float y, float radiu) { return t.Find(x, y, radiu); })
        .Property("serchResult", [](const T& t) { return t.serchResult; });
}

void BuildingLayer::Awake() {
    GameHelper::SetRenderSortingOrder(gameObject(), sortingOrder);
}

void SceneEffectManager::Reset() {
    // Cleared before the lookup, so a scene without the root leaves no entries from the previous
    // one.
    objects.clear();
    engine::GameObject* root = engine::GameObject::Find("Model/effect");
    if (!root) return;
    for (engine::Transform* child : root->transform()->children())
        objects.push_back({child->gameObject(), child});
}

void SceneEffectManager::RefreshByCenterPos(engine::Vector3 center) {
    const float limit = hideObjectDistance * hideObjectDistance;
    for (const Entry& e : objects) {
        if (!e.go || !e.trans) continue;
        // Squared lengths avoid a root: with the default 30 the limit is 900, and an effect
        // exactly 30 away is hidden.
        const bool inside = (center - e.trans->position()).sqrMagnitude() < limit;
        if (inside != e.go->activeSelf()) e.go->SetActive(inside);
    }
}

void SceneEffectManager::Bind(lua::Module& m) {
    using S = SceneEffectManager;
    lua::Class<S>(m, "SceneEffectManager")
        .Static("Reset", &S::Reset)
        .Static("RefreshByCenterPos", &S::RefreshByCenterPos)
        .Static("hideObjectDistance", &S::hideObjectDistance);
}

}  // namespace corva
