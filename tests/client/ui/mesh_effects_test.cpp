// The mesh effects on the toolkit's own Simple, Sliced, Tiled and Filled meshes: vertex counts
// and positions of the mirror, the order and colours of outline and shadow, the gradient, and
// the degenerate-triangle removal on its awkward cases. Pictures go to artifacts/ui/.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/ui/mesh_effects.h"
#include "client/ui/ui_client_fixture.h"
#include "engine/render/texture2d.h"
#include "engine/ui/ui_mesh_picture.h"

namespace corva::testing {
namespace {

using engine::Color32;
using engine::UIVertex;
using engine::Vector2;
using engine::Vector3;
using ui::MirrorType;

// Takes a bare name and adds the folder in the build tree and the extension.
std::string Picture(const std::string& name) {
    return std::string(CORVA_BINARY_DIR) + "/artifacts/ui/" + name + ".png";
}

// Each test reads a graphic's triangles with Stream, often once before the effect is added and
// once after, and compares the two lists index by index.
class MeshEffectsTest : public ClientUiTest {
  protected:
    // An image over (0, 0)..size in its own space (pivot at the bottom-left).
    engine::Image* Img(const char* name, Vector2 size) {
        auto* go = Child(name, canvasGo, {0, 0}, size);
        // With this pivot a 100 wide image has x from 0 to 100 and its centre line at 50, which
        // keeps the expected numbers below simple.
        Rt(go)->SetPivot({0, 0});
        return go->AddComponent<engine::Image>();
    }
    // The sprite covers its whole texture, so its u and v run from 0 to 1. The tile test relies on
    // that when it expects a flipped u to be 1 - u. Without a border argument all four borders are
    // 0.
    static engine::Sprite* SpriteOf(int w, int h, engine::Vector4 border = {}) {
        auto* tex = engine::NewAsset<engine::Texture2D>(w, h);
        auto* s = engine::Sprite::Create(tex, {0, 0, static_cast<float>(w), static_cast<float>(h)});
        s->SetBorder(border);
        return s;
    }
    // Marks the graphic dirty first so that Rebuild makes the mesh anew with the current effects.
    // The result is a triangle list without indices, so each quad counts as 6 vertices, not 4.
    static std::vector<UIVertex> Stream(engine::Graphic* g) {
        g->SetVerticesDirty();
        g->Rebuild();
        engine::VertexHelper vh(g->mesh());
        std::vector<UIVertex> out;
        vh.GetUIVertexStream(out);
        return out;
    }
    // The range is half-open, from up to but not including to. An empty range returns the start
    // value -1e9.
    static float MaxX(const std::vector<UIVertex>& v, size_t from, size_t to) {
        float m = -1e9f;
        for (size_t i = from; i < to; ++i) m = std::max(m, v[i].position.x);
        return m;
    }
    static float MinX(const std::vector<UIVertex>& v, size_t from, size_t to) {
        float m = 1e9f;
        for (size_t i = from; i < to; ++i) m = std::min(m, v[i].position.x);
        return m;
    }
};

TEST_F(MeshEffectsTest, ASimpleQuadMirrorsIntoHalvesAndQuarters) {
    struct Case {
        MirrorType type;
        size_t vertices;
    };
    // A quad is 6 stream vertices. One mirrored axis gives two copies, so 12, and two axes give
    // four copies, so 24.
    for (const Case c : {Case{MirrorType::Horizontal, 12}, Case{MirrorType::Vertical, 12},
                         Case{MirrorType::Quarter, 24}}) {
        auto* img = Img("Simple", {100, 100});
        auto* mirror = img->gameObject()->AddComponent<ui::Mirror>();
        mirror->SetMirrorType(c.type);
        const std::vector<UIVertex> v = Stream(img);
        ASSERT_EQ(v.size(), c.vertices) << static_cast<int>(c.type);
        if (c.type == MirrorType::Horizontal) {
            // The original is squeezed into the left half, 0 to 50, and the copy fills 50 to 100,
            // so the two meet at the centre without a gap.
            EXPECT_EQ(MinX(v, 0, 6), 0);
            EXPECT_EQ(MaxX(v, 0, 6), 50);
            EXPECT_EQ(MinX(v, 6, 12), 50);
            EXPECT_EQ(MaxX(v, 6, 12), 100);
            // A copy keeps everything but its mirrored x.
            for (size_t i = 0; i < 6; ++i) {
                EXPECT_EQ(v[i + 6].position.x, 100 - v[i].position.x);
                EXPECT_EQ(v[i + 6].position.y, v[i].position.y);
                EXPECT_EQ(v[i + 6].uv0, v[i].uv0);
            }
            EXPECT_TRUE(engine::WriteUIMeshPicture(img->mesh(), Picture("mirror-simple")));
        }
        if (c.type == MirrorType::Quarter) {
            for (size_t i = 0; i < 6; ++i) {
                EXPECT_LE(v[i].position.x, 50);
                EXPECT_LE(v[i].position.y, 50);
                // The last of the four copies starts at index 18 and is mirrored on both axes: a
                // corner at (0, 50) becomes (100, 50).
                EXPECT_EQ(v[i + 18].position,
                          (Vector3{100 - v[i].position.x, 100 - v[i].position.y, 0}));
            }
        }
        img->gameObject()->SetActive(false);
    }
}

TEST_F(MeshEffectsTest, ASlicedImageKeepsItsBordersAndLosesOnlyDegenerateTriangles) {
    auto* img = Img("Sliced", {100, 100});
    img->SetSprite(SpriteOf(30, 30, {10, 10, 10, 10}));
    img->SetType(engine::ImageType::Sliced);
    // Taken before the mirror is added, as the baseline for the index by index comparison.
    const std::vector<UIVertex> plain = Stream(img);
    ASSERT_EQ(plain.size(), 54u);  // nine quads
    img->gameObject()->AddComponent<ui::Mirror>();
    const std::vector<UIVertex> v = Stream(img);
    // Two times 54, so no triangle was dropped here: with borders of 10 each of the nine cells
    // keeps some width after squeezing.
    ASSERT_EQ(v.size(), 108u);
    for (size_t i = 0; i < 54; ++i) {
        // Columns at 0, 10, 90, 100 squeeze to 0, 5, 45, 50; rows stay.
        const float x = plain[i].position.x;
        // For example, the right border's inner edge at 90 goes to 45, and its mirror image stands
        // at 55.
        const float want = x == 0 ? 0 : x / 2;
        EXPECT_EQ(v[i].position.x, want) << i;
        EXPECT_EQ(v[i].position.y, plain[i].position.y) << i;
        EXPECT_EQ(v[i + 54].position.x, 100 - want) << i;
    }
    EXPECT_TRUE(engine::WriteUIMeshPicture(img->mesh(), Picture("mirror-sliced")));

    // A left border wider than half: everything right of the centre lands on it, and the
    // zero-width quads that makes are gone before the copies.
    auto* wide = Img("Wide", {100, 100});
    // The border of 60 is more than half of the 100 wide image, so the columns at 60 and 100 both
    // end up at 50. Only the quad from 0 to 50 keeps any width.
    wide->SetSprite(SpriteOf(80, 30, {60, 0, 0, 0}));
    wide->SetType(engine::ImageType::Sliced);
    wide->gameObject()->AddComponent<ui::Mirror>();
    const std::vector<UIVertex> w = Stream(wide);
    ASSERT_EQ(w.size(), 12u);  // one quad left of the centre, and its mirror
    EXPECT_EQ(MaxX(w, 0, 6), 50);
    EXPECT_EQ(MinX(w, 6, 12), 50);
    EXPECT_EQ(w.size() % 3, 0u);
}

TEST_F(MeshEffectsTest, DegenerateTrianglesGoWhereverTheyStand) {
    // The middle corner is raised by 1, so the triangle has an area whenever x0 and x2 differ.
    auto tri = [](float x0, float x1, float x2) {
        std::vector<UIVertex> t(3);
        t[0].position = {x0, 0, 0};
        t[1].position = {x1, 1, 0};
        t[2].position = {x2, 0, 0};
        return t;
    };
    // All three corners fall on one point, which makes the triangle degenerate.
    auto flat = [](float x) {
        std::vector<UIVertex> t(3);
        for (auto& v : t) v.position = {x, 0, 0};
        return t;
    };
    auto list = [](std::initializer_list<std::vector<UIVertex>> tris) {
        std::vector<UIVertex> out;
        for (const auto& t : tris) out.insert(out.end(), t.begin(), t.end());
        return out;
    };
    struct Case {
        const char* what;
        std::vector<UIVertex> in;
        std::vector<float> firstX;  // x of each kept triangle's first corner, in order
    };
    // The kept order shows how the gap is filled. In "first" the last triangle takes the place of
    // the flat one, so the result starts with 3 and then 0. In "last two" the triangle that moves
    // into the gap is flat itself, so it has to be tested again after the move.
    const std::vector<Case> cases = {
        {"none", list({tri(0, 1, 2), tri(3, 4, 5)}), {0, 3}},
        {"first", list({flat(9), tri(0, 1, 2), tri(3, 4, 5)}), {3, 0}},
        {"last", list({tri(0, 1, 2), tri(3, 4, 5), flat(9)}), {0, 3}},
        {"last two", list({tri(0, 1, 2), flat(8), flat(9)}), {0}},
        {"all", list({flat(7), flat(8), flat(9)}), {}},
        {"empty", {}, {}},
    };
    for (const Case& c : cases) {
        // RemoveDegenerate edits the list in place, so it works on a copy of the case's input.
        std::vector<UIVertex> v = c.in;
        ui::Mirror::RemoveDegenerate(v);
        ASSERT_EQ(v.size(), 3 * c.firstX.size()) << c.what;
        for (size_t i = 0; i < c.firstX.size(); ++i)
            EXPECT_EQ(v[3 * i].position.x, c.firstX[i]) << c.what;
    }
}

TEST_F(MeshEffectsTest, ATiledImageFlipsEveryOtherTile) {
    // 96 / 32 gives three whole tiles in one row, with no cut tile at the edge.
    auto* img = Img("Tiled", {96, 32});
    img->SetSprite(SpriteOf(32, 32));
    img->SetType(engine::ImageType::Tiled);
    const std::vector<UIVertex> plain = Stream(img);
    ASSERT_EQ(plain.size(), 18u);  // three tiles
    img->gameObject()->AddComponent<ui::Mirror>();
    const std::vector<UIVertex> v = Stream(img);
    // The count is unchanged: for a tiled image the mirror rewrites texture coordinates and adds
    // no geometry.
    ASSERT_EQ(v.size(), 18u);
    // The tiles come left to right, six stream vertices each: tile 1 is flipped.
    for (size_t i = 0; i < 18; ++i) {
        EXPECT_EQ(v[i].position, plain[i].position);
        const float u = plain[i].uv0.x;
        EXPECT_FLOAT_EQ(v[i].uv0.x, (i >= 6 && i < 12) ? 1 - u : u) << i;
        EXPECT_FLOAT_EQ(v[i].uv0.y, plain[i].uv0.y) << i;
    }
    EXPECT_FLOAT_EQ(v[6].uv0.x + plain[6].uv0.x, 1);
    EXPECT_TRUE(engine::WriteUIMeshPicture(img->mesh(), Picture("mirror-tiled")));
}

TEST_F(MeshEffectsTest, AFilledImageIsLeftAsItIs) {
    auto* img = Img("Filled", {100, 100});
    img->SetSprite(SpriteOf(32, 32));
    img->SetType(engine::ImageType::Filled);
    img->SetFillAmount(0.4f);
    const std::vector<UIVertex> plain = Stream(img);
    // Quarter would multiply the vertices by four if it applied, so an equal count shows that the
    // filled mesh was skipped.
    img->gameObject()->AddComponent<ui::Mirror>()->SetMirrorType(MirrorType::Quarter);
    const std::vector<UIVertex> v = Stream(img);
    ASSERT_EQ(v.size(), plain.size());
    for (size_t i = 0; i < v.size(); ++i) EXPECT_EQ(v[i].position, plain[i].position);
}

TEST_F(MeshEffectsTest, MirroredNativeSizeDoublesTheMirroredAxes) {
    auto* img = Img("Native", {10, 10});
    img->SetSprite(SpriteOf(40, 20));
    auto* mirror = img->gameObject()->AddComponent<ui::Mirror>();
    // The mirror is horizontal by default, so the sprite's 40 x 20 becomes 80 x 20. The second
    // call starts from the sprite again and not from the current size, so Quarter gives 80 x 40.
    mirror->SetNativeSize();
    EXPECT_EQ(Rt(img->gameObject())->sizeDelta(), (Vector2{80, 20}));
    mirror->SetMirrorType(MirrorType::Quarter);
    mirror->SetNativeSize();
    EXPECT_EQ(Rt(img->gameObject())->sizeDelta(), (Vector2{80, 40}));
}

TEST_F(MeshEffectsTest, OutlineAndShadowDrawSixCopiesInOrder) {
    auto* img = Img("Label", {100, 20});
    // Written as 100 / 255 so that the vertex alpha is exactly 100 and the products below come out
    // as known whole numbers.
    img->SetColor({1, 1, 1, 100 / 255.0f});
    auto* fx = img->gameObject()->AddComponent<ui::OutlineShadow>();
    fx->SetShadowEffectDistance({3, -4});
    fx->SetShadowEffectColor({0, 0, 0, 128 / 255.0f});
    fx->SetOutlineEffectColor({1, 0, 0, 1});
    // The baseline is the same image with the effect switched off for one rebuild and then
    // switched on again.
    const std::vector<UIVertex> plain = [&] {
        fx->SetEnabled(false);
        auto p = Stream(img);
        fx->SetEnabled(true);
        return p;
    }();
    const std::vector<UIVertex> v = Stream(img);
    ASSERT_EQ(v.size(), 6 * plain.size());
    const size_t n = plain.size();
    // The shadow comes first at its own distance. The four outline copies follow with every sign
    // combination of the default distance (1, -1), and the untouched original comes last.
    // Triangles are drawn in list order, so the original ends up on top.
    const Vector2 offsets[5] = {{3, -4}, {1, -1}, {1, 1}, {-1, -1}, {-1, 1}};
    for (size_t k = 0; k < 5; ++k)
        for (size_t i = 0; i < n; ++i) {
            const UIVertex& c = v[k * n + i];
            const Vector3 want = plain[i].position + Vector3{offsets[k].x, offsets[k].y, 0};
            EXPECT_EQ(c.position, want) << k;
        }
    // Alpha times the vertex's own, in whole numbers: 128 x 100 / 255 = 50.
    EXPECT_EQ(v[0].color, (Color32{0, 0, 0, 50}));
    // The outline's alpha is 255, so the product is 255 x 100 / 255 = 100.
    EXPECT_EQ(v[n].color, (Color32{255, 0, 0, 100}));
    for (size_t i = 0; i < n; ++i) EXPECT_EQ(v[5 * n + i].position, plain[i].position);
    EXPECT_EQ(v[5 * n].color, plain[0].color);
    // Without the graphic's alpha the shadow keeps its own 128 instead of the 50 above.
    fx->SetShadowUseGraphicAlpha(false);
    EXPECT_EQ(Stream(img)[0].color.a, 128);
    EXPECT_TRUE(engine::WriteUIMeshPicture(img->mesh(), Picture("outline-shadow")));
}

TEST_F(MeshEffectsTest, EffectDistancesAreClampedAndOnlyChangesRebuild) {
    auto* img = Img("Label", {100, 20});
    auto* fx = img->gameObject()->AddComponent<ui::OutlineShadow>();
    // Each component is limited on its own to -600 to 600, so 700 becomes 600 and -900 becomes
    // -600.
    fx->SetOutlineEffectDistance({700, -900});
    EXPECT_EQ(fx->outlineEffectDistance(), (Vector2{600, -600}));
    EXPECT_EQ(ui::OutlineShadow::DistanceLimit({-0.5f, 599}), (Vector2{-0.5f, 599}));
    // Clears the dirty flag, so that what is read afterwards comes from the setters alone.
    img->Rebuild();
    fx->SetOutlineEffectDistance({600, -601});  // clamps to what is stored
    EXPECT_FALSE(img->verticesDirty());
    fx->SetShadowEffectDistance({2, 2});
    EXPECT_TRUE(img->verticesDirty());
}

TEST_F(MeshEffectsTest, AnEffectThatWouldOverfillAUIMeshLeavesTheMeshAsBuilt) {
    // Six copies of 12000 would make 72000 vertices, which is refused. Horizontal mirroring fits
    // with 24000, and Quarter on that result would need 96000 and is refused too. Each refusal
    // returns false, logs one error and leaves the list at its size.
    std::vector<UIVertex> v(12000);
    auto* fx = engine::GameObject::Create("Effect")->AddComponent<ui::OutlineShadow>();
    EXPECT_FALSE(fx->Apply(v));
    EXPECT_EQ(v.size(), 12000u);
    EXPECT_TRUE(ui::Mirror::MirrorSimple(v, {0, 0, 10, 10}, MirrorType::Horizontal));
    EXPECT_FALSE(ui::Mirror::MirrorSimple(v, {0, 0, 10, 10}, MirrorType::Quarter));
    EXPECT_EQ(v.size(), 24000u);
    EXPECT_EQ(log.Count(engine::LogType::Error), 2u);
}

TEST_F(MeshEffectsTest, TheGradientBlendsByHeightAndAFlatMeshTakesTheBottom) {
    auto* host = Img("Host", {10, 10});
    auto* g = host->gameObject()->AddComponent<ui::Gradient>();
    g->topColor = {255, 255, 255, 255};
    g->bottomColor = {0, 0, 0, 255};
    engine::VertexHelper vh;
    // The heights span 0 to 100, so 25 is a quarter of the way up: 255 x 0.25 = 63.75, which is
    // cut to 63. The old colour of 9 is replaced and not blended in.
    for (float y : {0.0f, 25.0f, 100.0f}) vh.AddVert({0, y, 0}, Color32{9, 9, 9, 9}, Vector2{});
    g->ModifyMesh(vh);
    UIVertex v;
    vh.PopulateUIVertex(v, 0);
    EXPECT_EQ(v.color, (Color32{0, 0, 0, 255}));
    vh.PopulateUIVertex(v, 1);
    EXPECT_EQ(v.color, (Color32{63, 63, 63, 255}));  // a quarter, truncated
    vh.PopulateUIVertex(v, 2);
    EXPECT_EQ(v.color, (Color32{255, 255, 255, 255}));

    engine::VertexHelper level;
    // All three vertices are at height 5, so there is no span to divide by and the bottom colour
    // is used.
    for (int i = 0; i < 3; ++i) level.AddVert({static_cast<float>(i), 5, 0}, Color32{}, Vector2{});
    g->ModifyMesh(level);
    level.PopulateUIVertex(v, 1);
    EXPECT_EQ(v.color, g->bottomColor);

    engine::VertexHelper none;
    // An empty mesh has no lowest or highest vertex; it must stay empty.
    g->ModifyMesh(none);
    EXPECT_EQ(none.currentVertCount(), 0);
    // On a real rebuild, and switched off.
    g->bottomColor = {255, 0, 0, 255};
    EXPECT_TRUE(engine::WriteUIMeshPicture(
        [&] {
            // The colours are assigned as plain fields, so the test marks the graphic dirty itself
            // before it rebuilds.
            host->SetVerticesDirty();
            host->Rebuild();
            return host->mesh();
        }(),
        Picture("gradient")));
    EXPECT_EQ(host->mesh().vertices[0].color, (Color32{255, 0, 0, 255}));
    // ModifyMesh is called directly below, so it has to check the enabled state itself for the
    // colour to survive.
    g->SetEnabled(false);
    engine::VertexHelper off;
    off.AddVert({0, 0, 0}, Color32{1, 2, 3, 4}, Vector2{});
    g->ModifyMesh(off);
    off.PopulateUIVertex(v, 0);
    EXPECT_EQ(v.color, (Color32{1, 2, 3, 4}));
}

}  // namespace
}  // namespace corva::testing
