// Renderer sorting: the quad tree against brute force, the overlap cascade, the refresh
// window, the marks' life cycle and the loader's rules.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <set>
#include <thread>

#include "client/core/core_fixture.h"
#include "client/map/quad_tree.h"
#include "client/map/sort_mgr.h"
#include "engine/core/application.h"
#include "engine/render/camera.h"
#include "engine/render/mesh.h"
#include "engine/render/renderer.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "support/fake_game_client.h"

namespace corva {
namespace {

using engine::Rect;
using engine::Vector3;

// Tests the sorting of map renderers from the data structure up to whole frames. The first tests
// file free-standing nodes in a quad tree and compare its answers with a plain scan. The fixture's
// tests then go through the shared SortMgr: a mark is registered, a job run directly or started by
// a frame computes the orders, and the result is read back by node id or from the renderer. The
// manager outlives a single call, so the fixture must reset it between tests, and the client
// setting must be in place before it is first fetched.
SortNodePtr Node(float x, float y, float w = 1, float h = 1) {
    auto n = std::make_shared<SortNode>();
    n->rect = n->markRect = {x, y, w, h};
    return n;
}

TEST(SortQuadTree, FilesNodesByCornerAndMatchesBruteForce) {
    QuadTree root({0, 0, 5120, 5120});
    std::mt19937 rng(9);
    std::vector<SortNodePtr> all;
    for (int i = 0; i < 49; ++i) {
        all.push_back(Node(static_cast<float>(rng() % 5120), static_cast<float>(rng() % 5120)));
        root.AddSortNode(all.back());
    }
    // 49 nodes still fit in an undivided root; the next one, the 50th, is what makes it divide.
    EXPECT_FALSE(root.isSplite);
    // Corners on the centre lines go to the upper or right child.
    all.push_back(Node(2560, 2560));
    root.AddSortNode(all.back());
    EXPECT_TRUE(root.isSplite);
    EXPECT_EQ(root.ru->list.size() + (root.ru->isSplite ? 1u : 0u) > 0, true);
    // The child may itself have divided and passed the node further down, so either state is
    // accepted.
    EXPECT_TRUE(root.ru->ContainsID(all.back()->id) || root.ru->isSplite);
    for (int i = 0; i < 500; ++i) {
        all.push_back(Node(static_cast<float>(rng() % 5120), static_cast<float>(rng() % 5120)));
        root.AddSortNode(all.back());
    }
    EXPECT_EQ(root.GetCount(), 550);
    for (int q = 0; q < 50; ++q) {
        // Queries may reach past the map edge, for example 4999 + 1999 = 6998 against 5120, and
        // may have zero width or height, which must find nothing.
        const Rect r{static_cast<float>(rng() % 5000), static_cast<float>(rng() % 5000),
                     static_cast<float>(rng() % 2000), static_cast<float>(rng() % 2000)};
        std::set<std::string> got, want;
        for (const auto& n : root.GetOverlapNode(r)) got.insert(n->id);
        // The reference scan tests only a node's lower left corner, with the lower bounds included
        // and the upper ones excluded. A node whose body reaches into r from outside is not
        // expected.
        for (const auto& n : all)
            if (n->rect.x >= r.x && n->rect.x < r.xMax() && n->rect.y >= r.y &&
                n->rect.y < r.yMax())
                want.insert(n->id);
        EXPECT_EQ(got, want);
    }
    // Outside the map once divided: dropped.
    auto outside = Node(-5, 10);
    root.AddSortNode(outside);
    EXPECT_TRUE(outside->parentTrees.empty());
    // Refiled when its corner leaves the tree nodes that hold it.
    auto& moving = all[3];
    // The new x lies in the other half of the map: a corner at x 1000 goes to 4000, one at 3000
    // goes to 100. The node therefore has to leave its old child of the root.
    moving->markRect = {moving->rect.x < 2560 ? 4000.0f : 100.0f, 10, 1, 1};
    ASSERT_TRUE(moving->UpdateRect(moving->markRect, root));
    root.AddSortNode(moving);
    // Still 550: the node outside the map was never counted, and the moved one is counted once,
    // not in both its old and new place.
    EXPECT_EQ(root.GetCount(), 550);
}

// 300 nodes are far above the number that divides a node, but no division can separate equal
// corners. Without a stop, adding them would divide forever.
TEST(SortQuadTree, NodesSharingOneCornerStopDividing) {
    QuadTree root({0, 0, 5120, 5120});
    for (int i = 0; i < 300; ++i) root.AddSortNode(Node(700, 700));
    EXPECT_EQ(root.GetCount(), 300);
    EXPECT_EQ(root.GetOverlapNode({699, 699, 2, 2}).size(), 300u);
}

TEST(SortQuadTree, RectanglesOverlapAsStored) {
    EXPECT_TRUE(RectsOverlap({0, 0, 2, 2}, {1, 1, 2, 2}));
    EXPECT_FALSE(RectsOverlap({0, 0, 2, 2}, {2, 0, 2, 2}));  // touching is not overlapping
    // Even a rectangle compared with itself fails when its height is negative: the sizes are used
    // as they are, not turned positive first.
    EXPECT_FALSE(RectsOverlap({0, 0, 2, -2}, {0, 0, 2, -2}));
}

class SortingTest : public testing::CoreTest {
  protected:
    void SetUp() override {
        CoreTest::SetUp();
        // Set before any test fetches SortMgr; the test with the setting off has to reset the
        // instance before its change counts.
        client.dynamicSortOrder = true;
        GameClient::Set(&client);
        engine::GameObject::Create("GameMain");
        engine::Screen::width = 1280;
        engine::Screen::height = 720;
    }
    void TearDown() override {
        // The manager goes first, while the client and the engine objects it worked with still
        // exist.
        SortMgr::ResetInstance();
        GameClient::Set(nullptr);
        CoreTest::TearDown();
    }
    // A mark with its ground rectangle set as given, registered at once.
    SortMark* Mark(Rect r, bool isStatic = false) {
        auto* go = engine::GameObject::Create("m");
        auto* m = go->AddComponent<SortMark>();
        m->rect = r;
        SortMgr::Get()->AddNode(m, isStatic);
        return m;
    }
    int Order(SortMark* m) { return SortMgr::Get()->GetNewOrder(m->sortNodeId); }
    // A standing sprite-like object: a mesh w wide and h high at (x, 0, z).
    engine::GameObject* Object(float x, float z, float w, float h) {
        auto* go = engine::GameObject::Create("obj");
        auto* mesh = engine::NewAsset<engine::Mesh>();
        // Two opposite corners are enough to span a box w wide and h high with no depth, standing
        // on the ground and centred on x. No triangles are needed.
        mesh->SetVertices(std::vector<Vector3>{{-w / 2, 0, 0}, {w / 2, h, 0}});
        go->AddComponent<engine::MeshFilter>()->SetSharedMesh(mesh);
        go->AddComponent<engine::MeshRenderer>();
        go->transform()->SetPosition({x, 0, z});
        return go;
    }
    testing::FakeGameClient client;
};

TEST_F(SortingTest, OverlappingRectanglesOfOneOrderArePushedApart) {
    auto* mgr = SortMgr::Get();
    ASSERT_TRUE(mgr->isInit());
    mgr->SetViewRect({0, 0, 100, 100});
    // Four in view: orders 4 - trunc(y / 100 * 4); y 10..24 all compute 4.
    auto* low = Mark({10, 10, 20, 20});
    auto* high = Mark({15, 20, 20, 20});   // overlaps low, farther up: one lower
    auto* apart = Mark({60, 12, 10, 10});  // same order, overlaps nobody
    auto* top = Mark({50, 80, 10, 10});    // its own order
    mgr->RunJob();
    EXPECT_EQ(Order(low), 4);
    EXPECT_EQ(Order(high), 3);
    EXPECT_EQ(Order(apart), 4);
    // y 80 gives 80 / 100 * 4 = 3.2, cut to 3, so the order is 4 - 3 = 1.
    EXPECT_EQ(Order(top), 4 - 3);
}

TEST_F(SortingTest, EqualRowsMoveTheEarlierDownAndChainsCascade) {
    auto* mgr = SortMgr::Get();
    mgr->SetViewRect({0, 0, 100, 100});
    auto* a = Mark({10, 10, 20, 20});
    auto* b = Mark({12, 10, 20, 20});  // same y: a, first in the bucket, moves down
    auto* c = Mark({14, 10, 20, 20});  // pushes the chain further down
    // With three marks in view each starts at 3 - trunc(10 / 100 * 3) = 3. The last keeps 3, b
    // drops to 2 below c, and a must then drop to 1 to stay below b.
    mgr->RunJob();
    EXPECT_EQ(Order(c), 3);
    EXPECT_EQ(Order(b), 2);
    EXPECT_EQ(Order(a), 1);
}

TEST_F(SortingTest, TheRefreshWindowAndWhenTheViewIsOrdered) {
    auto* mgr = SortMgr::Get();
    mgr->SetViewRect({0, 0, 5120, 5120});
    std::vector<SortMark*> marks;
    // A grid of 50 by 50 marks, 100 apart and 1 wide: all lie in the view and none overlap.
    for (int i = 0; i < 2500; ++i)
        marks.push_back(Mark({float(i % 50) * 100, float(i / 50) * 100, 1, 1}));
    auto ordered = [&] { return mgr->FindNode(marks[7]->sortNodeId)->isOrdered; };
    mgr->RunJob();
    EXPECT_EQ(mgr->loopIndex(), 1000);
    // Mark 7 was registered among the first thousand, yet it stays unordered: orders are given
    // only once the whole list has been refreshed.
    EXPECT_FALSE(ordered());
    mgr->RunJob();
    EXPECT_EQ(mgr->loopIndex(), 2000);
    EXPECT_FALSE(ordered());
    mgr->RunJob();  // the third job reaches the end of the list
    EXPECT_EQ(mgr->loopIndex(), 0);
    EXPECT_TRUE(ordered());
    EXPECT_FALSE(mgr->IsSorting());
}

TEST_F(SortingTest, MarksApplyOrdersInTheFramesAndLeaveWhenDisabled) {
    auto* camGo = engine::GameObject::Create("Main Camera");
    auto* cam = camGo->AddComponent<engine::Camera>();
    cam->fieldOfView = 40;
    camGo->transform()->SetPosition({500, 60, 400});
    camGo->transform()->SetEulerAngles({50, 0, 0});
    // The view spans about z 414..505: these fall in three different quarters of it.
    std::vector<engine::GameObject*> objs = {Object(500, 484, 4, 4), Object(505, 459, 4, 4),
                                             Object(480, 434, 4, 4)};
    std::vector<SortMark*> marks;
    for (auto* o : objs) {
        auto* m = o->AddComponent<SortMark>();
        m->sortOffset = 100;
        m->Init();
        marks.push_back(m);
    }
    auto* stat = Object(520, 445, 2, 2)->AddComponent<SortMark>();
    stat->isStatic = true;
    stat->Init();
    // Waits for a job in progress, but gives up after 2000 sleeps of a millisecond, so a job that
    // never ends fails the checks instead of hanging the test.
    auto wait = [] {
        for (int i = 0; i < 2000 && SortMgr::Get()->IsSorting(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    // Each frame is followed by a wait, so the next one finds a finished job whose orders it can
    // apply.
    for (int i = 0; i < 6; ++i) {
        Frames(1);
        wait();
    }
    // SetCamera was not called here; the manager found the camera during the frames.
    EXPECT_EQ(SortMgr::Get()->mainCamera(), cam);
    const auto order = [](SortMark* m) { return m->com.front()->sortingOrder(); };
    // Lower on the map (smaller z) draws later; every order carries the offset.
    EXPECT_GT(order(marks[2]), order(marks[1]));
    EXPECT_GT(order(marks[1]), order(marks[0]));
    // Strictly above 100, because the computed part of an order is at least 1 here.
    EXPECT_GT(order(marks[0]), 100);
    EXPECT_EQ(marks[0]->color, (engine::Color{0, 0, 1, 1}));

    // A moved static mark keeps its order in the frame it moved, then is refiled.
    const int before = order(stat);
    stat->transform()->SetPosition({520, 0, 500});
    Frames(1);
    EXPECT_EQ(order(stat), before);
    wait();

    // A copy, since enabling the object again gives the mark a new id and the old one is still
    // needed for comparison.
    const std::string oldId = marks[1]->sortNodeId;
    objs[1]->SetActive(false);
    EXPECT_EQ(SortMgr::Get()->FindNode(oldId), nullptr);
    objs[1]->SetActive(true);
    EXPECT_NE(marks[1]->sortNodeId, oldId);
    EXPECT_NE(SortMgr::Get()->FindNode(marks[1]->sortNodeId), nullptr);
}

TEST_F(SortingTest, TheViewRectangleHoldsTheGroundUnderTheScreen) {
    auto* camGo = engine::GameObject::Create("cam");
    auto* cam = camGo->AddComponent<engine::Camera>();
    for (float fov : {40.0f, 60.0f}) {
        for (auto [w, h] : {std::pair{1280, 720}, std::pair{720, 1280}, std::pair{2400, 1080}}) {
            engine::Screen::width = w;
            engine::Screen::height = h;
            cam->fieldOfView = fov;
            camGo->transform()->SetPosition({1000, 80, 900});
            camGo->transform()->SetEulerAngles({55, 0, 0});
            auto* mgr = SortMgr::Get();
            // The camera must be set and the rectangle refreshed after each change of screen size,
            // field of view or pose, before it is read.
            mgr->SetCamera(cam);
            mgr->RefreshViewRect();
            const Rect r = mgr->GetCameraViewRect();
            for (engine::Vector2 s :
                 {engine::Vector2{0, 0}, engine::Vector2{float(w), 0}, engine::Vector2{0, float(h)},
                  engine::Vector2{float(w), float(h)}}) {
                const engine::Ray ray = cam->ScreenPointToRay(s);
                // Solves origin.y + k * direction.y = 0 for the ground plane. From height 80 with
                // direction.y -0.5, k is 160. The steepest upward case, 55 degrees of pitch less
                // half of 60, still looks 25 degrees down, so each corner ray meets the ground.
                const float k = -ray.origin().y / ray.direction().y;
                const Vector3 g = ray.origin() + ray.direction() * k;
                EXPECT_GE(g.x, r.xMin() - 1e-2f) << fov << " " << w;
                EXPECT_LE(g.x, r.xMax() + 1e-2f) << fov << " " << w;
                // The rectangle's y axis holds world z, so yMax is the far edge of the view.
                EXPECT_LE(g.z, r.yMax() + 1e-2f) << fov << " " << w;
            }
        }
    }
}

TEST_F(SortingTest, LoaderRulesMarkObjectsOnce) {
    auto* mgr = SortMgr::Get();
    struct Case {
        const char* path;
        bool marked;
        bool isStatic;
        float pivotY;
    };
    // Several paths match more than one rule and so fix which wins: a footprint is left out, but
    // not under Scene/Building; Decorations/Tree gives 0.3 where Tree alone gives 1; City_Build
    // gives 0.5 where another building gives -0.2.
    const Case cases[] = {
        {"Assets/Art/Role/Knight.prefab", true, false, 0},
        {"Assets/Art/Role/Footprint.prefab", false, false, 0},
        {"Assets/Art/Role/Scene/Building/FootprintHall.prefab", true, true, -0.2f},
        {"Assets/Art/Scene/Tree/Oak.prefab", true, true, 1},
        {"Assets/Art/Scene/Decorations/Tree/Pine.prefab", true, true, 0.3f},
        {"Assets/Art/Scene/Decorations/Road/A.prefab", true, true, -4},
        {"Assets/Art/UI/BuildingStateUI.prefab", true, true, 0},
        {"Assets/Art/City/Goods/Box.prefab", true, false, 1},
        {"Assets/Art/Scene/Building/City_Build_01.prefab", true, true, 0.5f},
        {"Assets/Art/Scene/Building/Farm.prefab", true, true, -0.2f},
        {"Assets/Art/Effect/Smoke.prefab", false, false, 0},
    };
    for (const auto& c : cases) {
        auto* go = Object(10, 10, 1, 1);
        mgr->CreateGameObjectDelegate(c.path, go);
        auto* m = go->GetComponent<SortMark>();
        // An assertion that ends the test, so a missing mark is never dereferenced below; objects
        // rightly left unmarked skip the remaining checks.
        ASSERT_EQ(m != nullptr, c.marked) << c.path;
        if (!m) continue;
        EXPECT_EQ(m->isStatic, c.isStatic) << c.path;
        EXPECT_FLOAT_EQ(m->pivotOffset.y, c.pivotY) << c.path;
    }
    // A template that carries a mark keeps that one mark.
    auto* go = Object(10, 10, 1, 1);
    go->AddComponent<SortMark>();
    mgr->CreateGameObjectDelegate("Assets/Art/Scene/Building/Farm.prefab", go);
    EXPECT_EQ(go->GetComponents<SortMark>().size(), 1u);
    // The existing mark is not just kept but also receives the building's offset, as in the Farm
    // row above.
    EXPECT_FLOAT_EQ(go->GetComponent<SortMark>()->pivotOffset.y, -0.2f);
}

TEST_F(SortingTest, WithTheSettingOffNothingIsFiled) {
    // Drops any manager made while the setting was on, so the next Get sees it off.
    SortMgr::ResetInstance();
    client.dynamicSortOrder = false;
    auto* m = Mark({1, 1, 1, 1});
    EXPECT_FALSE(SortMgr::Get()->isInit());
    EXPECT_EQ(SortMgr::Get()->registeredCount(), 0u);
    // Asking for the order of a mark that was never filed gives 0.
    EXPECT_EQ(Order(m), 0);
}

}  // namespace
}  // namespace corva
