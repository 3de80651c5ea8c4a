#pragma once
// Territory borders: a set of square cells (keys gx * 100000 + gy) becomes the mesh of a
// border strip along every closed outline of the set (its outer boundary and each hole),
// lying inside the territory, with sharp or rounded corners. The working collections are
// shared by every instance and reused, so a rebuild of a similar territory allocates
// nothing; builds run on the main thread, one at a time.

#include <cstdint>
#include <span>
#include <vector>

#include "engine/math/vector.h"

namespace engine {
class Mesh;
}
namespace lua {
class Module;
}

namespace corva {

class CTerritoryHelper {
  public:
    enum class TerritoryType { Normal = 1, NormalDot = 2, OnlyDot = 3 };

    static constexpr int GRID_FACTOR = 100000;
    static constexpr int POS_FACTOR = 100000;
    // Up to here the single-precision key product x * 100000 is exact (and far from the
    // int range); the map needs much less.
    static constexpr int kMaxGridX = 5368;
    static constexpr int kMaxLatticeX = 5368;

    CTerritoryHelper() = default;
    explicit CTerritoryHelper(int grid_length) { SetCfgData(grid_length); }

    // The cell length must be even and at least 2: the outline walk steps by half cells.
    void SetCfgData(int grid_length);
    // -99 outside 0 <= gridX <= kMaxGridX, 0 <= gridY < 100000.
    static int GetGridKey(float gridX, float gridY);
    // Rebuilds `mesh` as the border strips of the cells. Repeated keys count once and bad
    // keys are left out (both logged).
    void CreateTerritory(engine::Mesh* mesh, std::span<const int> points, int type, bool isRound);
    int GetGridWidth() const { return m_grid_length; }

    // The outlines of the last build, corner points only (for tests and pictures).
    static std::span<const std::vector<engine::Vector3>> LastOutlines();
    // Traces the outlines of the cells without building a mesh.
    std::span<const std::vector<engine::Vector3>> TraceOutlines(std::span<const int> points);

    static void Bind(lua::Module& m);
    // The shared working state emptied and its memory released.
    static void ResetShared();

  private:
    bool GetVertexsList(std::span<const int> cells);
    void LabelComponents(std::span<const int> cells);
    void InsertPoints(int64_t cellKey);
    void Add(int64_t posKey, bool force);
    bool CheckGrid(int64_t cellKey, int dir);
    int64_t GetStartPosKey();
    void RemoveVertex(int64_t posKey);
    int64_t GetDirGridKeyByPosKey(int64_t posKey) const;
    const int64_t* GetLoopList(int64_t p, int64_t prev);
    std::vector<engine::Vector3>* GetFreeList();
    void FilterPoints(const std::vector<engine::Vector3>& points);
    void CreateLineMesh(const std::vector<engine::Vector3>& points, bool isRound);
    int64_t PosKey(float u, float v) const;
    bool IsCorner(int64_t posKey) const;
    engine::Vector3 PointOf(int64_t posKey) const;

    int m_grid_length = 0;
    int m_halfTerritoryUnit = 0;
    int64_t m_loop1[4] = {};
    int64_t m_loop2[4] = {};
    int64_t m_loop3[4] = {};
    int64_t m_loop4[4] = {};
    // By incoming direction: right turn first, or left turn first.
    int64_t m_turn[4][4] = {};
    int64_t m_awayTurn[4][4] = {};
    float cornerPositions[6] = {};
};

}  // namespace corva
