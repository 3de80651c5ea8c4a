// Meshes made at run time, their filter and renderer bounds, and texture writes.

#include <gtest/gtest.h>

#include <vector>

#include "engine/render/mesh.h"
#include "engine/render/picture.h"
#include "engine/render/renderer.h"
#include "engine/render/texture2d.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "support/engine_fixture.h"

namespace engine {
namespace {

// The log that the first test searches comes from the base fixture.
class MeshTest : public corva::testing::EngineTest {};

// A setter that refuses its input returns false and changes nothing, so the vertices, triangles
// and bounds set first must survive the whole row of bad calls.
TEST_F(MeshTest, FaultyGeometryIsRefusedAndTheMeshKept) {
    auto* m = NewAsset<Mesh>();
    const std::vector<Vector3> tri = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    ASSERT_TRUE(m->SetVertices(tri));
    ASSERT_TRUE(m->SetTriangles(std::vector<int>{0, 2, 1}, 0));
    struct Case {
        const char* what;
        bool ok;
    };
    // The calls run here, in order, while the array is built; the loop below only reads their
    // results. They share one mesh, so a bad call that got through would also disturb the cases
    // after it.
    const Case cases[] = {
        {"index past the vertices", m->SetTriangles(std::vector<int>{0, 1, 3}, 0)},
        {"not whole triangles", m->SetTriangles(std::vector<int>{0, 1}, 0)},
        {"no such sub-mesh", m->SetTriangles(std::vector<int>{0, 1, 2}, 1)},
        {"uvs of another count", m->SetUVs(0, std::vector<Vector2>{{0, 0}})},
        {"colours of another count", m->SetColors(std::vector<Color>{Color::red()})},
        {"fewer vertices than the triangles use", m->SetVertices(std::vector<Vector3>{{0, 0, 0}})},
    };
    for (const auto& c : cases) EXPECT_FALSE(c.ok) << c.what;
    EXPECT_EQ(m->vertexCount(), 3);
    EXPECT_EQ(m->triangles(), (std::vector<int>{0, 2, 1}));
    // With 3 vertices the valid indices are 0 to 2.
    EXPECT_TRUE(log.Contains("Mesh: triangle index 3 out of 3 vertices"));
    EXPECT_EQ(m->bounds().size(), (Vector3{1, 0, 1}));

    // A 16-bit index reaches 65536 vertices at most, so 70000 need the 32-bit format, and the
    // format cannot go back while they are there.
    std::vector<Vector3> many(70000, Vector3{});
    EXPECT_FALSE(m->SetVertices(many));  // 16-bit indices
    ASSERT_TRUE(m->SetIndexFormat(IndexFormat::UInt32));
    EXPECT_TRUE(m->SetVertices(many));
    EXPECT_FALSE(m->SetIndexFormat(IndexFormat::UInt16));
}

// Reading mesh() gives the filter its own copy and later reads return that same copy, while the
// shared mesh stays a separate object.
TEST_F(MeshTest, FilterCopiesOnFirstUseAndRendererBoundsFollowTheTransform) {
    auto* shared = NewAsset<Mesh>();
    shared->SetVertices(std::vector<Vector3>{{-1, 0, -2}, {1, 0, 2}});
    auto* go = GameObject::Create("m");
    auto* filter = go->AddComponent<MeshFilter>();
    auto* renderer = go->AddComponent<MeshRenderer>();
    filter->SetSharedMesh(shared);
    go->transform()->SetPosition({10, 0, 0});
    go->transform()->SetLocalScale({2, 1, 1});
    // The mesh spans 2 x 0 x 4 around its origin. Scale doubles x to 4, and the position moves the
    // centre to x = 10.
    const Bounds b = renderer->bounds();
    EXPECT_EQ(b.center, (Vector3{10, 0, 0}));
    EXPECT_EQ(b.size(), (Vector3{4, 0, 4}));
    Mesh* own = filter->mesh();
    EXPECT_NE(own, shared);
    EXPECT_EQ(filter->mesh(), own);
    EXPECT_EQ(own->vertexCount(), 2);
    // The order is held to the signed 16-bit range, so -40000 stops at -32768.
    renderer->SetSortingOrder(-40000);
    EXPECT_EQ(renderer->sortingOrder(), -32768);
    DestroyImmediate(go);
    EXPECT_FALSE(Ref<Mesh>(own));  // the copy goes with its filter
}

// Writes change the texture's own pixels; uploaded() is a separate copy that only follows on
// Apply.
TEST_F(MeshTest, TexturePixelWritesUseThePrefixAndUploadOnApply) {
    Texture2D t(2, 1, TextureFormat::ARGB32, false, true);
    const std::vector<Color> colours = {{0.2f, 0.4f, 0.6f, 1}, {1, 0, 0, 0.5f}, {0, 1, 0, 1}};
    ASSERT_TRUE(t.SetPixels(colours));  // longer than needed: the first two
    EXPECT_EQ(t.GetPixel(0, 0), (Color32{51, 102, 153, 255}));
    EXPECT_EQ(t.GetPixel(1, 0), (Color32{255, 0, 0, 128}));
    // Raw data follows the ARGB32 format, alpha first: 0.2, 0.4 and 0.6 become 51, 102 and 153
    // behind their 255, and an alpha of 0.5 is 127.5, rounded to 128.
    EXPECT_EQ(t.GetRawTextureData(), (std::vector<uint8_t>{255, 51, 102, 153, 128, 255, 0, 0}));
    EXPECT_FALSE(t.SetPixels(std::vector<Color>{Color::red()}));
    EXPECT_EQ(t.applyCount(), 0);
    EXPECT_TRUE(t.uploaded().empty());
    t.Apply();
    EXPECT_EQ(t.applyCount(), 1);
    EXPECT_EQ(t.uploaded().size(), 8u);
    t.SetPixel(0, 0, {1, 2, 3, 4});
    // The uploaded bytes start with red, unlike the raw data above, so index 0 is the 51 of the
    // first SetPixels and not the 1 just written.
    EXPECT_EQ(t.uploaded()[0], 51);  // the shaders see the last upload
    EXPECT_FALSE(t.mipChain());
    EXPECT_TRUE(t.linear());
}

TEST_F(MeshTest, PicturesKeepTheirTopRowOnTop) {
    Picture pic(2, 2, {0, 0, 0, 255});
    pic.Set(0, 0, {255, 0, 0, 255});  // top left
    std::vector<uint8_t> png = pic.EncodeToPNG();
    Texture2D t;
    ASSERT_TRUE(t.LoadImage(png));
    EXPECT_EQ(t.GetPixel(0, 1), (Color32{255, 0, 0, 255}));  // textures count rows from the bottom
    // A texture shown as a picture: row 0 at the bottom.
    Texture2D src(1, 2);
    // Pictures count rows from the top, so the texture's row 0 has to come out as row 1 of a
    // picture two rows high.
    src.SetPixel(0, 0, {0, 255, 0, 255});
    const Picture shown = Picture::FromTexture(src, 1);
    EXPECT_EQ(shown.Get(0, 1), (Color32{0, 255, 0, 255}));
}

}  // namespace
}  // namespace engine
