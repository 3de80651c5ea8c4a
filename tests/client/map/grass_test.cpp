// Grass: the patch's device and data checks, its recorded culling dispatch and indirect draw
// (a CPU kernel stands in for the GPU, so the drawn count is what the kernel appended), and
// the lattice path's control-map sampling, thresholds, edge test, area snapping and batches.
// The GPU itself cannot run here: what is checked is what the client hands it.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "client/map/grass.h"
#include "client/map/map_types.h"
#include "engine/nav/nav_mesh.h"
#include "engine/render/graphics.h"
#include "engine/render/mesh.h"
#include "engine/render/render_types.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "support/engine_fixture.h"

namespace corva::testing {
namespace {

using engine::GameObject;
using engine::Vector3;

// Builds two kinds of grass without a GPU and reads back what they hand to the renderer. A patch
// is assembled on an inactive object and then activated, which runs its enable checks; a frame
// dispatches the culling kernel and records an indirect draw. The lattice component turns
// control-map pixels and edge distances into matrices, rebuilt when its dirty flag is set, either
// by a direct call or within a frame. Fields are filled before activation or the first frame, so
// that the components find them in place.
class GrassTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::RegisterRenderTypes();
        RegisterMapTypes();
        engine::Screen::width = 800;
        engine::Screen::height = 600;
        auto* camGo = GameObject::Create("Main Camera");
        camGo->SetTag("MainCamera");
        camera = camGo->AddComponent<engine::Camera>();
        camera->transform()->SetPosition({0, 10, -20});
        mesh = engine::NewAsset<engine::Mesh>("blade");
        const Vector3 v[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
        mesh->SetVertices(v);
        // The sub-meshes differ in length, 3 indices against 6, so the first indirect argument
        // tells which of them was drawn.
        mesh->SetSubMeshCount(2);
        const int t0[] = {0, 2, 1};
        const int t1[] = {2, 3, 1, 0, 2, 1};
        mesh->SetTriangles(t0, 0);
        mesh->SetTriangles(t1, 1);
        // The order of the names sets the kernel index: CSCulling_1 is index 1, the value Patch
        // puts in csIndex and the name the CPU kernel is registered under.
        shader = engine::NewAsset<engine::ComputeShader>(
            "GrassCulling", std::vector<std::string>{"CSCulling_0", "CSCulling_1"});
    }
    // A patch of `name`d positions around `at`, its bounds from a box renderer under it.
    ComputeInstancingGrass* Patch(Vector3 at, const std::string& textureName, int w = 100,
                                  int h = 60) {
        auto* go = GameObject::Create("patch");
        // The object stays inactive until its fields are filled. On an active one the enable
        // checks would run inside AddComponent, with the material still null, as the bare object
        // further down shows.
        go->SetActive(false);
        go->transform()->SetPosition(at);
        auto* box = engine::NewAsset<engine::Mesh>("box");
        const Vector3 v[] = {{-5, 0, -5}, {5, 0, -5}, {-5, 1, 5}, {5, 1, 5}};
        box->SetVertices(v);
        go->AddComponent<engine::MeshFilter>()->SetSharedMesh(box);
        go->AddComponent<engine::MeshRenderer>();
        auto* tex = engine::NewAsset<engine::Texture2D>(w, h);
        tex->SetName(textureName);
        auto* mat = engine::NewAsset<engine::Material>("Grass/Instanced");
        mat->SetTexture("_PositionMap", tex);
        auto* g = go->AddComponent<ComputeInstancingGrass>();
        g->grassMesh = mesh;
        g->grassMaterial = mat;
        g->computeShader = shader;
        g->csIndex = 1;
        go->SetActive(true);
        return g;
    }
    engine::Camera* camera = nullptr;
    engine::Mesh* mesh = nullptr;
    engine::ComputeShader* shader = nullptr;
};

TEST_F(GrassTest, EnableChecksReadTheCountFromTheTextureName) {
    const struct {
        const char* name;
        int count;
        bool enabled;
    } rows[] = {{"grass_pos_4096", 4096, true},
                {"grass", 0, false},
                {"grass_x", 0, false},
                {"grass_-5", 0, false}};
    for (const auto& row : rows) {
        auto* g = Patch({0, 0, 0}, row.name);
        EXPECT_EQ(g->totalCount, row.count) << row.name;
        EXPECT_EQ(g->enabled(), row.enabled) << row.name;
    }
    EXPECT_EQ(log.Count(engine::LogType::Error), 0u);

    auto* bare = GameObject::Create("bare");
    bare->AddComponent<ComputeInstancingGrass>();
    EXPECT_TRUE(log.Contains("grassMaterial can not be null"));
    engine::SystemInfo::supportsComputeShaders = false;
    EXPECT_FALSE(Patch({0, 0, 0}, "g_10")->enabled());
    EXPECT_TRUE(log.Contains("This device no supports compute shader"));
    // Both features are off now and the instancing message must still appear, so missing compute
    // support may not end the checks before instancing has been looked at.
    engine::SystemInfo::supportsInstancing = false;
    EXPECT_FALSE(Patch({0, 0, 0}, "g_10")->enabled());
    EXPECT_TRUE(log.Contains("This device no supports gpu instancing"));
}

TEST_F(GrassTest, OneCulledDispatchAndOneIndirectDrawOfWhatTheKernelAppended) {
    // The CPU kernel appends every third instance, as far as the buffer takes them.
    engine::ComputeShader::RegisterCpuKernel(
        "GrassCulling", "CSCulling_1", [](engine::ComputeShader& cs, int k, int, int, int) {
            auto* out = cs.GetBuffer(k, "cullResultBuffer");
            // For 600 instances this appends 0, 3, and so on up to 597, which is 200 indices, the
            // count expected in the arguments and the draw.
            for (int i = 0; i < cs.GetInt("totalCount"); i += 3)
                out->Append(static_cast<uint32_t>(i));
        });
    auto* g = Patch({0, 0, 0}, "grass_pos_600");
    Frames(1);
    ASSERT_EQ(shader->dispatches().size(), 1u);
    const auto& call = shader->dispatches()[0];
    EXPECT_EQ(call.kernel, 1);
    // The group counts follow the 100 x 60 texture, not the 600 instances. 12.5 and 7.5 are
    // rounded up so the partly filled last column and row are still covered.
    EXPECT_EQ(call.x, 13);  // ceil(100 / 8)
    EXPECT_EQ(call.y, 8);   // ceil(60 / 8)
    EXPECT_EQ(call.z, 1);
    EXPECT_EQ(shader->GetInt("totalCount"), 600);
    EXPECT_EQ(shader->GetInt("posTextureWidth"), 100);
    EXPECT_FLOAT_EQ(shader->GetFloat("maxViewDistance"), 300);
    EXPECT_TRUE(shader->HasValue("matrix_VP") && shader->HasValue("bondSize"));
    EXPECT_EQ(shader->GetTexture(1, "posTexture"), g->positionTexture2D.get());

    const auto& draws = engine::Graphics::draws();
    ASSERT_EQ(draws.size(), 1u);
    const engine::DrawCall& d = draws[0];
    EXPECT_EQ(d.kind, engine::DrawCall::Kind::InstancedIndirect);
    // Index count and start of sub-mesh 0, the copied counter at byte 4.
    EXPECT_EQ(d.args, (std::vector<uint32_t>{3, 200, 0, 0, 0}));
    EXPECT_EQ(d.instanceCount, 200);
    EXPECT_EQ(d.camera.get(), camera);
    EXPECT_FALSE(d.receiveShadows);
    for (const char* name : {"bounds", "matrix_M", "matrix_I_M", "playerPosition"})
        EXPECT_TRUE(d.properties.Has(name)) << name;
    EXPECT_EQ(d.properties.GetBuffer("cullResultBuffer"), g->cullResultBuffer.get());
    EXPECT_EQ(d.properties.GetVector("playerPosition"), (engine::Vector4{0, 0, 0, 0}));

    // Each frame starts from an empty counter.
    Frames(1);
    // Still one draw after the second frame, so the list holds one frame's calls. Without the
    // counter reset the count would have grown to 400.
    ASSERT_EQ(engine::Graphics::draws().size(), 1u);
    EXPECT_EQ(engine::Graphics::draws()[0].instanceCount, 200);
    // Debug mode reads the arguments back and draws for every camera.
    ComputeInstancingGrass::debug = true;
    Frames(1);
    EXPECT_EQ(g->args[1], 200u);
    EXPECT_TRUE(engine::Graphics::draws()[0].forEveryCamera);
    // The flag is static, so leaving it on would change the drawing in later tests.
    ComputeInstancingGrass::debug = false;
}

TEST_F(GrassTest, PatchesOutOfSightIssueNothing) {
    // Seen from the camera at z -20 facing +z, the first spot lies behind it, the second 920
    // ahead, past the view distance of 300, and the third far off to the side.
    const Vector3 spots[] = {{0, 0, -60}, {0, 0, 900}, {2000, 0, 0}};
    for (Vector3 at : spots) Patch(at, "grass_pos_64");
    Frames(2);
    EXPECT_TRUE(shader->dispatches().empty());
    EXPECT_TRUE(engine::Graphics::draws().empty());
}

TEST_F(GrassTest, ARegrownTextureGetsBuffersOfItsSize) {
    auto* g = Patch({0, 0, 0}, "grass_pos_64");
    Frames(1);
    EXPECT_EQ(g->cullResultBuffer->count(), 64);
    g->SetEnabled(false);
    g->positionTexture2D->SetName("grass_pos_5000");
    g->SetEnabled(true);
    EXPECT_EQ(g->cullResultBuffer->count(), 5000);
    // The shader has to be bound to the new buffer as well, or the kernel would go on appending to
    // the one made for 64.
    EXPECT_EQ(shader->GetBuffer(1, "cullResultBuffer"), g->cullResultBuffer.get());
}

class LatticeTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::RegisterRenderTypes();
        RegisterMapTypes();
        go = GameObject::Create("grass");
        go->SetActive(false);
        grass = go->AddComponent<MapInstanceGrass>();
        // A 4 x 4 control map; the raw data is read from its end.
        map = engine::NewAsset<engine::Texture2D>(4, 4, engine::TextureFormat::R8);
        grass->controlMap = map;
        grass->mapSize = {4, 4};
        grass->drawArea = {0, 0, 4, 4};
        // Takes the place of the navigation mesh. It looks up edgeAt at the time of the query, so
        // a test may replace that function after SetUp; true reports that an edge was found.
        grass->closestEdge = [this](Vector3 p, float& d) {
            d = edgeAt(p);
            return true;
        };
        go->SetActive(true);
    }
    // Control value `c` at map pixel (x, y).
    void Pixel(int x, int y, uint8_t c) { map->SetPixel(x, y, {c, 0, 0, 255}); }
    std::function<float(Vector3)> edgeAt = [](Vector3) { return 10.0f; };
    GameObject* go = nullptr;
    MapInstanceGrass* grass = nullptr;
    engine::Texture2D* map = nullptr;
};

TEST_F(LatticeTest, ThresholdsPickTheKindAndTheScale) {
    // The lattice point at (x, z) reads pixel (3 - x, 3 - z): the map is turned by 180 degrees.
    const struct {
        uint8_t c;
        int kind;
        float scale;
    } rows[] = {{127, 0, 0}, {128, 1, 0.5f}, {184, 1, 0.75f}, {240, 2, 0.5f}, {255, 2, 1}};
    // The expected scales run from 0.5 to 1 within each band: 184 lies halfway from 128 to 240,
    // (184 - 128) / 112 = 0.5, giving 0.75, and 255 is the top of the second band, giving 1.
    for (const auto& row : rows) {
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) Pixel(x, y, 0);
        // Pixel (3, 2) belongs to lattice point (0, 1), whose cell centre is (0.5, 0, 1.5), the
        // position expected below.
        Pixel(3, 2, row.c);
        grass->dirty = true;
        grass->Start();
        grass->UpdateGrassPositions();
        const auto& first = grass->grass1Matrixs;
        const auto& second = grass->grass2Matrixs;
        EXPECT_EQ(first.size(), row.kind == 1 ? 1u : 0u) << int(row.c);
        EXPECT_EQ(second.size(), row.kind == 2 ? 1u : 0u) << int(row.c);
        if (row.kind == 0) continue;
        const auto& m = row.kind == 1 ? first[0] : second[0];
        EXPECT_EQ(m.GetPosition(), (Vector3{0.5f, 0, 1.5f})) << int(row.c);
        EXPECT_NEAR(m.lossyScale().x, row.scale, 1e-5f) << int(row.c);
    }
}

TEST_F(LatticeTest, PointsAtTheEdgeDistanceOrNearerGetNoGrass) {
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) Pixel(x, y, 200);
    grass->Start();
    // Columns at x 0.5 and 1.5 get exactly the limit and are dropped; 2.5 and 3.5 lie above it,
    // leaving 2 columns of 4 points, 8 in all.
    edgeAt = [](Vector3 p) { return p.x < 2 ? 1.0f : 1.5f; };  // distanceToEdge is 1
    grass->dirty = true;
    grass->UpdateGrassPositions();
    EXPECT_EQ(grass->grass1Matrixs.size(), 8u);
    for (const auto& m : grass->grass1Matrixs) EXPECT_GT(m.GetPosition().x, 2);
}

TEST_F(LatticeTest, DrawAreaSnapsToTheLatticeAndBadStepsAreRefused) {
    grass->dirty = false;
    // The lower corner drops to a whole step, 10.7 to 10 and 3.2 to 3. The last two arguments are
    // the far corner, not a width and height.
    grass->SetDrawArea(10.7f, 3.2f, 20, 8);
    EXPECT_EQ(grass->drawArea, engine::Rect::MinMaxRect(10, 3, 20, 8));
    EXPECT_TRUE(grass->dirty);
    grass->dirty = false;
    grass->SetDrawArea(10.7f, 3.2f, 20, 8);
    EXPECT_FALSE(grass->dirty);
    // A step of 0 would loop for ever; one far too small would stall the frame.
    grass->drawStep = {0, 1};
    grass->SetDrawArea(0, 0, 5, 5);
    EXPECT_TRUE(log.Contains("the draw step must be above 0"));
    grass->dirty = true;
    grass->UpdateGrassPositions();
    // The flag is cleared even though nothing was built; otherwise the refusal would be repeated
    // on the following updates.
    EXPECT_FALSE(grass->dirty);
    grass->drawStep = {0.001f, 0.001f};
    // 50 / 0.001 is 50000 steps along each axis, 2.5 billion points, more than a signed 32-bit
    // integer can count.
    grass->drawArea = {0, 0, 50, 50};
    grass->dirty = true;
    grass->UpdateGrassPositions();
    EXPECT_TRUE(log.Contains("lattice points are more than"));
    EXPECT_TRUE(grass->grass1Matrixs.empty());
}

TEST_F(LatticeTest, LargeKindsAreDrawnInBatchesTheDeviceTakes) {
    auto* big = engine::NewAsset<engine::Texture2D>(1, 1, engine::TextureFormat::R8);
    big->SetPixel(0, 0, {150, 0, 0, 255});
    grass->controlMap = big;
    grass->mapSize = {50, 50};
    grass->drawArea = {0, 0, 50, 50};
    grass->Start();
    grass->dirty = true;
    Frames(2);  // built in the late step, drawn from the next frame on
    ASSERT_EQ(grass->grass1Matrixs.size(), 2500u);
    const auto& draws = engine::Graphics::draws();
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[0].instanceCount, 1023);
    EXPECT_EQ(draws[1].instanceCount, 1023);
    EXPECT_EQ(draws[2].instanceCount, 454);
    EXPECT_EQ(log.Count(engine::LogType::Error), 0u);
}

TEST_F(LatticeTest, TheNavigationMeshDecidesTheEdgeByDefault) {
    engine::NavMeshBuildSource s;
    s.vertices = {{0, 0, 0}, {20, 0, 0}, {20, 0, 20}, {0, 0, 20}};
    s.triangles = {0, 2, 1, 0, 3, 2};
    engine::NavMesh::AddNavMeshData(engine::NavMeshData::Build(s));
    // A new component is used because the fixture's own has its edge test replaced. It is created
    // active, so its fields must be filled before the first frame runs.
    auto* fresh = GameObject::Create("fresh")->AddComponent<MapInstanceGrass>();
    auto* full = engine::NewAsset<engine::Texture2D>(1, 1, engine::TextureFormat::R8);
    full->SetPixel(0, 0, {150, 0, 0, 255});
    fresh->controlMap = full;
    fresh->mapSize = {20, 20};
    fresh->drawArea = {0, 0, 20, 20};
    fresh->distanceToEdge = 3;
    Frames(2);
    // Only points well inside the floor: none within 3 of its border.
    ASSERT_FALSE(fresh->grass1Matrixs.empty());
    EXPECT_LT(fresh->grass1Matrixs.size(), 400u);
    for (const auto& m : fresh->grass1Matrixs) {
        const Vector3 p = m.GetPosition();
        // Points sit at half units, so with a distance of 3 the outermost candidates are 3.5 from
        // the border and 2.5 must already be refused.
        EXPECT_GT(std::min({p.x, p.z, 20 - p.x, 20 - p.z}), 2.5f) << p;
    }
}

}  // namespace
}  // namespace corva::testing
