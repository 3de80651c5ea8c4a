// Transform hierarchy maths and rect layout, against hand-worked numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/math/math.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "support/engine_fixture.h"

namespace engine {
namespace {

// Compares axis by axis with an absolute tolerance and prints both whole vectors on a miss, so a
// failure on one axis still shows the other two.
void ExpectNear(Vector3 actual, Vector3 expected, float tol = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tol) << actual << " vs " << expected;
    EXPECT_NEAR(actual.y, expected.y, tol) << actual << " vs " << expected;
    EXPECT_NEAR(actual.z, expected.z, tol) << actual << " vs " << expected;
}

// Widens both sides in the same way, so z adds no difference of its own and only x and y can fail.
void ExpectNear(Vector2 actual, Vector2 expected, float tol = 1e-4f) {
    ExpectNear(Vector3(actual), Vector3(expected), tol);
}

// Same rotation whatever the quaternion's sign: the nearer of b and -b is within 1e-4 of a.
void ExpectSameRotation(Quaternion a, Quaternion b) {
    // Unit quaternions q and -q stand for one rotation. For b = -a the difference has length 2 but
    // the sum has length 0, and the smaller of the two decides.
    Vector4 va{a.x, a.y, a.z, a.w}, vb{b.x, b.y, b.z, b.w};
    float d = std::min((va - vb).magnitude(), (va + vb).magnitude());
    EXPECT_LT(d, 1e-4f) << a << " vs " << b;
}

// Builds small hierarchies from real game objects, sets local values on them and compares what the
// world queries return with numbers worked out by hand. A yaw of 90 degrees turns forward (0,0,1)
// to (1,0,0) and right (1,0,0) to (0,0,-1); most expected values below rest on that pair.
class TransformTest : public corva::testing::EngineTest {
  protected:
    Transform* Make(const std::string& name, Transform* parent = nullptr) {
        Transform* t = GameObject::Create(name)->transform();
        // Passing false leaves the new child's local values alone, so it starts at its parent's
        // origin, unturned and unscaled. With true it would take on local values that cancel the
        // parent, and the tests would start from other numbers.
        if (parent) t->SetParent(parent, false);
        return t;
    }
    // At (10, 0, 0), yawed 90 degrees, scaled by `scale`.
    Transform* TurnedParent(Vector3 scale) {
        // Move, turn and scale are all in play, so a step left out or applied in the wrong order
        // changes the result. Going to world space the order is scale, turn, move; going to local
        // space it is the reverse.
        Transform* p = Make("parent");
        p->SetLocalPosition({10, 0, 0});
        p->SetLocalRotation(Quaternion::Euler(0, 90, 0));
        p->SetLocalScale(scale);
        return p;
    }
};

// ---- SetParent ----

TEST_F(TransformTest, SetParentKeepingWorldComputesLocalValues) {
    Transform* parent = TurnedParent({2, 2, 2});
    Transform* child = Make("child");
    child->SetLocalPosition({12, 0, 0});

    // Asserted rather than expected: the checks that follow mean nothing if the child was not
    // attached.
    ASSERT_TRUE(child->SetParent(parent, true));
    // (12,0,0) - (10,0,0) = (2,0,0); yaw -90 turns it to (0,0,2); halved: (0,0,1).
    ExpectNear(child->localPosition(), {0, 0, 1});
    // The child faced world forward, so its local turn has to cancel the parent's yaw of 90. That
    // is -90, read back as 270.
    ExpectNear(child->localEulerAngles(), {0, 270, 0});
    ExpectNear(child->localScale(), {0.5f, 0.5f, 0.5f});
    // The way back out: (0,0,1) doubled is (0,0,2), yaw 90 turns it to (2,0,0), and adding
    // (10,0,0) gives 12 again.
    ExpectNear(child->position(), {12, 0, 0});
    ExpectSameRotation(child->rotation(), Quaternion::identity());
    ExpectNear(child->lossyScale(), {1, 1, 1});
    EXPECT_EQ(child->parent(), parent);
    EXPECT_EQ(parent->childCount(), 1);
}

TEST_F(TransformTest, SetParentKeepingLocalMovesTheWorldValues) {
    Transform* parent = TurnedParent({2, 2, 2});
    Transform* child = Make("child");
    child->SetLocalPosition({12, 0, 0});

    // The opposite choice to the test above: the local numbers stay as they were, and the world
    // values follow from the new parent.
    ASSERT_TRUE(child->SetParent(parent, false));
    ExpectNear(child->localPosition(), {12, 0, 0});
    // (12,0,0) doubled is (24,0,0); yaw 90 turns it to (0,0,-24); plus (10,0,0).
    ExpectNear(child->position(), {10, 0, -24});
    ExpectNear(child->eulerAngles(), {0, 90, 0});
    ExpectNear(child->lossyScale(), {2, 2, 2});
}

TEST_F(TransformTest, SetParentKeepsWorldScaleUnderNonUniformTurnedParent) {
    // Three different scales, so that mixed-up axes show. Dividing axis by axis without regard to
    // the turn would give (1/2, 1/3, 1/4) instead of (1/4, 1/3, 1/2).
    Transform* parent = TurnedParent({2, 3, 4});
    Transform* child = Make("child");
    child->SetParent(parent, true);
    // The child's local axes x, y, z lie along the parent's z, y and -x, scaled 4, 3 and 2.
    ExpectNear(child->localScale(), {0.25f, 1.0f / 3, 0.5f});
    ExpectNear(child->lossyScale(), {1, 1, 1});
    // Step by step: the child's scale gives (1/4, 1/3, 1/2), its yaw of -90 gives (-1/2, 1/3,
    // 1/4), the parent's scale gives (-1, 1, 1), and yaw 90 turns that to (1, 1, 1).
    ExpectNear(child->TransformVector({1, 1, 1}), {1, 1, 1});

    // And back to the root, still where it was.
    child->SetLocalPosition({0, 1, 0});
    // (0,1,0) scaled by (2,3,4) is (0,3,0). The yaw leaves it alone, so world is (10,3,0).
    Vector3 world = child->position();
    // The second argument is left out, and the checks below show that the default keeps the world
    // values. At the root the local position and scale are the world ones.
    ASSERT_TRUE(child->SetParent(nullptr));
    ExpectNear(child->localPosition(), world);
    ExpectNear(child->localScale(), {1, 1, 1});
    EXPECT_EQ(parent->childCount(), 0);
}

// The chain is a > b > c. Putting a under c, or under itself, would close a loop that a walk up
// the parents could not leave. The refused calls return false, leave the links as they were and
// write to the log.
TEST_F(TransformTest, SetParentRefusesCycles) {
    Transform* a = Make("a");
    Transform* b = Make("b", a);
    Transform* c = Make("c", b);
    EXPECT_FALSE(a->SetParent(c));
    EXPECT_FALSE(a->SetParent(a));
    EXPECT_EQ(a->parent(), nullptr);
    EXPECT_EQ(c->parent(), b);
    EXPECT_EQ(a->childCount(), 1);
    EXPECT_TRUE(log.Contains("SetParent"));
    // Returns true although nothing changes. The count of 1 below shows that the child was not
    // listed a second time.
    EXPECT_TRUE(c->SetParent(b));  // the current parent: nothing to do
    EXPECT_EQ(b->childCount(), 1);
}

// ---- world setters ----

TEST_F(TransformTest, WorldSettersUnderAParentComputeLocalValues) {
    Transform* parent = Make("parent");
    parent->SetLocalPosition({1, 2, 3});
    parent->SetLocalRotation(Quaternion::Euler(0, 90, 0));
    parent->SetLocalScale({2, 2, 2});
    Transform* child = Make("child", parent);

    child->SetPosition({1, 2, 5});
    // Offset (0,0,2); yaw -90 gives (-2,0,0); halved (-1,0,0).
    ExpectNear(child->localPosition(), {-1, 0, 0});
    ExpectNear(child->position(), {1, 2, 5});

    // The parent already gives 90 of the 180 degrees, so 90 remain for the child.
    child->SetRotation(Quaternion::Euler(0, 180, 0));
    ExpectNear(child->localEulerAngles(), {0, 90, 0});
    ExpectNear(child->eulerAngles(), {0, 180, 0});

    // Yaw is the outermost of the three Euler turns, so the parent's yaw of 90 cancels it whole
    // and leaves only the pitch of 30.
    child->SetEulerAngles({30, 90, 0});
    ExpectNear(child->localEulerAngles(), {30, 0, 0});

    child->SetForward(Vector3::right());  // the parent's own forward
    ExpectSameRotation(child->localRotation(), Quaternion::identity());
    ExpectNear(child->forward(), Vector3::right());
    ExpectNear(child->right(), Vector3::back());
    ExpectNear(child->up(), Vector3::up());

    // Both values are converted through the parent. The local position becomes (1.5, -1, -0.5):
    // offset (-1,-2,-3), turned by yaw -90 to (3,-2,-1), then halved.
    child->SetPositionAndRotation({0, 0, 0}, Quaternion::identity());
    ExpectNear(child->position(), {0, 0, 0});
    ExpectSameRotation(child->rotation(), Quaternion::identity());

    // Only the up axis is checked afterwards, since a given up direction leaves the turn around it
    // open.
    child->SetUp(Vector3::forward());
    ExpectNear(child->up(), Vector3::forward());
}

TEST_F(TransformTest, ThreeLevelsComposeAndInvert) {
    Transform* grand = Make("grand");
    grand->SetLocalRotation(Quaternion::Euler(0, 90, 0));
    Transform* parent = Make("parent", grand);
    parent->SetLocalPosition({0, 0, 5});
    parent->SetLocalScale({2, 2, 2});
    Transform* child = Make("child", parent);
    child->SetLocalPosition({1, 0, 0});
    // Inside the grand parent: (0,0,5) + 2 * (1,0,0) = (2,0,5); yaw 90 turns it to (5,0,-2).
    ExpectNear(child->position(), {5, 0, -2});

    // A general case: every query agrees with the matrices and round-trips.
    grand->SetLocalPosition({-3, 1, 2});
    grand->SetLocalRotation(Quaternion::Euler(20, 75, -10));
    parent->SetLocalRotation(Quaternion::Euler(-35, 10, 50));
    // An uneven scale above a turned child skews the child's axes. One rotation and three scale
    // numbers cannot describe that, so the matrices serve as the reference for the queries below.
    parent->SetLocalScale({1.5f, 0.5f, 2});
    child->SetLocalRotation(Quaternion::Euler(5, -60, 0));
    child->SetLocalScale({3, 3, 3});
    Matrix4x4 toWorld = child->localToWorldMatrix(), toLocal = child->worldToLocalMatrix();
    EXPECT_TRUE(toWorld * toLocal == Matrix4x4::identity());
    // The origin separates points from vectors: as a point it lands on the child's position, as a
    // vector it stays zero.
    for (Vector3 p : {Vector3{0, 0, 0}, Vector3{1, 2, 3}, Vector3{-7, 0.5f, 4}}) {
        SCOPED_TRACE(testing::Message() << p);
        // Points take scale, turn and move; vectors leave out the move; directions take the turn
        // alone. Each one has to come back to p through its own inverse.
        Vector3 w = child->TransformPoint(p);
        ExpectNear(w, toWorld.MultiplyPoint3x4(p));
        ExpectNear(child->InverseTransformPoint(w), p);
        ExpectNear(toLocal.MultiplyPoint3x4(w), p);
        Vector3 v = child->TransformVector(p);
        ExpectNear(v, toWorld.MultiplyVector(p));
        ExpectNear(child->InverseTransformVector(v), p);
        Vector3 d = child->TransformDirection(p);
        // A direction ignores scale, so its length survives the parent's uneven scale and the
        // child's factor of 3.
        EXPECT_NEAR(d.magnitude(), p.magnitude(), 1e-4f);
        ExpectNear(child->InverseTransformDirection(d), p);
    }
    ExpectNear(child->position(), toWorld.GetPosition());
    ExpectNear(child->forward(), (child->rotation() * Vector3::forward()));
}

// Inverting a scale of 0 would divide by zero. The inverse uses 0 for that axis instead, so the y
// of 5 comes back as 0 while x and z are recovered as usual.
TEST_F(TransformTest, ZeroScaleInvertsToZeroInsteadOfInfinity) {
    Transform* t = Make("flat");
    t->SetLocalScale({1, 0, 1});
    Vector3 p = t->InverseTransformPoint({1, 5, 1});
    ExpectNear(p, {1, 0, 1});
    // With no turn on the object, element (1, 1) holds the inverted y scale by itself.
    EXPECT_FALSE(std::isinf(t->worldToLocalMatrix()(1, 1)));
}

// ---- movement ----

TEST_F(TransformTest, TranslateAndRotateInSelfAndWorldSpace) {
    Transform* t = Make("t");
    t->SetLocalRotation(Quaternion::Euler(0, 90, 0));
    // Without a space argument the move follows the object's own axes, and its forward is world +x
    // after the yaw.
    t->Translate(Vector3::forward());
    ExpectNear(t->position(), {1, 0, 0});
    t->Translate(Vector3::forward(), Space::World);
    ExpectNear(t->position(), {1, 0, 1});
    Transform* other = Make("other");
    other->SetLocalRotation(Quaternion::Euler(0, -90, 0));
    // The move is read in the other object's axes. Its forward is -x after yaw -90, so (1,0,1)
    // becomes (0,0,1); t's own turn plays no part.
    t->Translate(Vector3::forward(), other);
    ExpectNear(t->position(), {0, 0, 1});

    // Pitched to look down, its own up is world forward.
    Transform* self = Make("self");
    Transform* world = Make("world");
    self->SetLocalEulerAngles({90, 0, 0});
    world->SetLocalEulerAngles({90, 0, 0});
    // A self turn acts before the pitch already there, a world turn after it. For self, yaw takes
    // forward to right, which the pitch about x leaves alone. For world, the pitch has already
    // taken forward to down, which a yaw cannot move.
    self->Rotate({0, 90, 0}, Space::Self);    // about its up: forward turns from down to right
    world->Rotate({0, 90, 0}, Space::World);  // about world up: forward stays down
    ExpectNear(self->forward(), Vector3::right());
    ExpectNear(world->forward(), Vector3::down());
    ExpectNear(world->up(), Vector3::right());

    Transform* axis = Make("axis");
    axis->Rotate(Vector3::forward(), 90);
    ExpectNear(axis->right(), Vector3::up());

    Transform* orbit = Make("orbit");
    orbit->SetPosition({2, 0, 0});
    // The offset from the pivot is (1,0,0), which yaw 90 turns to (0,0,-1); adding the pivot gives
    // (1,0,-1). The object's own rotation turns by the same 90 degrees, so it ends up facing
    // right.
    orbit->RotateAround({1, 0, 0}, Vector3::up(), 90);
    ExpectNear(orbit->position(), {1, 0, -1});
    ExpectNear(orbit->forward(), Vector3::right());
}

TEST_F(TransformTest, LookAtFacesTheTarget) {
    Transform* t = Make("t");
    t->SetPosition({1, 0, 1});
    // The offset is (1,0,1), halfway between right and forward, hence a yaw of 45.
    t->LookAt(Vector3{2, 0, 2});
    ExpectNear(t->eulerAngles(), {0, 45, 0});
    Quaternion before = t->rotation();
    // A target at the object's own position gives a zero-length direction, which has no rotation
    // to match.
    t->LookAt(t->position());  // no direction: unchanged
    EXPECT_TRUE(t->rotation().Equals(before));
    Transform* target = Make("target");
    target->SetPosition({1, -5, 1});
    // The target is straight below, so the view direction is parallel to world up and up cannot
    // settle the roll. Only forward is checked for that reason.
    t->LookAt(target);
    ExpectNear(t->forward(), Vector3::down());
}

// ---- hierarchy ----

TEST_F(TransformTest, SiblingOrder) {
    Transform* p = Make("p");
    Transform* a = Make("a", p);
    Transform* b = Make("b", p);
    Transform* c = Make("c", p);
    // Walks the child list anew at each call, so it shows the order at that moment.
    auto names = [&] {
        std::string s;
        for (Transform* t : p->children()) s += t->objectName();
        return s;
    };
    EXPECT_EQ(names(), "abc");
    EXPECT_EQ(c->GetSiblingIndex(), 2);
    c->SetAsFirstSibling();
    EXPECT_EQ(names(), "cab");
    c->SetAsLastSibling();
    EXPECT_EQ(names(), "abc");
    // The index is the place the child holds after the move. Counting places before a is taken out
    // would put it in front of b again and change nothing.
    a->SetSiblingIndex(1);
    EXPECT_EQ(names(), "bac");
    // The last valid index is 2, so 99 puts a at the end, and the negative index further down puts
    // it at the front.
    a->SetSiblingIndex(99);  // clamped
    EXPECT_EQ(names(), "bca");
    a->SetSiblingIndex(-5);
    EXPECT_EQ(names(), "abc");
    EXPECT_EQ(p->GetChild(1), b);
    // Unlike SetSiblingIndex, GetChild does not clamp: with three children, index 3 gives null and
    // a log entry.
    EXPECT_EQ(p->GetChild(3), nullptr);
    EXPECT_TRUE(log.Contains("out of bounds"));
    // p has no parent, and a root reports index 0.
    EXPECT_EQ(p->GetSiblingIndex(), 0);

    Transform* q = Make("q");
    Make("x", q);
    // q already holds x, so b takes index 1 there, and p's list closes up behind it.
    b->SetParent(q);  // joins at the end
    EXPECT_EQ(q->GetChild(1), b);
    EXPECT_EQ(names(), "ac");
}

TEST_F(TransformTest, FindByPath) {
    Transform* root = Make("root");
    Transform* a = Make("a", root);
    Transform* b = Make("b", a);
    Transform* c = Make("c", b);
    // Each step of a path settles on the first child with that name and does not go back to try
    // another. So "a/b/d" fails, although the second "b" does have a child "d".
    Transform* b2 = Make("b", a);  // a second "b": the first one wins
    Make("d", b2);
    // The first name must be a direct child, which is why "b" alone is not found under root. A
    // doubled or trailing slash asks for a child with no name, and none matches.
    const std::pair<const char*, Transform*> cases[] = {
        {"a", a},           {"a/b", b},    {"a/b/c", c},      {"b", nullptr},     {"a/x", nullptr},
        {"a/b/d", nullptr}, {"", nullptr}, {"a//b", nullptr}, {"a/b/c/", nullptr}};
    for (auto [path, expected] : cases) EXPECT_EQ(root->Find(path), expected) << '"' << path << '"';
    // Paths start below the transform that is asked, so the same c has a shorter path from a.
    EXPECT_EQ(a->Find("b/c"), c);
}

TEST_F(TransformTest, RootIsChildOfAndDetachChildren) {
    Transform* root = Make("root");
    root->SetLocalPosition({0, 10, 0});
    root->SetLocalScale({2, 2, 2});
    Transform* a = Make("a", root);
    Transform* b = Make("b", a);
    b->SetLocalPosition({1, 0, 0});
    EXPECT_EQ(b->root(), root);
    // Any ancestor counts, not just the direct parent, and so does the transform itself.
    EXPECT_TRUE(b->IsChildOf(root));
    EXPECT_TRUE(b->IsChildOf(b));
    EXPECT_FALSE(root->IsChildOf(b));
    EXPECT_FALSE(b->IsChildOf(nullptr));

    Vector3 world = b->position();
    ExpectNear(world, {2, 10, 0});
    // The children become roots and keep their world values. The factor of 2 that b had from root
    // moves into its own scale.
    a->DetachChildren();
    EXPECT_EQ(a->childCount(), 0);
    EXPECT_EQ(b->parent(), nullptr);
    ExpectNear(b->position(), world);
    ExpectNear(b->lossyScale(), {2, 2, 2});
}

TEST_F(TransformTest, DestroyedChildLeavesItsParent) {
    Transform* p = Make("p");
    GameObject* child = GameObject::Create("child");
    child->transform()->SetParent(p);
    Make("other", p);
    // The link is gone when the call returns, without waiting for a frame. The sibling that stays
    // closes up to index 0.
    DestroyImmediate(child);
    ASSERT_EQ(p->childCount(), 1);
    EXPECT_EQ(p->GetChild(0)->objectName(), "other");
}

TEST_F(TransformTest, TypeNames) {
    EXPECT_EQ(GameObject::Create("a")->transform()->TypeName(), "Transform");
    EXPECT_EQ(GameObject::CreateUI("b")->transform()->TypeName(), "RectTransform");
}

// ---- RectTransform ----

class RectTransformTest : public TransformTest {
  protected:
    // The base set-up runs first, because UI() already creates a game object.
    void SetUp() override {
        TransformTest::SetUp();
        canvas = UI("canvas");
        canvas->SetSizeDelta({800, 600});  // rect (-400, -300) to (400, 300)
    }
    RectTransform* UI(const std::string& name, RectTransform* parent = nullptr) {
        // The cast is unchecked. It holds because CreateUI makes a RectTransform, which the
        // TypeNames test pins down.
        auto* rt = static_cast<RectTransform*>(GameObject::CreateUI(name)->transform());
        if (parent) rt->SetParent(parent, false);
        return rt;
    }
    // Stretched over the parent, 10 in from left and right and 20 from top and bottom,
    // then moved 10 right.
    RectTransform* Stretched() {
        // On the 800 x 600 canvas this gives a size of 780 x 560. The left edge is -390 + 10 =
        // -380, and the right edge reaches 400.
        RectTransform* rt = UI("stretch", canvas);
        rt->SetAnchorMin({0, 0});
        rt->SetAnchorMax({1, 1});
        rt->SetSizeDelta({-20, -40});
        rt->SetAnchoredPosition({10, 0});
        return rt;
    }
    // 100 x 50 in the top-right corner, 10 in from both edges.
    RectTransform* Corner() {
        RectTransform* rt = UI("corner", canvas);
        rt->SetAnchorMin({1, 1});
        rt->SetAnchorMax({1, 1});
        // With the pivot in its own top-right corner, the anchored position is the plain gap
        // between the two corners. With a centred pivot the same place would need (-60, -35).
        rt->SetPivot({1, 1});
        rt->SetSizeDelta({100, 50});
        rt->SetAnchoredPosition({-10, -10});
        return rt;
    }
    // Corners come in the order bottom-left, top-left, top-right, bottom-right. The two not passed
    // in are put together from the others, so this suits only rectangles that are not turned.
    void ExpectCorners(const RectTransform* rt, Vector3 bottomLeft, Vector3 topRight) {
        auto c = rt->GetWorldCorners();
        ExpectNear(c[0], bottomLeft);
        ExpectNear(c[1], {bottomLeft.x, topRight.y, bottomLeft.z});
        ExpectNear(c[2], topRight);
        ExpectNear(c[3], {topRight.x, bottomLeft.y, topRight.z});
    }
    RectTransform* canvas = nullptr;
};

TEST_F(RectTransformTest, RootRectIsSizeDeltaAroundThePivot) {
    EXPECT_EQ(canvas->rect(), (Rect{-400, -300, 800, 600}));
    // The rect is measured from the pivot. Moving the pivot to the bottom-left shifts the origin
    // from -400, -300 to 0, 0 and leaves the size as it is.
    canvas->SetPivot({0, 0});
    EXPECT_EQ(canvas->rect(), (Rect{0, 0, 800, 600}));
    canvas->SetAnchoredPosition({5, 6});
    ExpectNear(canvas->localPosition(), {5, 6, 0});
}

TEST_F(RectTransformTest, StretchAnchorsFollowTheParentSize) {
    RectTransform* rt = Stretched();
    // size = (800, 600) * 1 + (-20, -40); the anchor reference is the parent's centre.
    EXPECT_EQ(rt->rect(), (Rect{-390, -280, 780, 560}));
    ExpectNear(rt->localPosition(), {10, 0, 0});
    // offsetMin is 10 + 20 * 0.5 = 20 across and 0 + 40 * 0.5 = 20 up. offsetMax uses 1 - pivot:
    // 10 - 20 * 0.5 = 0 and 0 - 40 * 0.5 = -20.
    ExpectNear(rt->offsetMin(), {20, 20});
    ExpectNear(rt->offsetMax(), {0, -20});
    ExpectCorners(rt, {-380, -280, 0}, {400, 280, 0});

    // Only the parent changes here, and the child's size and corners follow from its anchors.
    canvas->SetSizeDelta({1000, 600});
    EXPECT_FLOAT_EQ(rt->rect().width, 980);
    ExpectCorners(rt, {-480, -280, 0}, {500, 280, 0});

    // The anchors span the full 1000, so a width of 300 needs a size delta of 300 - 1000 = -700.
    rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, 300);
    EXPECT_FLOAT_EQ(rt->sizeDelta().x, -700);
    EXPECT_FLOAT_EQ(rt->rect().width, 300);
}

TEST_F(RectTransformTest, FixedAnchorsSitAtAnAnchoredOffset) {
    RectTransform* rt = Corner();
    EXPECT_EQ(rt->rect(), (Rect{-100, -50, 100, 50}));
    ExpectNear(rt->localPosition(), {390, 290, 0});
    ExpectCorners(rt, {290, 240, 0}, {390, 290, 0});
    // offsetMin = anchoredPosition - sizeDelta * pivot.
    ExpectNear(rt->offsetMin(), {-110, -60});
    ExpectNear(rt->offsetMax(), {-10, -10});

    // The canvas scaled by half and moved: corners follow through the whole chain.
    canvas->SetLocalScale({0.5f, 0.5f, 1});
    canvas->SetAnchoredPosition({100, 0});
    // Halving (290, 240) gives (145, 120), and the move of 100 makes it (245, 120). The top-right
    // corner goes from (390, 290) to (295, 145) in the same way.
    ExpectCorners(rt, {245, 120, 0}, {295, 145, 0});
    canvas->SetLocalScale({1, 1, 1});
    canvas->SetAnchoredPosition({0, 0});

    // The parent grows: the corner stays 10 in from the new corner.
    canvas->SetSizeDelta({1000, 700});
    ExpectNear(rt->localPosition(), {490, 340, 0});

    // Moving the pivot alone moves the rectangle around the anchored point.
    rt->SetPivot({0, 0});
    ExpectNear(rt->localPosition(), {490, 340, 0});
    EXPECT_EQ(rt->rect(), (Rect{0, 0, 100, 50}));
}

TEST_F(RectTransformTest, OffsetsKeepTheOppositeCorner) {
    RectTransform* rt = Stretched();
    // offsetMax stays at (0, -20), so size delta and anchored position both have to change, to (0,
    // -20) and (0, -10). The result is 800 x 580, centred 10 below the middle.
    rt->SetOffsetMin({0, 0});
    ExpectNear(rt->offsetMin(), {0, 0});
    ExpectNear(rt->offsetMax(), {0, -20});
    ExpectCorners(rt, {-400, -300, 0}, {400, 280, 0});
    rt->SetOffsetMax({-50, 0});
    ExpectNear(rt->offsetMin(), {0, 0});
    ExpectCorners(rt, {-400, -300, 0}, {350, 300, 0});
}

TEST_F(RectTransformTest, InsetAndSizeFromParentEdges) {
    RectTransform* rt = UI("edge", canvas);
    // Each call sets the anchors, size and position of one axis. Here x is 10 + 200 * 0.5 = 110
    // from the left edge, and y is -(5 + 50 * 0.5) = -30 from the top.
    rt->SetInsetAndSizeFromParentEdge(RectTransform::Edge::Left, 10, 200);
    rt->SetInsetAndSizeFromParentEdge(RectTransform::Edge::Top, 5, 50);
    ExpectNear(rt->anchorMin(), {0, 1});
    ExpectNear(rt->anchorMax(), {0, 1});
    ExpectNear(rt->anchoredPosition(), {110, -30});
    ExpectCorners(rt, {-390, 245, 0}, {-190, 295, 0});
    // A later call on the same axis replaces the earlier one: x now hangs on the right edge and y
    // on the bottom.
    rt->SetInsetAndSizeFromParentEdge(RectTransform::Edge::Right, 0, 100);
    rt->SetInsetAndSizeFromParentEdge(RectTransform::Edge::Bottom, 20, 10);
    ExpectCorners(rt, {300, -280, 0}, {400, -270, 0});
}

TEST_F(RectTransformTest, ReparentingKeepsWorldOrAnchoredValues) {
    RectTransform* rt = Corner();
    RectTransform* other = UI("other");
    other->SetSizeDelta({200, 200});
    other->SetAnchoredPosition({1000, 0});

    Vector3 world = rt->position();
    // World (390, 290) is (-610, 290) from other's centre, and taking off its corner (100, 100)
    // leaves (-710, 190).
    rt->SetParent(other, true);
    ExpectNear(rt->position(), world);
    // The anchor reference is now other's top-right corner (100, 100).
    ExpectNear(rt->anchoredPosition(), {390 - 1000 - 100, 290 - 100});

    // Keeping local values means keeping the anchored position here. The local position is worked
    // out again from the canvas corner (400, 300).
    rt->SetParent(canvas, false);
    ExpectNear(rt->anchoredPosition(), {390 - 1000 - 100, 290 - 100});
    ExpectNear(rt->localPosition(), {400 - 710, 300 + 190, 0});

    rt->SetParent(nullptr, true);  // at a root the local position is the anchored position
    ExpectNear(Vector3(rt->anchoredPosition()), rt->position());
}

TEST_F(RectTransformTest, CopyLocalFromCopiesTheLayout) {
    RectTransform* src = Corner();
    src->SetLocalScale({2, 2, 2});
    // Same parent as the source: the local position depends on the parent's size as well as on the
    // copied anchors, so the two agree only under like parents.
    RectTransform* copy = UI("copy", canvas);
    copy->CopyLocalFrom(*src);
    EXPECT_EQ(copy->rect(), src->rect());
    ExpectNear(copy->localPosition(), src->localPosition());
    ExpectNear(copy->localScale(), {2, 2, 2});
    ExpectNear(copy->pivot(), {1, 1});
}

}  // namespace
}  // namespace engine
