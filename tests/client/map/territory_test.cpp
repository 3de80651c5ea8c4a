// Border outlines and strips of cell sets.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <tuple>
#include <vector>

#include "client/map/map_picture.h"
#include "client/map/territory_helper.h"
#include "engine/render/mesh.h"
#include "support/engine_fixture.h"

namespace corva {
namespace {

using engine::Vector3;
using Pt = std::pair<int, int>;
using Outline = std::vector<Pt>;

class TerritoryTest : public testing::EngineTest {};

int Key(int gx, int gy) {
    return gx * 100000 + gy;
}

std::vector<Outline> Trace(int L, const std::vector<int>& cells) {
    CTerritoryHelper helper(L);
    std::vector<Outline> out;
    for (const auto& o : helper.TraceOutlines(cells)) {
        Outline pts;
        for (const auto& p : o) pts.emplace_back(static_cast<int>(p.x), static_cast<int>(p.z));
        out.push_back(pts);
    }
    return out;
}

TEST_F(TerritoryTest, OutlinesOfTheWorkedExamplesAreExactPointSequences) {
    struct Case {
        const char* name;
        std::vector<int> cells;
        std::vector<Outline> outlines;
    };
    const std::vector<Case> cases = {
        {"one cell", {Key(2, 3)}, {{{48, 64}, {48, 48}, {32, 48}, {32, 64}}}},
        {"two in a row",
         {Key(2, 3), Key(3, 3)},
         {{{64, 64}, {64, 48}, {48, 48}, {32, 48}, {32, 64}, {48, 64}}}},
        {"L shape",
         {Key(2, 2), Key(3, 2), Key(2, 3)},
         {{{64, 48}, {64, 32}, {48, 32}, {32, 32}, {32, 48}, {32, 64}, {48, 64}, {48, 48}}}},
        {"ring",
         {Key(0, 0), Key(1, 0), Key(2, 0), Key(0, 1), Key(2, 1), Key(0, 2), Key(1, 2), Key(2, 2)},
         {{{48, 48},
           {48, 32},
           {48, 16},
           {48, 0},
           {32, 0},
           {16, 0},
           {0, 0},
           {0, 16},
           {0, 32},
           {0, 48},
           {16, 48},
           {32, 48}},
          {{32, 32}, {16, 32}, {16, 16}, {32, 16}}}},
        {"pinch rising",
         {Key(2, 2), Key(3, 3)},
         {{{64, 64}, {64, 48}, {48, 48}, {48, 64}}, {{48, 48}, {48, 32}, {32, 32}, {32, 48}}}},
        // The mirrored pinch splits into two outlines as well, each keeping its cell on
        // the right at the shared corner.
        {"pinch falling",
         {Key(3, 2), Key(2, 3)},
         {{{64, 48}, {64, 32}, {48, 32}, {48, 48}}, {{48, 64}, {48, 48}, {32, 48}, {32, 64}}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Trace(16, c.cells), c.outlines) << c.name;
        // The result does not depend on the order the cells are given in.
        auto reversed = c.cells;
        std::reverse(reversed.begin(), reversed.end());
        EXPECT_EQ(Trace(16, reversed), c.outlines) << c.name << " reversed";
    }
}

TEST_F(TerritoryTest, GridKeysAndTheirBounds) {
    EXPECT_EQ(CTerritoryHelper::GetGridKey(3, 7), 300007);
    EXPECT_EQ(CTerritoryHelper::GetGridKey(-1, 0), -99);
    EXPECT_EQ(CTerritoryHelper::GetGridKey(100000, 0), -99);
    // Beyond this the single-precision product is no longer exact.
    EXPECT_EQ(CTerritoryHelper::GetGridKey(5368, 5), 536800005);
    EXPECT_EQ(CTerritoryHelper::GetGridKey(5369, 0), -99);
    EXPECT_EQ(CTerritoryHelper::GetGridKey(1e9f, 0), -99);
    EXPECT_EQ(CTerritoryHelper::GetGridKey(0, 100000), -99);
}

TEST_F(TerritoryTest, OddOrTooSmallCellLengthsAreRefused) {
    for (int L : {0, 1, 15, -4}) EXPECT_THROW(CTerritoryHelper h(L), std::invalid_argument) << L;
    CTerritoryHelper h(2);
    EXPECT_EQ(h.GetGridWidth(), 2);
}

// Boundary edges of a cell set: unit edges with exactly one side inside, as directed
// segments with the territory on their right.
std::set<std::tuple<int, int, int, int>> BoundaryEdges(const std::set<Pt>& cells, int L) {
    std::set<std::tuple<int, int, int, int>> edges;
    for (auto [x, y] : cells) {
        const int x0 = x * L, y0 = y * L, x1 = x0 + L, y1 = y0 + L;
        if (!cells.count({x + 1, y})) edges.insert({x1, y1, x1, y0});  // right side, down
        if (!cells.count({x, y - 1})) edges.insert({x1, y0, x0, y0});  // bottom, left
        if (!cells.count({x - 1, y})) edges.insert({x0, y0, x0, y1});  // left side, up
        if (!cells.count({x, y + 1})) edges.insert({x0, y1, x1, y1});  // top, right
    }
    return edges;
}

void ExpectEdgesCoverBoundary(const std::set<Pt>& cells, int L, const std::string& what) {
    std::vector<int> keys;
    for (auto [x, y] : cells) keys.push_back(Key(x, y));
    std::shuffle(keys.begin(), keys.end(), std::mt19937(static_cast<unsigned>(keys.size())));
    std::multiset<std::tuple<int, int, int, int>> walked;
    for (const auto& o : Trace(L, keys)) {
        for (size_t i = 0; i < o.size(); ++i) {
            const Pt a = o[i], b = o[(i + 1) % o.size()];
            walked.insert({a.first, a.second, b.first, b.second});
        }
    }
    const auto expected = BoundaryEdges(cells, L);
    EXPECT_EQ(std::set(walked.begin(), walked.end()), expected) << what;
    EXPECT_EQ(walked.size(), expected.size()) << what << ": an edge walked twice";
}

TEST_F(TerritoryTest, OutlinesWalkEveryBoundaryEdgeOnceWithTheTerritoryOnTheRight) {
    std::mt19937 rng(7);
    for (int round = 0; round < 300; ++round) {
        std::set<Pt> cells;
        const int n = 1 + static_cast<int>(rng() % 40);
        for (int i = 0; i < n; ++i)
            cells.insert({static_cast<int>(rng() % 8), static_cast<int>(rng() % 8)});
        ExpectEdgesCoverBoundary(cells, 16, "random set " + std::to_string(round));
    }
}

std::set<Pt> Spiral(int n) {
    // A one-cell-wide square spiral (n odd) with one-cell gaps between its turns.
    std::vector<int> segments = {n - 1, n - 1, n - 1};
    for (int k = n - 3; k > 0; k -= 2) segments.insert(segments.end(), {k, k});
    std::set<Pt> cells;
    int x = 0, y = n - 1, dx = 1, dy = 0;
    cells.insert({x, y});
    for (int len : segments) {
        for (int i = 0; i < len; ++i) cells.insert({x += dx, y += dy});
        std::tie(dx, dy) = std::pair(dy, -dx);
    }
    return cells;
}

TEST_F(TerritoryTest, AOneCellWideSpiralIsOneOutlineAlongBothSides) {
    const auto cells = Spiral(11);
    ExpectEdgesCoverBoundary(cells, 16, "spiral");
    std::vector<int> keys;
    for (auto [x, y] : cells) keys.push_back(Key(x, y));
    EXPECT_EQ(Trace(16, keys).size(), 1u);
    EXPECT_EQ(cells.size(), 10u + 10 + 10 + 8 + 8 + 6 + 6 + 4 + 4 + 2 + 2 + 1);
}

TEST_F(TerritoryTest, AHoleTouchingTheOutsideAtACornerIsARingOfItsOwn) {
    // 3 x 3 without the centre and the top-right cell: the hole meets the outside at (32, 32).
    std::set<Pt> cells = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {2, 1}, {0, 2}, {1, 2}};
    ExpectEdgesCoverBoundary(cells, 16, "hole at a corner");
    std::vector<int> keys;
    for (auto [x, y] : cells) keys.push_back(Key(x, y));
    const auto outlines = Trace(16, keys);
    ASSERT_EQ(outlines.size(), 2u);
    EXPECT_EQ(outlines[1], (Outline{{32, 32}, {16, 32}, {16, 16}, {32, 16}}));
}

TEST_F(TerritoryTest, StripCountsOfASingleCell) {
    CTerritoryHelper helper(16);
    auto* mesh = engine::NewAsset<engine::Mesh>();
    // Sharp corners: one quad of its own per corner, so U runs along every quad.
    helper.CreateTerritory(mesh, std::vector<int>{Key(2, 3)}, 1, false);
    EXPECT_EQ(mesh->vertexCount(), 16);
    EXPECT_EQ(mesh->GetTriangles(0).size(), 8u * 3);
    // Rounded corners: four right turns of 19 vertices and 7 triangles each.
    helper.CreateTerritory(mesh, std::vector<int>{Key(2, 3)}, 1, true);
    EXPECT_EQ(mesh->vertexCount(), 76);
    EXPECT_EQ(mesh->GetTriangles(0).size(), 28u * 3);
}

// Signed area of a triangle seen from +y with x right and z up: negative when clockwise.
float SignedArea(const Vector3& a, const Vector3& b, const Vector3& c) {
    return (b.x - a.x) * (c.z - a.z) - (c.x - a.x) * (b.z - a.z);
}

TEST_F(TerritoryTest, UOfSharpStripsRunsAlongEveryQuad) {
    // A 1 x 4 bar of dotted border: every quad carries its own U from E down to 0.
    CTerritoryHelper helper(16);
    auto* mesh = engine::NewAsset<engine::Mesh>();
    helper.CreateTerritory(mesh, std::vector<int>{Key(1, 1), Key(2, 1), Key(3, 1), Key(4, 1)}, 2,
                           false);
    const auto uv = mesh->uv();
    const auto v = mesh->vertices();
    ASSERT_EQ(uv.size() % 4, 0u);
    for (size_t q = 0; q < uv.size(); q += 4) {
        const float E = std::max((v[q + 1] - v[q]).magnitude(), 0.7f);
        EXPECT_FLOAT_EQ(uv[q].x, E) << "quad " << q / 4;  // the previous corner
        EXPECT_EQ(uv[q + 1].x, 0) << "quad " << q / 4;    // this corner
        EXPECT_EQ(uv[q + 2].y, 3);                        // outer edge: V = R
    }
}

TEST_F(TerritoryTest, SharpStripsLieInsideTheTerritoryWithOneWindingForEveryKind) {
    // One-cell-wide parts are where a strip as wide as a cell folded over itself.
    const std::vector<int> cells = {Key(1, 1), Key(2, 1), Key(3, 1), Key(4, 1),
                                    Key(4, 2), Key(4, 3), Key(2, 3)};
    std::set<Pt> inside = {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {4, 2}, {4, 3}, {2, 3}};
    CTerritoryHelper helper(16);
    auto* mesh = engine::NewAsset<engine::Mesh>();
    for (int type : {1, 2, 3}) {
        helper.CreateTerritory(mesh, cells, type, false);
        const auto v = mesh->vertices();
        const auto t = mesh->GetTriangles(0);
        ASSERT_FALSE(t.empty());
        for (size_t i = 0; i < t.size(); i += 3) {
            const float area = SignedArea(v[t[i]], v[t[i + 1]], v[t[i + 2]]);
            EXPECT_LT(area, 0) << "type " << type << " triangle " << i / 3;
        }
        for (const auto& p : v) {
            const bool in = std::any_of(inside.begin(), inside.end(), [&](Pt c) {
                return p.x >= c.first * 16 - 1e-3f && p.x <= c.first * 16 + 16 + 1e-3f &&
                       p.z >= c.second * 16 - 1e-3f && p.z <= c.second * 16 + 16 + 1e-3f;
            });
            EXPECT_TRUE(in) << "type " << type << " vertex " << p.x << "," << p.z;
        }
        EXPECT_LE(mesh->bounds().size().x, 64.0f + 1e-3f);
    }
}

TEST_F(TerritoryTest, RoundedStripClosesOnTheLastCornersArcForAnyCellLength) {
    // The closing quad joins the last corner's own outer arc end; on an L shape the last
    // corner is concave.
    for (int L : {10, 16, 32, 64}) {
        CTerritoryHelper helper(L);
        auto* mesh = engine::NewAsset<engine::Mesh>();
        helper.CreateTerritory(mesh, std::vector<int>{Key(2, 2), Key(3, 2), Key(2, 3)}, 1, true);
        const auto v = mesh->vertices();
        // The last corner is a left turn: its last outer arc point is vertex L0 + 4 + 4*4 + 3.
        const size_t n = v.size();
        const Vector3 lastArcEnd = v[n - 1];
        const Vector3 firstSeed = v[3];
        EXPECT_LT((lastArcEnd - firstSeed).magnitude(), 1e-3f) << "L=" << L;
    }
}

TEST_F(TerritoryTest, RepeatedAndBadKeysKeepTheBorder) {
    CTerritoryHelper helper(16);
    auto* mesh = engine::NewAsset<engine::Mesh>();
    helper.CreateTerritory(mesh, std::vector<int>{Key(2, 3)}, 1, false);
    const auto before = std::vector<Vector3>(mesh->vertices().begin(), mesh->vertices().end());
    helper.CreateTerritory(mesh, std::vector<int>{Key(2, 3), Key(2, 3), -5}, 1, false);
    EXPECT_EQ(std::vector<Vector3>(mesh->vertices().begin(), mesh->vertices().end()), before);
    EXPECT_TRUE(log.Contains("1 repeated cell keys counted once"));
    EXPECT_TRUE(log.Contains("1 cell keys out of range left out (first: -5)"));
    // Nothing at all clears the mesh.
    helper.CreateTerritory(mesh, std::vector<int>{}, 1, false);
    EXPECT_EQ(mesh->vertexCount(), 0);
}

TEST_F(TerritoryTest, RebuildsLeaveNothingBehind) {
    CTerritoryHelper helper(16);
    auto* a = engine::NewAsset<engine::Mesh>();
    auto* b = engine::NewAsset<engine::Mesh>();
    const std::vector<int> first = {Key(0, 0), Key(1, 0), Key(1, 1)};
    const std::vector<int> second = {Key(5, 5), Key(7, 7), Key(6, 6)};
    helper.CreateTerritory(a, first, 2, true);
    helper.CreateTerritory(b, second, 1, false);
    helper.CreateTerritory(b, first, 2, true);
    ASSERT_EQ(a->vertexCount(), b->vertexCount());
    for (int i = 0; i < a->vertexCount(); ++i) {
        EXPECT_EQ(a->vertices()[i], b->vertices()[i]);
        EXPECT_EQ(a->uv()[i], b->uv()[i]);
    }
    EXPECT_EQ(a->triangles(), b->triangles());
}

TEST_F(TerritoryTest, LargeRoundedBordersSwitchTo32BitIndices) {
    std::vector<int> cells;
    // A checkerboard: every cell its own outline of four rounded corners (76 vertices).
    for (int x = 0; x < 30; ++x)
        for (int y = 0; y < 30; ++y) cells.push_back(Key(x * 2, y * 2));
    CTerritoryHelper helper(16);
    auto* mesh = engine::NewAsset<engine::Mesh>();
    helper.CreateTerritory(mesh, cells, 1, true);
    EXPECT_EQ(mesh->vertexCount(), 900 * 76);
    EXPECT_EQ(mesh->indexFormat(), engine::IndexFormat::UInt32);
}

TEST_F(TerritoryTest, PicturesOfTheExamples) {
    CTerritoryHelper helper(16);
    auto* mesh = engine::NewAsset<engine::Mesh>();
    struct Pic {
        const char* file;
        std::vector<int> cells;
        bool round;
    };
    const std::vector<Pic> pics = {
        {"territory-ring.png",
         {Key(0, 0), Key(1, 0), Key(2, 0), Key(0, 1), Key(2, 1), Key(0, 2), Key(1, 2), Key(2, 2)},
         false},
        {"territory-pinches.png", {Key(2, 2), Key(3, 3), Key(4, 2), Key(3, 1)}, true},
        {"territory-l-shape-round.png", {Key(2, 2), Key(3, 2), Key(2, 3)}, true},
    };
    for (const auto& p : pics) {
        helper.CreateTerritory(mesh, p.cells, 1, p.round);
        const auto png = TerritoryPicture(*mesh, CTerritoryHelper::LastOutlines(), 8);
        EXPECT_TRUE(WritePicture(std::string(CORVA_BINARY_DIR) + "/artifacts/map/" + p.file, png));
    }
}

}  // namespace
}  // namespace corva
