// Troops: the turn rules and slot hand-out of a move order, the march along way-points and
// its callbacks, the per-frame passes, the height offsets, battle shapes, tints and fades,
// and the unit's link back to its troop.

#include <gmock/gmock.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "client/core/singleton.h"
#include "client/units/obj_controller.h"
#include "client/units/troop_controller.h"
#include "client/units/units_state.h"
#include "engine/core/time.h"
#include "engine/math/random.h"
#include "engine/scene/transform.h"
#include "engine/tween/tween.h"
#include "support/engine_fixture.h"

namespace corva::testing {
namespace {

using engine::Quaternion;
using engine::Vector3;

// A unit that turns at once and records what the troop asks of it.
struct Unit : ObjController {
    // Sets the object and transform directly, so a unit needs no sprite or animator.
    explicit Unit(const char* name = "unit") {
        _go = engine::GameObject::Create(name);
        _transform = _go->transform();
    }
    // Ignores the immediately flag and turns at once, so a test can read the facing straight after
    // the call that asked for it.
    void SetRotation(Quaternion q, bool immediately) override {
        lastRotation = q;
        if (_transform) _transform->SetRotation(q);
    }
    // Reports a running shape move for the next shapeFrames calls and false from then on, as the
    // counter goes on below zero. shapeSteps counts the calls, which shows whether the troop ran
    // its shape pass at all.
    bool UpdateShapeMove(engine::Transform*) override {
        ++shapeSteps;
        return shapeFrames-- > 0;
    }
    // The same countdown for turning: with rotateFrames at 2, two calls return true and the third
    // returns false.
    bool UpdateRotate() override { return rotateFrames-- > 0; }
    void OnColorChanged() override { ++colorChanges; }
    Quaternion lastRotation;
    int shapeSteps = 0, shapeFrames = 0, rotateFrames = 0, colorChanges = 0;
};

float Yaw(Quaternion q) {
    return q.eulerAngles().y;
}

// A point at the given heading on the ground plane, with 0 degrees along +z and 90 along +x:
// Dir(90, 5) is (5, 0, 0).
Vector3 Dir(float degrees, float length) {
    const float r = degrees * static_cast<float>(M_PI) / 180.0f;
    return {length * std::sin(r), 0, length * std::cos(r)};
}

// Holds a troop bound to a complete node hierarchy. Add creates recording units and keeps shared
// pointers to them, Frame runs one update with a chosen time step, and Pivot reads the node that
// the march moves.
class TroopTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Clears what troops share, such as the height offsets in use, so that the first spawn in
        // a test starts the sequence again.
        ResetUnitsState();
        // A fixed seed makes any draw from the engine's generator repeat from run to run.
        engine::Random::InitState(7);
        go = engine::GameObject::Create("troop");
        auto* pivot = engine::GameObject::Create("positionNode");
        pivot->transform()->SetParent(go->transform(), false);
        auto* heading = engine::GameObject::Create("rotationNode");
        heading->transform()->SetParent(pivot->transform(), false);
        auto* last = engine::GameObject::Create("lastRotationNode");
        last->transform()->SetParent(pivot->transform(), false);
        // calcNode is a child of lastRotationNode, so a position set on it is relative to that
        // node's frame.
        auto* calc = engine::GameObject::Create("calcNode");
        calc->transform()->SetParent(last->transform(), false);
        troop = std::make_unique<TroopController>();
        troop->troopId = "t1";
        // The nodes are looked up when the object is set, so the hierarchy has to be complete by
        // now. A troop bound without calcNode keeps a null pointer for it.
        troop->SetGameObject(go);
    }
    void TearDown() override {
        units.clear();
        troop.reset();
        ResetUnitsState();
        AllSingleton::DisposeAll();
        engine::tween::Tweens::Get().Clear();
        EngineTest::TearDown();
    }
    // Kind 0 is a hero and other kinds are soldiers. Adding a unit also registers its local
    // position as a slot of its kind, which is why some tests clear the slots afterwards.
    std::shared_ptr<Unit> Add(int kind, Vector3 local, float space = 0) {
        auto u = std::make_shared<Unit>();
        u->delayStop = false;
        troop->AddSoldier(u, local, kind, space, space);
        units.push_back(u);
        return u;
    }
    // One frame of the troop's own step.
    void Frame(float dt = 0.1f) {
        // Update takes its step from the global time, so it must be set before the call.
        engine::Time::deltaTime = dt;
        troop->Update();
    }
    Vector3 Pivot() const { return troop->_positionNode->position(); }

    engine::GameObject* go = nullptr;
    std::unique_ptr<TroopController> troop;
    std::vector<std::shared_ptr<Unit>> units;
};

TEST_F(TroopTest, BindsItsNodesAndPlacesAddedUnitsInTheHeadingFrame) {
    ASSERT_NE(troop->_calcNode, nullptr);
    troop->SetPosition({5, 0, 5});
    troop->SetRotation(Quaternion::Euler(0, 90, 0), false);
    auto u = Add(1, {1, 0, 2});
    EXPECT_EQ(u->troopId, "t1");
    EXPECT_EQ(u->troop(), troop.get());
    // Units hang below the troop object and not below the pivot, so a moving pivot does not carry
    // them along; they walk by themselves.
    EXPECT_EQ(u->_transform->parent(), go->transform());
    const Vector3 p = u->_transform->position();
    // A heading of 90 turns the local (1, 0, 2) into (2, 0, -1), and adding the troop's (5, 0, 5)
    // gives (7, 0, 4).
    EXPECT_NEAR(p.x, 7, 1e-4f);
    EXPECT_NEAR(p.z, 4, 1e-4f);
    EXPECT_NEAR(Yaw(u->lastRotation), 90, 1e-3f);
    EXPECT_FALSE(u->moving) << "a troop at rest keeps its new unit where it stands";
    EXPECT_FLOAT_EQ(u->moveSpeed(), troop->soldierMoveSpeed);
}

TEST_F(TroopTest, AMoveOrderKeepsOrHandsOutTheSlotsByTheTurn) {
    struct Case {
        const char* what;
        float turn;
        float distance;
        bool reset;
        bool handedOut;
        float snap;  // the calc node's direction when handed out
        bool firstLeg;
    };
    // Turns below 60 or above 300 keep the slots; those between, or a reset, hand them out anew.
    // The snaps fit steps of 30 degrees: 75 / 30 = 2.5 goes to 2, giving 60, and 299.5 / 30 = 9.98
    // goes to 10, giving 300. A first leg appears only for targets more than 10 away, and not for
    // a turn as small as 10.
    const Case cases[] = {
        {"59.9 keeps", 59.9f, 5, false, false, 0, false},
        {"60.5 hands out, snapped to 60", 60.5f, 5, false, true, 60, false},
        {"75 snaps to 60", 75, 5, false, true, 60, false},
        {"180 stays 180", 180, 5, false, true, 180, false},
        {"299.5 hands out, snapped to 300", 299.5f, 5, false, true, 300, false},
        {"300.1 keeps", 300.1f, 5, false, false, 0, false},
        {"a reset snaps to 0", 90, 5, true, true, 0, false},
        {"keep, turn 10, far: no first leg", 10, 30, false, false, 0, false},
        {"keep, turn 40, far: a first leg", 40, 30, false, false, 0, true},
        {"hand out, far: a first leg", 90, 30, false, true, 90, true},
        {"hand out, 10 away exactly: none", 90, 10, false, true, 90, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Turns are measured from the troop's present heading, so each case needs a fresh troop;
        // the framework's own TearDown then closes the last one.
        TearDown();
        SetUp();
        auto a = Add(1, {0, 0, 1});
        auto b = Add(1, {0, 0, -1});
        troop->MoveTo(Dir(c.turn, c.distance), false, c.reset);
        const Vector3 calc = troop->_calcNode->localPosition();
        if (c.handedOut) {
            // The calc node is put 10 out in the snapped direction, whatever the distance of the
            // order.
            const Vector3 want = Dir(c.snap, 10);
            EXPECT_NEAR(calc.x, want.x, 1e-3f);
            EXPECT_NEAR(calc.z, want.z, 1e-3f);
            // The delays fit a unit's rank divided by the number of slots: with two slots, the
            // second unit waits 1 / 2.
            EXPECT_FLOAT_EQ(std::max(a->delayMove, b->delayMove), 0.5f) << "staggered starts";
        } else {
            EXPECT_FLOAT_EQ(calc.magnitude(), 0) << "the calc node is not used";
            EXPECT_FLOAT_EQ(a->delayMove + b->delayMove, 0);
        }
        EXPECT_EQ(!a->pathList.empty(), c.firstLeg);
        if (c.firstLeg) {
            // The first leg's frame stands 5 out toward the target.
            const Vector3 mid = Dir(c.turn, 5);
            // Read back from the unit rather than taken from Add, because a hand-out may have
            // swapped the two slots.
            const Vector3 local = a->localPosition;
            const Vector3 want = mid + Quaternion::Euler(0, c.turn, 0) * local;
            EXPECT_NEAR(a->moveTarget.x, want.x, 1e-3f);
            EXPECT_NEAR(a->moveTarget.z, want.z, 1e-3f);
        }
    }
}

TEST_F(TroopTest, TheFrontSlotsGoToTheNearestUnitsWithStaggeredStarts) {
    std::vector<std::shared_ptr<Unit>> three;
    for (float z : {-5.0f, 8.0f, 2.0f}) three.push_back(Add(1, {0, 0, z}));
    // Ten slots in a column (the units' own slots dropped), the front one nearest (0, 0, 10).
    troop->ClearSoldierLocalPos();
    // Slots at z = 9 down to 0. Ten of them make each rank worth 0.1 of delay.
    for (int i = 0; i < 10; ++i) troop->AddSoldierLocalPos(1, {0, 0, 9.0f - i});
    // A turn of 180: the front slots now stand behind the pivot, nearest the rearmost units.
    troop->MoveTo({0, 0, -6}, false, false);
    std::vector<float> delays;
    for (auto& u : three) delays.push_back(u->delayMove);
    EXPECT_THAT(delays, ::testing::UnorderedElementsAre(0.0f, 0.1f, 0.2f));
    // The front slot, z = 9, lands at -6 - 9 = -15 after the half turn. The unit at -5 is nearest
    // to it, then the one at 2, then the one at 8, which gives delays of 0, 0.1 and 0.2.
    EXPECT_FLOAT_EQ(three[0]->delayMove, 0) << "the rearmost unit is nearest the new front";
    EXPECT_FLOAT_EQ(three[0]->defaultLocalPos.z, 9);
    EXPECT_FLOAT_EQ(three[2]->delayMove, 0.1f);
    EXPECT_FLOAT_EQ(three[1]->delayMove, 0.2f);

    troop->notDelay = true;
    troop->MoveTo({0, 0, 20}, false, false);  // turns back
    for (auto& u : three) EXPECT_FLOAT_EQ(u->delayMove, 0);
}

TEST_F(TroopTest, UnitsBeyondTheSlotsKeepTheirTargetsAndTiesGoToTheEarlierUnit) {
    for (int i = 0; i < 10; ++i) Add(1, {0, 0, static_cast<float>(-i)});
    troop->ClearSoldierLocalPos();
    for (int i = 0; i < 3; ++i) troop->AddSoldierLocalPos(1, {static_cast<float>(i), 0, 0});
    // A far marker target: a unit that gets no slot keeps it, so counting the markers counts the
    // units left over, 10 - 3 = 7.
    for (auto& u : units) u->SetMoveTarget({100, 0, 100});
    troop->MoveTo({0, 0, -10}, false, false);
    int kept = 0;
    for (auto& u : units) kept += u->moveTarget == Vector3(100, 0, 100);
    EXPECT_EQ(kept, 7);

    // Two units at the same place: the earlier takes the only slot.
    TearDown();
    SetUp();
    auto first = Add(2, {0, 0, 0});
    auto second = Add(2, {0, 0, 0});
    troop->ClearSoldierLocalPos();
    troop->AddSoldierLocalPos(2, {0, 0, 1});
    // Marks the later unit in the same way; it must still have this target once the earlier one
    // has taken the slot.
    second->SetMoveTarget({50, 0, 50});
    troop->MoveTo({0, 0, -10}, false, false);
    EXPECT_FLOAT_EQ(first->defaultLocalPos.z, 1);
    EXPECT_EQ(second->moveTarget, Vector3(50, 0, 50));
}

TEST_F(TroopTest, HeroesKeepTheirSlotsAndNeverWait) {
    // These slots come on top of the ones the four soldiers bring, so the soldiers have a choice
    // while the hero's kind has just its own slot.
    for (int i = 0; i < 4; ++i) troop->AddSoldierLocalPos(1, {0, 0, static_cast<float>(i)});
    auto hero = Add(0, {2, 0, 0});
    for (int i = 0; i < 4; ++i) Add(1, {0, 0, static_cast<float>(i)});
    troop->MoveTo({0, 0, -8}, false, false);
    EXPECT_FLOAT_EQ(hero->delayMove, 0);
    EXPECT_EQ(hero->localPosition, Vector3(2, 0, 0));
    // The half turn takes (2, 0, 0) to (-2, 0, 0), and the destination adds (0, 0, -8).
    EXPECT_NEAR(hero->moveTarget.x, -2, 1e-4f) << "its slot in the turned destination frame";
    EXPECT_NEAR(hero->moveTarget.z, -8, 1e-4f);
}

TEST_F(TroopTest, AHierarchyWithoutTheCalcNodeOnlyRegistersAndNeverFails) {
    // Moves the node to the scene root, where a search below the troop object no longer finds it.
    // A second controller is then bound to the same object.
    troop->_calcNode->gameObject()->transform()->SetParent(nullptr, false);
    TroopController bare;
    bare.SetGameObject(go);
    EXPECT_EQ(bare._calcNode, nullptr);
    auto u = std::make_shared<Unit>();
    bare.AddSoldierLocalPos(1, {0, 0, 1});
    bare.AddSoldier(u, {0, 0, 1}, 1, 0, 0);
    bare.MoveTo({0, 0, -10}, false, false);  // would hand out
    EXPECT_EQ(u->troop(), &bare);

    TroopController empty;
    empty.SetGameObject(engine::GameObject::Create("no nodes"));
    auto v = std::make_shared<Unit>();
    empty.AddSoldier(v, {0, 0, 1}, 1, 0, 0);
    // Ordering and updating must cope with having no pivot at all; the unit is counted but neither
    // parented nor moved.
    empty.MoveTo({0, 0, 5});
    engine::Time::deltaTime = 0.1f;
    empty.Update();
    EXPECT_EQ(v->_transform->parent(), nullptr) << "registered only";
    EXPECT_EQ(empty.soldiers.size(), 1u);
}

TEST_F(TroopTest, AUnitsTroopLinkEndsWithClearRemoveDespawnAndTheTroop) {
    auto a = Add(1, {0, 0, 1});
    auto b = Add(1, {0, 0, 2});
    a->StartRotate(Quaternion::Euler(0, 90, 0), 90);
    EXPECT_TRUE(troop->soldierRotating) << "a unit that starts turning wakes the pass";
    troop->RemoveSoldier(a);
    EXPECT_EQ(a->troop(), nullptr);
    // Cleared by hand, so that the next turn shows whether the removed unit can still reach the
    // troop.
    troop->soldierRotating = false;
    a->StartRotate(Quaternion::Euler(0, 180, 0), 90);
    EXPECT_FALSE(troop->soldierRotating);
    b->OnDeSpawn();
    EXPECT_EQ(b->troop(), nullptr);
    auto c = Add(2, {0, 0, 3});
    // Destroying the troop must clear the links of units that outlive it, and the fixture still
    // holds this one.
    troop.reset();
    EXPECT_EQ(c->troop(), nullptr);
    c->StartRotate(Quaternion::Euler(0, 45, 0), 90);  // writes to no freed troop
}

TEST_F(TroopTest, AMarchVisitsItsWayPointsInOrderAndEndsWithItsCallbacks) {
    auto u = Add(1, {0, 0, 0});
    std::vector<std::string> events;
    troop->onMoveStateChange = [&](bool m) { events.push_back(m ? "moving" : "stopped"); };
    troop->onChangeSpeedCallback = [&](float s) { events.push_back("speed " + std::to_string(s)); };
    // A later push that brings its own end callback replaces this one, so "old end" must not
    // appear among the events.
    troop->PushMovePosition({0, 0, 1}, 2, false, [&] { events.push_back("old end"); });
    EXPECT_TRUE(troop->moving);
    troop->PushMovePosition({1, 0, 1}, 4);
    troop->PushMovePosition({1, 0, 0}, 2, false, [&] { events.push_back("end"); });
    EXPECT_EQ(troop->movePathIndex, 0) << "only the first push starts the march";
    std::vector<int> visited;
    // The cap keeps a march that never ends from hanging the test.
    int frames = 0;
    while (troop->moving && frames++ < 200) {
        Frame(0.1f);
        // Notes the index only when it changes, so the list shows the order of way-points and the
        // final return to 0 rather than one entry per frame.
        if (visited.empty() || visited.back() != troop->movePathIndex)
            visited.push_back(troop->movePathIndex);
    }
    EXPECT_THAT(visited, ::testing::ElementsAre(0, 1, 2, 0));
    // The first speed is the troop's own already, so it is not reported.
    EXPECT_THAT(events, ::testing::ElementsAre("moving", "speed 4.000000", "speed 2.000000",
                                               "stopped", "end"));
    EXPECT_FALSE(troop->onMoveEndCallback) << "cleared after the call";
    EXPECT_NEAR(Pivot().x, 1, 1e-4f);
    EXPECT_NEAR(Pivot().z, 0, 1e-4f);
    // The units walk on after the pivot stops.
    for (int i = 0; i < 100 && troop->soldierMoving; ++i) Frame(0.1f);
    EXPECT_FALSE(troop->soldierMoving);
    EXPECT_FALSE(u->moving);
}

TEST_F(TroopTest, ThePivotStepsAtItsSpeedAndNeverPassesItsTarget) {
    troop->SetMoveSpeed(2);
    troop->MoveTo({0, 0, 0.5f});
    std::vector<float> z;
    for (int i = 0; i < 4; ++i) {
        Frame(0.1f);
        z.push_back(Pivot().z);
    }
    // Speed 2 over 0.1 s is 0.2 a frame: 0.2, 0.4, then 0.5, because the third step is cut short
    // at the target instead of reaching 0.6. The fourth frame notices the arrival.
    EXPECT_NEAR(z[0], 0.2f, 1e-6f);
    EXPECT_NEAR(z[1], 0.4f, 1e-6f);
    EXPECT_NEAR(z[2], 0.5f, 1e-6f);
    EXPECT_FALSE(troop->moving) << "arrived on the next step";
}

TEST_F(TroopTest, AWayPointOffThePivotsPlaneIsReachedUnderneathIt) {
    // Only the ground distance counts for arrival. With the height of 3 included, a pivot that
    // stays at y = 0 would never come close enough.
    troop->MoveTo({0, 3, 1});
    for (int i = 0; i < 20 && troop->moving; ++i) Frame(0.1f);
    EXPECT_FALSE(troop->moving);
    EXPECT_NEAR(Pivot().z, 1, 1e-5f);
    EXPECT_FLOAT_EQ(Pivot().y, 0);
}

TEST_F(TroopTest, TheEndCallbackIsOwedEvenWhenTheStateCallbackFails) {
    bool ended = false;
    // Throws only on the stop report, so the march starts normally and fails in the middle of its
    // arrival handling.
    troop->onMoveStateChange = [&](bool m) {
        if (!m) throw std::runtime_error("script error");
    };
    troop->PushMovePosition({0, 0, 0.1f}, 2, false, [&] { ended = true; });
    // A step of 0.2 covers the 0.1 to the target; the arrival, and with it the callbacks, comes in
    // the next frame.
    Frame(0.1f);
    // The error still leaves Update, but by then the march has ended and the end callback has run.
    EXPECT_THROW(Frame(0.1f), std::runtime_error);
    EXPECT_TRUE(ended);
    EXPECT_FALSE(troop->moving);
}

TEST_F(TroopTest, TheSpeedAndFacingOperationsFollowTheirRules) {
    auto u = Add(1, {0, 0, 1});
    int speedCalls = 0;
    troop->onChangeSpeedCallback = [&](float) { ++speedCalls; };
    troop->soldierMoveSpeedScale = 0.5f;
    troop->SetMoveSpeed(2);
    EXPECT_EQ(speedCalls, 0) << "the current speed changes nothing";
    troop->SetMoveSpeed(3);
    EXPECT_EQ(speedCalls, 1);
    // Units walk at the troop's speed times the scale: 3 * 0.5 = 1.5.
    EXPECT_FLOAT_EQ(u->moveSpeed(), 1.5f);

    const Quaternion before = troop->_rotationNode->rotation();
    // The direction to its own position has zero length and gives no heading, so the rotation must
    // stay exactly as it was.
    troop->LookAt(Pivot());
    EXPECT_EQ(troop->_rotationNode->rotation(), before) << "looking at itself does nothing";
    troop->LookAt({1, 0, 0});
    EXPECT_NEAR(Yaw(troop->_rotationNode->rotation()), 90, 1e-3f);
    EXPECT_NEAR(Yaw(u->lastRotation), 90, 1e-3f);
    EXPECT_TRUE(troop->soldierMoving);

    troop->SetRotation(Quaternion::Euler(0, 180, 0), true);
    // Local (0, 0, 1) under a heading of 180 is (0, 0, -1); the flag places the unit there without
    // a walk.
    EXPECT_NEAR(u->_transform->position().z, -1, 1e-4f) << "placed in the turned frame";
    troop->SetPosition({3, 0, 0}, true, true);
    EXPECT_NEAR(u->_transform->position().x, 3, 1e-4f);
}

TEST_F(TroopTest, StoppedUnitsFaceTheirBattleGroupAndTheShapePassWaitsForTheWalk) {
    auto inGroup = Add(1, {0, 0, 0});
    auto outOfRange = Add(1, {1, 0, 0});
    inGroup->battlePosMask = 1;
    // Group 5 does not exist, so this unit has to fall back to the troop's heading while the other
    // takes its group's facing.
    outOfRange->battlePosMask = 5;
    troop->shapeMask = 1;
    inGroup->MoveTo(inGroup->_transform->position() + Vector3(0, 0, 0.05f), false, 0);
    outOfRange->MoveTo(outOfRange->_transform->position() + Vector3(0, 0, 0.05f), false, 0);
    troop->soldierMoving = true;
    troop->shapeMove = true;
    // One shape step will report a move and the next will not, so the pass stays on for one frame
    // and is cleared in the following one.
    inGroup->shapeFrames = 1;
    Frame(0.1f);  // both step onto their targets
    EXPECT_TRUE(inGroup->moving);
    Frame(0.1f);  // both arrive and turn; nobody walks any more
    EXPECT_FALSE(inGroup->moving);
    EXPECT_NEAR(Yaw(inGroup->lastRotation), 135, 1e-3f);
    EXPECT_NEAR(Yaw(outOfRange->lastRotation), 0, 1e-3f) << "no group 5: the heading";
    EXPECT_EQ(inGroup->shapeSteps, 0) << "no shape pass in a frame whose walk pass ran";
    EXPECT_FALSE(troop->soldierMoving);
    Frame(0.1f);
    EXPECT_EQ(inGroup->shapeSteps, 1);
    EXPECT_TRUE(troop->shapeMove);
    Frame(0.1f);
    EXPECT_FALSE(troop->shapeMove) << "cleared once no unit reports a shape move";
    EXPECT_NEAR(Yaw(inGroup->lastRotation), 0, 1e-3f) << "turned back to the heading";
}

TEST_F(TroopTest, TheRotationPassRunsWhileAUnitStillTurns) {
    auto u = Add(1, {0, 0, 0});
    u->rotateFrames = 2;
    troop->soldierRotating = true;
    // The first two passes still see the unit turning, and the third finds it done and clears the
    // flag.
    Frame();
    Frame();
    EXPECT_TRUE(troop->soldierRotating);
    Frame();
    EXPECT_FALSE(troop->soldierRotating);
}

TEST_F(TroopTest, SpawnedTroopsGetHeightOffsetsAndDespawnGivesThemBack) {
    TroopController a, b, c, d;
    a.OnSpawn();
    b.OnSpawn();
    c.OnSpawn();
    // Offsets go out alternately below and above zero in steps of 0.003, so troops that are out
    // together stand at slightly different heights.
    EXPECT_FLOAT_EQ(a._offsetY, 0);
    EXPECT_FLOAT_EQ(b._offsetY, -0.003f);
    EXPECT_FLOAT_EQ(c._offsetY, 0.003f);
    b.OnDeSpawn();
    // FLT_MAX marks a troop that holds no offset; the freed -0.003 then goes to the next spawn.
    EXPECT_EQ(b._offsetY, FLT_MAX);
    d.OnSpawn();
    EXPECT_FLOAT_EQ(d._offsetY, -0.003f);

    ResetUnitsState();
    std::vector<float> seen;
    // The cycle has 101 values: 0 and fifty on each side. Index 99 is the fiftieth below, -50 *
    // 0.003 = -0.150, index 100 its counterpart above, and index 101 is back at 0.
    for (int i = 0; i < 102; ++i) {
        TroopController t;
        t.OnSpawn();
        seen.push_back(t._offsetY);
        t._offsetY = FLT_MAX;  // not given back
    }
    EXPECT_NEAR(seen[99], -0.150f, 1e-6f);
    EXPECT_NEAR(seen[100], 0.150f, 1e-6f);
    EXPECT_FLOAT_EQ(seen[101], 0) << "the cycle starts again";
}

TEST_F(TroopTest, DespawnResetsTheTroopWithoutTellingTheScripts) {
    bool told = false;
    troop->PushMovePosition({0, 0, 5}, 3);
    // Set after the push, so the start is not reported to it and any call would have to come from
    // the despawn.
    troop->onMoveStateChange = [&](bool) { told = true; };
    troop->shapeMask = 2;
    troop->OnDeSpawn();
    EXPECT_FALSE(told);
    EXPECT_FALSE(troop->moving);
    EXPECT_FLOAT_EQ(troop->moveSpeed, 2);
    EXPECT_EQ(troop->shapeMask, 0);
    EXPECT_TRUE(troop->movePath.empty());
    EXPECT_FALSE(troop->onMoveStateChange);
    EXPECT_EQ(troop->_rotationNode->rotation(), Quaternion::identity());
}

TEST_F(TroopTest, BattleShapesPlaceTheNearestSoldiersAndLeaveTheRest) {
    EXPECT_EQ(troop->GetDebugInfo(), "");
    // Index 5 lies beyond the empty list, so the slot is simply appended as the first; index 0 in
    // the next call then overwrites it.
    troop->AddBattleLocalPos(1, 5, {9, 0, 9});
    troop->AddBattleLocalPos(1, 0, {1, 0, 0});
    ASSERT_EQ(troop->battleLocalPosList.size(), 1u);
    EXPECT_EQ(troop->battleLocalPosList[0].second.size(), 1u) << "replaced, not appended";
    EXPECT_EQ(troop->GetDebugInfo(), "\n 1-(1.0, 0.0, 0.0)");

    troop->ClearSoldierBattleLocalPos();
    for (int i = 0; i < 4; ++i) troop->AddBattleLocalPos(2, i, {static_cast<float>(i), 0, 5});
    auto hero = Add(0, {0, 0, -2});
    for (int i = 0; i < 6; ++i) Add(1, {static_cast<float>(i), 0, static_cast<float>(-i)});
    // A hero before and one after the soldiers, so the hand-out has to go by kind and not by place
    // in the list.
    auto hero2 = Add(0, {1, 0, -2});
    troop->MoveToBattleShape(1, false);  // group 0 has no slots
    for (auto& u : units) EXPECT_FALSE(u->moving);
    troop->MoveToBattleShape(2, false);
    int moved = 0;
    for (auto& u : units) {
        if (!u->moving) continue;
        ++moved;
        // Key 2 is stored on the unit as the zero-based group 1.
        EXPECT_EQ(u->battlePosMask, 1);
        EXPECT_EQ(u->type, 1);
    }
    // Four slots for six soldiers: two of them get no order and stay at rest.
    EXPECT_EQ(moved, 4);
    EXPECT_FALSE(hero->moving);
    EXPECT_FALSE(hero2->moving);
    EXPECT_TRUE(troop->soldierMoving);
}

TEST_F(TroopTest, AUnitSentToASlotIsPlacedAtRestAndWalksOnTheMarch) {
    auto u = Add(1, {0, 0, 0});
    troop->MoveToSoldierLocalPos(u, {2, 0, 3}, 0, true);
    EXPECT_FALSE(u->moving);
    EXPECT_NEAR(u->_transform->position().x, 2, 1e-4f);
    EXPECT_NEAR(u->_transform->position().z, 3, 1e-4f);

    // Puts the troop on the march without running a frame, so the pivot is still at the origin
    // while the destination is (0, 0, 20).
    troop->MoveTo({0, 0, 20}, true);
    troop->MoveToSoldierLocalPos(u, {1, 0, 0}, 2, true);
    EXPECT_TRUE(u->moving) << "immediately has no effect on a marching troop";
    // The slot (1, 0, 0) is laid out around the destination, not around the present pivot, which
    // gives (1, 0, 20).
    EXPECT_NEAR(u->moveTarget.x, 1, 1e-4f);
    EXPECT_NEAR(u->moveTarget.z, 20, 1e-4f);
    EXPECT_EQ(u->battlePosMask, 2);
}

TEST_F(TroopTest, TintsReachTheirUnitsAndAFadeRestartsFromItsStart) {
    auto hero = Add(0, {0, 0, 0});
    auto soldier = Add(1, {1, 0, 0});
    const engine::Color red(1, 0, 0, 1);
    troop->SetSoldiersColor(red);
    EXPECT_EQ(soldier->color, red);
    // SetSoldiersColor passes heroes over; SetColor and ScaleSoldiers below reach them too.
    EXPECT_EQ(hero->color, engine::Color::white());
    troop->SetColor(red);
    EXPECT_EQ(hero->color, red);
    troop->ScaleSoldiers(2);
    EXPECT_EQ(hero->_transform->localScale(), Vector3(2, 2, 2));

    troop->Fade(1, true);
    engine::tween::Tweens::Update(0.5f, 0.5f);
    // Halfway through, only a value well inside the range is required, so the check does not
    // depend on the easing used.
    EXPECT_GT(soldier->color.a, 0.05f);
    EXPECT_LT(soldier->color.a, 0.95f);
    EXPECT_FLOAT_EQ(soldier->color.r, 1);
    EXPECT_FLOAT_EQ(soldier->color.g, 1) << "a fade replaces the tint with white";
    troop->Fade(1, false);
    // A tiny step shows the alpha the new fade starts from: near 1, and not the half-way value the
    // interrupted fade had reached.
    engine::tween::Tweens::Update(0.0001f, 0.0001f);
    EXPECT_NEAR(soldier->color.a, 1, 0.01f) << "the fade-out starts from 1";
    // Two seconds overrun the one-second fade, so the alpha must settle at its end value.
    engine::tween::Tweens::Update(2, 2);
    EXPECT_NEAR(soldier->color.a, 0, 1e-4f);
    troop->ClearSoldier();
    EXPECT_TRUE(troop->soldiers.empty());
    EXPECT_EQ(soldier->troop(), nullptr);
}

}  // namespace
}  // namespace corva::testing
