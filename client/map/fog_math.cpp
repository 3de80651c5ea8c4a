/*
 * Keeps the set of open fog cells and turns it into pixels. Positions and cell coordinates become
 * row-major indices, which key the open set, the selection and the colour cache. Data changes
 * alter the sets and refresh cached codes but upload nothing; UpdateFogRect then copies the cells
 * of a rectangle into two buffers, hands them to SetMaterailTextrue and lays the quad over the
 * same cells. InitAllGridsColor has to run first, as additions, removals and selections are
 * ignored until it has marked the cache ready.
 */
#include "client/map/fog_math.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/log.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "engine/render/texture2d.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"

namespace corva {

using engine::Color;
using engine::Vector2;
using engine::Vector3;

namespace {
// Room for a 64 x 64 view; views up to that many cells never make UpdateFogRect reallocate.
constexpr size_t kInitialColours = 4096;
const Color kClear{0, 0, 0, 0};
const Color kWhite{1, 1, 1, 1};
}  // namespace

FogMath::FogMath() : gridColors(kInitialColours), selectColors(kInitialColours) {}

// The material has to be found before the first upload, because SetMaterailTextrue binds a texture
// only at the moment it creates it.
void FogMath::Awake() {
    meshRender_ =
        engine::Ref<engine::MeshRenderer>(gameObject()->GetComponent<engine::MeshRenderer>());
    if (meshRender_) material_ = engine::Ref<engine::Material>(meshRender_->material());
    if (!material_)
        engine::Log::Error("FogMath: no mesh renderer with a material on " + gameObject()->name());
}

void FogMath::OnDestroy() {
    engine::DestroyAsset(maskTexture_.get());
    engine::DestroyAsset(selectTexture_.get());
}

engine::Texture2D* FogMath::maskTexture() const {
    return maskTexture_.get();
}

engine::Texture2D* FogMath::selectTexture() const {
    return selectTexture_.get();
}

engine::Material* FogMath::material() const {
    return material_.get();
}

// Row-major: with 80 columns (3, 2) gives 163. Outside coordinates land on the nearest border
// cell, so (85, 2) gives 239, the index of (79, 2). Callers that must tell the two apart test
// IsValidGrid first.
int FogMath::GridXY2Index(int x, int y) const {
    x = std::clamp(x, 0, CountX() - 1);
    y = std::clamp(y, 0, CountY() - 1);
    return x + y * CountX();
}

Vector2 FogMath::Index2GridXY(int index) const {
    return {static_cast<float>(index % CountX()), static_cast<float>(index / CountX())};
}

// Floor, not truncation, keeps cells left of the origin apart from cell 0: x = -10 with width 64
// gives -1. The result is not clamped to the map.
Vector2 FogMath::Pos2GridXY(Vector3 pos) const {
    return {std::floor(pos.x / gridW), std::floor(pos.z / gridH)};
}

namespace {
// Grid coordinates far outside the int range are clamped before conversion.
int ToCell(float v) {
    // The negated test also catches NaN, whose conversion to int is undefined. The limit of 1e9
    // leaves room for callers to add or subtract 1 without overflow.
    if (!(v > -1e9f)) return -1000000000;
    if (v > 1e9f) return 1000000000;
    return static_cast<int>(v);
}
}  // namespace

int FogMath::Pos2Index(Vector3 pos) const {
    const Vector2 g = Pos2GridXY(pos);
    return GridXY2Index(ToCell(g.x), ToCell(g.y));
}

// Gives the centre of the cell, so Pos2Index leads back to the same index: 163 with the default
// sizes is x 224, z 160.
Vector3 FogMath::Index2Pos(int index) const {
    const Vector2 g = Index2GridXY(index);
    return {gridW * g.x + gridW / 2, static_cast<float>(fogH), gridH * g.y + gridH / 2};
}

const std::vector<int>& FogMath::Pos1Index(Vector3 pos) {
    ListPos1Index.clear();
    ListPos1Index.push_back(Pos2Index(pos));
    return ListPos1Index;
}

// The 3 x 3 block around pos, with its own cell fifth. Clamping repeats border cells: around (0,
// 0) the nine entries name only four different cells.
const std::vector<int>& FogMath::Pos9Index(Vector3 pos) {
    ListPos9Index.clear();
    const Vector2 g = Pos2GridXY(pos);
    const int cx = ToCell(g.x), cy = ToCell(g.y);
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy) ListPos9Index.push_back(GridXY2Index(cx + dx, cy + dy));
    return ListPos9Index;
}

// Splits the cell into gridAllot strips each way and adds the neighbour on the side whose outer
// strip holds pos, giving one, two or four entries. With width 64 and 3 strips, d is 21: at x 200,
// z 160 in cell (3, 2), x is within 192 + 21, so column 2 joins, while z lies in the middle strip;
// the result is 162 and 163.
const std::vector<int>& FogMath::PosAllotIndex(Vector3 pos) {
    ListPosAllotIndex.clear();
    // A sub-division below 1 would divide by zero.
    const float A = static_cast<float>(std::max(gridAllot, 1));
    const float d = std::floor(gridW / A), e = std::floor(gridH / A);
    const Vector2 g = Pos2GridXY(pos);
    const int cx = ToCell(g.x), cy = ToCell(g.y);
    const float x0 = gridW * g.x, z0 = gridH * g.y;
    int c0 = cx, c1 = cx, r0 = cy, r1 = cy;
    if (pos.x <= x0 + d)
        c0 = cx - 1;
    else if (pos.x > x0 + d * (A - 1))
        c1 = cx + 1;
    if (pos.z <= z0 + e)
        r0 = cy - 1;
    else if (pos.z > z0 + e * (A - 1))
        r1 = cy + 1;
    for (int x = c0; x <= c1; ++x)
        for (int y = r0; y <= r1; ++y) ListPosAllotIndex.push_back(GridXY2Index(x, y));
    return ListPosAllotIndex;
}

bool FogMath::IsValidGrid(int x, int y) const {
    return x >= 0 && x < gridCountX && y >= 0 && y < gridCountY;
}

int FogMath::GetGridState(int x, int y) const {
    // Validity comes first, since the clamped index of an outside cell would report the state of a
    // border cell.
    return IsValidGrid(x, y) && openFogGrid.count(GridXY2Index(x, y)) ? 1 : 0;
}

bool FogMath::IsOpen(int x, int y) const {
    return GetGridState(x, y) == 1;
}

// Sums one bit per open side: 1 for x + 1, 2 for x - 1, 4 for y - 1, 8 for y + 1. Open cells give
// -1. For cells outside the map isOutGrid skips that test, because their clamped index belongs to
// a border cell.
int FogMath::GetNeighborMaskValue(int x, int y, bool isOutGrid) const {
    if (!isOutGrid && openFogGrid.count(GridXY2Index(x, y))) return -1;
    return (IsOpen(x + 1, y) ? 1 : 0) + (IsOpen(x - 1, y) ? 2 : 0) + (IsOpen(x, y - 1) ? 4 : 0) +
           (IsOpen(x, y + 1) ? 8 : 0);
}

// A diagonal neighbour counts only while both sides next to it are closed. If just (x + 1, y + 1)
// is open the value is 2; once (x + 1, y) opens too, it drops to 0 and the side mask carries the
// 1.
int FogMath::GetNeighborMaskAngleValue(int x, int y, bool isOutGrid) const {
    if (!isOutGrid && openFogGrid.count(GridXY2Index(x, y))) return -1;
    const bool r = IsOpen(x + 1, y), l = IsOpen(x - 1, y), b = IsOpen(x, y - 1),
               t = IsOpen(x, y + 1);
    int a = 0;
    if (IsOpen(x + 1, y - 1) && !b && !r) a += 1;
    if (IsOpen(x + 1, y + 1) && !t && !r) a += 2;
    if (IsOpen(x - 1, y - 1) && !l && !b) a += 4;
    if (IsOpen(x - 1, y + 1) && !l && !t) a += 8;
    return a;
}

// Splits each 0..15 value into two base-4 digits, one per channel. Sides 9 and corners 2 become
// 0.2, 0.4, 0.4, 0 before gamma. Digits stop at 0.6, which leaves full white free to mean an open
// cell. The -1 of an open cell must not get here; GetGridColor returns earlier for it.
Color FogMath::_GetColorByNeighborValue(int m, int a) {
    const Color code{static_cast<float>(m % 4) * EncodeUV, static_cast<float>(m / 4) * EncodeUV,
                     static_cast<float>(a % 4) * EncodeUV, static_cast<float>(a / 4) * EncodeUV};
    return code.gamma();
}

Color FogMath::GetGridColor(int x, int y) const {
    if (openFogGrid.count(GridXY2Index(x, y))) return kWhite;
    return _GetColorByNeighborValue(GetNeighborMaskValue(x, y, false),
                                    GetNeighborMaskAngleValue(x, y, false));
}

Color FogMath::GetOutGridColor(int x, int y) const {
    // Only the ring one cell wide around the map can touch an open cell; further out no neighbour
    // is valid.
    if (x < -1 || x >= gridCountX + 1 || y < -1 || y >= gridCountY + 1) return kClear;
    return _GetColorByNeighborValue(GetNeighborMaskValue(x, y, true),
                                    GetNeighborMaskAngleValue(x, y, true));
}

// Load the starting cells before the first UpdateFogRect, since colours that it caches are not
// recomputed here or by InitAllGridsColor.
void FogMath::InitGridData(std::span<const int> grids) {
    if (isInit_) {
        // After the cache is built, opening must recolour or the cache goes stale.
        AddGridData(grids);
        return;
    }
    for (int g : grids) openFogGrid.insert(g);
}

void FogMath::InitAllGridsColor() {
    for (int y = 0; y < gridCountY; ++y) {
        for (int x = 0; x < gridCountX; ++x) {
            const int i = GridXY2Index(x, y);
            if (!allGridColor.count(i)) allGridColor[i] = GetGridColor(x, y);
        }
    }
    isInit_ = true;
}

// Applies the whole batch to the open set before recolouring, so each code sees the final state of
// its neighbours. Cells already in the wanted state, repeats included, are skipped. The span must
// not view the list returned by Pos9Index, which this loop refills.
void FogMath::ChangeGrids(std::span<const int> grids, bool open) {
    if (!isInit_) return;
    dirtyGrid.clear();
    for (int g : grids) {
        const bool isOpen = openFogGrid.count(g) != 0;
        if (isOpen == open) continue;
        if (open)
            openFogGrid.insert(g);
        else
            openFogGrid.erase(g);
        // The code of a cell depends on its eight neighbours, so the whole block is stale. The set
        // merges overlaps: two cells side by side, away from the border, give 12 entries instead
        // of 18.
        for (int n : Pos9Index(Index2Pos(g))) dirtyGrid.insert(n);
    }
    for (int i : dirtyGrid) {
        const Vector2 g = Index2GridXY(i);
        allGridColor[i] = GetGridColor(static_cast<int>(g.x), static_cast<int>(g.y));
    }
}

void FogMath::AddGridData(std::span<const int> grids) {
    ChangeGrids(grids, true);
}

void FogMath::RemoveGridData(std::span<const int> grids) {
    ChangeGrids(grids, false);
}

// Replaces the earlier selection instead of extending it: {5, 5, 9} leaves 5 and 9 selected and
// warns about one repeat.
void FogMath::AddSelectGridData(std::span<const int> grids) {
    if (!isInit_) return;
    selectFogGrid.clear();
    int repeated = 0;
    for (int g : grids) {
        if (!selectFogGrid.insert(g).second) ++repeated;
    }
    if (repeated)
        engine::Log::Warning("FogMath.AddSelectGridData: " + std::to_string(repeated) +
                             " repeated cells selected once");
}

// Bounds are inclusive, so 0..79 is 80 cells. The sides are computed in long long because extreme
// bounds would overflow int before the check could refuse them.
void FogMath::UpdateFogRect(int minX, int maxX, int minY, int maxY) {
    const long long lw = static_cast<long long>(maxX) - minX + 1;
    const long long lh = static_cast<long long>(maxY) - minY + 1;
    if (lw < 1 || lh < 1 || lw > kMaxRectSide || lh > kMaxRectSide) {
        engine::Log::Error("FogMath.UpdateFogRect: rectangle " + std::to_string(minX) + ".." +
                           std::to_string(maxX) + " x " + std::to_string(minY) + ".." +
                           std::to_string(maxY) + " refused");
        return;
    }
    const int w = static_cast<int>(lw), h = static_cast<int>(lh);
    const size_t n = static_cast<size_t>(w) * h;
    // The buffers only grow, and always together; a smaller view uses just their first n entries.
    if (gridColors.size() < n) {
        gridColors.assign(n, kClear);
        selectColors.assign(n, kClear);
    }
    size_t j = 0;
    for (int y = minY; y <= maxY; ++y) {
        for (int x = minX; x <= maxX; ++x, ++j) {
            // Outside cells are encoded afresh and never cached, as their clamped index would
            // overwrite the entry of a border cell.
            if (!IsValidGrid(x, y)) {
                gridColors[j] = GetOutGridColor(x, y);
                selectColors[j] = kClear;
                continue;
            }
            const int i = GridXY2Index(x, y);
            auto it = allGridColor.find(i);
            if (it == allGridColor.end()) it = allGridColor.emplace(i, GetGridColor(x, y)).first;
            gridColors[j] = it->second;
            selectColors[j] = selectFogGrid.count(i) ? kWhite : kClear;
        }
    }
    SetMaterailTextrue(w, h, gridColors, selectColors);
    if (auto* t = transform()) {
        // The centre and size in world units: cells 0..9 of width 64 give centre 320 and scale
        // 640, so a unit mesh spans exactly 0 to 640.
        t->SetPosition({(static_cast<float>(minX) + static_cast<float>(w) / 2) * gridW,
                        static_cast<float>(fogH),
                        (static_cast<float>(minY) + static_cast<float>(h) / 2) * gridH});
        t->SetLocalScale({gridW * static_cast<float>(w), 0.1f, gridH * static_cast<float>(h)});
    }
}

void FogMath::SetMaterailTextrue(int w, int h, std::span<const Color> colors,
                                 std::span<const Color> seColors) {
    // Negative sides are raised to 0 first; cast directly to size_t they would become huge.
    const size_t n = static_cast<size_t>(std::max(w, 0)) * static_cast<size_t>(std::max(h, 0));
    if (w < 1 || h < 1 || w > kMaxRectSide || h > kMaxRectSide || colors.size() < n ||
        seColors.size() < n) {
        engine::Log::Error("FogMath.SetMaterailTextrue: " + std::to_string(w) + " x " +
                           std::to_string(h) + " with " + std::to_string(colors.size()) + " and " +
                           std::to_string(seColors.size()) + " colours refused");
        return;
    }
    engine::Material* mat = material_.get();
    if (mat) {
        mat->SetFloat("_FogTile_W", static_cast<float>(w));
        mat->SetFloat("_FogTile_H", static_cast<float>(h));
    }
    // Codes must not be averaged: no mip levels; the gamma is applied already, so the
    // textures are sampled as sRGB (not linear).
    auto fill = [&](engine::Ref<engine::Texture2D>& tex, engine::FilterMode filter,
                    const char* property, std::span<const Color> src) {
        if (!tex) {
            tex = engine::Ref<engine::Texture2D>(engine::NewAsset<engine::Texture2D>(
                w, h, engine::TextureFormat::RGBA32, false, false));
            tex->SetWrapMode(engine::TextureWrapMode::Clamp);
            tex->SetFilterMode(filter);
            if (mat) mat->SetTexture(property, tex.get());
        } else if (w != lastTextW_ || h != lastTextH_) {
            // Filter, wrap mode and binding stay from creation; only a change of size needs new
            // storage.
            tex->Resize(w, h);
        }
        tex->SetPixels(src);
        tex->Apply();
    };
    // Point filtering, since a blend of two codes would read as a third, unrelated one. The
    // selection is a plain mask and may blend at its edges.
    fill(maskTexture_, engine::FilterMode::Point, "_MaskBaseTex", colors);
    fill(selectTexture_, engine::FilterMode::Bilinear, "_MaskSelectedTex", seColors);
    if (fogTiling && mat)
        mat->SetTextureScale("_BaseTex", {static_cast<float>(w), static_cast<float>(h)});
    // Stored only after both fills, because each compares against the previous size to decide
    // whether to resize.
    lastTextW_ = w;
    lastTextH_ = h;
}

}  // namespace corva
