// Radar charts and baked lines as vertex streams for hand-worked inputs, lines between
// objects, and the property maps the three bars write. Each graphic kind also leaves a
// picture in the build tree (artifacts/ui/).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "client/ui/mesh_graphics.h"
#include "client/ui/ui_client_fixture.h"
#include "engine/math/random.h"
#include "engine/render/texture2d.h"
#include "engine/ui/ui_mesh_picture.h"

namespace corva::testing {
namespace {

using engine::Color;
using engine::Vector2;
using engine::Vector3;

std::string Picture(const std::string& name) {
    return std::string(CORVA_BINARY_DIR) + "/artifacts/ui/" + name + ".png";
}

// The tolerance absorbs the rounding in the sines and cosines behind the corners. The text names
// the corner in a failure message.
void ExpectAt(const engine::UIVertex& v, float x, float y, const char* what) {
    EXPECT_NEAR(v.position.x, x, 1e-3f) << what;
    EXPECT_NEAR(v.position.y, y, 1e-3f) << what;
}

class MeshGraphicsTest : public ClientUiTest {
  protected:
    // Adds the graphic to a new child of the canvas. The default size of 200 x 200 goes with the
    // default radar radius of 100 used below.
    template <class T>
    T* Add(const char* name, Vector2 size = {200, 200}) {
        return Child(name, canvasGo, {0, 0}, size)->AddComponent<T>();
    }
    // Forces a fresh build and returns the graphic's own mesh by reference, so check it before
    // building the same graphic again.
    static const engine::UIMesh& Built(engine::Graphic* g) {
        g->SetVerticesDirty();
        g->Rebuild();
        return g->mesh();
    }
};

TEST_F(MeshGraphicsTest, RadarOfThreeAxesIsAFanPointingUpAndGoingClockwise) {
    // The first axis points straight up and each next one is 360 / 3 = 120 degrees further
    // clockwise. With radius 100 and weight 1, axis 1 is at (100 sin 120, 100 cos 120) = (86.6,
    // -50).
    auto* radar = Add<ui::RadarChart>("Radar3");
    radar->SetColor({0, 0.5f, 1, 1});
    radar->CenterColor = Color::red();
    const engine::UIMesh& m = Built(radar);
    ASSERT_EQ(m.vertices.size(), 4u);
    ExpectAt(m.vertices[0], 0, 0, "centre");
    ExpectAt(m.vertices[1], 0, 100, "axis 0");
    ExpectAt(m.vertices[2], 86.6025f, -50, "axis 1");
    ExpectAt(m.vertices[3], -86.6025f, -50, "axis 2");
    // Every triangle starts at the centre, index 0. The last one goes from corner 3 back to corner
    // 1 and closes the ring.
    EXPECT_EQ(m.indices, (std::vector<int>{0, 1, 2, 0, 2, 3, 0, 3, 1}));
    EXPECT_EQ(m.vertices[0].color, (engine::Color32{255, 0, 0, 255}));
    EXPECT_EQ(m.vertices[2].color, engine::Color32::From({0, 0.5f, 1, 1}));
    EXPECT_EQ(m.vertices[0].uv0, (engine::Vector4{0, 0, 0, 0}));
    EXPECT_EQ(m.vertices[3].uv0, (engine::Vector4{1, 1, 0, 0}));
    EXPECT_TRUE(engine::WriteUIMeshPicture(m, Picture("radar-3")));
}

TEST_F(MeshGraphicsTest, RadarOfSixAxesUsesEachWeight) {
    auto* radar = Add<ui::RadarChart>("Radar6");
    // The count has to be changed before the weights are assigned, because a new count resets them
    // all to 1.
    radar->ChangeVertexCount(6);
    radar->Weights = {1, 0.5f, 1, 0.5f, 1, 0};
    radar->CenterColor = {1, 1, 0, 1};
    const engine::UIMesh& m = Built(radar);
    ASSERT_EQ(m.vertices.size(), 7u);
    ExpectAt(m.vertices[1], 0, 100, "axis 0");
    // Axis 1 is at 60 degrees, and half weight gives a length of 50: (50 sin 60, 50 cos 60) =
    // (43.3, 25).
    ExpectAt(m.vertices[2], 43.3013f, 25, "axis 1 at half weight");
    ExpectAt(m.vertices[3], 86.6025f, -50, "axis 2");
    ExpectAt(m.vertices[4], 0, -50, "axis 3 at half weight");
    ExpectAt(m.vertices[5], -86.6025f, -50, "axis 4");
    // A weight of 0 puts the corner on the centre but still emits it, so the count stays at 7 and
    // the index pattern is unchanged.
    ExpectAt(m.vertices[6], 0, 0, "axis 5 at weight 0");
    EXPECT_EQ(m.indices, (std::vector<int>{0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 5, 0, 5, 6, 0, 6, 1}));
    EXPECT_TRUE(engine::WriteUIMeshPicture(m, Picture("radar-6")));
}

TEST_F(MeshGraphicsTest, RadarEdgeInputsDrawNothingOrStayInsideTheirWeights) {
    struct Case {
        const char* what;
        int count;
        float radius;
        std::vector<float> weights;
        size_t vertices;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Fewer than three axes, a negative radius and a NaN radius give an empty mesh. A zero radius
    // still gives the centre and three corners, all on one point, and five axes with a single
    // weight give the full 5 + 1 vertices.
    const std::vector<Case> cases = {
        {"two axes", 2, 100, {1, 1}, 0},          {"no axes", 0, 100, {}, 0},
        {"negative radius", 3, -1, {1, 1, 1}, 0}, {"NaN radius", 3, nan, {1, 1, 1}, 0},
        {"zero radius", 3, 0, {1, 1, 1}, 4},      {"short weights", 5, 10, {0.5f}, 6},
    };
    for (const Case& c : cases) {
        auto* radar = Add<ui::RadarChart>(c.what);
        // The fields are set directly, as ChangeVertexCount would resize the weights and hide the
        // mismatches under test.
        radar->VertexCount = c.count;
        radar->Radius = c.radius;
        radar->Weights = c.weights;
        const engine::UIMesh& m = Built(radar);
        EXPECT_EQ(m.vertices.size(), c.vertices) << c.what;
        EXPECT_EQ(m.indices.size() % 3, 0u) << c.what;
    }
    // A script's short array: missing weights count as 1, and the array stays as given.
    auto* radar = Add<ui::RadarChart>("short");
    // Four axes are 90 degrees apart, so axis 1 would point right and axis 2 points down. The
    // weight of 0.5 gives 50 on axis 0, and axis 2 has no weight and reaches the full -100.
    radar->VertexCount = 4;
    radar->Weights = {0.5f, nan};
    const engine::UIMesh& m = Built(radar);
    ExpectAt(m.vertices[1], 0, 50, "given weight");
    ExpectAt(m.vertices[2], 0, 0, "NaN weight is 0");
    ExpectAt(m.vertices[3], 0, -100, "missing weight is 1");
    EXPECT_EQ(radar->Weights.size(), 2u);
}

TEST_F(MeshGraphicsTest, VertexCountChangesFitTheWeights) {
    auto* radar = Add<ui::RadarChart>("Radar");
    EXPECT_EQ(radar->Weights, (std::vector<float>{1, 1, 1}));  // when created
    radar->Weights = {0.2f, 0.4f, 0.6f};
    // A new count replaces every weight with 1, including the three that were set. Asking for the
    // count it already has, as the second call does, leaves the weights alone.
    radar->ChangeVertexCount(5);
    EXPECT_EQ(radar->Weights, (std::vector<float>(5, 1.0f)));
    radar->Weights = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f};
    radar->ChangeVertexCount(5);
    EXPECT_EQ(radar->Weights, (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f, 0.5f}));
    EXPECT_EQ(radar->rebuildCount(), 0) << "neither call rebuilds";
    // A negative count ends as 0 with no weights. The huge count is refused before any weights are
    // allocated, so the count stays 0. The two calls log two errors between them.
    radar->ChangeVertexCount(-2);
    EXPECT_EQ(radar->VertexCount, 0);
    EXPECT_TRUE(radar->Weights.empty());
    radar->ChangeVertexCount(1 << 30);
    EXPECT_EQ(radar->VertexCount, 0);
    EXPECT_EQ(log.Count(engine::LogType::Error), 2u);
}

TEST_F(MeshGraphicsTest, ALineDrawerWithoutItsRendererShowsNothingAndIgnoresPoints) {
    auto* drawer = Add<ui::LineDrawer>("Bare");
    // This object has no LineRenderer, so the drawer has nowhere to keep points and both calls
    // must pass without effect.
    drawer->SetPositions(std::vector<Vector3>{{0, 0, 0}, {10, 0, 0}});
    drawer->SetPosition(0, {5, 5, 0});
    EXPECT_TRUE(Built(drawer).vertices.empty());
}

TEST_F(MeshGraphicsTest, ALineDrawerBakesItsSwitchedOffRendererIntoTheCanvas) {
    auto* go = Child("Line", canvasGo, {0, 0}, {200, 200});
    // The renderer is added first because the drawer takes it over when it is added itself: it
    // switches it off and gives it the start colour and width checked below.
    auto* line = go->AddComponent<engine::LineRenderer>();
    auto* drawer = go->AddComponent<ui::LineDrawer>();
    EXPECT_FALSE(line->enabled());
    EXPECT_EQ(line->startColor, (Color{0, 1, 1, 1}));
    EXPECT_EQ(line->startWidth, 5);
    drawer->SetPositions(std::vector<Vector3>{{0, 0, 0}, {100, 0, 0}, {100, 60, 0}});
    EXPECT_EQ(line->positionCount(), 3);
    drawer->SetEndColor({1, 0, 0, 1});
    // A width of 10 puts the two edge vertices 5 to either side of the line. Which side comes
    // first is left open, hence the absolute value below.
    drawer->SetLineWidth(10);
    EXPECT_EQ(line->endColor, Color::red());
    EXPECT_EQ(line->endWidth, 10);
    const engine::UIMesh& m = Built(drawer);
    // Each point gives two vertices, so three points give 6. The two segments between them are a
    // quad each, 2 x 6 = 12 indices.
    ASSERT_EQ(m.vertices.size(), 6u);
    EXPECT_NEAR(std::fabs(m.vertices[0].position.y), 5, 1e-4f);
    EXPECT_EQ(m.vertices[0].color, (engine::Color32{0, 255, 255, 255}));
    EXPECT_EQ(m.vertices[5].color, (engine::Color32{255, 0, 0, 255}));
    EXPECT_EQ(m.indices.size(), 12u);
    EXPECT_TRUE(engine::WriteUIMeshPicture(m, Picture("line")));
    // One point moves on the renderer; the canvas mesh follows at the next rebuild.
    drawer->SetPosition(2, {100, 100, 0});
    EXPECT_EQ(line->GetPosition(2), (Vector3{100, 100, 0}));
    // Vertices 4 and 5 belong to point 2. The last segment now runs straight up, so its end
    // vertices lie at y 100 and differ only in x.
    EXPECT_NEAR(Built(drawer).vertices[4].position.y, 100, 1e-3f);
    // Off every canvas there is nothing to bake for.
    go->transform()->SetParent(nullptr, true);
    EXPECT_TRUE(Built(drawer).vertices.empty());
}

TEST_F(MeshGraphicsTest, ABezierDrawerSetsCountPointsEndingAtDest) {
    auto* go = Child("Curve", canvasGo, {0, 0}, {200, 200});
    auto* line = go->AddComponent<engine::LineRenderer>();
    auto* curve = go->AddComponent<ui::BezierLineDrawer>();
    curve->src = Rt(Child("Src", canvasGo, {0, 0}, {1, 1}));
    curve->ctrl = Rt(Child("Ctrl", canvasGo, {50, 100}, {1, 1}));
    curve->dest = Rt(Child("Dest", canvasGo, {100, 0}, {1, 1}));
    // The points are taken at t = 1/4, 2/4, 3/4 and 1, so the source itself is not among them. At
    // t = 1/4 the curve gives x = 0.375 x 50 + 0.0625 x 100 = 25 and y = 0.375 x 100 = 37.5.
    curve->count = 4;
    curve->CreateBezier();
    const std::vector<Vector3> want{{25, 37.5f, 0}, {50, 50, 0}, {75, 37.5f, 0}, {100, 0, 0}};
    ASSERT_EQ(line->positionCount(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(line->GetPosition(i), want[static_cast<size_t>(i)]) << i;
    // More points only make the saved picture smoother.
    curve->count = 24;
    curve->CreateBezier();
    EXPECT_TRUE(engine::WriteUIMeshPicture(Built(curve), Picture("bezier-line")));
    // Without all three rectangles nothing changes.
    curve->ctrl = nullptr;
    // The new count shows whether the call did anything: the renderer would hold 2 points if it
    // had, and still holds 24.
    curve->count = 2;
    curve->CreateBezier();
    EXPECT_EQ(line->positionCount(), 24);
}

TEST_F(MeshGraphicsTest, ATalentLineRunsThroughTheChildrenInOrder) {
    auto* go = Child("Talents", canvasGo, {0, 0}, {300, 300});
    // The children are in place before the drawer is added, since the points are checked right
    // after AddComponent with no frame in between.
    Child("a", go, {-100, 0}, {10, 10});
    Child("b", go, {0, 80}, {10, 10});
    Child("c", go, {100, 0}, {10, 10});
    auto* line = go->AddComponent<engine::LineRenderer>();
    auto* talents = go->AddComponent<ui::TalentLineDrawer>();
    EXPECT_EQ(line->positions(), (std::vector<Vector3>{{-100, 0, 0}, {0, 80, 0}, {100, 0, 0}}));
    EXPECT_FALSE(line->enabled());
    EXPECT_EQ(line->startWidth, 5);
    const engine::UIMesh& m = Built(talents);
    EXPECT_EQ(m.vertices.size(), 6u);
    EXPECT_TRUE(engine::WriteUIMeshPicture(m, Picture("talent-line")));
}

TEST_F(MeshGraphicsTest, LinesBetweenObjectsFollowThemAfterEveryFrame) {
    auto* a = engine::GameObject::Create("A");
    auto* b = engine::GameObject::Create("B");
    a->transform()->SetPosition({1, 2, 3});
    b->transform()->SetPosition({4, 5, 6});
    auto* host = engine::GameObject::Create("Link");
    auto* line = host->AddComponent<engine::LineRenderer>();
    auto* link = host->AddComponent<ui::LineController>();
    link->source = a->transform();
    link->target = b->transform();
    // The end points are copied during a frame, so a moved object shows up in the line only after
    // the next one.
    Frames(1);
    EXPECT_EQ(line->positions(), (std::vector<Vector3>{{1, 2, 3}, {4, 5, 6}}));
    b->transform()->SetPosition({7, 7, 7});
    Frames(1);
    EXPECT_EQ(line->GetPosition(1), (Vector3{7, 7, 7}));

    auto* groupGo = engine::GameObject::Create("Group");
    auto* l1 = engine::GameObject::Create("L1");
    l1->transform()->SetParent(groupGo->transform());
    auto* r1 = l1->AddComponent<engine::LineRenderer>();
    auto* l2 = engine::GameObject::Create("L2");
    l2->transform()->SetParent(groupGo->transform());
    auto* r2 = l2->AddComponent<engine::LineRenderer>();
    // Switched off on purpose: the group must still find this renderer and move it with the
    // others.
    l2->SetActive(false);
    auto* marker = engine::GameObject::Create("End");
    auto* group = groupGo->AddComponent<ui::LineControllerGroup>();
    group->findType = ui::UIGroupBase::FindType::FromChildren;
    group->source = a->transform();
    group->target = b->transform();
    group->endPoint = marker->transform();
    // The offset is added to both ends: (1, 2, 3) becomes (1, 3, 3) and (7, 7, 7) becomes (7, 8,
    // 7). The end marker is put at the shifted target, not at the target itself.
    group->offset = {0, 1, 0};
    Frames(1);
    ASSERT_EQ(group->lineRenderers.size(), 2u) << "inactive children count";
    EXPECT_EQ(group->sourcePos, (Vector3{1, 3, 3}));
    EXPECT_EQ(r1->positions(), (std::vector<Vector3>{{1, 3, 3}, {7, 8, 7}}));
    EXPECT_EQ(r2->GetPosition(1), (Vector3{7, 8, 7}));
    EXPECT_EQ(marker->transform()->position(), (Vector3{7, 8, 7}));
}

TEST_F(MeshGraphicsTest, TheColourBarWritesTheSpriteRatesAndItsColours) {
    auto* tex = engine::NewAsset<engine::Texture2D>(64, 64);
    auto* img = Add<engine::Image>("Bar");
    // The rect starts at (16, 8) and is 32 x 16 in a 64 x 64 texture, so the rates are 32 / 64 =
    // 0.5 and 16 / 64 = 0.25, and the x offset is 16 / 64 = 0.25. The y offset is measured from
    // the top: (64 - 8 - 16) / 64 = 0.625.
    img->SetSprite(engine::Sprite::Create(tex, {16, 8, 32, 16}));
    auto* mat = engine::NewAsset<engine::Material>("SliderColor");
    auto* host = engine::GameObject::Create("Colours");
    // The object stays inactive until the image and material are set, so the component does not
    // start without them.
    host->SetActive(false);
    auto* bar = host->AddComponent<ui::SliderColor>();
    bar->image = img;
    bar->mat = mat;
    host->SetActive(true);
    Frames(1);
    EXPECT_FLOAT_EQ(mat->GetFloat("_WidthRate"), 0.5f);
    EXPECT_FLOAT_EQ(mat->GetFloat("_HeightRate"), 0.25f);
    EXPECT_FLOAT_EQ(mat->GetFloat("_XOffset"), 0.25f);
    EXPECT_FLOAT_EQ(mat->GetFloat("_YOffset"), 0.625f);  // from the texture's top
    bar->SetColors(std::vector<Color>{Color::red(), Color::green()});
    EXPECT_EQ(mat->GetInt("_ColorCount"), 2);
    EXPECT_EQ(mat->GetVectorArray("_Colors"),
              (std::vector<engine::Vector4>{{1, 0, 0, 1}, {0, 1, 0, 1}}));
    // A fixed seed makes the random colours of the call below the same on each run. That call
    // makes three colours, with red first.
    engine::Random::InitState(7);
    bar->SetColors();
    EXPECT_EQ(mat->GetInt("_ColorCount"), 3);
    const auto colours = mat->GetVectorArray("_Colors");
    ASSERT_EQ(colours.size(), 3u);
    EXPECT_EQ(colours[0], (engine::Vector4{1, 0, 0, 1}));
    EXPECT_NE(colours[1], colours[2]);
    // A refused list must leave the material as it was, so the count is still 3 from the call
    // before.
    bar->SetColors(std::vector<Color>(1024, Color::white()));
    EXPECT_EQ(mat->GetInt("_ColorCount"), 3) << "too many colours are refused";
    EXPECT_EQ(log.Count(engine::LogType::Error), 1u);
}

TEST_F(MeshGraphicsTest, TheSplitBarChangesTheImagesSharedMaterialInPlace) {
    auto* mat = engine::NewAsset<engine::Material>("Split");
    auto* a = Add<engine::RawImage>("A");
    // The controller is never given this image. Reading the values back through it shows that the
    // shared material itself was changed and not a copy made for the first image.
    auto* b = Add<engine::RawImage>("B");
    a->SetMaterial(mat);
    b->SetMaterial(mat);
    auto* split = engine::GameObject::Create("Split")->AddComponent<ui::SplitProgressController>();
    split->SetSplitProgress(0.1f, 0.2f, 0.3f, 0.4f);  // no image yet: nothing
    EXPECT_FALSE(mat->HasProperty("_Split01"));
    split->targetImage = a;
    split->SetSplitProgress(0.1f, 0.2f, 0.3f, 0.4f);
    split->SetSplitColor(Color::red(), Color::green(), Color::blue(), Color::white());
    const char* splits[] = {"_Split01", "_Split02", "_Split03", "_Split04"};
    const char* colours[] = {"_Color01", "_Color02", "_Color03", "_Color04"};
    const Color want[] = {Color::red(), Color::green(), Color::blue(), Color::white()};
    for (int i = 0; i < 4; ++i) {
        // Split i holds 0.1 x (i + 1), so a pair of swapped property names would fail here.
        EXPECT_FLOAT_EQ(b->material()->GetFloat(splits[i]), 0.1f * static_cast<float>(i + 1));
        EXPECT_EQ(b->material()->GetColor(colours[i]), want[i]);
    }
    // An image on the canvas default: refused, so no other graphic changes.
    split->targetImage = Add<engine::RawImage>("Plain");
    split->SetSplitProgress(1, 1, 1, 1);
    EXPECT_FALSE(engine::Canvas::GetDefaultCanvasMaterial().HasProperty("_Split01"));
    EXPECT_EQ(log.Count(engine::LogType::Error), 1u);
}

TEST_F(MeshGraphicsTest, TheRingWritesItsOwnMaterialEveryFrame) {
    auto* shared = engine::NewAsset<engine::Material>("Ring");
    auto* go = engine::GameObject::Create("Ring");
    auto* renderer = go->AddComponent<engine::MeshRenderer>();
    renderer->SetSharedMaterial(shared);
    // The ring is added with its mesh field unset although a renderer sits on the same object: it
    // does not look for one itself.
    auto* ring = go->AddComponent<ui::RingControl>();
    Frames(1);
    EXPECT_FALSE(shared->HasProperty("_Degree")) << "no mesh renderer set: nothing";
    ring->mesh = renderer;
    ring->SetColor(Color::green());
    ring->SetDegree(90);
    // SetColor and SetDegree have run, but the material is written only during a frame.
    EXPECT_FALSE(renderer->material()->HasProperty("_Degree")) << "setters only store";
    Frames(1);
    // The renderer's material is its own copy, so the shared asset never gets the ring's
    // properties. The pointer is kept to see that later frames write to the same copy.
    engine::Material* own = renderer->material();
    EXPECT_EQ(own->GetColor("_Color"), Color::green());
    EXPECT_FLOAT_EQ(own->GetFloat("_Degree"), 90);
    EXPECT_FLOAT_EQ(own->GetFloat("_Size"), 0);  // the default size 1
    ring->SetSize(1.5f);
    Frames(1);
    // The material gets the size minus 1: 1.5 gives 0.5, as the default 1 gave 0.
    EXPECT_FLOAT_EQ(own->GetFloat("_Size"), 0.5f);
    EXPECT_FALSE(shared->HasProperty("_Size"));
}

TEST_F(MeshGraphicsTest, AMeshBeyondWhatAUIMeshHoldsIsRefusedWithAnError) {
    auto* go = Child("Long", canvasGo, {0, 0}, {200, 200});
    go->AddComponent<engine::LineRenderer>();
    auto* drawer = go->AddComponent<ui::LineDrawer>();
    // Two vertices per point would make 80000, too many for one UI mesh. The whole line is refused
    // and not cut short, so the mesh comes out empty.
    std::vector<Vector3> points(40000);
    // The points are spaced 1 apart, so no segment has zero length and the size alone decides the
    // outcome.
    for (size_t i = 0; i < points.size(); ++i) points[i] = {static_cast<float>(i), 0, 0};
    drawer->SetPositions(points);
    EXPECT_TRUE(Built(drawer).vertices.empty());
    EXPECT_TRUE(log.Contains("more than a UI mesh takes"));
}

}  // namespace
}  // namespace corva::testing
