/*
 * Declares the fog component, its settings and the table through which scripts reach it. Scripts
 * load the open cells, build the colour cache, then add, remove or select cells and call
 * UpdateFogRect whenever the result should be seen. Cells are named throughout by one int index
 * that depends on gridCountX, so changing that setting after cells are loaded makes stored indices
 * mean other cells.
 */
#pragma once
// The world map's coarse fog: square cells that the scripts open and close. Every closed
// cell is encoded by which of its eight neighbours are open; the codes of the cells in view
// and a mask of selected cells go into two small textures of the fog quad's own material.
// Codes are cached per cell, so moving the view only copies, and a change recolours the
// 3 x 3 blocks around the changed cells. Main thread only.

#include <span>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/math/color.h"
#include "engine/math/vector.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"

namespace engine {
class Material;
class MeshRenderer;
class Texture2D;
class Transform;
}  // namespace engine

namespace corva {

class FogMath : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "FogMath";
    std::string_view TypeName() const override { return kTypeName; }
    // Step between the four digit levels of a colour channel: 0, 0.2, 0.4 and 0.6. Whatever
    // decodes the mask texture has to use the same step, which is why scripts can read it too.
    static constexpr float EncodeUV = 0.2f;
    // Upload rectangles beyond this many cells a side are refused.
    static constexpr int kMaxRectSide = 1024;

    FogMath();
    // A copy would refer to the same textures, which OnDestroy destroys.
    FogMath(const FogMath&) = delete;

    // World size of a cell along x and z. Positions are divided by these, so neither may be 0.
    float gridW = 64, gridH = 64;
    // With the defaults the map spans 5120 world units each way, from the origin towards positive
    // x and z.
    int gridCountX = 80, gridCountY = 80;
    // World height of the quad, and the y of the positions that Index2Pos returns.
    int fogH = 7;
    // Strips per cell side for PosAllotIndex; values below 1 count as 1.
    int gridAllot = 3;
    // Repeats the base texture once per cell of the uploaded rectangle.
    bool fogTiling = true;

    // Index and position queries; indices are formed from clamped coordinates.
    int GridXY2Index(int x, int y) const;
    // Undoes GridXY2Index for cells on the map: 163 with 80 columns gives (3, 2).
    engine::Vector2 Index2GridXY(int index) const;
    engine::Vector2 Pos2GridXY(engine::Vector3 pos) const;
    int Pos2Index(engine::Vector3 pos) const;
    engine::Vector3 Index2Pos(int index) const;
    // The result lists are the component's own, overwritten by the next call.
    const std::vector<int>& Pos1Index(engine::Vector3 pos);
    const std::vector<int>& Pos9Index(engine::Vector3 pos);
    const std::vector<int>& PosAllotIndex(engine::Vector3 pos);
    bool IsValidGrid(int x, int y) const;
    int GetGridState(int x, int y) const;
    // Looks up the raw index, with no clamping or range test, unlike GetGridState, which takes
    // coordinates.
    bool CheckInSpecialGrids(int gridId) const { return openFogGrid.count(gridId) != 0; }

    // Colour codes.
    int GetNeighborMaskValue(int x, int y, bool isOutGrid) const;
    int GetNeighborMaskAngleValue(int x, int y, bool isOutGrid) const;
    static engine::Color _GetColorByNeighborValue(int maskValue, int maskAngleValue);
    engine::Color GetGridColor(int x, int y) const;
    engine::Color GetOutGridColor(int x, int y) const;

    // Data changes.
    void InitGridData(std::span<const int> grids);
    // Encodes the cells not cached yet and keeps existing entries, then opens the way for
    // AddGridData, RemoveGridData and AddSelectGridData, which do nothing before it.
    void InitAllGridsColor();
    void AddGridData(std::span<const int> grids);
    void RemoveGridData(std::span<const int> grids);
    void AddSelectGridData(std::span<const int> grids);
    // The texture keeps showing the old selection until the next UpdateFogRect.
    void ClearSelectGridData() { selectFogGrid.clear(); }

    // Output.
    void UpdateFogRect(int minX, int maxX, int minY, int maxY);
    // Both spans are row by row with x running fastest and need at least w * h entries; otherwise
    // the call is refused and the textures stay as they were.
    void SetMaterailTextrue(int w, int h, std::span<const engine::Color> colors,
                            std::span<const engine::Color> seColors);
    void SetMaterailData(int w, int h, std::span<const int> maskData,
                         std::span<const int> maskAngleData) {}

    bool isInit() const { return isInit_; }
    // Both textures are null until the first accepted upload creates them.
    engine::Texture2D* maskTexture() const;
    engine::Texture2D* selectTexture() const;
    engine::Material* material() const;
    int lastTextW() const { return lastTextW_; }
    int lastTextH() const { return lastTextH_; }
    bool IsSelected(int index) const { return selectFogGrid.count(index) != 0; }

    void Awake() override;
    void OnDestroy() override;

    template <class D>
    static void Describe(D& d) {
        using F = FogMath;
        using V = std::vector<int>;
        d.template Base<engine::Component>();
        d.Field("gridW", &F::gridW);
        d.Field("gridH", &F::gridH);
        d.Field("gridCountX", &F::gridCountX);
        d.Field("gridCountY", &F::gridCountY);
        d.Field("fogH", &F::fogH);
        d.Field("gridAllot", &F::gridAllot);
        d.Field("fogTiling", &F::fogTiling);
        d.Constant("EncodeUV", EncodeUV);
        d.Property("isInit", &F::isInit);
        d.Property("maskTexture", &F::maskTexture);
        d.Property("selectTexture", &F::selectTexture);
        d.Method("GridXY2Index", &F::GridXY2Index);
        d.Method("Index2GridXY", &F::Index2GridXY);
        d.Method("Pos2GridXY", &F::Pos2GridXY);
        d.Method("Pos2Index", &F::Pos2Index);
        d.Method("Index2Pos", &F::Index2Pos);
        // These lambdas return the vector by value, so a script gets its own copy and a later
        // query cannot change it under the script.
        d.Method("Pos1Index", [](F& f, engine::Vector3 p) { return f.Pos1Index(p); });
        d.Method("Pos9Index", [](F& f, engine::Vector3 p) { return f.Pos9Index(p); });
        d.Method("PosAllotIndex", [](F& f, engine::Vector3 p) { return f.PosAllotIndex(p); });
        d.Method("IsValidGrid", &F::IsValidGrid);
        d.Method("GetGridState", &F::GetGridState);
        d.Method("CheckInSpecialGrids", &F::CheckInSpecialGrids);
        d.Method("GetNeighborMaskValue", &F::GetNeighborMaskValue);
        d.Method("GetNeighborMaskAngleValue", &F::GetNeighborMaskAngleValue);
        d.Static("_GetColorByNeighborValue", &F::_GetColorByNeighborValue);
        d.Method("GetGridColor", &F::GetGridColor);
        d.Method("GetOutGridColor", &F::GetOutGridColor);
        // Scripts hand over vectors; the lambdas turn them into the spans the methods take, valid
        // for the length of the call.
        d.Method("InitGridData", [](F& f, const V& g) { f.InitGridData(g); });
        d.Method("InitAllGridsColor", &F::InitAllGridsColor);
        d.Method("AddGridData", [](F& f, const V& g) { f.AddGridData(g); });
        d.Method("RemoveGridData", [](F& f, const V& g) { f.RemoveGridData(g); });
        d.Method("AddSelectGridData", [](F& f, const V& g) { f.AddSelectGridData(g); });
        d.Method("ClearSelectGridData", &F::ClearSelectGridData);
        d.Method("UpdateFogRect", &F::UpdateFogRect);
        d.Method("SetMaterailTextrue",
                 [](F& f, int w, int h, const std::vector<engine::Color>& c,
                    const std::vector<engine::Color>& s) { f.SetMaterailTextrue(w, h, c, s); });
        d.Method("SetMaterailData",
                 [](F& f, int w, int h, const V& a, const V& b) { f.SetMaterailData(w, h, a, b); });
    }

  private:
    // At least 1, because the index methods divide by the count and clamp to count - 1.
    // IsValidGrid uses the raw setting, so with a count of 0 no cell is valid.
    int CountX() const { return gridCountX < 1 ? 1 : gridCountX; }
    int CountY() const { return gridCountY < 1 ? 1 : gridCountY; }
    bool IsOpen(int x, int y) const;
    void ChangeGrids(std::span<const int> grids, bool open);

    engine::Ref<engine::MeshRenderer> meshRender_;
    engine::Ref<engine::Material> material_;
    engine::Ref<engine::Texture2D> maskTexture_, selectTexture_;
    // Size of the last upload, shared by both textures, which therefore have to be resized
    // together.
    int lastTextW_ = 0, lastTextH_ = 0;
    // All three hold cell indices. The last is scratch space for ChangeGrids, cleared at the start
    // of each batch.
    std::unordered_set<int> openFogGrid, selectFogGrid, dirtyGrid;
    // Colour per cell index, open cells included as white. UpdateFogRect fills in an entry it
    // finds missing.
    std::unordered_map<int, engine::Color> allGridColor;
    std::vector<int> IndexsList;
    std::vector<engine::Color> gridColors, selectColors;
    // Set once by InitAllGridsColor and never reset; from then on InitGridData goes through
    // AddGridData.
    bool isInit_ = false;
    std::vector<int> ListPos1Index, ListPos9Index, ListPosAllotIndex;
};

}  // namespace corva
