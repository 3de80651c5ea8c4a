// Vertex streams of the image kinds, the vertex helper, and rebuilds through the canvas.
#include "engine/render/sprite.h"
#include "engine/render/texture2d.h"
#include "engine/ui/ui_fixture.h"
#include "engine/ui/vertex_helper.h"

namespace corva::testing {
namespace {

using engine::Color32;
using engine::Rect;
using engine::Vector2;
using engine::Vector4;
using engine::VertexHelper;
namespace mesh = engine::image_mesh;

// Runs the mesh builders on small rectangles and compares the positions, UVs and counts they write
// into a VertexHelper. Rectangular pieces take four vertices in the order bottom-left, top-left,
// top-right, bottom-right, so vertex n belongs to piece n / 4 and the expected indices below
// follow from that. Radial fills are the exception and start with their pivot. The last test goes
// through the canvas instead, where a frame rebuilds a dirty image and passes its mesh through the
// modifiers.
const Color32 kWhite{255, 255, 255, 255};

// Drops z so that the results compare directly with 2D corners.
std::vector<Vector2> Positions(const VertexHelper& vh) {
    std::vector<Vector2> out;
    for (const auto& v : vh.vertices()) out.push_back({v.position.x, v.position.y});
    return out;
}

TEST(VertexHelperTest, StreamsQuadsAndTriangles) {
    VertexHelper vh;
    std::array<engine::UIVertex, 4> quad{};
    // Each vertex carries its own index as x, so a position read back later tells which vertex it
    // came from.
    for (int i = 0; i < 4; ++i) quad[static_cast<size_t>(i)].position = {float(i), 0, 0};
    vh.AddUIVertexQuad(quad);
    EXPECT_EQ(std::vector<int>(vh.indices().begin(), vh.indices().end()),
              (std::vector<int>{0, 1, 2, 2, 3, 0}));
    std::vector<engine::UIVertex> stream;
    vh.GetUIVertexStream(stream);
    ASSERT_EQ(stream.size(), 6u);
    // The fourth index of the quad is 2, so the expanded stream repeats vertex 2 here.
    EXPECT_EQ(stream[3].position.x, 2);
    VertexHelper copy;
    // A triangle stream is taken as it comes: six vertices go in and six are kept, without merging
    // the two shared corners back into a quad.
    copy.AddUIVertexTriangleStream(stream);
    EXPECT_EQ(copy.currentVertCount(), 6);
    EXPECT_EQ(copy.currentIndexCount(), 6);
    const int idx[] = {0, 1, 2};
    copy.AddUIVertexStream(std::span(quad.data(), 3), idx);
    // Incoming indices count from the added vertices and are shifted by those already present: 6 +
    // 2 = 8.
    EXPECT_EQ(copy.indices().back(), 8);
    engine::LogCapture log;
    // Vertex 99 doesn't exist, so the triangle is refused with a log message and the index count
    // stays at 6 + 3 = 9.
    copy.AddTriangle(0, 1, 99);
    EXPECT_EQ(copy.currentIndexCount(), 9);
    EXPECT_TRUE(log.Contains("names a missing vertex"));
    engine::UIVertex v;
    // This fills a separate vertex; the new colour reaches the helper through SetUIVertex.
    copy.PopulateUIVertex(v, 2);
    v.color = {1, 2, 3, 4};
    copy.SetUIVertex(v, 2);
    engine::UIMesh out;
    copy.FillMesh(out);
    EXPECT_EQ(out.vertices[2].color, (Color32{1, 2, 3, 4}));
}

TEST(ImageMeshTest, SlicedIsANineCellGridAndShrinksBordersThatDoNotFit) {
    VertexHelper vh;
    // The border reads left, bottom, right, top. Columns are cut at x 10 and 100 - 30 = 70, rows
    // at y 20 and 50 - 10 = 40, giving nine cells of four vertices and six indices.
    mesh::Sliced(vh, {0, 0, 100, 50}, kWhite, {10, 20, 30, 10}, {0, 0, 1, 1},
                 {0.1f, 0.2f, 0.7f, 0.9f}, true);
    ASSERT_EQ(vh.currentVertCount(), 36);
    EXPECT_EQ(vh.currentIndexCount(), 54);
    // Cell (0,0) then (0,1): columns first by x, rows by y.
    const auto p = Positions(vh);
    EXPECT_EQ(p[0], (Vector2{0, 0}));
    EXPECT_EQ(p[2], (Vector2{10, 20}));
    EXPECT_EQ(p[4], (Vector2{0, 20}));
    EXPECT_EQ(p[6], (Vector2{10, 40}));
    EXPECT_EQ(p[34], (Vector2{100, 50}));
    EXPECT_EQ(vh.vertices()[2].uv0, (Vector4{0.1f, 0.2f, 0, 0}));
    EXPECT_EQ(vh.vertices()[34].uv0, (Vector4{1, 1, 0, 0}));

    // 40 + 40 across a 60-wide rectangle: both scale by 0.75; 20 + 20 across 10 by 0.25.
    EXPECT_EQ(mesh::FitBorder({40, 20, 40, 20}, {60, 10}), (Vector4{30, 5, 30, 5}));
    // A rectangle without size shrinks its borders to nothing. The next case has no border either,
    // where size over border sum would be 0 / 0 and must still come out as zero.
    EXPECT_EQ(mesh::FitBorder({40, 20, 40, 20}, {0, 0}), (Vector4{0, 0, 0, 0}));
    EXPECT_EQ(mesh::FitBorder({0, 0, 0, 0}, {0, 0}), (Vector4{0, 0, 0, 0}));

    VertexHelper hollow;
    mesh::Sliced(hollow, {0, 0, 100, 50}, kWhite, {10, 10, 10, 10}, {0, 0, 1, 1}, {0, 0, 1, 1},
                 false);
    // Leaving out the centre cell gives 8 * 4 vertices.
    EXPECT_EQ(hollow.currentVertCount(), 32);
}

TEST(ImageMeshTest, TiledCutsTheLastTileAndItsUvs) {
    VertexHelper vh;
    // Tiles of 10 across a width of 25 give 10, 10 and 5. The third starts at vertex 8 and shows
    // half of its texture, so its right edge has u = 5 / 10.
    mesh::Tiled(vh, {0, 0, 25, 10}, kWhite, {}, {0, 0, 1, 1}, {0, 0, 1, 1}, {10, 10}, true);
    ASSERT_EQ(vh.currentVertCount(), 12);  // 3 tiles
    const auto p = Positions(vh);
    EXPECT_EQ(p[8], (Vector2{20, 0}));
    EXPECT_EQ(p[10], (Vector2{25, 10}));
    EXPECT_NEAR(vh.vertices()[10].uv0.x, 0.5f, 1e-6f);
    // A zero tile size is one tile, not a division by zero.
    VertexHelper one;
    mesh::Tiled(one, {0, 0, 25, 10}, kWhite, {}, {0, 0, 1, 1}, {0, 0, 1, 1}, {0, 0}, true);
    EXPECT_EQ(one.currentVertCount(), 4);
}

// Each case fills a 100x100 square. Origin 1 starts a horizontal fill at the right edge and a
// vertical one at the top; radial cases list the pivot first, then points along the outline.
TEST(ImageMeshTest, FilledCoversTheAmountFromItsOrigin) {
    struct Case {
        engine::FillMethod method;
        int origin;
        float amount;
        bool clockwise;
        int verts;
        std::vector<Vector2> expect;  // the first few positions
    };
    using F = engine::FillMethod;
    const std::vector<Case> cases = {
        {F::Horizontal, 0, 0.25f, true, 4, {{0, 0}, {0, 100}, {25, 100}, {25, 0}}},
        {F::Horizontal, 1, 0.25f, true, 4, {{75, 0}, {75, 100}, {100, 100}, {100, 0}}},
        {F::Vertical, 1, 0.5f, true, 4, {{0, 50}, {0, 100}, {100, 100}, {100, 50}}},
        // From the bottom-left corner, clockwise: the upper edge first, half the quarter.
        {F::Radial90, 0, 0.5f, true, 3, {{0, 0}, {0, 100}, {100, 100}}},
        // A full circle from the bottom: pivot, start, four corners, end back at the start.
        {F::Radial360,
         0,
         1.0f,
         true,
         7,
         {{50, 50}, {50, 0}, {0, 0}, {0, 100}, {100, 100}, {100, 0}, {50, 0}}},
        // Half from the top, counter-clockwise: down the left side to the bottom.
        {F::Radial360, 2, 0.5f, false, 5, {{50, 50}, {50, 100}, {0, 100}, {0, 0}, {50, 0}}},
        {F::Radial180, 0, 1.0f, true, 5, {{50, 0}, {0, 0}, {0, 100}, {100, 100}}},
        {F::Horizontal, 0, 0.0f, true, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.method) << "/" << c.origin << "/" << c.amount);
        VertexHelper vh;
        mesh::Filled(vh, {0, 0, 100, 100}, kWhite, {0, 0, 1, 1}, c.method, c.origin, c.amount,
                     c.clockwise);
        // The count is asserted before the loop because the loop indexes p by the expected list,
        // which may be shorter than the mesh but must not be longer.
        ASSERT_EQ(vh.currentVertCount(), c.verts);
        const auto p = Positions(vh);
        for (size_t i = 0; i < c.expect.size(); ++i) {
            EXPECT_NEAR(p[i].x, c.expect[i].x, 1e-3f) << i;
            EXPECT_NEAR(p[i].y, c.expect[i].y, 1e-3f) << i;
        }
        EXPECT_EQ(vh.currentIndexCount() % 3, 0);
    }
}

TEST_F(UiTest, ImageRebuildsOnceWhenDirtyAndModifiersRunInComponentOrder) {
    auto* tex = engine::NewAsset<engine::Texture2D>(64, 64);
    auto* sprite = engine::Sprite::Create(tex, {0, 0, 64, 64}, {0.5f, 0.5f}, 100);
    // A border of 16 on a 64-pixel sprite covering the whole texture puts the inner UV edges at
    // 0.25 and 0.75.
    sprite->SetBorder({16, 16, 16, 16});
    auto* image = AddImage("Image", canvasGo, {}, {200, 100});
    image->SetSprite(sprite);
    image->SetType(engine::ImageType::Sliced);
    // Doubling and then shifting gives a different result when two of these swap places, which
    // makes their order visible: the reverse order would end at -393.
    struct Shift : engine::Component, engine::IMeshModifier {
        float dx = 0;
        void ModifyMesh(VertexHelper& vh) override {
            for (int i = 0; i < vh.currentVertCount(); ++i) {
                engine::UIVertex v;
                vh.PopulateUIVertex(v, i);
                v.position.x = v.position.x * 2 + dx;
                vh.SetUIVertex(v, i);
            }
        }
    };
    image->gameObject()->AddComponent<Shift>()->dx = 1;
    image->gameObject()->AddComponent<Shift>()->dx = 3;
    Frames(1);
    // The sprite, type and modifiers were all set before this frame, and together they cost one
    // rebuild.
    EXPECT_EQ(image->rebuildCount(), 1);
    ASSERT_EQ(image->mesh().vertices.size(), 36u);
    // (-100 * 2 + 1) * 2 + 3: the first modifier, then the second.
    EXPECT_EQ(image->mesh().vertices[0].position.x, -395);
    Frames(2);
    EXPECT_EQ(image->rebuildCount(), 1);
    image->SetFillCenter(false);
    Frames(1);
    EXPECT_EQ(image->rebuildCount(), 2);
    EXPECT_EQ(image->mesh().vertices.size(), 32u);
    // Vertex 1 is the top-left of the bottom-left cell, so v is the bottom border's share of the
    // texture, 16 / 64.
    EXPECT_EQ(image->mesh().vertices[1].uv0, (Vector4{0, 0.25f, 0, 0}));
}

}  // namespace
}  // namespace corva::testing
