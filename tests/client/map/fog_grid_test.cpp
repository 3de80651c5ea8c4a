// The coarse fog: cell queries, neighbour codes, the colour cache and the texture upload.

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "client/map/fog_math.h"
#include "client/map/map_picture.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "engine/render/texture2d.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "support/engine_fixture.h"

namespace corva {
namespace {

using engine::Color;
using engine::Color32;
using engine::Vector2;
using engine::Vector3;

// The tests drive a FogMath attached to a quad, first through its cell arithmetic, then through
// the neighbour codes of closed cells, and last through the textures it uploads. Open cells enter
// by InitGridData, AddGridData and RemoveGridData; InitAllGridsColor builds the colour cache;
// UpdateFogRect copies a rectangle of it into the mask and selection textures and places the quad
// over that rectangle. That order matters, because additions made before the cache exists are
// dropped. Cell numbers run along x first, so cell (x, y) is x + y * gridCountX, with 80 columns
// unless a test changes it.
class FogGridTest : public testing::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The renderer and its shared material are set before FogMath is added, and the upload
        // test later checks that this material stays as it was.
        auto* go = engine::GameObject::Create("fog quad");
        auto* r = go->AddComponent<engine::MeshRenderer>();
        shared = engine::NewAsset<engine::Material>("Map/Fog");
        r->SetSharedMaterial(shared);
        fog = go->AddComponent<FogMath>();
    }
    int Index(int x, int y) const { return x + y * fog->gridCountX; }
    engine::Material* shared = nullptr;
    FogMath* fog = nullptr;
};

TEST_F(FogGridTest, CellQueries) {
    // Cells are 64 units wide: 100 / 64 gives column 1 and 200 / 64 gives row 3, so 1 + 3 * 80 =
    // 241. Index2Pos returns the centre, 64 + 32 = 96 and 192 + 32 = 224, at the fog's height of
    // 7.
    EXPECT_EQ(fog->Pos2Index({100, 0, 200}), 241);
    EXPECT_EQ(fog->Index2Pos(241), (Vector3{96, 7, 224}));
    EXPECT_EQ(fog->Pos2GridXY({-1, 0, 5200}), (Vector2{-1, 81}));  // not clamped
    EXPECT_EQ(fog->Pos2Index({-1, 0, 5200}), Index(0, 79));
    // Each axis is clamped on its own: 85 becomes 79 and -3 becomes 0, giving cell 79.
    EXPECT_EQ(fog->GridXY2Index(85, -3), 79);
    EXPECT_EQ(fog->Pos1Index({100, 0, 200}).size(), 1u);
    // The repeated call shows that results do not pile up from one query to the next.
    EXPECT_EQ(fog->Pos1Index({100, 0, 200}).size(), 1u);
    // At the grid's corner the 3 x 3 block repeats the clamped cells.
    EXPECT_EQ(fog->Pos9Index({1, 0, 1}), (std::vector<int>{0, 0, 80, 0, 0, 80, 1, 1, 81}));
    struct Allot {
        Vector3 pos;
        std::vector<int> cells;
    };
    // Cell (2, 2) spans 128..192; the bands are 21 units wide.
    const Allot allot[] = {
        {{160, 0, 160}, {Index(2, 2)}},
        {{130, 0, 160}, {Index(1, 2), Index(2, 2)}},
        {{190, 0, 190}, {Index(2, 2), Index(2, 3), Index(3, 2), Index(3, 3)}},
        {{160, 0, 149}, {Index(2, 1), Index(2, 2)}},
    };
    // A position in an outer band also brings in the neighbour on that side, and one near a corner
    // brings in the diagonal too. An offset of exactly 21, as in z = 149, still belongs to the
    // lower band. The comparison is ordered: by column first, then by row.
    for (const auto& a : allot) EXPECT_EQ(fog->PosAllotIndex(a.pos), a.cells) << a.pos.x;
    fog->gridAllot = 0;  // taken as 1, no division by zero
    EXPECT_FALSE(fog->PosAllotIndex({160, 0, 160}).empty());
    EXPECT_FALSE(fog->IsValidGrid(80, 0));
    // A cell outside the grid reads as closed instead of indexing out of range.
    EXPECT_EQ(fog->GetGridState(-1, 0), 0);
}

// The mask adds 1 for an open right side, 2 for left, 4 for y - 1 and 8 for y + 1. The angle code
// adds 1, 2, 4 and 8 for the diagonals (1, -1), (1, 1), (-1, -1) and (-1, 1), but only where
// neither side next to that diagonal is open.
TEST_F(FogGridTest, NeighbourCodesOfClosedCells) {
    // Cell (10, 10) closed; each row opens a set of neighbours (dx, dy).
    struct Case {
        std::vector<std::pair<int, int>> open;
        int mask, angle;
    };
    const Case cases[] = {
        {{}, 0, 0},
        {{{1, 0}}, 1, 0},
        {{{-1, 0}}, 2, 0},
        {{{0, -1}}, 4, 0},
        {{{0, 1}}, 8, 0},
        {{{1, 0}, {0, 1}, {1, 1}}, 9, 0},  // a diagonal beside an open side counts not
        {{{1, -1}}, 0, 1},
        {{{1, 1}}, 0, 2},
        {{{-1, -1}}, 0, 4},
        {{{-1, 1}}, 0, 8},
        {{{1, -1}, {1, 1}, {-1, -1}, {-1, 1}}, 0, 15},
        {{{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}}, 15, 0},
    };
    for (const auto& c : cases) {
        // A fresh object per row keeps cells opened by an earlier case out of this one.
        FogMath f;
        std::vector<int> open;
        for (auto [dx, dy] : c.open) open.push_back((10 + dx) + (10 + dy) * 80);
        f.InitGridData(open);
        EXPECT_EQ(f.GetNeighborMaskValue(10, 10, false), c.mask);
        EXPECT_EQ(f.GetNeighborMaskAngleValue(10, 10, false), c.angle);
    }
    FogMath f;
    f.InitGridData(std::vector<int>{Index(10, 10)});
    // An open cell has no code of its own and answers -1, unless the last argument asks for the
    // neighbours regardless; then 0 means that no side is open. Its colour is plain white.
    EXPECT_EQ(f.GetNeighborMaskValue(10, 10, false), -1);
    EXPECT_EQ(f.GetNeighborMaskValue(10, 10, true), 0);
    EXPECT_EQ(f.GetGridColor(10, 10), (Color{1, 1, 1, 1}));
}

TEST_F(FogGridTest, ColourCodesInBytesWithAlphaNotConverted) {
    // 0.2, 0.4, 0.6 through the sRGB curve: 0.48453, 0.66519, 0.79774.
    EXPECT_EQ(Color32::From(FogMath::_GetColorByNeighborValue(9, 0)), (Color32{124, 170, 0, 0}));
    // Alpha stays linear: 0.2 * 255 = 51, where the same 0.2 in a colour channel becomes 124.
    EXPECT_EQ(Color32::From(FogMath::_GetColorByNeighborValue(0, 4)), (Color32{0, 0, 0, 51}));
    // Bits add up inside a channel: mask 3 puts 0.2 + 0.4 = 0.6 in red, which becomes 203, while
    // angle 14 leaves 0.4 in blue and 0.6 in alpha.
    EXPECT_EQ(Color32::From(FogMath::_GetColorByNeighborValue(3, 14)), (Color32{203, 0, 170, 153}));
    EXPECT_EQ(fog->GetOutGridColor(-2, 0), (Color{0, 0, 0, 0}));
    fog->InitGridData(std::vector<int>{Index(0, 0)});
    // The column just left of the grid sees cell (0, 0) on its right, open or not.
    EXPECT_EQ(fog->GetOutGridColor(-1, 0), FogMath::_GetColorByNeighborValue(1, 0));
    // Asked about an open cell inside the grid, this call ignores the cell's own state and codes
    // only its neighbours, all closed here.
    EXPECT_EQ(fog->GetOutGridColor(0, 0), FogMath::_GetColorByNeighborValue(0, 0));
}

// One changed cell alters the codes of up to eight neighbours, so a cache that refreshed only the
// changed cell would drift from the per-cell answer within a few rounds.
TEST_F(FogGridTest, TheCacheFollowsEveryChange) {
    std::mt19937 rng(3);
    fog->gridCountX = fog->gridCountY = 12;
    fog->InitGridData(std::vector<int>{5, 6, 17});
    fog->InitAllGridsColor();
    for (int round = 0; round < 200; ++round) {
        std::vector<int> cells;
        // Ids run from -8 to 151 while the 12 x 12 grid holds 0 to 143, so both ends get ids that
        // must be ignored.
        for (int i = 0; i < 4; ++i) cells.push_back(static_cast<int>(rng() % 160) - 8);
        if (rng() % 2)
            fog->AddGridData(cells);
        else
            fog->RemoveGridData(cells);
        // The open set is replaced without another InitAllGridsColor, so InitGridData has to bring
        // an existing cache up to date by itself.
        if (round % 7 == 0) fog->InitGridData(std::vector<int>{static_cast<int>(rng() % 144)});
        fog->UpdateFogRect(0, 11, 0, 11);
        const auto* tex = fog->maskTexture();
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 12; ++x)
                ASSERT_EQ(tex->GetPixel(x, y), Color32::From(fog->GetGridColor(x, y)))
                    << "round " << round << " cell " << x << "," << y;
    }
}

TEST_F(FogGridTest, UploadOfARectangleReachingOutOfTheGrid) {
    fog->InitGridData(std::vector<int>{Index(0, 0), Index(1, 1)});
    fog->InitAllGridsColor();
    fog->AddSelectGridData(std::vector<int>{Index(1, 0), Index(1, 0)});
    EXPECT_TRUE(log.Contains("1 repeated cells selected once"));
    // Bounds are inclusive, so -1..1 is three cells a side and cell (x, y) lands in pixel (x + 1,
    // y + 1).
    fog->UpdateFogRect(-1, 1, -1, 1);
    const auto* mask = fog->maskTexture();
    const auto* sel = fog->selectTexture();
    ASSERT_TRUE(mask && sel);
    EXPECT_EQ(mask->width(), 3);
    for (int y = -1; y <= 1; ++y) {
        for (int x = -1; x <= 1; ++x) {
            const Color want =
                (x < 0 || y < 0) ? fog->GetOutGridColor(x, y) : fog->GetGridColor(x, y);
            EXPECT_EQ(mask->GetPixel(x + 1, y + 1), Color32::From(want)) << x << "," << y;
            const bool selected = x == 1 && y == 0;
            EXPECT_EQ(sel->GetPixel(x + 1, y + 1).a, selected ? 255 : 0) << x << "," << y;
        }
    }
    // The rectangle's middle cell is (0, 0), whose centre is 32, and three cells of 64 make the
    // scale 192.
    EXPECT_EQ(fog->transform()->position(), (Vector3{32, 7, 32}));
    EXPECT_EQ(fog->transform()->localScale(), (Vector3{192, 0.1f, 192}));
    // The renderer's own material carries the textures; the shared one is untouched.
    auto* mat = fog->material();
    ASSERT_NE(mat, shared);
    EXPECT_EQ(mat->GetTexture("_MaskBaseTex"), mask);
    EXPECT_EQ(mat->GetTexture("_MaskSelectedTex"), sel);
    EXPECT_EQ(mat->GetFloat("_FogTile_W"), 3);
    EXPECT_EQ(mat->GetTextureScale("_BaseTex"), (Vector2{3, 3}));
    EXPECT_FALSE(shared->HasProperty("_MaskBaseTex"));
    EXPECT_FALSE(mask->mipChain());
    // Mask texels hold codes, and filtering between two of them would produce a code that belongs
    // to neither cell.
    EXPECT_EQ(mask->filterMode(), engine::FilterMode::Point);
    EXPECT_EQ(sel->filterMode(), engine::FilterMode::Bilinear);
    EXPECT_EQ(mask->wrapMode(), engine::TextureWrapMode::Clamp);
    EXPECT_EQ(mask->applyCount(), 1);

    // Another size resizes the same textures; the tiling stays while it is off.
    fog->fogTiling = false;
    fog->UpdateFogRect(0, 4, 0, 1);
    EXPECT_EQ(fog->maskTexture(), mask);
    EXPECT_EQ(mask->width(), 5);
    EXPECT_EQ(mask->height(), 2);
    EXPECT_EQ(mask->applyCount(), 2);
    EXPECT_EQ(mat->GetTextureScale("_BaseTex"), (Vector2{3, 3}));
    EXPECT_EQ(fog->lastTextW(), 5);

    engine::Picture::FromTexture(*mask, 32).WritePNG(std::string(CORVA_BINARY_DIR) +
                                                     "/artifacts/map/fog-grid-mask.png");
}

TEST_F(FogGridTest, EmptyOrHugeRectanglesAndEarlyChangesAreRefused) {
    fog->AddGridData(std::vector<int>{Index(3, 3)});  // before the cache: ignored
    EXPECT_FALSE(fog->CheckInSpecialGrids(Index(3, 3)));
    fog->InitAllGridsColor();
    fog->UpdateFogRect(5, 4, 0, 0);
    // The sizes are 1 - 3 + 1 = -1 and 2 - 5 + 1 = -2, so a test on the area alone would see 2 and
    // accept it.
    fog->UpdateFogRect(3, 1, 5, 2);  // both negative: the product is positive
    fog->UpdateFogRect(0, 100000, 0, 0);
    EXPECT_EQ(fog->maskTexture(), nullptr);
    EXPECT_TRUE(log.Contains("FogMath.UpdateFogRect: rectangle 5..4 x 0..0 refused"));
    // A single cell is the smallest rectangle accepted, and it creates the texture that the
    // refused calls did not.
    fog->UpdateFogRect(0, 0, 0, 0);
    EXPECT_NE(fog->maskTexture(), nullptr);
}

TEST_F(FogGridTest, PictureOfAnOpenedArea) {
    std::vector<int> open;
    // The loop stops at y = 8, so the disc around (6, 6) loses its topmost cell (6, 9).
    for (int y = 3; y < 9; ++y)
        for (int x = 2; x < 10; ++x)
            if ((x - 6) * (x - 6) + (y - 6) * (y - 6) < 10) open.push_back(Index(x, y));
    fog->InitGridData(open);
    fog->InitAllGridsColor();
    fog->UpdateFogRect(-1, 12, -1, 12);
    EXPECT_TRUE(engine::Picture::FromTexture(*fog->maskTexture(), 16, true)
                    .WritePNG(std::string(CORVA_BINARY_DIR) + "/artifacts/map/fog-grid.png"));
}

}  // namespace
}  // namespace corva
