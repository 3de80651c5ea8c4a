// Follow positions after N frames with smoothing and limits, parallax, position copies, and
// the delayed shows on game and real time.
#include <gtest/gtest.h>

#include <cmath>

#include "client/ui/follows.h"
#include "client/ui/ui_client_fixture.h"
#include "engine/core/time.h"

namespace corva::testing {
namespace {

using engine::Vector2;
using engine::Vector3;

// Checks components that move one object after another and components that show an object after a
// delay. The tests set up plain objects or canvas children, run frames of a chosen length and
// compare positions or active states after them. The first frame matters: it is where a follower
// takes its starting offset and where a delay hides its object. The delay tests also stop the time
// scale, a global value that they set back to 1 before going on, to tell game time from real time.
class FollowsTest : public ClientUiTest {
  protected:
    engine::GameObject* At(const char* name, Vector3 p) {
        auto* go = engine::GameObject::Create(name);
        go->transform()->SetPosition(p);
        return go;
    }
    static void ExpectNear(Vector3 a, Vector3 b, float tol = 1e-3f) {
        EXPECT_NEAR(a.x, b.x, tol);
        EXPECT_NEAR(a.y, b.y, tol);
        EXPECT_NEAR(a.z, b.z, tol);
    }
    // The component sits on an object of its own, apart from both ends. Here target is what is
    // followed, and followTarget is the object that gets moved.
    ui::TransformRectFollow* Follow(engine::GameObject* target, engine::GameObject* mover) {
        auto* f = engine::GameObject::Create("Follow")->AddComponent<ui::TransformRectFollow>();
        f->target = target->transform();
        f->followTarget = mover->transform();
        return f;
    }
};

TEST_F(FollowsTest, TheFollowerHeadsForTheTargetPlusItsStartingOffsetSmoothly) {
    auto* target = At("Target", {0, 0, 0});
    auto* mover = At("Mover", {0, 2, 0});
    auto* f = Follow(target, mover);
    // The first frame takes the offset, mover minus target = {0, 2, 0}, and so leaves the mover
    // where it is.
    Frames(1, 1 / 60.0f);
    EXPECT_TRUE(f->isInit);
    EXPECT_EQ(f->startOffset, (Vector3{0, 2, 0}));
    ExpectNear(mover->transform()->position(), {0, 2, 0});
    target->transform()->SetPosition({10, 0, 0});
    // Each 1/60 s frame covers 5/60 of what is left.
    const int n = 12;
    Frames(n, 1 / 60.0f);
    EXPECT_EQ(f->targetLogicPos, (Vector3{10, 2, 0}));
    // With 55/60 of the distance kept per frame, 12 frames leave 10 x 0.352 = 3.52, so x is about
    // 6.48.
    const float left = 10 * std::pow(1 - 5 / 60.0f, n);
    ExpectNear(mover->transform()->position(), {10 - left, 2, 0}, 1e-3f);
    // A frame of 0.2 s or longer lands on the goal.
    Frames(1, 0.2f);
    ExpectNear(mover->transform()->position(), {10, 2, 0}, 1e-5f);
}

TEST_F(FollowsTest, LimitsStopTheMoverWhileTheGoalStaysUnclamped) {
    auto* target = At("Target", {0, 0, 0});
    auto* mover = At("Mover", {0, 0, 0});
    auto* f = Follow(target, mover);
    f->minY = 5;
    f->maxY = 1;  // crossed: the minimum wins
    Frames(1, 0.25f);
    // The goal's x of 2000 is held at 1000, a limit the component brings itself, since the test
    // sets none for x. Its y of 0 is raised to the minimum 5, and z passes through. The 0.25 s
    // frame reaches the goal in one go, so the position shows the limits alone.
    target->transform()->SetPosition({2000, 0, -3});
    Frames(1, 0.25f);
    EXPECT_EQ(f->targetLogicPos, (Vector3{2000, 0, -3}));
    ExpectNear(mover->transform()->position(), {1000, 5, -3});
}

TEST_F(FollowsTest, ANewTargetTakesANewOffsetSoTheMoverDoesNotJump) {
    auto* a = At("A", {0, 0, 0});
    auto* b = At("B", {50, 50, 0});
    auto* mover = At("Mover", {3, 0, 0});
    auto* f = Follow(a, mover);
    Frames(1, 0.25f);
    f->SetTarget(b->transform());
    // Mover minus new target: {3 - 50, 0 - 50, 0}. Added to b's position this gives {3, 0, 0}
    // again, so the next frames change nothing.
    EXPECT_EQ(f->startOffset, (Vector3{-47, -50, 0}));
    Frames(3, 0.25f);
    ExpectNear(mover->transform()->position(), {3, 0, 0});
    // Nothing happens while one end is missing.
    f->SetFollowTarget(nullptr);
    // With a mover set, this would move the goal to {-47, -50, 0}.
    b->transform()->SetPosition({0, 0, 0});
    Frames(1, 0.25f);
    ExpectNear(mover->transform()->position(), {3, 0, 0});
}

TEST_F(FollowsTest, ParallaxCopiesAShareOfTheOtherElementsMovement) {
    auto* hold = Child("Hold", canvasGo, {0, 0}, {10, 10});
    auto* layer = Child("Layer", canvasGo, {20, 0}, {10, 10});
    auto* follow = layer->AddComponent<ui::MoveFollow>();
    follow->hold = Rt(hold);
    follow->followScale = 0.5f;
    // This frame takes the starting positions of both elements. Without it the move to 100 would
    // become part of the baseline.
    Frames(1);
    Rt(hold)->SetAnchoredPosition({100, 0});
    Frames(1);
    // 20 + 0.5 x 100 = 70. The offset field holds the full movement of 100, before scaling.
    EXPECT_EQ(Rt(layer)->anchoredPosition(), (Vector2{70, 0}));
    EXPECT_EQ(follow->offset, (Vector2{100, 0}));
    // A frame in which hold rests must not add the share a second time.
    Frames(1);
    EXPECT_EQ(Rt(layer)->anchoredPosition(), (Vector2{70, 0}));
    Rt(hold)->SetAnchoredPosition({0, 0});
    Frames(1);
    EXPECT_EQ(Rt(layer)->anchoredPosition(), (Vector2{20, 0}));
}

TEST_F(FollowsTest, APositionFollowCopiesTheTargetOrStaysWithoutOne) {
    auto* target = At("Target", {1, 2, 3});
    auto* go = At("Copy", {9, 9, 9});
    auto* p = go->AddComponent<ui::PositionFollow>();
    Frames(1);
    EXPECT_EQ(go->transform()->position(), (Vector3{9, 9, 9}));
    p->targetTrf = target->transform();
    Frames(1);
    EXPECT_EQ(go->transform()->position(), (Vector3{1, 2, 3}));
    target->transform()->SetPosition({4, 5, 6});
    Frames(1);
    EXPECT_EQ(go->transform()->position(), (Vector3{4, 5, 6}));
}

TEST_F(FollowsTest, DelayShowsItsObjectAgainAfterGameTimeEvenWhileInactive) {
    auto* go = engine::GameObject::Create("Delayed");
    // The delay is set while the object is inactive, so it is in place before the component
    // starts.
    go->SetActive(false);
    auto* d = go->AddComponent<ui::Delay>();
    d->delayTime = 0.5f;
    go->SetActive(true);
    Frames(1, 0.1f);
    EXPECT_FALSE(go->activeSelf()) << "hidden when it starts";
    // Four frames make 0.4 s, still short of 0.5. The next two pass it with one to spare, so the
    // test does not depend on the exact frame. The wait goes on although the object has hidden
    // itself.
    Frames(3, 0.1f);
    EXPECT_FALSE(go->activeSelf());
    Frames(2, 0.1f);
    EXPECT_TRUE(go->activeSelf());
    // Shown once: hiding it again is for the scripts.
    go->SetActive(false);
    // Becoming active again does not start the component anew, so it does not hide its object a
    // second time.
    go->SetActive(true);
    Frames(10, 0.1f);
    EXPECT_TRUE(go->activeSelf());
}

TEST_F(FollowsTest, DelayWaitsWhileTimeStandsStillAndEndsWithItsComponent) {
    auto* still = engine::GameObject::Create("Still");
    still->AddComponent<ui::Delay>()->delayTime = 0.2f;
    engine::Time::timeScale = 0;
    // 0.5 s of real time, well past the delay of 0.2, to show that it is not what counts.
    Frames(5, 0.1f);
    EXPECT_FALSE(still->activeSelf()) << "game time stands still";
    engine::Time::timeScale = 1;
    Frames(3, 0.1f);
    EXPECT_TRUE(still->activeSelf());

    auto* zero = engine::GameObject::Create("Zero");
    zero->AddComponent<ui::Delay>()->delayTime = 0;
    Frames(2, 0.1f);
    EXPECT_TRUE(zero->activeSelf()) << "a zero delay shows as soon as the delayed calls run";

    auto* gone = engine::GameObject::Create("Gone");
    auto* d = gone->AddComponent<ui::Delay>();
    d->delayTime = 0.2f;
    Frames(1, 0.1f);
    // The object is already hidden here. Destroying the component drops the pending show, so
    // nothing makes it visible again.
    engine::DestroyImmediate(d);
    Frames(5, 0.1f);
    EXPECT_FALSE(gone->activeSelf());
}

TEST_F(FollowsTest, DelayShowRevealsTheFirstChildOnRealTime) {
    auto* parent = engine::GameObject::Create("Reveal");
    auto* first = engine::GameObject::Create("First");
    auto* second = engine::GameObject::Create("Second");
    // The order of these two calls makes First the child at index 0, the one that is revealed.
    first->transform()->SetParent(parent->transform());
    second->transform()->SetParent(parent->transform());
    first->SetActive(false);
    second->SetActive(false);
    parent->SetActive(false);
    auto* show = parent->AddComponent<ui::DelayShow>();
    show->delayTime = 0.3f;
    parent->SetActive(true);
    engine::Time::timeScale = 0;  // real time goes on
    Frames(2, 0.1f);
    EXPECT_FALSE(first->activeSelf());
    // At 0.2 s of 0.3 the tween is still alive. Once it has run, the handle tests false.
    EXPECT_TRUE(show->tween);
    Frames(3, 0.1f);
    EXPECT_TRUE(first->activeSelf());
    EXPECT_FALSE(second->activeSelf());
    EXPECT_FALSE(show->tween);
    engine::Time::timeScale = 1;

    auto* empty = engine::GameObject::Create("Empty");
    empty->AddComponent<ui::DelayShow>()->delayTime = 0.1f;
    Frames(3, 0.1f);  // nothing to show, nothing fails
    EXPECT_EQ(log.Count(engine::LogType::Error), 0u);

    auto* cancelled = engine::GameObject::Create("Cancelled");
    auto* child = engine::GameObject::Create("Child");
    child->transform()->SetParent(cancelled->transform());
    child->SetActive(false);
    auto* c = cancelled->AddComponent<ui::DelayShow>();
    c->delayTime = 0.2f;
    Frames(1, 0.1f);
    // Destroyed at 0.1 s of 0.2, before the child was due.
    engine::DestroyImmediate(c);
    Frames(5, 0.1f);
    EXPECT_FALSE(child->activeSelf());
}

}  // namespace
}  // namespace corva::testing
