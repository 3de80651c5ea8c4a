// HUD widgets pinned to the world (placement, scale by camera height, hiding, draw order and
// groups), scaling of scene objects with the camera, the nearest-key search against brute
// force, building sorting and visibility, and ambient effects culled along a camera path.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "client/map/hud_bind.h"
#include "client/map/lod_scale.h"
#include "client/map/map_types.h"
#include "client/map/scene_objects.h"
#include "engine/math/animation_curve.h"
#include "engine/render/camera.h"
#include "engine/render/mesh.h"
#include "engine/render/render_types.h"
#include "engine/render/renderer.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_types.h"
#include "support/engine_fixture.h"

namespace corva::testing {
namespace {

using engine::GameObject;
using engine::Vector3;

class HudTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::RegisterRenderTypes();
        engine::RegisterUiTypes();
        RegisterMapTypes();
        engine::Screen::width = 1334;
        engine::Screen::height = 750;
        auto* camGo = GameObject::Create("Main Camera");
        camGo->SetTag("MainCamera");
        camera = camGo->AddComponent<engine::Camera>();
        hudGo = GameObject::CreateUI("HUDCanvas");
        hud = hudGo->AddComponent<engine::Canvas>();
        hud->planeDistance = 100;
    }
    // The camera `h` above the origin, looking straight down.
    void LookDownFrom(float h) {
        camera->transform()->SetPosition({0, h, 0});
        camera->transform()->SetEulerAngles({90, 0, 0});
    }
    HudBind* Widget(const char* name, Vector3 at, int layer = 0) {
        auto* go = GameObject::CreateUI(name);
        go->AddComponent<engine::CanvasGroup>();
        auto* w = go->AddComponent<HudBind>();
        w->BindPosition(at, layer);
        return w;
    }
    static engine::AnimationCurve Linear13() {
        // 1 at the target's height, 3 from uniformDis above it.
        return engine::AnimationCurve{{0, 1, 2, 2}, {1, 3, 2, 2}};
    }
    engine::Camera* camera = nullptr;
    GameObject* hudGo = nullptr;
    engine::Canvas* hud = nullptr;
    const engine::Rect screen{0, 0, 1334, 750};
};

TEST_F(HudTest, ScaleFollowsTheCurveAtTheCameraHeight) {
    auto* w = Widget("w", {0, 0, 0});
    const auto curve = Linear13();
    // h, expected scale: curve(clamp01(h / 500)) * planeDistance / h.
    const struct {
        float h, scale;
    } rows[] = {{250, 2 * 100 / 250.0f}, {500, 3 * 100 / 500.0f}, {1000, 3 * 100 / 1000.0f}};
    for (const auto& row : rows) {
        LookDownFrom(row.h);
        w->UpdatePositionScale(camera, screen, 100, 500, curve, 1);
        EXPECT_NEAR(w->transform()->localScale().x, row.scale, 1e-4f) << row.h;
        EXPECT_NEAR(w->rectTransform->anchoredPosition().x, 667, 1e-2f);
        EXPECT_NEAR(w->rectTransform->anchoredPosition().y, 375, 1e-2f);
    }
    // The screen scale multiplies; an empty curve counts as 1, a zero range reads its end.
    LookDownFrom(400);
    w->UpdatePositionScale(camera, screen, 100, 500, engine::AnimationCurve{}, 2);
    EXPECT_NEAR(w->transform()->localScale().x, 2 * 100 / 400.0f, 1e-4f);
    w->UpdatePositionScale(camera, screen, 100, 0, curve, 1);
    EXPECT_NEAR(w->transform()->localScale().x, 3 * 100 / 400.0f, 1e-4f);
    w->keepScale = true;
    w->UpdatePositionScale(camera, screen, 100, 500, curve, 5);
    EXPECT_NEAR(w->transform()->localScale().x, 3 * 100 / 400.0f, 1e-4f);
}

TEST_F(HudTest, HiddenBehindTheCameraOrOffTheCanvasButFadesAreLeftAlone) {
    LookDownFrom(100);
    auto* w = Widget("w", {0, 0, 0});
    auto* group = w->canvasGroup.get();
    const auto curve = Linear13();
    struct Row {
        Vector3 at;
        bool force;
        float alphaBefore, alphaAfter;
    };
    const Row rows[] = {
        {{0, 0, 0}, false, 0, 1},    // in view: shown
        {{0, 200, 0}, false, 1, 0},  // above the camera: behind it
        {{500, 0, 0}, false, 1, 0},  // off the canvas to the side
        {{500, 0, 0}, false, 0.5f, 0.5f}, {{0, 0, 0}, false, 0.5f, 0.5f},  // a fade the scripts run
        {{0, 200, 0}, true, 0, 1},                                         // forced, even behind
    };
    for (const auto& row : rows) {
        w->bindPosition = row.at;
        w->forceShow = row.force;
        group->alpha = row.alphaBefore;
        w->UpdatePositionScale(camera, screen, 100, 500, curve, 1);
        EXPECT_EQ(group->alpha, row.alphaAfter) << row.at << " forced " << row.force;
        if (row.alphaAfter != row.alphaBefore) {
            EXPECT_EQ(group->blocksRaycasts, row.alphaAfter == 1) << row.at;
        }
        EXPECT_TRUE(std::isfinite(w->transform()->localScale().x));
    }
    // A vanished target disables the widget; the fixed-scale form disables behind the camera.
    auto* target = GameObject::Create("target");
    w->BindTarget(target->transform(), 0);
    engine::DestroyImmediate(target);
    w->UpdatePositionScale(camera, screen, 100, 500, curve, 1);
    EXPECT_FALSE(w->enabled());
    w->BindPosition({0, 200, 0}, 0);
    w->SetEnabled(true);
    w->UpdatePosition(camera, screen, 100, 1);
    EXPECT_FALSE(w->enabled());
    w->BindPosition({0, 0, 0}, 0);
    w->SetEnabled(true);
    w->UpdatePosition(camera, screen, 100, 1);
    EXPECT_NEAR(w->transform()->localScale().x, 1.0f, 1e-4f);
}

TEST_F(HudTest, WidgetsAreFiledByLayerThenFarthestFirstAmongTheCanvasChildren) {
    LookDownFrom(300);
    // An authored child of the HUD canvas sits before any widget.
    auto* authored = GameObject::CreateUI("authored");
    authored->transform()->SetParent(hudGo->transform(), false);
    auto* near = Widget("near", {0, 0, 1});
    auto* far = Widget("far", {0, 0, 9});
    auto* low = Widget("low", {0, 0, 0}, -1);
    auto* sorted = Widget("sorted", {0, 0, 5});
    sorted->overrideSorting = true;
    sorted->sortingOrder = 5;
    auto* sorted2 = Widget("sorted2", {0, 0, 2});
    sorted2->overrideSorting = true;
    sorted2->sortingOrder = 5;
    Frames(1);  // each widget files itself when it starts
    auto* mgr = HudBindMgr::Instance();
    ASSERT_EQ(mgr->groups().size(), 2u);
    std::vector<std::string> names;
    for (const auto& w : mgr->groups()[0].second.hudBindList)
        names.push_back(w->gameObject()->name());
    EXPECT_EQ(names, (std::vector<std::string>{"low", "far", "near"}));
    // Siblings under the canvas follow the list, wherever the other children are.
    auto index = [](HudBind* w) { return w->transform()->GetSiblingIndex(); };
    EXPECT_LT(index(low), index(far));
    EXPECT_LT(index(far), index(near));
    EXPECT_LT(authored->transform()->GetSiblingIndex(), index(low));
    // One child canvas of order 5, shared.
    engine::Transform* group5 = mgr->groups()[1].second.root.get();
    ASSERT_NE(group5, nullptr);
    EXPECT_EQ(sorted->transform()->parent(), group5);
    EXPECT_EQ(sorted2->transform()->parent(), group5);
    EXPECT_EQ(group5->parent(), hudGo->transform());
    auto* c5 = group5->gameObject()->GetComponent<engine::Canvas>();
    ASSERT_NE(c5, nullptr);
    EXPECT_TRUE(c5->overrideSorting);
    EXPECT_EQ(c5->sortingOrder, 5);
    EXPECT_EQ(near->transform()->parent(), hudGo->transform());

    // The scripts change the sorting fields after filing; destroying the widget still takes it
    // out of its own group and makes no new one.
    sorted->sortingOrder = 9;
    engine::Destroy(sorted->gameObject());
    Frames(1);
    EXPECT_EQ(mgr->groups().size(), 2u);
    EXPECT_EQ(mgr->groups()[1].second.hudBindList.size(), 1u);
}

TEST_F(HudTest, TheLateStepScalesWithTheCanvas) {
    LookDownFrom(250);
    auto* w = Widget("w", {0, 0, 0});
    Frames(1);
    auto* mgr = HudBindMgr::Instance();
    mgr->curve = Linear13();
    const struct {
        int width, height;
        float scale;
    } rows[] = {{1334, 750, 1}, {2668, 750, 2}, {1334, 1500, 2}};
    for (const auto& row : rows) {
        engine::Screen::width = row.width;
        engine::Screen::height = row.height;
        Frames(2);  // the canvas is laid out for the new screen after the late step
        EXPECT_FLOAT_EQ(mgr->scale, row.scale);
        EXPECT_NEAR(w->transform()->localScale().x, 2 * 100 / 250.0f * row.scale, 1e-4f);
    }
}

TEST(LodScaleTest, FactorsByFieldOfViewOrStepNeverBelowZero) {
    LodScaleManager::Reset();
    auto* go = GameObject::Create("tree");
    LodScaleManager::SetFovRatio(1, 0.01f, 0);
    LodScaleManager::SetLodRatio(1, 2, -0.001f, 0.5f);
    const int id = LodScaleManager::New(go, 1, 2);
    LodScaleManager::Scale(40, 2, 600, 30);  // in the field-of-view range: h = fov
    EXPECT_FLOAT_EQ(go->transform()->localScale().x, 2 * 0.01f * 900);
    LodScaleManager::Scale(30, 2, 600, 30);  // maxFov == fov: the step's ratio at h = y
    EXPECT_FLOAT_EQ(LodScaleManager::GetScaleValue(1), 0);
    EXPECT_FLOAT_EQ(go->transform()->localScale().x, 0);
    LodScaleManager::Scale(30, 2, 400, 30);
    EXPECT_FLOAT_EQ(go->transform()->localScale().x, 2 * (-0.001f * 160000 + 0.5f * 400));
    // A configuration without ratios keeps the default scale.
    EXPECT_FLOAT_EQ(LodScaleManager::GetScaleValue(7), 1);
    // ScaleOne with another camera state, and new ratios, are not served stale factors.
    LodScaleManager::ScaleOne(id, 40, 2, 400, 10);
    EXPECT_FLOAT_EQ(go->transform()->localScale().x, 2 * 0.01f * 100);
    LodScaleManager::SetFovRatio(1, 0.02f, 0);
    LodScaleManager::ScaleOne(id, 40, 2, 400, 10);
    EXPECT_FLOAT_EQ(go->transform()->localScale().x, 2 * 0.02f * 100);
    LodScaleManager::Reset();
}

TEST(LodScaleTest, RemovedIdsAreReusedButTheOldIdReachesNothing) {
    LodScaleManager::Reset();
    auto* a = GameObject::Create("a");
    auto* b = GameObject::Create("b");
    LodScaleManager::SetLodRatio(3, 1, 0, 0.01f);
    const int first = LodScaleManager::New(a, 3, 1);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(LodScaleManager::New(nullptr, 3, 1), 1);  // registered without a transform
    LodScaleManager::Remove(first);
    EXPECT_EQ(LodScaleManager::enabledCount(), 1);
    const int again = LodScaleManager::New(b, 3, 1);
    EXPECT_NE(again, first);
    EXPECT_EQ(LodScaleManager::Get(again), LodScaleManager::Get(again));
    // The script that kept the old id cannot switch off the record's new owner.
    LodScaleManager::Disable(first);
    LodScaleManager::Remove(first);
    EXPECT_EQ(LodScaleManager::enabledCount(), 2);
    LodScaleManager::Scale(0, 1, 100, 0);
    EXPECT_FLOAT_EQ(b->transform()->localScale().x, 1);
    EXPECT_FLOAT_EQ(a->transform()->localScale().x, 1);  // no longer registered: untouched
    LodScaleManager::SetDefaultScale(again, 3);
    LodScaleManager::Scale(0, 1, 200, 0);
    EXPECT_FLOAT_EQ(b->transform()->localScale().x, 6);
    LodScaleManager::Reset();
}

TEST(SceneObjectTreeTest, FindMatchesABruteForceSortWithTheStrictBoundAndTheCap) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> coord(0, 1000);
    SceneObjectTree tree(8);
    std::vector<std::pair<float, float>> pts;
    for (int i = 0; i < 10000; ++i) {
        pts.emplace_back(coord(rng), coord(rng));
        tree.AddNode(pts.back().first, pts.back().second, i);
    }
    // Duplicates at one spot keep their adding order.
    for (int i = 0; i < 3; ++i) {
        pts.emplace_back(500.0f, 500.0f);
        tree.AddNode(500, 500, 10000 + i);
    }
    for (int q = 0; q < 200; ++q) {
        const float x = coord(rng), y = coord(rng);
        const float radiu = q % 2 ? 400.0f : 40000.0f;
        std::vector<std::pair<float, int>> all;
        for (int i = 0; i < static_cast<int>(pts.size()); ++i) {
            const float dx = pts[static_cast<size_t>(i)].first - x;
            const float dy = pts[static_cast<size_t>(i)].second - y;
            const float d2 = dx * dx + dy * dy;
            if (d2 < radiu) all.emplace_back(d2, i);
        }
        std::stable_sort(all.begin(), all.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        if (all.size() > 100) all.resize(100);
        std::vector<int> want;
        for (const auto& e : all) want.push_back(e.second);
        ASSERT_EQ(tree.Find(x, y, radiu), want) << q;
    }
    EXPECT_EQ(tree.Find(500, 500, 1).size(), 3u);
    EXPECT_EQ(tree.Find(500, 500, 1).front(), 10000);
    // A point at exactly the bound is out; the list is the same object each call.
    SceneObjectTree small;
    small.AddNode(3, 4, 7);
    EXPECT_TRUE(small.Find(0, 0, 25).empty());
    EXPECT_EQ(&small.Find(0, 0, 26), &small.serchResult);
    EXPECT_EQ(small.serchResult, std::vector<int>{7});
}

class SceneObjectsTest : public HudTest {};

TEST_F(SceneObjectsTest, AmbientEffectsFollowTheCameraPath) {
    auto* model = GameObject::Create("Model");
    auto* effect = GameObject::Create("effect");
    effect->transform()->SetParent(model->transform(), false);
    const Vector3 spots[] = {{0, 0, 0}, {30, 0, 0}, {60, 0, 0}, {100, 0, 0}};
    for (int i = 0; i < 4; ++i) {
        auto* fx = GameObject::Create("fx" + std::to_string(i));
        fx->transform()->SetParent(effect->transform(), false);
        fx->transform()->SetPosition(spots[i]);
    }
    SceneEffectManager::Reset();
    ASSERT_EQ(SceneEffectManager::objects.size(), 4u);
    auto active = [] {
        std::string s;
        for (const auto& e : SceneEffectManager::objects) s += e.go->activeSelf() ? '1' : '0';
        return s;
    };
    // Centres along the path and the effects left on at each; 30 away is already off.
    const std::pair<Vector3, std::string> path[] = {{{0, 0, 0}, "1000"},
                                                    {{15, 0, 0}, "1100"},
                                                    {{45, 0, 0}, "0110"},
                                                    {{80, 0, 0}, "0011"},
                                                    {{200, 0, 0}, "0000"}};
    for (const auto& [centre, want] : path) {
        SceneEffectManager::RefreshByCenterPos(centre);
        EXPECT_EQ(active(), want) << centre;
    }
    engine::DestroyImmediate(model);
    SceneEffectManager::Reset();
    EXPECT_TRUE(SceneEffectManager::objects.empty());
}

TEST_F(SceneObjectsTest, BuildingsKnowWhetherACameraSeesThem) {
    auto* quad = engine::NewAsset<engine::Mesh>("quad");
    const Vector3 v[] = {{-1, 0, -1}, {1, 0, -1}, {-1, 0, 1}, {1, 0, 1}};
    quad->SetVertices(v);
    const int tri[] = {0, 2, 1, 2, 3, 1};
    quad->SetTriangles(tri, 0);
    std::vector<BuildingNode*> nodes;
    for (int i = 0; i < 3; ++i) {
        auto* b = GameObject::Create("b" + std::to_string(i));
        b->transform()->SetPosition({i * 100.0f, 0, 0});
        b->AddComponent<engine::MeshFilter>()->SetSharedMesh(quad);
        b->AddComponent<engine::MeshRenderer>();
        nodes.push_back(b->AddComponent<BuildingNode>());
    }
    auto seen = [&] {
        std::string s;
        for (auto* n : nodes) s += n->IsVisible ? '1' : '0';
        return s;
    };
    // The camera looks down from 20 up while it slides along x.
    const std::pair<float, std::string> path[] = {
        {0, "100"}, {100, "010"}, {150, "000"}, {200, "001"}, {-500, "000"}};
    camera->transform()->SetEulerAngles({90, 0, 0});
    for (const auto& [x, want] : path) {
        camera->transform()->SetPosition({x, 20, 0});
        Frames(1);
        EXPECT_EQ(seen(), want) << x;
    }
    camera->transform()->SetPosition({0, 20, 0});
    Frames(1);
    EXPECT_EQ(seen(), "100");
    nodes[0]->gameObject()->GetComponent<engine::MeshRenderer>()->SetEnabled(false);
    Frames(1);
    EXPECT_EQ(seen(), "000");
}

TEST_F(SceneObjectsTest, BuildingLayerSortsItsActiveRenderersAtCreation) {
    // Set up while inactive, as a template is: creation happens at the first activation.
    auto* building = GameObject::Create("building");
    building->SetActive(false);
    auto* own = building->AddComponent<engine::MeshRenderer>();
    auto* on = GameObject::Create("on");
    on->transform()->SetParent(building->transform(), false);
    auto* onR = on->AddComponent<engine::SpriteRenderer>();
    auto* off = GameObject::Create("off");
    off->transform()->SetParent(building->transform(), false);
    auto* offR = off->AddComponent<engine::SpriteRenderer>();
    off->SetActive(false);
    building->AddComponent<BuildingLayer>()->sortingOrder = 7;
    EXPECT_EQ(own->sortingOrder(), 0);
    building->SetActive(true);
    EXPECT_EQ(own->sortingOrder(), 7);
    EXPECT_EQ(onR->sortingOrder(), 7);
    EXPECT_EQ(offR->sortingOrder(), 0);
}

}  // namespace
}  // namespace corva::testing
