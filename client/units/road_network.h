#pragma once
// Road networks the scripts hand in as JSON: nodes are road cross-sections (two points whose
// midpoint stands for the node), joined by neighbour lists. The loader turns a network into
// a table of the best route per node pair, or takes precomputed routes; the scripts then ask
// for the route between two world positions and pick points across the road along it.
// Main thread only.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/vector.h"
#include "engine/scene/component.h"

namespace lua {
class Module;
}

namespace corva {

using engine::Vector3;

// One road cross-section.
struct PathPointPair {
    Vector3 Point1, Point2;
    Vector3 GetMiddlePoint() const { return (Point1 + Point2) * 0.5f; }
    // A point on the segment, uniformly from Point1 to Point2 (both included).
    Vector3 GetRandomPoint() const;
    static void Bind(lua::Module& m);
};

// One step of a route: the node it passes and a copy of its cross-section.
struct FindWayPathPair {
    int id = 0;
    Vector3 Point1, Point2;
    Vector3 GetMiddlePoint() const { return (Point1 + Point2) * 0.5f; }
    Vector3 GetRandomPoint() const;
    static void Bind(lua::Module& m);
};

struct FindWayPos {
    int id = 0;
    Vector3 Pos;
    static void Bind(lua::Module& m);
};

// A route, one entry per node from start to end.
class FindWayPathLine {
  public:
    std::vector<FindWayPathPair> Line;

    // The sum of the distances between consecutive midpoints.
    float GetLength() const;
    std::shared_ptr<FindWayPathLine> Reverse() const;
    // Entry i's id and a random point across it; none when i is outside the entries.
    std::optional<FindWayPos> GetRandomPointByIndex(int i) const;

    static void Bind(lua::Module& m);
};

class FindWayPoint {
  public:
    int id = 0;
    PathPointPair point;
    std::vector<std::weak_ptr<FindWayPoint>> nearPoints;  // in the order of the neighbour list

    float GetDistance(Vector3 pos) const;
    bool IsInNear(const std::shared_ptr<FindWayPoint>& p) const;

    static void Bind(lua::Module& m);
};

class FindWayMap {
  public:
    using PathMap = std::map<std::string, std::shared_ptr<FindWayPathLine>>;

    // Offers every simple path from every node to the table. The number of simple paths
    // grows exponentially with the network's cycles: past PointFindWay::maxRouteCount
    // offered routes the build stops with an error and the table is left empty.
    void ResolvePathMap(std::vector<std::shared_ptr<FindWayPoint>> allPoints);
    // Keeps one route per unordered pair: a strictly shorter one replaces the stored one.
    void AddPointMap(int startId, int endId, const std::shared_ptr<FindWayPathLine>& path);

    // The route between the nodes nearest to two positions; none when both are nearest one
    // node.
    std::shared_ptr<FindWayPathLine> FindPathLine(Vector3 startPos, Vector3 endPos) const;
    // The route stored for a to b, or the one for b to a reversed; else an error line
    // "Cant Find Path:" with the key, and none.
    std::shared_ptr<FindWayPathLine> GetPathLine(int startId, int endId) const;
    // The node whose midpoint is nearest (the first of equals); -1 without nodes.
    int FindNearByPosition(Vector3 pos) const;

    const PathMap& GetPathMap() const { return pathMap_; }
    void SetPathMap(PathMap m) { pathMap_ = std::move(m); }
    const std::vector<std::shared_ptr<FindWayPoint>>& allFindWayPoints() const {
        return allFindWayPoints_;
    }
    void SetAllFindWayPoints(std::vector<std::shared_ptr<FindWayPoint>> t) {
        allFindWayPoints_ = std::move(t);
    }
    // Routes offered by the last ResolvePathMap.
    long long offeredRoutes() const { return offered_; }

    static std::string Key(int a, int b) { return std::to_string(a) + "_" + std::to_string(b); }
    static void Bind(lua::Module& m);

  private:
    struct Walk;
    PathMap pathMap_;
    std::vector<std::shared_ptr<FindWayPoint>> allFindWayPoints_;
    long long offered_ = 0;
};

class PointFindWay {
  public:
    // A network text ({"Points": [...], "NearIndexs": [...]}) and its computed route table;
    // none for an empty text. Malformed text, mismatched lists, bad indices or a network
    // past the route cap throw (an error to the calling script).
    static std::shared_ptr<FindWayMap> LoadPathLineConfig(std::string_view jsonStr);
    // The nodes of a network text and the routes of a precomputed route text
    // ({"Items": [{"key": "0_3", "pathLines": [0, 1, 3]}]}).
    static std::shared_ptr<FindWayMap> LoadPathLineOfflineConfig(std::string_view jsonStr,
                                                                 std::string_view jsonStr2);

    // The most routes a table build may offer before it stops (tens of milliseconds of
    // building; 100 ms is passed near 400,000, see bench_paths); settable by the scripts.
    static constexpr long long kDefaultMaxRouteCount = 200000;
    static long long maxRouteCount;

    static void Bind(lua::Module& m);
    static void Reset() { maxRouteCount = kDefaultMaxRouteCount; }
};

// A short authored path: its points, then the object's own local position.
class PointToPointPath : public engine::Component {
  public:
    PointToPointPath() = default;
    PointToPointPath(const PointToPointPath& other) : Component(), pathPoints(other.pathPoints) {}
    static constexpr std::string_view kTypeName = "PointToPointPath";
    std::string_view TypeName() const override { return kTypeName; }

    std::vector<Vector3> pathPoints;

    std::vector<Vector3> GetPathPoints() const;

    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
        d.Field("pathPoints", &PointToPointPath::pathPoints);
        d.Method("GetPathPoints", &PointToPointPath::GetPathPoints);
    }
};

}  // namespace corva
