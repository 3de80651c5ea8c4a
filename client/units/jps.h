#pragma once
// Jump point search over the scripts' flat grids (cell index = x + y * width; a cell is
// walkable when (value & mask) != 0, cells outside are blocked), eight directions with costs
// 10 and 14. The search ends as soon as the target is produced as a successor, so the route
// is not always the cheapest. One search at a time, on the main thread: the result list is
// shared and overwritten by the next search.

#include <cstdint>
#include <span>
#include <vector>

namespace corva {

class JPS {
  public:
    // The route's cells, start first, both ends included; empty without a route. A grid of
    // width 1 or less is not searched; a start or target outside the grid is refused with an
    // error line.
    static const std::vector<int>& SearchPath(std::span<const int32_t> grid, int width,
                                              int startIndex, int targetIndex, int mask,
                                              bool goStraight);
    // The last search's result.
    static const std::vector<int>& Path();
    // Nodes taken from the open list by the last search (for the benchmarks).
    static int64_t ExpandedCount();
    // Octile distance in the search's costs.
    static int Distance(int x0, int y0, int x1, int y1);

    static void Reset();
};

}  // namespace corva
