#pragma once
// The greedy eight-direction grid walk and its line simplifier. The walk always steps to
// the best neighbour of the current cell (f = g + h, h = 10 x Manhattan distance) and stops
// when the target is a neighbour; its result keeps the start, the cells where the direction
// changes and the target. Grids are flat, row by row (index = x + y * width); a cell is
// walkable when (value & mask) > 0. One walk at a time, on the main thread: the result lists
// are shared and overwritten by the next call.

#include <cstdint>
#include <span>
#include <vector>

namespace corva {

// Drops a turning point when the line from the point before it to the point after it stays
// on cells of value exactly 1; never two in a row.
class PathOptimize {
  public:
    const std::vector<int>& Optimize(const std::vector<int>& points, std::span<const int32_t> grid,
                                     float sizeX);

  private:
    bool LineClear(int a, int b) const;
    bool CellClear(int x, int y) const;

    std::vector<int> result_;
    std::span<const int32_t> grid_;
    float sizeX_ = 0;
    int height_ = 0;
};

class AStar {
  public:
    // sizeX and sizeY are the grid's width and height. Source equal to target, a blocked
    // source or target, or sizes and cells outside the array give an empty list; a walk that
    // cannot reach the target returns the target alone. With `straight` the result goes
    // through the simplifier.
    static const std::vector<int>& GetPath(std::span<const int32_t> grid, int sourceIndex,
                                           int targetIndex, float sizeX, float sizeY, int mask,
                                           bool straight);
    // Steps a walk may take before it counts as unable to reach its target, per grid cell.
    // The walk re-opens cells it has left, so without a bound an unreachable target keeps it
    // going for about 10^8 steps.
    static constexpr int kStepsPerCell = 8;

    static void Reset();
};

}  // namespace corva
