#pragma once
// Scene-object records and utilities of the map: placement and scene-object data carried by
// templates, a nearest-key search over 2D points (SceneObjectTree, a bucketed k-d tree), a
// fixed sorting order for building objects, a visibility flag, and distance culling of the
// scene's ambient effects. Main thread only.

#include <string>
#include <string_view>
#include <vector>

#include "engine/math/vector.h"
#include "engine/render/visibility.h"
#include "engine/scene/component.h"
#include "engine/scene/game_object.h"
#include "engine/scene/object.h"

namespace lua {
class Module;
}

namespace corva {

class PlacePointInfo : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "PlacePointInfo";
    std::string_view TypeName() const override { return kTypeName; }
    int Order = 0;
    int AutoMatchType = 7;
    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
        d.Field("Order", &PlacePointInfo::Order);
        d.Field("AutoMatchType", &PlacePointInfo::AutoMatchType);
    }
};

class SceneObjectInfo : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "SceneObjectInfo";
    std::string_view TypeName() const override { return kTypeName; }
    engine::Vector2 size;
    engine::Vector3 baseScale;
    float lodScale = 0;
    std::string assetPath;
    int buildingType = 0;
    int lodType = 0;
    int id = 0;
    engine::Ref<engine::Object> appendix;
    template <class D>
    static void Describe(D& d) {
        using S = SceneObjectInfo;
        d.template Base<engine::Component>();
        d.Stored("size", &S::size);
        d.Stored("baseScale", &S::baseScale);
        d.Stored("lodScale", &S::lodScale);
        d.Stored("assetPath", &S::assetPath);
        d.Stored("buildingType", &S::buildingType);
        d.Stored("lodType", &S::lodType);
        d.Stored("id", &S::id);
    }
};

enum class SceneObjectPassPointType { UP = 0, Down = 1 };

class SceneObjectPass : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "SceneObjectPass";
    std::string_view TypeName() const override { return kTypeName; }
    SceneObjectPassPointType relativePointType = SceneObjectPassPointType::UP;
    int passId = 0;
    float offset = 0;
    engine::Ref<engine::GameObject> parentObj;
    template <class D>
    static void Describe(D& d) {
        using S = SceneObjectPass;
        d.template Base<engine::Component>();
        d.Stored("relativePointType", &S::relativePointType);
        d.Stored("passId", &S::passId);
        d.Stored("offset", &S::offset);
        d.Stored("parentObj", &S::parentObj);
    }
};

// Keys of 2D points; the nearest are found through a k-d tree rebuilt after additions.
class SceneObjectTree {
  public:
    static constexpr int kDefaultBucketCapacity = 16;
    static constexpr size_t kMaxResults = 100;

    SceneObjectTree() : SceneObjectTree(kDefaultBucketCapacity) {}
    explicit SceneObjectTree(int bucketCapacity);

    // The object's (world x, world z) under its instance id; a missing object adds nothing.
    void AddObject(engine::GameObject* object);
    void AddNode(float x, float y, int key);
    // The keys of at most 100 points nearest to (x, y), nearest first (equal distances in the
    // order added), whose squared distance is below `radiu` (a squared bound, as the scripts
    // pass it). The same list object every call; the next call overwrites it.
    const std::vector<int>& Find(float x, float y, float radiu);

    int size() const { return static_cast<int>(points_.size()); }
    std::vector<int> serchResult;

    static void Bind(lua::Module& m);

  private:
    struct Point {
        float x, y;
        int key;
        int order;
    };
    struct Node {
        float minX, minY, maxX, maxY;
        int begin, end;  // points of a leaf
        int left = -1, right = -1;
    };
    void Build();
    int BuildNode(int begin, int end);
    void Search(int node, float x, float y);

    int bucket_;
    std::vector<Point> points_;
    std::vector<Point> sorted_;
    std::vector<Node> nodes_;
    bool dirty_ = false;
    // Search state: the best so far as a max-heap of (squared distance, order, key).
    struct Best {
        float d2;
        int order;
        int key;
        bool operator<(const Best& o) const { return d2 < o.d2 || (d2 == o.d2 && order < o.order); }
    };
    std::vector<Best> heap_;
    float bound_ = 0;
};

// A building's renderers get one fixed sorting order at creation.
class BuildingLayer : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "BuildingLayer";
    std::string_view TypeName() const override { return kTypeName; }
    int sortingOrder = 0;
    void Awake() override;
    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
        d.Stored("sortingOrder", &BuildingLayer::sortingOrder);
    }
};

// Whether some camera sees the renderer of this object.
class BuildingNode : public engine::Component, public engine::VisibilityListener {
  public:
    static constexpr std::string_view kTypeName = "BuildingNode";
    std::string_view TypeName() const override { return kTypeName; }
    bool IsVisible = false;
    void OnBecameVisible() override { IsVisible = true; }
    void OnBecameInvisible() override { IsVisible = false; }
    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
        d.ScriptProperty("IsVisible", [](const BuildingNode& b) { return b.IsVisible; });
    }
};

// The children of "Model/effect", shown only near the centre the scripts report.
class SceneEffectManager {
  public:
    struct Entry {
        engine::Ref<engine::GameObject> go;
        engine::Ref<engine::Transform> trans;
    };
    static inline float hideObjectDistance = 30;
    static inline std::vector<Entry> objects;

    static void Reset();
    static void RefreshByCenterPos(engine::Vector3 center);

    static void Bind(lua::Module& m);
    static void ResetStatics() {
        hideObjectDistance = 30;
        objects.clear();
    }
};

}  // namespace corva
