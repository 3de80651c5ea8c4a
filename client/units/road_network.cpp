/*
 * Builds road maps from JSON and answers route queries on them. A loader reads the nodes, then
 * either links neighbours and lets ResolvePathMap walk the simple paths between them, or copies
 * precomputed routes into the table. Routes computed here are stored in one direction per node
 * pair under a "start_end" key, and GetPathLine reverses a copy when asked for the other
 * direction. Node ids double as positions in the node list, and the walk and the loaders rely on
 * that. The map owns its nodes while neighbour links are weak, so nodes that list each other do
 * not keep themselves alive.
 */
#include "client/units/road_network.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <unordered_map>

#include "client/units/units_random.h"
#include "engine/core/log.h"
#include "engine/scene/transform.h"
#include "lua/binder.h"

namespace corva {

namespace {

using json = nlohmann::json;

Vector3 RandomOnSegment(Vector3 a, Vector3 b) {
    // Identical ends have no direction to normalise, so the point is returned as it is and no
    // random number is drawn.
    if (a == b && a.x == b.x && a.y == b.y && a.z == b.z) return a;
    const Vector3 d = b - a;
    // From (0,0,0) to (4,0,0), a draw of 0.25 gives a step of 1 along x, hence (1,0,0).
    return a + d.normalized() * (UnitsRandom01() * d.magnitude());
}

[[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error("road network: " + what);
}

// Treats an explicit null like a missing key. The result refers into obj, so the parsed document
// must outlive it. The where text grows with each level, giving messages such as
// "Points[2].Point1.x is not a number".
const json& Member(const json& obj, const char* key, const std::string& where) {
    if (!obj.is_object()) Fail(where + " is not an object");
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) Fail(where + " has no \"" + key + "\"");
    return *it;
}

float Number(const json& obj, const char* key, const std::string& where) {
    const json& v = Member(obj, key, where);
    if (!v.is_number()) Fail(where + "." + key + " is not a number");
    return v.get<float>();
}

Vector3 ReadVector(const json& obj, const char* key, const std::string& where) {
    const json& v = Member(obj, key, where);
    const std::string at = where + "." + key;
    return Vector3{Number(v, "x", at), Number(v, "y", at), Number(v, "z", at)};
}

const json& Array(const json& obj, const char* key, const std::string& where) {
    const json& v = Member(obj, key, where);
    if (!v.is_array()) Fail(where + "." + key + " is not an array");
    return v;
}

int Index(const json& v, size_t count, const std::string& where) {
    // A value written as 3.0 is parsed as floating point and is refused here, though it is whole.
    if (!v.is_number_integer()) Fail(where + " is not an integer");
    const long long i = v.get<long long>();
    // Checked at full width before narrowing to int, so a huge number cannot wrap into a valid
    // index. With 4 nodes, 0 to 3 pass.
    if (i < 0 || i >= static_cast<long long>(count))
        Fail(where + " = " + std::to_string(i) + " names no node (there are " +
             std::to_string(count) + ")");
    return static_cast<int>(i);
}

// None for an empty text (or a bare null); the parsed object otherwise.
std::optional<json> ParseRecord(std::string_view text, const char* what) {
    if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) return std::nullopt;
    // The last argument turns off parse exceptions; bad text comes back as a discarded value,
    // which becomes the error below.
    json doc = json::parse(text.begin(), text.end(), nullptr, false);
    if (doc.is_discarded()) Fail(std::string(what) + " is not valid JSON");
    if (doc.is_null()) return std::nullopt;
    if (!doc.is_object()) Fail(std::string(what) + " is not a JSON object");
    return doc;
}

std::vector<std::shared_ptr<FindWayPoint>> ReadNodes(const json& group) {
    const json& points = Array(group, "Points", "network");
    std::vector<std::shared_ptr<FindWayPoint>> nodes;
    nodes.reserve(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        const std::string at = "Points[" + std::to_string(i) + "]";
        auto n = std::make_shared<FindWayPoint>();
        // The id is the position in Points. ResolvePathMap indexes its arrays by id, so the two
        // must stay equal. Neighbours are left empty for the caller to link.
        n->id = static_cast<int>(i);
        n->point.Point1 = ReadVector(points[i], "Point1", at);
        n->point.Point2 = ReadVector(points[i], "Point2", at);
        nodes.push_back(std::move(n));
    }
    return nodes;
}

FindWayPathPair Entry(const FindWayPoint& n) {
    return FindWayPathPair{n.id, n.point.Point1, n.point.Point2};
}

}  // namespace

// Shared by the whole process and read at each offer, so a change applies to later builds of any
// map.
long long PointFindWay::maxRouteCount = PointFindWay::kDefaultMaxRouteCount;

Vector3 PathPointPair::GetRandomPoint() const {
    return RandomOnSegment(Point1, Point2);
}

Vector3 FindWayPathPair::GetRandomPoint() const {
    return RandomOnSegment(Point1, Point2);
}

float FindWayPathLine::GetLength() const {
    float length = 0.0f;
    // Starting at 1 makes an empty or single-entry route 0 long.
    for (size_t i = 1; i < Line.size(); ++i)
        length += Vector3::Distance(Line[i - 1].GetMiddlePoint(), Line[i].GetMiddlePoint());
    return length;
}

std::shared_ptr<FindWayPathLine> FindWayPathLine::Reverse() const {
    auto r = std::make_shared<FindWayPathLine>();
    // Only the order of entries changes; Point1 and Point2 of each entry keep their places, and
    // this route is untouched.
    r->Line.assign(Line.rbegin(), Line.rend());
    return r;
}

std::optional<FindWayPos> FindWayPathLine::GetRandomPointByIndex(int i) const {
    if (i < 0 || i >= static_cast<int>(Line.size())) return std::nullopt;
    return FindWayPos{Line[i].id, Line[i].GetRandomPoint()};
}

float FindWayPoint::GetDistance(Vector3 pos) const {
    return Vector3::Distance(pos, point.GetMiddlePoint());
}

bool FindWayPoint::IsInNear(const std::shared_ptr<FindWayPoint>& p) const {
    // An expired neighbour locks to null, so without this test a null p would match it.
    if (!p) return false;
    return std::any_of(nearPoints.begin(), nearPoints.end(),
                       [&](const std::weak_ptr<FindWayPoint>& n) { return n.lock() == p; });
}

// The path is expected to run from a to b. The first route offered fixes the direction and the key
// of the pair; equal lengths keep the stored route.
void FindWayMap::AddPointMap(int a, int b, const std::shared_ptr<FindWayPathLine>& path) {
    if (!path) return;
    const std::string k1 = Key(a, b), k2 = Key(b, a);
    auto it1 = pathMap_.find(k1);
    auto it2 = pathMap_.find(k2);
    if (it1 == pathMap_.end() && it2 == pathMap_.end()) {
        pathMap_[k1] = path;
    } else if (it1 != pathMap_.end()) {
        if (it1->second->GetLength() > path->GetLength()) it1->second = path;
    } else if (it2->second->GetLength() > path->GetLength()) {
        // The pair is stored as b to a, so the route is turned round to agree with its key.
        it2->second = path->Reverse();
    }
}

// The table build: the walk over every simple path keeps the best route per unordered pair
// in a dense table, with the same rule as AddPointMap, and turns it into keys at the end.
void FindWayMap::ResolvePathMap(std::vector<std::shared_ptr<FindWayPoint>> allPoints) {
    allFindWayPoints_ = std::move(allPoints);
    pathMap_.clear();
    offered_ = 0;
    const size_t n = allFindWayPoints_.size();
    struct Best {
        std::shared_ptr<FindWayPathLine> line;
        float length = 0;
    };
    // Since hi is below n the number is unique per pair: with n = 4, nodes 1 and 3 give 1 * 4 + 3
    // = 7 from either end.
    std::unordered_map<long long, Best> best;  // by lo * n + hi
    std::vector<std::vector<int>> near(n);
    std::vector<Vector3> mid(n);
    for (size_t i = 0; i < n; ++i) {
        mid[i] = allFindWayPoints_[i]->point.GetMiddlePoint();
        // Neighbours are locked once here rather than at each step of the walk. Expired ones drop
        // out, and the list order is kept.
        for (const auto& w : allFindWayPoints_[i]->nearPoints)
            if (auto p = w.lock()) near[i].push_back(p->id);
    }
    std::vector<char> onPath(n, 0);
    std::vector<int> path;
    // path, lengths and nextNear are parallel stacks with one entry per depth; they must be pushed
    // and popped together.
    std::vector<float> lengths;    // length of path[0..k]
    std::vector<size_t> nextNear;  // the next neighbour to try at each depth
    // Copies the current path into a route object. It is called only when a route wins its pair,
    // which spares an allocation for each losing offer.
    auto materialise = [&](bool reversed) {
        auto line = std::make_shared<FindWayPathLine>();
        line->Line.reserve(path.size());
        for (int id : path) line->Line.push_back(Entry(*allFindWayPoints_[id]));
        if (reversed) std::reverse(line->Line.begin(), line->Line.end());
        return line;
    };
    // Each node starts its own depth-first walk, so a pair linked both ways is offered from both
    // ends. Three nodes all linked to each other give 4 offers per start, 12 in all, for 3 stored
    // routes.
    for (size_t s = 0; s < n; ++s) {
        path.assign(1, static_cast<int>(s));
        lengths.assign(1, 0.0f);
        nextNear.assign(1, 0);
        onPath[s] = 1;
        while (!path.empty()) {
            const int c = path.back();
            // A reference into nextNear, which the push_back further down may invalidate; k must
            // not be used after that point.
            size_t& k = nextNear.back();
            if (k >= near[c].size()) {
                // Releases the node when its neighbours are exhausted, so other branches from the
                // same start can pass through it.
                onPath[c] = 0;
                path.pop_back();
                lengths.pop_back();
                nextNear.pop_back();
                continue;
            }
            const int m = near[c][k++];
            // Skips nodes already on the path, which keeps paths simple and the walk finite; self
            // links and returns to the start fall out here too.
            if (m == static_cast<int>(s) || onPath[m]) continue;
            // Offers are counted, not stored routes, and exactly maxRouteCount of them are
            // allowed: at 200000, offer 200001 throws. The nodes stay set on the map and offered_
            // stands one above the cap.
            if (++offered_ > PointFindWay::maxRouteCount) {
                pathMap_.clear();
                std::fill(onPath.begin(), onPath.end(), 0);
                Fail("more than " + std::to_string(PointFindWay::maxRouteCount) +
                     " routes to enumerate for " + std::to_string(n) +
                     " nodes; load precomputed routes with LoadPathLineOfflineConfig");
            }
            // Extends the length of the parent path by one hop, so no offer has to be summed again
            // from its start.
            const float length = lengths.back() + Vector3::Distance(mid[c], mid[m]);
            path.push_back(m);
            lengths.push_back(length);
            nextNear.push_back(0);
            onPath[m] = 1;
            // The offer of path as a route from s to m.
            const size_t lo = std::min<size_t>(s, m), hi = std::max<size_t>(s, m);
            Best& b = best[static_cast<long long>(lo * n + hi)];
            if (!b.line) {
                // Neither key yet: stored under s_m.
                b.line = materialise(false);
                b.length = length;
            } else if (b.length > length) {
                // The stored route's first node tells which of the two keys holds it.
                if (b.line->Line.front().id == static_cast<int>(s)) {
                    b.line = materialise(false);
                    b.length = length;
                } else {
                    b.line = materialise(true);
                    // Summing the floats in the opposite order can round differently, so the
                    // length is taken again from the reversed line to match what GetLength reports
                    // for it.
                    b.length = b.line->GetLength();
                }
            }
        }
    }
    // The key comes from the route's own ends, so key and direction always agree. Pairs with no
    // path between them get no entry.
    for (const auto& entry : best)
        pathMap_[Key(entry.second.line->Line.front().id, entry.second.line->Line.back().id)] =
            entry.second.line;
}

int FindWayMap::FindNearByPosition(Vector3 pos) const {
    int bestId = -1;
    float bestDistance = std::numeric_limits<float>::infinity();
    for (const auto& p : allFindWayPoints_) {
        const float d = p->GetDistance(pos);
        // Strictly less, so the earliest node keeps a tie.
        if (d < bestDistance) {
            bestDistance = d;
            bestId = p->id;
        }
    }
    return bestId;
}

std::shared_ptr<FindWayPathLine> FindWayMap::FindPathLine(Vector3 startPos, Vector3 endPos) const {
    const int a = FindNearByPosition(startPos), b = FindNearByPosition(endPos);
    // Also true when the map has no nodes, as both ids are then -1; this returns none without
    // logging an error.
    if (a == b) return nullptr;
    return GetPathLine(a, b);
}

std::shared_ptr<FindWayPathLine> FindWayMap::GetPathLine(int a, int b) const {
    // This hands out the table's own object, so editing its Line changes later answers, whereas
    // the reversed result below is a fresh copy.
    if (auto it = pathMap_.find(Key(a, b)); it != pathMap_.end()) return it->second;
    if (auto it = pathMap_.find(Key(b, a)); it != pathMap_.end()) return it->second->Reverse();
    engine::Log::Error("Cant Find Path:" + Key(a, b));
    return nullptr;
}

std::shared_ptr<FindWayMap> PointFindWay::LoadPathLineConfig(std::string_view jsonStr) {
    // Must stay alive while the lists are read, because Array returns references into it.
    const auto group = ParseRecord(jsonStr, "the network text");
    if (!group) return nullptr;
    auto nodes = ReadNodes(*group);
    const json& nearList = Array(*group, "NearIndexs", "network");
    // The lists are parallel: entry i holds the neighbours of node i. The check keeps nodes[i]
    // below within range.
    if (nearList.size() != nodes.size())
        Fail("NearIndexs has " + std::to_string(nearList.size()) + " entries for " +
             std::to_string(nodes.size()) + " Points");
    for (size_t i = 0; i < nearList.size(); ++i) {
        const std::string at = "NearIndexs[" + std::to_string(i) + "]";
        const json& ids = Array(nearList[i], "Indexs", at);
        // Links are added only to the node that lists them; a road open both ways has to appear in
        // both lists.
        for (size_t j = 0; j < ids.size(); ++j)
            nodes[i]->nearPoints.push_back(
                nodes[Index(ids[j], nodes.size(), at + ".Indexs[" + std::to_string(j) + "]")]);
    }
    auto map = std::make_shared<FindWayMap>();
    // Moving the nodes in gives the map ownership, without which the weak neighbour links would
    // expire. If the route cap throws, the new map is dropped and the caller gets none of it.
    map->ResolvePathMap(std::move(nodes));
    return map;
}

std::shared_ptr<FindWayMap> PointFindWay::LoadPathLineOfflineConfig(std::string_view jsonStr,
                                                                    std::string_view jsonStr2) {
    const auto group = ParseRecord(jsonStr, "the network text");
    // An empty network ends the load before the route text is looked at; with a network present,
    // an empty route text is an error.
    if (!group) return nullptr;
    // Only the nodes' cross-sections are read here. NearIndexs is not used, so IsInNear is false
    // for each node of an offline map.
    auto nodes = ReadNodes(*group);
    const auto routes = ParseRecord(jsonStr2, "the route text");
    if (!routes) Fail("the route text is empty");
    const json& items = Array(*routes, "Items", "route text");
    FindWayMap::PathMap table;
    for (size_t i = 0; i < items.size(); ++i) {
        const std::string at = "Items[" + std::to_string(i) + "]";
        // Kept as text and looked up by exact match, so it has to have the form Key builds, such
        // as "0_3".
        const json& key = Member(items[i], "key", at);
        if (!key.is_string()) Fail(at + ".key is not a string");
        const json& ids = Array(items[i], "pathLines", at);
        auto line = std::make_shared<FindWayPathLine>();
        for (size_t j = 0; j < ids.size(); ++j)
            line->Line.push_back(Entry(
                *nodes[Index(ids[j], nodes.size(), at + ".pathLines[" + std::to_string(j) + "]")]));
        // Only an identical key counts as a duplicate. "0_3" and "3_0" may both be given, and each
        // direction then uses its own route.
        if (!table.emplace(key.get<std::string>(), std::move(line)).second)
            Fail("the route key " + key.get<std::string>() + " is given twice");
    }
    auto map = std::make_shared<FindWayMap>();
    map->SetAllFindWayPoints(std::move(nodes));
    map->SetPathMap(std::move(table));
    return map;
}

std::vector<Vector3> PointToPointPath::GetPathPoints() const {
    // Works on a copy, so the appended end point never enters pathPoints. The position is read at
    // call time and follows the object if it moves.
    std::vector<Vector3> points = pathPoints;
    points.push_back(transform()->localPosition());
    return points;
}

void PathPointPair::Bind(lua::Module& m) {
    lua::Class<PathPointPair>(m, "PathPointPair")
        .Field("Point1", &PathPointPair::Point1)
        .Field("Point2", &PathPointPair::Point2)
        .Method("GetMiddlePoint", &PathPointPair::GetMiddlePoint)
        .Method("GetRandomPoint", &PathPointPair::GetRandomPoint);
}

void FindWayPathPair::Bind(lua::Module& m) {
    lua::Class<FindWayPathPair>(m, "FindWayPathPair")
        .Field("id", &FindWayPathPair::id)
        .Field("Point1", &FindWayPathPair::Point1)
        .Field("Point2", &FindWayPathPair::Point2)
        .Method("GetMiddlePoint", &FindWayPathPair::GetMiddlePoint)
        .Method("GetRandomPoint", &FindWayPathPair::GetRandomPoint);
}

void FindWayPos::Bind(lua::Module& m) {
    lua::Class<FindWayPos>(m, "FindWayPos")
        .Field("id", &FindWayPos::id)
        .Field("Pos", &FindWayPos::Pos);
}

void FindWayPathLine::Bind(lua::Module& m) {
    lua::Class<FindWayPathLine>(m, "FindWayPathLine")
        .Field("Line", &FindWayPathLine::Line)
        .Method("GetLength", &FindWayPathLine::GetLength)
        .Method("Reverse", &FindWayPathLine::Reverse)
        .Method("GetRandomPointByIndex", &FindWayPathLine::GetRandomPointByIndex);
}

void FindWayPoint::Bind(lua::Module& m) {
    lua::Class<FindWayPoint>(m, "FindWayPoint")
        .Field("id", &FindWayPoint::id)
        .Field("point", &FindWayPoint::point)
        .Property("nearPoints",
                  [](const FindWayPoint& p) {
                      // Scripts get strong references in a new list on each read. Expired
                      // neighbours are left out, so positions may differ from nearPoints, and
                      // changes to the list do not reach the node.
                      std::vector<std::shared_ptr<FindWayPoint>> out;
                      for (const auto& w : p.nearPoints)
                          if (auto s = w.lock()) out.push_back(std::move(s));
                      return out;
                  })
        .Method("GetDistance", &FindWayPoint::GetDistance)
        .Method("IsInNear", &FindWayPoint::IsInNear);
}

void FindWayMap::Bind(lua::Module& m) {
    // Scripts can also construct an empty map and fill it themselves, through ResolvePathMap or
    // the two setters; ids must then equal list positions too.
    lua::Class<FindWayMap>(m, "FindWayMap")
        .Ctor<>()
        .Method("ResolvePathMap", &FindWayMap::ResolvePathMap)
        .Method("AddPointMap", &FindWayMap::AddPointMap)
        .Method("FindPathLine", &FindWayMap::FindPathLine)
        .Method("GetPathLine", &FindWayMap::GetPathLine)
        .Method("FindNearByPosition", &FindWayMap::FindNearByPosition)
        .Method("GetPathMap", &FindWayMap::GetPathMap)
        .Method("SetPathMap", &FindWayMap::SetPathMap)
        .Method("SetAllFindWayPoints", &FindWayMap::SetAllFindWayPoints)
        .Property("allFindWayPoints", &FindWayMap::allFindWayPoints);
}

void PointFindWay::Bind(lua::Module& m) {
    lua::Class<PointFindWay>(m, "PointFindWay")
        .Static("LoadPathLineConfig",
                [](const std::string& text) { return LoadPathLineConfig(text); })
        .Static("LoadPathLineOfflineConfig",
                [](const std::string& a, const std::string& b) {
                    // The lambda takes owned strings, which stay alive for the whole load while
                    // the loader works on views of them.
                    return LoadPathLineOfflineConfig(a, b);
                })
        .StaticProperty(
            "maxRouteCount", [] { return static_cast<double>(maxRouteCount); },
            [](double v) { maxRouteCount = static_cast<long long>(v); });
}

}  // namespace corva
