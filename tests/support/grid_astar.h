#pragma once
// A plain octile A* over flat grids (binary heap, closed set), written apart from the
// client's searches: the tests' oracle for optimal route costs and reachability, and the
// benchmarks' peer. Costs 10 straight, 14 diagonal; walkable is (value & mask) != 0.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <queue>
#include <span>
#include <vector>

namespace corva::testing {

enum class Diagonals {
    Always,           // a diagonal step needs only its target cell free
    AtMostOneBlocked  // and at least one of the two cells beside it
};

struct AStarResult {
    int cost = -1;  // -1: no route
    int64_t expanded = 0;
};

class GridAStar {
  public:
    AStarResult Search(std::span<const int32_t> grid, int width, int start, int target, int mask,
                       Diagonals rule) {
        const int height = static_cast<int>(grid.size()) / width;
        const size_t cells = static_cast<size_t>(width) * height;
        g_.assign(cells, kInf);
        closed_.assign(cells, 0);
        auto free = [&](int x, int y) {
            return x >= 0 && y >= 0 && x < width && y < height && (grid[x + y * width] & mask);
        };
        auto h = [&](int c) {
            const int dx = std::abs(c % width - target % width);
            const int dy = std::abs(c / width - target / width);
            return 10 * std::abs(dx - dy) + 14 * std::min(dx, dy);
        };
        using Entry = std::pair<int, int>;  // f, cell
        std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
        g_[start] = 0;
        open.push({h(start), start});
        AStarResult r;
        while (!open.empty()) {
            const int c = open.top().second;
            open.pop();
            if (closed_[c]) continue;
            closed_[c] = 1;
            ++r.expanded;
            if (c == target) {
                r.cost = g_[c];
                return r;
            }
            const int x = c % width, y = c / width;
            for (int oy = -1; oy <= 1; ++oy) {
                for (int ox = -1; ox <= 1; ++ox) {
                    if (!ox && !oy) continue;
                    if (!free(x + ox, y + oy)) continue;
                    if (ox && oy && rule == Diagonals::AtMostOneBlocked && !free(x + ox, y) &&
                        !free(x, y + oy))
                        continue;
                    const int n = x + ox + (y + oy) * width;
                    const int g = g_[c] + (ox && oy ? 14 : 10);
                    if (g < g_[n]) {
                        g_[n] = g;
                        open.push({g + h(n), n});
                    }
                }
            }
        }
        return r;
    }

  private:
    static constexpr int kInf = 1 << 30;
    std::vector<int> g_;
    std::vector<uint8_t> closed_;
};

}  // namespace corva::testing
