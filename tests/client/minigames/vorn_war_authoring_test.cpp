// Pack-battle authoring: march line records from control lines, the attack lengths, the
// block mask and its pen, and the trigger relay between bodies of different kinds.

#include <gtest/gtest.h>

#include <cmath>

#include "client/minigames/vorn_war_authoring.h"
#include "client/units/physics_relays.h"
#include "engine/physics/contacts.h"
#include "engine/physics/physics.h"
#include "minigames_fixture.h"

namespace corva::testing {
namespace {

using engine::Vector3;

// Builds march lines, a mask grid and trigger bodies in code and checks what their components
// derive from them. A control line turns its buildings' ids, its child points and their markers
// into one record, plus a reversed one when it runs both ways, and keeps the attack circles that
// its points enter. The grid paints square pens into a flat list of cells, and the relay passes
// trigger contacts on to callbacks. Helpers make the line and circle inputs; the order of the
// children is the order of the points.
class VornWarAuthoringTest : public MinigamesTest {
  protected:
    engine::GameObject* Building(const std::string& id) {
        engine::GameObject* go = engine::GameObject::Create("build" + id);
        go->AddComponent<NodeTag>()->id = id;
        return go;
    }
    // A control line between buildings 3 and 7 with a row at each point; every row has two
    // member markers.
    VornWarControlLine* MakeLine(std::initializer_list<Vector3> points, bool rows = true) {
        engine::GameObject* go = engine::GameObject::Create("line");
        auto* line = go->AddComponent<VornWarControlLine>();
        line->start = Building("3");
        line->end = Building("7");
        int n = 0;
        for (Vector3 p : points) {
            engine::GameObject* pt = engine::GameObject::Create("p" + std::to_string(n++));
            pt->transform()->SetParent(go->transform(), false);
            pt->transform()->SetPosition(p);
            if (rows) pt->AddComponent<VornWarTroopRow>();
            for (float dx : {-1.0f, 1.0f}) {
                engine::GameObject* m = engine::GameObject::Create("m");
                m->transform()->SetParent(pt->transform(), false);
                // `n` has already been raised here, so the second point's members sit at z = 2 and
                // the rows' offsets can be told apart; `dx` puts the member at -1 before the one
                // at 1.
                m->transform()->SetLocalPosition({dx, 0, static_cast<float>(n)});
            }
        }
        return line;
    }
    static BuildInfo Circle(int id, Vector3 c, float r) {
        BuildInfo b;
        b.id = id;
        b.pos_x = c.x, b.pos_y = c.y, b.pos_z = c.z;
        b.attack_range = r;
        return b;
    }
    static std::vector<VornWarBuildMarchLinePoint> Points(std::initializer_list<Vector3> ps) {
        std::vector<VornWarBuildMarchLinePoint> out;
        for (Vector3 p : ps) out.push_back({p, {}});
        return out;
    }
};

TEST_F(VornWarAuthoringTest, LineRecordsBothWays) {
    VornWarControlLine* line = MakeLine({{0, 0, 0}, {0, 0, 10}, {0, 0, 20}});
    line->attackBuilds = {Circle(5, {0, 0, 10}, 3), Circle(6, {100, 0, 0}, 3)};
    const auto recs = line->GetLineData();
    ASSERT_EQ(recs.size(), 2u);
    const auto& fwd = recs[0];
    EXPECT_EQ(fwd.key, "3_7");
    EXPECT_FLOAT_EQ(fwd.totalLength, 30) << "distances from the first point: 10 + 20";
    ASSERT_EQ(fwd.ctrlPoints.size(), 3u);
    EXPECT_TRUE(fwd.ctrlPoints[1].pos.Equals({0, 0, 10}));
    ASSERT_EQ(fwd.ctrlPoints[1].subPoss.size(), 2u);
    EXPECT_TRUE(fwd.ctrlPoints[1].subPoss[1].Equals({1, 0, 2}));
    ASSERT_EQ(fwd.attackBuilds.size(), 1u) << "a circle the line never enters is left out";
    EXPECT_EQ(fwd.attackBuilds[0].id, 5);
    // Only the middle point lies inside circle 5, and it is 10 from the first. The reversed line
    // starts at z = 20, which is 10 away again.
    EXPECT_FLOAT_EQ(fwd.attackBuilds[0].length, 10);

    const auto& back = recs[1];
    EXPECT_EQ(back.key, "7_3");
    EXPECT_EQ(back.totalLength, 0);
    ASSERT_EQ(back.ctrlPoints.size(), 3u);
    EXPECT_TRUE(back.ctrlPoints[0].pos.Equals({0, 0, 20}));
    EXPECT_TRUE(back.ctrlPoints[2].pos.Equals({0, 0, 0}));
    ASSERT_EQ(back.attackBuilds.size(), 1u);
    EXPECT_EQ(back.attackBuilds[0].id, 5);
    EXPECT_FLOAT_EQ(back.attackBuilds[0].length, 10);

    line->SetIsDoubleDir(false);
    EXPECT_FALSE(line->IsDoubleDirection());
    EXPECT_EQ(line->GetLineData().size(), 1u);
}

TEST_F(VornWarAuthoringTest, AOneChildLineHasNoLengthAndNoAttacks) {
    VornWarControlLine* line = MakeLine({{4, 0, 4}});
    // The only point is the circle's centre, yet with no path to measure the attack is left out
    // rather than stored with length 0.
    line->attackBuilds = {Circle(5, {4, 0, 4}, 3)};
    const auto recs = line->GetLineData();
    ASSERT_EQ(recs.size(), 2u);
    for (const auto& r : recs) {
        EXPECT_EQ(r.totalLength, 0);
        EXPECT_TRUE(r.attackBuilds.empty());
        EXPECT_EQ(r.ctrlPoints.size(), 1u);
    }
}

TEST_F(VornWarAuthoringTest, MissingMarkersGiveNoRecordsAndAnError) {
    // Missing row markers discard the whole result: the list is empty, without a partial record,
    // and the log gives the reason.
    EXPECT_TRUE(MakeLine({{0, 0, 0}, {0, 0, 5}}, false)->GetLineData().empty());
    EXPECT_TRUE(log.Contains("has no VornWarTroopRow"));
    VornWarControlLine* line = MakeLine({{0, 0, 0}, {0, 0, 5}});
    engine::DestroyImmediate(line->end->GetComponent<NodeTag>());
    EXPECT_TRUE(line->GetLineData().empty());
    EXPECT_TRUE(log.Contains("the end building has no NodeTag"));
}

TEST_F(VornWarAuthoringTest, AttackLengthsOnStraightPathsFromTheFirstPoint) {
    struct Case {
        const char* what;
        BuildInfo circle;
        std::vector<VornWarBuildMarchLinePoint> points;
        float length;
    };
    // From {1, 0, 0} the path leaves radius 5 at z = sqrt(25 - 1), about 4.9. From a start
    // outside, the inner points at 8 and 12 add 8 + 12 = 20 and the one at 20 adds nothing. A
    // start on the rim is outside, so {3, 0, 0} adds 2 and the second rim point nothing.
    const Case cases[] = {
        {"first point inside, the next outside: to the rim", Circle(1, {0, 0, 0}, 5),
         Points({{1, 0, 0}, {1, 0, 10}}), std::sqrt(24.0f)},
        {"first point outside: whole paths to the points inside", Circle(1, {0, 0, 10}, 5),
         Points({{0, 0, 0}, {0, 0, 8}, {0, 0, 20}, {0, 0, 12}}), 20},
        {"on the rim counts as outside", Circle(1, {0, 0, 0}, 5),
         Points({{5, 0, 0}, {3, 0, 0}, {0, 0, 5}}), 2},
        {"one point", Circle(1, {0, 0, 0}, 5), Points({{0, 0, 0}}), 0},
        {"first point grazing the rim", Circle(1, {0, 0, 0}, 5),
         Points({{4.9999995f, 0, 0}, {4.9999995f, 0, 10}}), 0.002f},
    };
    for (const Case& c : cases) {
        const float got = VornWarControlLine::PassLength(c.circle, c.points);
        // For the grazing point, 25 minus about 24.999995 is left under the root, where rounding
        // could slip below zero and give NaN. The root is near 0.0022, which the tolerance of 5e-4
        // accepts for 0.002.
        EXPECT_TRUE(std::isfinite(got)) << c.what;
        EXPECT_NEAR(got, c.length, 5e-4f) << c.what;
    }
}

TEST_F(VornWarAuthoringTest, PenSquaresOnTheMask) {
    engine::GameObject* go = engine::GameObject::Create("grid");
    auto* grid = go->AddComponent<VornWarGrid>();
    // Sizes the list to row x col and zeroes it, so it also wipes the board between the steps
    // below.
    grid->RefreshMaskMap();
    ASSERT_EQ(grid->maskMap.size(), 100u);
    auto painted = [&] {
        std::vector<int> cells;
        for (size_t i = 0; i < grid->maskMap.size(); ++i)
            if (grid->maskMap[i]) cells.push_back(static_cast<int>(i));
        return cells;
    };
    grid->SetMaskValue(1, {0.1f, 0, 0.1f}, 1);
    EXPECT_EQ(painted(), std::vector<int>({55}));
    grid->RefreshMaskMap();
    // Size 1 is the centre cell alone; size 2 reaches one cell further on each side, 3 x 3 around
    // 55, which is column 5 of row 5 in a grid 10 wide.
    grid->SetMaskValue(1, {0.1f, 0, 0.1f}, 2);
    EXPECT_EQ(painted(), std::vector<int>({44, 45, 46, 54, 55, 56, 64, 65, 66}));
    grid->RefreshMaskMap();
    grid->SetMaskValue(1, {0.1f, 0, 0.1f}, 0);
    grid->SetMaskValue(1, {1e9f, 0, 1e9f}, 0);
    EXPECT_TRUE(painted().empty()) << "size 0 paints nothing";
    grid->SetMaskValue(1, {1000, 0, -1000}, 1);
    EXPECT_EQ(painted(), std::vector<int>({9})) << "clipped to the nearest edge cell";
    grid->RefreshMaskMap();
    // 1e30 does not fit an int, so it must be limited before any conversion. Both ends of the size
    // 3 square clamp to 9 on each axis, leaving one cell; clamping the centre first would paint a
    // block.
    grid->SetMaskValue(1, {1e30f, 0, 1e30f}, 3);
    EXPECT_EQ(painted(), std::vector<int>({99}));

    // Cell c + r x col on a grid that is not square.
    grid->row = 4;
    grid->col = 6;
    grid->RefreshMaskMap();
    // Column 3, row 3: 3 + 3 x 6 = 21. Multiplying by the 4 rows instead would give 15.
    grid->SetMaskValue(7, {0.1f, 0, 0.6f}, 1);
    EXPECT_EQ(painted(), std::vector<int>({21}));

    // A zero width leaves no usable cell size to divide by, so the call logs an error and paints
    // nothing.
    grid->width = 0;
    grid->RefreshMaskMap();
    grid->SetMaskValue(1, {0.1f, 0, 0.1f}, 1);
    EXPECT_TRUE(painted().empty());
    EXPECT_TRUE(log.Contains("VornWarGrid.SetMaskValue"));
}

TEST_F(VornWarAuthoringTest, MaskBytesKeepTheLowEightBits) {
    auto* grid = engine::GameObject::Create("grid")->AddComponent<VornWarGrid>();
    grid->row = 1;
    grid->col = 3;
    grid->maskMap = {300, 1, 255};
    // 300 - 256 = 44: only the low byte survives the narrowing, while 1 and 255 fit as they are.
    EXPECT_EQ(grid->GetMapBlockMask(), std::vector<uint8_t>({44, 1, 255}));
    grid->SetMapBlockMask({9, 8});
    EXPECT_EQ(grid->maskMap, std::vector<int>({9, 8}));
    // A mask shorter than the grid: painting past its end is skipped.
    grid->width = 1;
    // The square reaches indices 1 and 2, but the list ends after 1, so 5 is written there alone
    // and the 9 stays.
    grid->SetMaskValue(5, {1, 0, 0}, 2);
    EXPECT_EQ(grid->maskMap, std::vector<int>({9, 5}));
}

TEST_F(VornWarAuthoringTest, TriggerRelayReportsBodiesOfAnotherKind) {
    auto body = [](const std::string& id, int type) {
        engine::GameObject* go = engine::GameObject::Create(id);
        go->AddComponent<engine::SphereCollider>()->isTrigger = true;
        auto* c = go->AddComponent<VornWarCollision>();
        c->id = id;
        c->type = type;
        return c;
    };
    VornWarCollision* a = body("a", 1);
    VornWarCollision* b = body("b", 2);
    VornWarCollision* a2 = body("a2", 1);
    std::vector<std::string> heard;
    a->OnCollisionEnterCallBack = [&](const std::string& id) { heard.push_back("a<" + id); };
    b->OnCollisionEnterCallBack = [&](const std::string& id) { heard.push_back("b<" + id); };
    // Delivers the event to `self` without running the simulation, one direction per call, so a
    // meeting heard by both bodies takes two calls.
    auto enter = [](VornWarCollision* self, VornWarCollision* other) {
        engine::Physics::DispatchContact(engine::ContactEvent::TriggerEnter,
                                         *self->gameObject()->GetComponent<engine::Collider>(),
                                         *other->gameObject()->GetComponent<engine::Collider>());
    };
    enter(a, b);
    enter(b, a);
    enter(a, a2);  // same kind
    engine::Physics::DispatchContact(engine::ContactEvent::TriggerExit,
                                     *a->gameObject()->GetComponent<engine::Collider>(),
                                     *b->gameObject()->GetComponent<engine::Collider>());
    // Two entries from four events: `a` and `a2` share type 1, and an exit does not call the enter
    // callback.
    EXPECT_EQ(heard, std::vector<std::string>({"a<b", "b<a"}));
}

}  // namespace
}  // namespace corva::testing
