// Road networks from JSON: the route table on small graphs (lines, triangles, ties, pieces),
// lookups by position, malformed texts, the route cap, precomputed routes, points across the
// road, and the authored point path.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>
#include <vector>

#include "client/units/road_network.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "support/engine_fixture.h"

namespace corva {
namespace {

using json = nlohmann::json;

// A network text: one node per midpoint (a cross-section 2 wide along x), neighbour lists.
std::string Network(const std::vector<Vector3>& mids, const std::vector<std::vector<int>>& near) {
    json points = json::array(), lists = json::array();
    for (const Vector3& m : mids)
        points.push_back({{"Point1", {{"x", m.x - 1}, {"y", m.y}, {"z", m.z}}},
                          {"Point2", {{"x", m.x + 1}, {"y", m.y}, {"z", m.z}}}});
    // The double braces make an object with the key "Indexs"; a single pair would push a
    // two-element array.
    for (const auto& l : near) lists.push_back({{"Indexs", l}});
    return json{{"Points", points}, {"NearIndexs", lists}}.dump();
}

// A null route gives an empty list, so a missing route fails a comparison instead of crashing the
// test.
std::vector<int> Ids(const std::shared_ptr<FindWayPathLine>& line) {
    std::vector<int> ids;
    if (line)
        for (const auto& e : line->Line) ids.push_back(e.id);
    return ids;
}

// Turns the routes into plain id lists, because comparing the table's pointers would compare
// identity and not content.
std::map<std::string, std::vector<int>> Table(const FindWayMap& map) {
    std::map<std::string, std::vector<int>> t;
    for (const auto& [k, line] : map.GetPathMap()) t[k] = Ids(line);
    return t;
}

class RoadNetworkTest : public testing::EngineTest {};

// The table holds each pair once, keyed with the smaller index first. The way back is the stored
// route turned round.
TEST_F(RoadNetworkTest, RouteTablesOnSmallGraphs) {
    // A line 0-1-2, midpoints 10 apart.
    auto line = PointFindWay::LoadPathLineConfig(
        Network({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}}, {{1}, {0, 2}, {1}}));
    ASSERT_TRUE(line);
    EXPECT_EQ(Table(*line), (std::map<std::string, std::vector<int>>{
                                {"0_1", {0, 1}}, {"0_2", {0, 1, 2}}, {"1_2", {1, 2}}}));
    auto back = line->GetPathLine(2, 0);
    EXPECT_EQ(Ids(back), (std::vector<int>{2, 1, 0}));
    EXPECT_FLOAT_EQ(back->GetLength(), 20);
    // The pointers are equal: in the stored direction the caller gets the table's own object and
    // not a copy, so changing it would change the table.
    EXPECT_EQ(line->GetPathLine(0, 2), line->GetPathMap().at("0_2")) << "the table's own route";

    // In the first case the way through node 1 is twice sqrt(50), about 14.14, against 10 for the
    // direct road. In the ties both are 10, and only a strictly shorter route replaces the one
    // already found, so the order of the neighbour list decides.
    struct Case {
        const char* name;
        std::vector<Vector3> mids;
        std::vector<std::vector<int>> near;
        std::vector<int> route02;
    } cases[] = {
        // The way through 1 is offered first; the shorter direct road replaces it.
        {"shorter direct road",
         {{0, 0, 0}, {5, 0, 5}, {10, 0, 0}},
         {{1, 2}, {0, 2}, {0, 1}},
         {0, 2}},
        // Collinear: both ways are 10 long, the route offered first stays.
        {"tie, through 1 first",
         {{0, 0, 0}, {5, 0, 0}, {10, 0, 0}},
         {{1, 2}, {0, 2}, {0, 1}},
         {0, 1, 2}},
        {"tie, direct first", {{0, 0, 0}, {5, 0, 0}, {10, 0, 0}}, {{2, 1}, {0, 2}, {0, 1}}, {0, 2}},
    };
    for (const Case& c : cases) {
        auto map = PointFindWay::LoadPathLineConfig(Network(c.mids, c.near));
        ASSERT_TRUE(map) << c.name;
        EXPECT_EQ(Ids(map->GetPathLine(0, 2)), c.route02) << c.name;
        EXPECT_EQ(map->GetPathMap().size(), 3u) << c.name << ": one key per pair";
    }
}

TEST_F(RoadNetworkTest, LookupsByPosition) {
    // Two pieces: 0-1 and 2-3.
    auto map = PointFindWay::LoadPathLineConfig(
        Network({{0, 0, 0}, {10, 0, 0}, {50, 0, 0}, {60, 0, 0}}, {{1}, {0}, {3}, {2}}));
    ASSERT_TRUE(map);
    EXPECT_EQ(map->FindNearByPosition({1, 0, 1}), 0);
    EXPECT_EQ(map->FindNearByPosition({5, 0, 0}), 0) << "the first of equally near nodes";
    // Both positions are first mapped to their nearest nodes, 1 and 0, and the route runs between
    // those. The positions themselves are not part of it.
    EXPECT_EQ(Ids(map->FindPathLine({9, 0, 0}, {-3, 0, 0})), (std::vector<int>{1, 0}));
    EXPECT_EQ(map->FindPathLine({1, 0, 0}, {2, 0, 0}), nullptr) << "both nearest node 0";
    // Start and end at the same node is not an error and logs nothing. This must be checked before
    // the next lookup, which does log.
    EXPECT_FALSE(log.Contains("Cant Find Path:"));
    // Nodes 0 and 3 lie in separate pieces, so the table has no key for them in either direction.
    EXPECT_EQ(map->GetPathLine(0, 3), nullptr);
    EXPECT_TRUE(log.Contains("Cant Find Path:0_3"));
    // A map without nodes has no nearest one and answers -1, which a caller must check before
    // using it as an index.
    EXPECT_EQ(FindWayMap().FindNearByPosition({0, 0, 0}), -1);

    const auto& nodes = map->allFindWayPoints();
    EXPECT_TRUE(nodes[0]->IsInNear(nodes[1]));
    EXPECT_FALSE(nodes[0]->IsInNear(nodes[2]));
    // The distance is measured from the node's midpoint (10,0,0), not from the ends of its
    // cross-section.
    EXPECT_FLOAT_EQ(nodes[1]->GetDistance({10, 0, 3}), 3);
}

TEST_F(RoadNetworkTest, MalformedTextsAreErrors) {
    // An empty or blank text means that there is no network: the result is null and nothing is
    // thrown.
    EXPECT_EQ(PointFindWay::LoadPathLineConfig(""), nullptr);
    EXPECT_EQ(PointFindWay::LoadPathLineConfig("  \n"), nullptr);
    // A valid network, so the errors in the second table come from the route text.
    const std::string two = Network({{0, 0, 0}, {10, 0, 0}}, {{1}, {0}});
    struct Case {
        std::string text;
        const char* message;
    } cases[] = {
        {Network({{0, 0, 0}, {10, 0, 0}}, {{1}}), "NearIndexs has 1 entries for 2 Points"},
        {Network({{0, 0, 0}, {10, 0, 0}}, {{2}, {0}}), "names no node"},
        {Network({{0, 0, 0}, {10, 0, 0}}, {{-1}, {0}}), "names no node"},
        {"[1, 2]", "is not a JSON object"},
        {"{\"Points\": ", "is not valid JSON"},
        {R"({"Points": [{"Point1": {"x": 1, "y": 2}}], "NearIndexs": []})", "has no \"z\""},
        {R"({"Points": [], "NearIndexs": [{"Indexs": ["a"]}]})", "NearIndexs has 1 entries"},
    };
    // The last two texts show the order of the checks. A point without "z" is reported although
    // the list count is wrong too, so points are read first. A count mismatch is reported before
    // the bad entry "a" is looked at.
    for (const Case& c : cases) {
        try {
            PointFindWay::LoadPathLineConfig(c.text);
            // Reached only when nothing was thrown. It records a failure and lets the loop go on
            // to the other cases.
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    struct Offline {
        std::string routes;
        const char* message;
    } offline[] = {
        {R"({"Items": [{"key": "0_1", "pathLines": [0, 5]}]})", "names no node"},
        {R"({"Items": [{"key": "0_1", "pathLines": [0, 1]}, {"key": "0_1", "pathLines": [0, 1]}]})",
         "the route key 0_1 is given twice"},
        {"", "the route text is empty"},
    };
    for (const Offline& c : offline) {
        try {
            // A blank route text is an error here, unlike a blank network text, which gives null.
            PointFindWay::LoadPathLineOfflineConfig(two, c.routes);
            ADD_FAILURE() << "accepted: " << c.routes;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

// Precomputed routes need no neighbour lists, so none are passed and the nodes have no neighbours.
// The key "2_0" has the larger index first, and asking for 0 to 2 still finds it and turns it
// round.
TEST_F(RoadNetworkTest, PrecomputedRoutesAreTakenAsGiven) {
    auto map = PointFindWay::LoadPathLineOfflineConfig(
        Network({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}}, {}),
        R"({"Items": [{"key": "2_0", "pathLines": [2, 1, 0]}]})");
    ASSERT_TRUE(map);
    EXPECT_EQ(Ids(map->GetPathLine(0, 2)), (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(map->allFindWayPoints()[0]->nearPoints.empty());
    // The blank network is answered with null, even though a route text is given.
    EXPECT_EQ(PointFindWay::LoadPathLineOfflineConfig("", "{}"), nullptr);
}

TEST_F(RoadNetworkTest, TheRouteCapStopsExplodingBuilds) {
    // A 4 x 4 grid of roads has thousands of simple paths.
    std::vector<Vector3> mids;
    // All 16 lists exist up front, so a back link can be added to any neighbour at once.
    std::vector<std::vector<int>> near(16);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            mids.push_back({x * 10.0f, 0, y * 10.0f});
            const int i = x + y * 4;
            // Each node links to its left neighbour and to the one in the row before, both ways,
            // so each road is entered once per direction. At x = 1, y = 1 node 5 is joined to 4
            // and 1.
            if (x > 0) near[i].push_back(i - 1), near[i - 1].push_back(i);
            if (y > 0) near[i].push_back(i - 4), near[i - 4].push_back(i);
        }
    const std::string grid = Network(mids, near);
    // The cap is static and limits the routes tried, not the pairs kept: the finished table has
    // 120 entries, far below 1000.
    PointFindWay::maxRouteCount = 1000;
    try {
        PointFindWay::LoadPathLineConfig(grid);
        ADD_FAILURE() << "the cap did not stop the build";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("more than 1000 routes to enumerate for 16 nodes"),
                  std::string::npos)
            << e.what();
    }
    // Puts the default cap back, which the full build below needs and which later tests would
    // otherwise lack.
    PointFindWay::Reset();
    auto map = PointFindWay::LoadPathLineConfig(grid);
    ASSERT_TRUE(map);
    EXPECT_EQ(map->GetPathMap().size(), 16u * 15 / 2);
    // Opposite corners are three roads apart in each direction: 6 * 10 = 60.
    EXPECT_FLOAT_EQ(map->GetPathLine(0, 15)->GetLength(), 60);
}

TEST_F(RoadNetworkTest, PointsAcrossTheRoad) {
    // Both ends are the same point, so every draw must return it exactly, without rounding drift.
    PathPointPair same{{3, 0, 4}, {3, 0, 4}};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(same.GetRandomPoint(), (Vector3{3, 0, 4}));
    FindWayPathPair across{7, {0, 0, 0}, {4, 0, 0}};
    for (int i = 0; i < 50; ++i) {
        const Vector3 p = across.GetRandomPoint();
        EXPECT_GE(p.x, 0);
        EXPECT_LE(p.x, 4);
        EXPECT_EQ(p.y, 0);
        EXPECT_EQ(p.z, 0);
    }
    FindWayPathLine route;
    route.Line = {across, {8, {0, 0, 10}, {2, 0, 10}}};
    // Valid indices run from 0 to one less than the entry count. Others give an empty result
    // instead of an error.
    EXPECT_FALSE(route.GetRandomPointByIndex(2)) << "the entry count";
    EXPECT_FALSE(route.GetRandomPointByIndex(-1));
    auto pos = route.GetRandomPointByIndex(1);
    ASSERT_TRUE(pos);
    EXPECT_EQ(pos->id, 8);
    // Both ends of entry 8 have z = 10, so this holds wherever the random point falls along x.
    EXPECT_EQ(pos->Pos.z, 10);
    EXPECT_EQ(Ids(route.Reverse()), (std::vector<int>{8, 7}));
}

TEST_F(RoadNetworkTest, AuthoredPointPath) {
    auto* go = engine::GameObject::Create("Path");
    go->transform()->SetLocalPosition({5, 0, 5});
    auto* p = go->AddComponent<PointToPointPath>();
    p->pathPoints = {{1, 0, 0}, {2, 0, 0}};
    // The object's own position comes last, as the end of the path. The authored points are
    // returned as they stand, not shifted by that position.
    EXPECT_EQ(p->GetPathPoints(), (std::vector<Vector3>{{1, 0, 0}, {2, 0, 0}, {5, 0, 5}}));
}

}  // namespace
}  // namespace corva
