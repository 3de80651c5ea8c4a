// Navigation meshes built with Recast from triangle soups and queried through Detour: a floor
// with a hole and a separate island gives complete, partial and missing routes; the corners
// are checked against Detour's own straight path; area masks, line casts and edges.

#include <gtest/gtest.h>

#include <recastnavigation/DetourNavMeshQuery.h>

#include <cmath>
#include <vector>

#include "engine/nav/nav_mesh.h"
#include "support/engine_fixture.h"

namespace engine {
namespace {

// Unit quads on y = 0 over [x0, x1) x [z0, z1), skipping the cells `skip` says.
template <class Skip>
void AddQuads(NavMeshBuildSource& s, int x0, int x1, int z0, int z1, int area, Skip skip) {
    // Every kept cell gets four vertices of its own, so neighbouring quads share positions but no
    // indices. The floor call keeps 400 - 48 = 352 cells, which makes 1408 vertices and 704
    // triangles.
    for (int x = x0; x < x1; ++x)
        for (int z = z0; z < z1; ++z) {
            if (skip(x, z)) continue;
            // Read before the four pushes, so base + 0 to base + 3 name this cell's corners and
            // not those of an earlier quad or an earlier call on the same source.
            const int base = static_cast<int>(s.vertices.size());
            s.vertices.push_back({float(x), 0, float(z)});
            s.vertices.push_back({float(x + 1), 0, float(z)});
            s.vertices.push_back({float(x + 1), 0, float(z + 1)});
            s.vertices.push_back({float(x), 0, float(z + 1)});
            // Counter-clockwise seen from above (y up, left-handed): normals point up.
            for (int i : {0, 2, 1, 0, 3, 2}) s.triangles.push_back(base + i);
            // Areas are counted per triangle, not per quad, hence one entry for each of the two
            // triangles just added.
            s.areas.push_back(area);
            s.areas.push_back(area);
        }
}

// The bounds are strict, so a point exactly on the rim does not count as inside, and height is
// ignored.
bool InHole(Vector3 p) {
    return p.x > 8 && p.x < 12 && p.z > 4 && p.z < 16;
}

class NavMeshTest : public corva::testing::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        NavMeshBuildSource s;
        // A 20 x 20 floor with a 4 x 12 hole; a 2 x 2 island of area 2 off to the side.
        AddQuads(s, 0, 20, 0, 20, 0,
                 [](int x, int z) { return x >= 8 && x < 12 && z >= 4 && z < 16; });
        // The gap from x = 20 to x = 30 keeps the island unreachable from the floor. Once the
        // agent radius of 0.5 is taken off each side, x 30.5 to 32.5 and z 10 - 0.5 to 11.5 stay
        // walkable, centred on the (31.5, 10.5) used by the tests.
        AddQuads(s, 30, 33, 9, 12, 2, [](int, int) { return false; });
        data = NavMeshData::Build(s);
        // A fatal failure in SetUp keeps the test body from running, so the tests may use data
        // without a null check.
        ASSERT_NE(data, nullptr);
        NavMesh::AddNavMeshData(data);
    }
    NavMeshData* data = nullptr;
};

TEST_F(NavMeshTest, SamplePositionWithinTheRadius) {
    NavMeshHit hit;
    ASSERT_TRUE(NavMesh::SamplePosition({5, 1, 5}, hit, 2, NavMesh::AllAreas));
    EXPECT_NEAR(hit.position.x, 5, 0.01);
    EXPECT_NEAR(hit.position.z, 5, 0.01);
    EXPECT_NEAR(hit.position.y, 0, 0.25) << "heights are quantised by the cell height";
    // The mask is the area's bit and not its number: area 0 gives 1 << 0 = 1.
    EXPECT_EQ(hit.mask, 1);
    EXPECT_FALSE(NavMesh::SamplePosition({5, 1, 55}, hit, 5, NavMesh::AllAreas)) << "50 units away";
    // The hole's centre is 2 units from its rims, 2.5 after the agent radius.
    EXPECT_FALSE(NavMesh::SamplePosition({10, 0, 10}, hit, 2, NavMesh::AllAreas));
    ASSERT_TRUE(NavMesh::SamplePosition({10, 0, 10}, hit, 5, NavMesh::AllAreas));
    // The nearest rims are those at x = 8 and x = 12, 2 units from the centre, plus the 0.5
    // radius. The ends in z are 6 units away and do not matter.
    EXPECT_NEAR(hit.distance, 2.5, 0.2);
    // The island answers only to its own area's bit.
    EXPECT_FALSE(NavMesh::SamplePosition({31.5f, 0, 10.5f}, hit, 1, 1 << 0));
    ASSERT_TRUE(NavMesh::SamplePosition({31.5f, 0, 10.5f}, hit, 1, 1 << 2));
    EXPECT_EQ(hit.mask, 1 << 2);
}

TEST_F(NavMeshTest, CornersAroundTheHoleMatchDetour) {
    const Vector3 from{4, 0, 10}, to{16, 0, 10};
    NavMeshPath path;
    ASSERT_TRUE(NavMesh::CalculatePath(from, to, NavMesh::AllAreas, path));
    EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete);
    // Start, two turns and goal make four. The check is a lower bound because Detour may add
    // points, and it names no side since going round by z = 4 or by z = 16 is equally long.
    ASSERT_GE(path.corners.size(), 4u) << "two corners at each end of the hole";
    EXPECT_NEAR(path.corners.front().x, 4, 0.01);
    EXPECT_NEAR(path.corners.back().x, 16, 0.01);
    // Three samples on each leg are enough to catch a shortcut: a straight leg from x = 4 to x =
    // 16 at z = 10 has its midpoint at (10, 10), inside the hole.
    for (size_t i = 1; i < path.corners.size(); ++i)
        for (float t : {0.25f, 0.5f, 0.75f})
            EXPECT_FALSE(InHole(Vector3::Lerp(path.corners[i - 1], path.corners[i], t)))
                << "leg " << i << " crosses the hole";

    // The same query made on Detour directly.
    dtNavMeshQuery* q = data->detourQuery();
    dtQueryFilter all;
    all.setIncludeFlags(0xFFFF);
    // Half extents, so Detour searches a box of 2 x 4 x 2 units around each end point.
    const float ext[3] = {1, 2, 1};
    dtPolyRef s = 0, e = 0;
    Vector3 sp, ep;
    // Passing &from.x relies on Vector3 holding x, y and z as three adjacent floats. Detour
    // reports success with reference 0 when the box holds no polygon; findPath then fails on that
    // reference, so a miss still stops the test.
    ASSERT_TRUE(dtStatusSucceed(q->findNearestPoly(&from.x, ext, &all, &s, &sp.x)));
    ASSERT_TRUE(dtStatusSucceed(q->findNearestPoly(&to.x, ext, &all, &e, &ep.x)));
    std::vector<dtPolyRef> polys(2048);
    int n = 0;
    ASSERT_TRUE(dtStatusSucceed(q->findPath(s, e, &sp.x, &ep.x, &all, polys.data(), &n, 2048)));
    std::vector<float> corners(512 * 3);
    int count = 0;
    // The straight path starts from the snapped points sp and ep, not from the raw ends. Corners
    // come back as packed x, y, z triples, and the null arguments decline the per-corner flags and
    // polygon references.
    ASSERT_TRUE(dtStatusSucceed(q->findStraightPath(&sp.x, &ep.x, polys.data(), n, corners.data(),
                                                    nullptr, nullptr, &count, 512)));
    ASSERT_EQ(static_cast<int>(path.corners.size()), count);
    for (int i = 0; i < count; ++i) {
        // Compared exactly, without a tolerance: the same query on the same mesh must give the
        // same floats, so a different filter, snapping or later adjustment in CalculatePath would
        // show here.
        EXPECT_EQ(path.corners[i].x, corners[3 * i]) << i;
        EXPECT_EQ(path.corners[i].y, corners[3 * i + 1]) << i;
        EXPECT_EQ(path.corners[i].z, corners[3 * i + 2]) << i;
    }
}

TEST_F(NavMeshTest, PartialAndMissingRoutes) {
    NavMeshPath path;
    // A partial route still returns true, so callers must read status to learn whether the goal
    // was reached.
    ASSERT_TRUE(NavMesh::CalculatePath({4, 0, 10}, {31.5f, 0, 10.5f}, NavMesh::AllAreas, path))
        << "the island is on the mesh but cannot be reached";
    EXPECT_EQ(path.status, NavMeshPathStatus::PathPartial);
    ASSERT_FALSE(path.corners.empty());
    EXPECT_LT(path.corners.back().x, 20.01f) << "the route ends on the floor";

    EXPECT_FALSE(NavMesh::CalculatePath({4, 0, 10}, {60, 0, 60}, NavMesh::AllAreas, path));
    EXPECT_EQ(path.status, NavMeshPathStatus::PathInvalid);
    // The path still held the partial route from the call above, so this shows that a failed call
    // clears the old corners.
    EXPECT_TRUE(path.corners.empty());
    EXPECT_FALSE(NavMesh::CalculatePath({4, 0, 10}, {16, 0, 10}, 1 << 5, path))
        << "no polygon has that area";

    // The same ends gave a complete route in the corners test, so the failure below can only come
    // from the missing mesh data.
    NavMesh::RemoveAllNavMeshData();
    EXPECT_FALSE(NavMesh::CalculatePath({4, 0, 10}, {16, 0, 10}, NavMesh::AllAreas, path));
}

TEST_F(NavMeshTest, LineCastsAndEdges) {
    NavMeshHit hit;
    // True means blocked and false means clear. A clear cast still fills the hit, with the end of
    // the segment as its position; this one stays at x = 6 or less, short of the rim at 7.5.
    EXPECT_FALSE(NavMesh::Raycast({2, 0, 2}, {6, 0, 18}, hit, NavMesh::AllAreas)) << "clear";
    EXPECT_NEAR(hit.position.z, 18, 0.01);
    ASSERT_TRUE(NavMesh::Raycast({4, 0, 10}, {16, 0, 10}, hit, NavMesh::AllAreas));
    EXPECT_NEAR(hit.position.x, 7.5, 0.25) << "stopped at the hole's rim";
    EXPECT_NEAR(hit.position.z, 10, 0.01);

    ASSERT_TRUE(NavMesh::FindClosestEdge({3, 0, 10}, hit, NavMesh::AllAreas));
    // The hole's rim at x = 7.5 is 4.5 units from x = 3, so the outer one wins at 3 - 0.5 = 2.5.
    EXPECT_NEAR(hit.distance, 2.5, 0.25) << "the outer rim at x = 0.5";
    EXPECT_NEAR(hit.position.x, 0.5, 0.25);
    EXPECT_FALSE(NavMesh::FindClosestEdge({60, 0, 60}, hit, NavMesh::AllAreas));
}

// Each step repairs the previous fault before adding the next, so every refusal has a single
// cause. The messages differ, so text left in the log by an earlier step cannot satisfy a later
// check. Without the fixture, the test captures the log and resets the navigation state itself.
TEST(NavMeshBuild, MalformedSourcesAreRefused) {
    LogCapture log;
    NavMeshBuildSource bad;
    bad.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    // Three vertices allow indices 0 to 2, so 3 is the first one out of range.
    bad.triangles = {0, 1, 3};
    EXPECT_EQ(NavMeshData::Build(bad), nullptr);
    EXPECT_TRUE(log.Contains("NavMeshData.Build: vertex index 3 out of range"));
    bad.triangles = {0, 2, 1};
    bad.areas = {16};
    EXPECT_EQ(NavMeshData::Build(bad), nullptr);
    EXPECT_TRUE(log.Contains("area 16 outside 0..15"));
    bad.areas = {};
    // Both indices are valid, so only the count, which is not a multiple of three, can be refused.
    bad.triangles = {0, 2};
    EXPECT_EQ(NavMeshData::Build(bad), nullptr);
    EXPECT_TRUE(log.Contains("no whole triangles"));
    ResetNavState();
}

}  // namespace
}  // namespace engine
