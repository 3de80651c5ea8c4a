// The city grid mesh (cells to quads, the size check and its error text), the sector's
// material feed, the editor-drawing records read from a template, the scripts' calls through
// a real VM, and a picture of a grid with a sector and zone markers for a person to look at.

#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "client/map/grid_overlays.h"
#include "client/map/map_picture.h"
#include "client/map/map_types.h"
#include "client/scripting/engine_bindings.h"
#include "client/ui/ui_types.h"
#include "engine/assets/asset.h"
#include "engine/assets/template_fields.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/render_types.h"
#include "engine/render/renderer.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "lua/binder.h"
#include "support/engine_fixture.h"

namespace corva::testing {
namespace {

using engine::GameObject;
using engine::Vector3;

// Checks map overlays through the data they produce: a city grid's mesh and placement, a sector's
// material value, and records for editor drawing. City supplies a child object that
// GridMeshRenderer::Create fits with a renderer, fills from a flat cell list and places relative
// to its parent. A later Init replaces the mesh or, when size and cells disagree, leaves it alone.
// The sector is driven by frames, the records by a template reader or their own setters, and the
// last two tests reach the grid from Lua and draw it into a picture.
class GridOverlayTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::RegisterRenderTypes();
        RegisterMapTypes();
    }
    GameObject* City() {
        auto* parent = GameObject::Create("City");
        auto* go = GameObject::Create("Grid");
        go->transform()->SetParent(parent->transform(), false);
        return go;
    }
};

TEST_F(GridOverlayTest, MarkedCellsBecomeQuadsCentredOnTheParent) {
    // The cells run along x first, index = z * 3 + x, and a value other than 0 marks one. Indices
    // 0, 4 and 5 are cells (0, 0), (1, 1) and (2, 1), so with 10 x 5 cells their first corners are
    // (0, 0), (10, 5) and (20, 5).
    auto* grid = GridMeshRenderer::Create(City(), {3, 0, 2}, {10, 0, 5}, {1, 0, 0, 0, 2, 1});
    ASSERT_NE(grid, nullptr);
    // Half the grid's extent back on each axis, 3 * 10 / 2 = 15 and 2 * 5 / 2 = 5, so its middle
    // falls on the parent.
    EXPECT_TRUE(grid->transform()->localPosition().Equals({-15, 0.005f, -5}));
    const engine::Mesh* mesh = grid->mesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->name(), "grid");
    EXPECT_EQ(grid->gameObject()->GetComponent<engine::MeshFilter>()->sharedMesh(), mesh);
    const auto v = mesh->vertices();
    ASSERT_EQ(v.size(), 12u);
    // First corner of each quad, then its four corners in order.
    const Vector3 firsts[] = {{0, 0, 0}, {10, 0, 5}, {20, 0, 5}};
    for (int q = 0; q < 3; ++q) {
        const Vector3 p = firsts[q];
        EXPECT_TRUE(v[4 * q].Equals(p)) << q;
        EXPECT_TRUE(v[4 * q + 1].Equals(p + Vector3{10, 0, 0})) << q;
        EXPECT_TRUE(v[4 * q + 2].Equals(p + Vector3{0, 0, 5})) << q;
        EXPECT_TRUE(v[4 * q + 3].Equals(p + Vector3{10, 0, 5})) << q;
    }
    const auto t = mesh->GetTriangles(0);
    ASSERT_EQ(t.size(), 18u);
    // The second quad repeats the first one's pattern with 4 added, as corners are not shared
    // between cells. Seen from above with x right and z up, both triangles run clockwise.
    EXPECT_EQ(std::vector<int>(t.begin(), t.begin() + 12),
              (std::vector<int>{2, 1, 0, 2, 3, 1, 6, 5, 4, 6, 7, 5}));
    ASSERT_EQ(mesh->uv().size(), 12u);
    EXPECT_EQ(mesh->uv()[3], (engine::Vector2{1, 1}));

    // The same object keeps its renderer; only zeros give an empty mesh, still "grid".
    EXPECT_EQ(GridMeshRenderer::Create(grid->gameObject(), {2, 0, 1}, {1, 0, 1}, {0, 0}), grid);
    EXPECT_EQ(grid->mesh()->vertexCount(), 0);
    EXPECT_EQ(grid->mesh()->name(), "grid");
    EXPECT_EQ(GridMeshRenderer::Create(nullptr, {1, 0, 1}, {1, 0, 1}, {1}), nullptr);
}

TEST_F(GridOverlayTest, ASizeThatDoesNotMatchTheCellsIsLoggedAndChangesNothing) {
    auto* grid = GridMeshRenderer::Create(City(), {2, 0, 2}, {1, 0, 1}, {1, 1, 1, 1});
    const Vector3 placed = grid->transform()->localPosition();
    // Both the product and the sides have to be tested. Cut to whole numbers, 2.5 * 2 would pass
    // as 2 * 2 = 4; and 2.5 * 4 = 10 or -2 * -2 = 4 match the count although the sides make no
    // grid.
    struct Case {
        Vector3 size;
        size_t cells;
        const char* line;
    } cases[] = {
        {{3, 0, 4}, 10, "city size wrong!!3*4!=10"},
        {{2.5f, 0, 2}, 4, "city size wrong!!2.5*2!=4"},
        // Products that match but sides that are not whole cells.
        {{2.5f, 0, 4}, 10, "city size wrong!!2.5*4!=10"},
        {{0.5f, 0, 2}, 1, "city size wrong!!0.5*2!=1"},
        {{-2, 0, -2}, 4, "city size wrong!!-2*-2!=4"},
    };
    for (const auto& c : cases) {
        log.Clear();
        // The cell size of 7 differs from the first grid's 1, so if a refused call still moved the
        // object, the position check would show it.
        grid->Init(c.size, {7, 0, 7}, std::vector<int>(c.cells, 1));
        EXPECT_TRUE(log.Contains(c.line))
            << ::testing::PrintToString(log.Messages(engine::LogType::Error));
        EXPECT_EQ(grid->sizeX(), 2);
        EXPECT_EQ(grid->mesh()->vertexCount(), 16);
        EXPECT_TRUE(grid->transform()->localPosition().Equals(placed));
    }
}

TEST_F(GridOverlayTest, TheSectorFeedsItsAngleToTheFirstRendererBelowIt) {
    auto* root = GameObject::Create("Sector");
    auto* child = GameObject::Create("Fan");
    child->transform()->SetParent(root->transform(), false);
    auto* shared = engine::NewAsset<engine::Material>("Map/Sector");
    child->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(shared);
    auto* sector = root->AddComponent<SectorControl>();
    // With no renderer below it, this one must get through the frame and end with a null material.
    auto* lonely = GameObject::Create("Lonely")->AddComponent<SectorControl>();
    lonely->degree = 10;
    sector->degree = 45;
    Frames(1);
    ASSERT_NE(sector->material(), nullptr);
    EXPECT_NE(sector->material(), shared) << "the renderer's own instance";
    EXPECT_EQ(sector->material()->GetFloat("_Degree"), 45.0f);
    // A plain field write is enough; the following frame carries it to the material.
    sector->degree = 120;
    Frames(1);
    EXPECT_EQ(sector->material()->GetFloat("_Degree"), 120.0f);
    EXPECT_EQ(shared->GetFloat("_Degree"), 0.0f);
    EXPECT_EQ(lonely->material(), nullptr);
}

TEST_F(GridOverlayTest, EditorRecordsKeepWhatTheyAreGiven) {
    auto* go = GameObject::Create("Records");
    auto read = [&](engine::Component* c, const char* fields) {
        const auto* reader = engine::TemplateFields::Find(c->TypeName());
        // The assertion leaves the lambda, not the test, so the lambda has to return void.
        ASSERT_NE(reader, nullptr);
        engine::TemplateContext ctx(nullptr);
        (*reader)(*c, nlohmann::json::parse(fields), ctx);
    };
    auto* zones = go->AddComponent<GameZoneRenderer>();
    read(zones, R"({"zoneList": [{"name": "north", "points": [[0, 0, 0], [1, 0, 1]],
                                  "color": [0, 1, 0, 1]}]})");
    ASSERT_EQ(zones->zoneList.size(), 1u);
    EXPECT_EQ(zones->zoneList[0].points.size(), 2u);
    std::vector<Vector3> points{{5, 0, 5}};
    zones->AddZoneInfo("south", points, {1, 0, 0, 1});
    points.clear();
    EXPECT_EQ(zones->zoneList[1].points.size(), 1u) << "a copy of the points";
    zones->Clear();
    EXPECT_TRUE(zones->zoneList.empty());

    auto* alliance = go->AddComponent<AllianceGridRenderer>();
    EXPECT_EQ(alliance->mapRect, (engine::RectInt{0, 0, 40, 40}));
    read(alliance, R"({"mapGridSize": 32, "mapRect": [1, 2, 3, 4], "enable": false})");
    EXPECT_EQ(alliance->mapGridSize, 32);
    EXPECT_EQ(alliance->mapRect, (engine::RectInt{1, 2, 3, 4}));
    EXPECT_FALSE(alliance->enable);
    // Sets gridSize; mapGridSize, read as 32 above, is a separate field.
    alliance->SetRect({5, 6, 7, 8}, 4);
    EXPECT_EQ(alliance->gridSize, 4);

    auto* polygons = go->AddComponent<PolygonRenderer>();
    polygons->AddPolygon({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}});
    EXPECT_EQ(polygons->m_polygonList.size(), 1u);
    polygons->ClearPolygons();
    EXPECT_TRUE(polygons->m_polygonList.empty());
    auto* rect = go->AddComponent<RectRenderer>();
    rect->SetRect({1, 2, 3, 4});
    EXPECT_EQ(rect->m_rect, (engine::Rect{1, 2, 3, 4}));
    auto* editor = go->AddComponent<EditorGridRenderer>();
    read(editor, R"({"gridSize": 8})");
    EXPECT_EQ(editor->gridSize, 8);
    // Missing from the template text, so it keeps its default.
    EXPECT_EQ(editor->gridCount, 10);
}

TEST_F(GridOverlayTest, ScriptsBuildAGridAndTurnASector) {
    {
        lua::State state;
        lua::Module m(state);
        BindEngine(m);
        ui::BindUi(m);  // the map's markers derive from UI images
        BindMap(m);
        // The script builds 2 x 2 cells and then refits the same object to 1 x 2 with both cells
        // marked, which gives the 2 * 4 = 8 vertices read after the VM is gone.
        const auto r = state.DoString(R"(
            local city = GameObject("City")
            local grid = GridMeshRenderer.Create(city, Vector3(2, 0, 2), Vector3(4, 0, 4),
                                                 {1, 0, 0, 1})
            assert(grid ~= nil)
            grid:Init(Vector3(1, 0, 2), Vector3(4, 0, 4), {1, 1})
            local sector = GameObject("Sector"):AddComponent("SectorControl")
            sector.degree = 30
            assert(sector.degree == 30)
        )",
                                      "overlays.lua");
        ASSERT_TRUE(r.ok()) << r.Text();
    }
    // The state was destroyed at the end of the block; the object belongs to the scene and can
    // still be found by name.
    auto* grid = GameObject::Find("City")->GetComponent<GridMeshRenderer>();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->sizeZ(), 2);
    EXPECT_EQ(grid->mesh()->vertexCount(), 8);
}

// A top-down picture: the grid's quads, a 60-degree sector from the grid's centre and the
// zone markers, written under artifacts/map/.
TEST_F(GridOverlayTest, APictureOfAGridWithASectorAndMarkers) {
    std::vector<int> cells(12 * 8, 0);
    // A scattered pattern: 20 multiples of 5 and 14 of 7, less the 3 counted twice, mark 31 of the
    // 96 cells.
    for (size_t i = 0; i < cells.size(); ++i) cells[i] = (i % 5 == 0 || i % 7 == 0) ? 1 : 0;
    auto* grid = GridMeshRenderer::Create(City(), {12, 0, 8}, {16, 0, 16}, cells);
    const engine::Vector3 origin = grid->transform()->localPosition();
    // The vertices are relative to the grid object, so a copy is shifted by its position to lie in
    // the same space as the outlines. The grid's own mesh stays as it was.
    engine::Mesh placed(*grid->mesh());
    std::vector<Vector3> moved;
    for (const auto& p : placed.vertices()) moved.push_back(p + origin);
    placed.SetVertices(moved);
    std::vector<std::vector<Vector3>> outlines;
    const float radius = 60, degree = 60;
    std::vector<Vector3> fan{{0, 0, 0}};
    for (int k = 0; k <= 12; ++k) {
        // The angles run from 90 - 30 = 60 to 120 degrees in 12 steps of 5, so the fan opens
        // around +z.
        const float a = (90 - degree / 2 + degree * k / 12.0f) * 3.14159265f / 180;
        fan.push_back({radius * std::cos(a), 0, radius * std::sin(a)});
    }
    outlines.push_back(fan);
    auto* zones = grid->gameObject()->AddComponent<GameZoneRenderer>();
    zones->AddZoneInfo("camp", {{-80, 0, -50}, {-60, 0, -50}, {-60, 0, -30}}, {0, 0, 1, 1});
    for (const auto& z : zones->zoneList) outlines.push_back(z.points);
    const auto picture = TerritoryPicture(placed, outlines, 2, 16);
    EXPECT_GT(picture.width(), 0);
    EXPECT_TRUE(
        WritePicture(std::string(CORVA_BINARY_DIR) + "/artifacts/map/grid_overlay.png", picture));
}

}  // namespace
}  // namespace corva::testing
