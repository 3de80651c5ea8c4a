// The march of one troop group, single-threaded: group steps along the line, member slots in
// the formation at the next control point, and the member queries.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "minigames_fixture.h"

namespace corva::testing {
namespace {

using engine::Quaternion;
using engine::Vector3;

void ExpectNear(Vector3 a, Vector3 b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-5f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-5f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-5f) << what;
}

void Place(VornWarGroupState& s, const VornWarBuildMarchLine& line, int k, float speed) {
    s.marchLine = line;
    s.memberCount = static_cast<int>(line.ctrlPoints.front().subPoss.size());
    s.curIndex = k;
    s.moveSpeed = speed;
}

TEST(VornWarKinematics, MemberSlotsByControlPointIndex) {
    // P0 .. P3 with one member offset one unit to the right at every point; a fast member
    // lands on its slot in one step.
    const auto line = Line({{0, 0, 0}, {0, 0, 10}, {10, 0, 10}, {10, 0, 20}}, {{1, 0, 0}});
    struct Case {
        const char* what;
        int k;
        Vector3 from;
        bool zeroTest;
        std::optional<Vector3> to;  // none: the member is left as it is
    };
    const Case cases[] = {
        // Next point P1, formation facing along P1 -> P2 (east): right is south.
        {"k < n-2, first segment", 0, {0, 0, 0}, true, Vector3{0, 0, 9}},
        {"k < n-2, facing north", 1, {0, 0, 0}, true, Vector3{11, 0, 10}},
        // Last segment: the formation faces from the member to the last point (west).
        {"k = n-2", 2, {20, 0, 20}, true, Vector3{10, 0, 21}},
        {"k = n-1", 3, {20, 0, 20}, true, Vector3{10, 0, 21}},
        {"k = n-1 on the last point", 3, {10, 0, 20}, true, std::nullopt},
        // The position-only form turns by the identity there: the offset unrotated.
        {"k = n-1 on the last point, positions only", 3, {10, 0, 20}, false, Vector3{11, 0, 20}},
        {"before the line", -1, {5, 0, 5}, true, std::nullopt},
        {"past the line", 4, {5, 0, 5}, true, std::nullopt},
    };
    for (const Case& c : cases) {
        VornWarGroupState s;
        Place(s, line, c.k, 100);
        Vector3 p = c.from;
        const Quaternion before = Quaternion::Euler(0, 33, 0);
        Quaternion r = before;
        vorn_war::MemberStep(s, 0, p, &r, 1.0f, c.zeroTest);
        if (c.to) {
            ExpectNear(p, *c.to, c.what);
            const Vector3 heading = (*c.to - c.from).normalized();
            ExpectNear(r * Vector3::forward(), heading, c.what);
        } else {
            EXPECT_TRUE(p.Equals(c.from)) << c.what;
            EXPECT_EQ(r, before) << c.what;
        }
    }
}

TEST(VornWarKinematics, MembersMoveAtTheirSpeedTowardsTheSlot) {
    // One point: the member at P0 + (1, 0, 0) heads for P0 plus its offset turned to face
    // from the member towards P0, i.e. (0, 0, 1), by speed x dt.
    const auto line = Line({{0, 0, 0}}, {{1, 0, 0}});
    VornWarGroupState s;
    Place(s, line, 0, 1);
    Vector3 p{1, 0, 0};
    Quaternion r = Quaternion::identity();
    vorn_war::MemberStep(s, 0, p, &r, 0.5f, true);
    const float step = 0.5f / std::sqrt(2.0f);
    ExpectNear(p, {1 - step, 0, step}, "half a unit along the diagonal");
}

TEST(VornWarKinematics, ExactLandingWaitsOneStepToAdvance) {
    // Exact binary values: segment 0.25, speed 1, dt 0.25.
    const auto line = Line({{0, 0, 0}, {0, 0, 0.25f}, {0, 0, 1}}, {});
    VornWarGroupState s;
    Place(s, line, 0, 1);
    Vector3 g{0, 0, 0};
    ASSERT_TRUE(vorn_war::GroupStep(s, g, 0.25f));
    EXPECT_TRUE(g.Equals({0, 0, 0.25f}));
    EXPECT_EQ(s.curIndex, 0) << "a step of exactly d lands without advancing";
    auto facing = vorn_war::GroupStep(s, g, 0.25f);
    EXPECT_TRUE(g.Equals({0, 0, 0.25f})) << "the next step moves by zero";
    EXPECT_EQ(s.curIndex, 1);
    EXPECT_TRUE(s.curDir.Equals(Vector3::zero()));
    EXPECT_EQ(*facing, Quaternion::identity()) << "a zero heading looks nowhere";
    vorn_war::GroupStep(s, g, 0.25f);
    EXPECT_TRUE(g.Equals({0, 0, 0.5f}));
    EXPECT_FALSE(s.IsArrived);
}

class VornWarMarchTest : public MinigamesTest {};

TEST_F(VornWarMarchTest, AOnePointLineArrivesAtTheFirstStep) {
    VornWarTroopGroup* g = Group("g", Line({{3, 0, 4}}, {{1, 0, 0}, {-1, 0, 0}}), false);
    EXPECT_TRUE(g->transform()->localPosition().Equals({3, 0, 4}));
    ASSERT_EQ(g->curSubTrfList().size(), 2u);
    EXPECT_TRUE(g->curSubTrfList()[1].Pos.Equals({2, 0, 4}));
    EXPECT_FALSE(g->IsArrived());
    Frames(1, 0.25f);
    EXPECT_TRUE(g->IsArrived());
    EXPECT_TRUE(g->transform()->localPosition().Equals({3, 0, 4}));
}

TEST_F(VornWarMarchTest, MembersStepOncePerQueryOnlyWithoutThreads) {
    const auto line = Line({{0, 0, 0}, {0, 0, 10}}, {{1, 0, 0}});
    VornWarTroopGroup* inline_ = Group("inline", line, false);
    Frames(1, 0.25f);
    const Vector3 a = inline_->GetMemberPosAndRot(0).Pos;
    const Vector3 b = inline_->GetMemberPosAndRot(0).Pos;
    EXPECT_FALSE(a.Equals({1, 0, 0}));
    EXPECT_GT(Vector3::Distance(a, b), 0.2f) << "each call is one member step";

    VornWarTroopGroup* threaded = Group("threaded", line, true);
    EXPECT_TRUE(threaded->GetMemberPosAndRot(0).Pos.Equals({1, 0, 0}));
    EXPECT_TRUE(threaded->GetMemberPosAndRot(0).Pos.Equals({1, 0, 0}));
}

TEST_F(VornWarMarchTest, MemberIndexOutsideTheListIsAnErrorAndChangesNothing) {
    VornWarTroopGroup* g = Group("g", Line({{0, 0, 0}, {0, 0, 10}}, {{1, 0, 0}}), false);
    EXPECT_THROW(g->GetMemberPosAndRot(1), std::out_of_range);
    EXPECT_THROW(g->GetMemberVector(-1), std::out_of_range);
    EXPECT_THROW(g->ExecSubPosAndRot(5, 0.1f), std::out_of_range);
    EXPECT_TRUE(g->curSubTrfList()[0].Pos.Equals({1, 0, 0}));
}

TEST_F(VornWarMarchTest, MalformedLinesAreRefusedAndTheOldLineStays) {
    VornWarTroopGroup* g = Group("g", Line({{0, 0, 0}, {0, 0, 10}}, {{1, 0, 0}}), false);
    VornWarBuildMarchLine shortRow = Line({{5, 0, 0}, {5, 0, 9}}, {{1, 0, 0}, {2, 0, 0}});
    shortRow.ctrlPoints[1].subPoss.pop_back();
    EXPECT_THROW(g->SetMarchLine(shortRow), std::invalid_argument);
    VornWarBuildMarchLine nan = Line({{5, 0, 0}, {std::nanf(""), 0, 9}}, {{1, 0, 0}});
    EXPECT_THROW(g->SetMarchLine(nan), std::invalid_argument);
    EXPECT_EQ(g->marchLine().ctrlPoints.size(), 2u);
    EXPECT_TRUE(g->transform()->localPosition().Equals({0, 0, 0}));
}

TEST_F(VornWarMarchTest, AnEmptyLineNeitherMovesNorMakesMembers) {
    VornWarTroopGroup* g = Group("g", Line({}, {}), false);
    g->transform()->SetLocalPosition({7, 0, 7});
    Frames(3, 0.1f);
    EXPECT_TRUE(g->transform()->localPosition().Equals({7, 0, 7}));
    EXPECT_TRUE(g->curSubTrfList().empty());
    EXPECT_EQ(g->curIndex(), -1);
    EXPECT_FALSE(g->IsArrived());
}

TEST_F(VornWarMarchTest, SwitchingThreadsOffFollowsTheInlineStepFromHere) {
    VornWarTroopGroup* g = Group("g", Line({{0, 0, 0}, {0, 0, 100}}, {{1, 0, 0}}), true, 10);
    Frames(3, 0.1f);
    Pool()->DrainAll();
    g->useThread = false;
    const Vector3 here = g->transform()->localPosition();
    Frames(1, 0.25f);
    EXPECT_FLOAT_EQ(g->transform()->localPosition().z, here.z + 2.5f);
}

TEST_F(VornWarMarchTest, MembersStartInTheParentSpaceOfTheLine) {
    // A rotated, moved parent: the line's points and the members are in its space.
    engine::GameObject* parent = engine::GameObject::Create("board");
    parent->transform()->SetPosition({100, 0, 0});
    parent->transform()->SetRotation(Quaternion::Euler(0, 90, 0));
    engine::GameObject* go = engine::GameObject::Create("g");
    go->transform()->SetParent(parent->transform(), false);
    auto* g = go->AddComponent<VornWarTroopGroup>();
    g->useThread = false;
    g->SetMarchLine(Line({{0, 0, 0}, {0, 0, 10}}, {{1, 0, 0}}));
    ExpectNear(g->curSubTrfList()[0].Pos, {1, 0, 0}, "parent space");
    Frames(1, 0.25f);
    // The facing is written in the same space as the position.
    ExpectNear(go->transform()->localRotation() * Vector3::forward(), {0, 0, 1}, "local facing");
}

}  // namespace
}  // namespace corva::testing
