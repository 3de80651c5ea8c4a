/*
 * Finds a path over a flat grid by greedy steps and can thin out its corners afterwards. GetPath
 * checks the input, opens neighbours as nodes in one shared Walk and moves to the cheapest until
 * the target is adjacent; BuildResult then follows the parents back to the start. With `straight`,
 * PathOptimize samples the line past each candidate corner to see if it can go. The returned
 * reference points into shared state, so a result needed after the next GetPath or Reset must be
 * copied.
 */
#include "client/units/astar.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "engine/core/log.h"

namespace corva {

namespace {

// A step costs 10 straight and 14 diagonally, close to 10 times the square root of 2. The order
// matters: on equal f the earlier direction wins.
struct Direction {
    int x, y, g;
};
// The fixed order of the walk's directions.
constexpr Direction kDirections[8] = {{-1, 0, 10}, {-1, 1, 14}, {0, 1, 10},  {1, 1, 14},
                                      {1, 0, 10},  {1, -1, 14}, {0, -1, 10}, {-1, -1, 14}};
constexpr double kNoBest = 999999999.0;

struct WalkNode {
    int x = 0, y = 0, index = 0;
    double g = 0, h = 0, f = 0;
    int parent = -1;
};

// Buffers reused between walks. A cell is open when its stamp equals the current one, so a new
// walk closes all cells by raising the stamp instead of clearing the arrays.
struct Walk {
    std::vector<int> result;
    std::vector<WalkNode> nodes;  // every node of the walk, parents by position
    std::vector<uint32_t> openStamp;
    std::vector<int> openNode;
    uint32_t stamp = 0;
    std::unique_ptr<PathOptimize> optimizer;
    int walkMask = 1;

    void Prepare(size_t cells) {
        if (openStamp.size() < cells) {
            openStamp.assign(cells, 0);
            openNode.assign(cells, -1);
            stamp = 0;
        }
        // Zero marks a closed cell, so the stamp must not be 0. When the counter wraps, old stamps
        // could match again, hence the refill.
        if (++stamp == 0) {
            std::fill(openStamp.begin(), openStamp.end(), 0);
            stamp = 1;
        }
        nodes.clear();
    }
    bool IsOpen(int cell) const { return openStamp[cell] == stamp; }
};

Walk& W() {
    static Walk w;
    return w;
}

// The result must be positive: if the sign bit survives the mask, the value is negative and the
// cell counts as blocked.
bool Walkable(std::span<const int32_t> grid, int cell, int mask) {
    return (grid[static_cast<size_t>(cell)] & mask) > 0;
}

// Start first: the start, every cell where the direction changes, the target.
void BuildResult(Walk& w, int current, int target) {
    w.result.push_back(target);
    int next = target;
    // A cell is kept when the index step into it differs from the step out. With width 10, the
    // walk 11, 12, 13 to target 23 has steps 1, 1, 10, so 12 is dropped and the list becomes 11,
    // 13, 23.
    for (int n = current; n >= 0; n = w.nodes[n].parent) {
        const WalkNode& node = w.nodes[n];
        if (node.parent < 0 || node.index - w.nodes[node.parent].index != next - node.index)
            w.result.push_back(node.index);
        next = node.index;
    }
    std::reverse(w.result.begin(), w.result.end());
}

}  // namespace

const std::vector<int>& AStar::GetPath(std::span<const int32_t> grid, int sourceIndex,
                                       int targetIndex, float sizeX, float sizeY, int mask,
                                       bool straight) {
    Walk& w = W();
    w.walkMask = mask;
    w.result.clear();
    const int width = static_cast<int>(sizeX), height = static_cast<int>(sizeY);
    const long long cells = static_cast<long long>(width) * height;
    // Sizes must be whole: 12.5 truncates to 12, differs and is refused. The array may be larger
    // than the grid.
    if (!(sizeX >= 1.0f) || !(sizeY >= 1.0f) || static_cast<float>(width) != sizeX ||
        static_cast<float>(height) != sizeY || cells > static_cast<long long>(grid.size()) ||
        sourceIndex < 0 || sourceIndex >= cells || targetIndex < 0 || targetIndex >= cells) {
        engine::Log::Error("AStar.GetPath: a " + std::to_string(sizeX) + " x " +
                           std::to_string(sizeY) + " grid of " + std::to_string(grid.size()) +
                           " cells from " + std::to_string(sourceIndex) + " to " +
                           std::to_string(targetIndex) + " is outside the array");
        return w.result;
    }
    if (sourceIndex == targetIndex || !Walkable(grid, targetIndex, mask) ||
        !Walkable(grid, sourceIndex, mask))
        return w.result;

    w.Prepare(static_cast<size_t>(cells));
    const int tx = targetIndex % width, ty = targetIndex / width;
    // Returns a position, not a reference, because push_back may move the nodes. A cell entered
    // again gets a fresh node; the old one stays for the parent chains that use it.
    auto addNode = [&](int cell, double g, double h, int parent) {
        WalkNode n;
        n.x = cell % width;
        n.y = cell / width;
        n.index = cell;
        n.g = g;
        n.h = h;
        n.f = g + h;
        n.parent = parent;
        w.nodes.push_back(n);
        const int id = static_cast<int>(w.nodes.size()) - 1;
        w.openStamp[cell] = w.stamp;
        w.openNode[cell] = id;
        return id;
    };
    int current = addNode(sourceIndex, 0, 0, -1);
    int openCount = 1;
    bool reached = false;
    const long long maxSteps = cells * kStepsPerCell;
    for (long long step = 0; openCount >= 1 && step < maxSteps; ++step) {
        w.openStamp[w.nodes[current].index] = 0;  // taken out
        --openCount;
        int best = -1;
        double bestF = kNoBest;
        for (const Direction& d : kDirections) {
            const int px = w.nodes[current].x + d.x, py = w.nodes[current].y + d.y;
            if (px < 0 || px >= width || py < 0 || py >= height) continue;
            const int key = px + py * width;
            if (key == targetIndex) {
                BuildResult(w, current, targetIndex);
                reached = true;
                break;
            }
            // A diagonal step tests just the cell it lands on, not the two cells beside it.
            if (!Walkable(grid, key, mask)) continue;
            int id;
            const double g = w.nodes[current].g + d.g;
            if (w.IsOpen(key)) {
                id = w.openNode[key];
                if (g < w.nodes[id].g) {
                    w.nodes[id].g = g;
                    w.nodes[id].f = g + w.nodes[id].h;
                    w.nodes[id].parent = current;
                }
            } else {
                // Being 3 columns and 2 rows away gives h = 50, though two diagonals and a
                // straight step cost 38. The estimate can exceed the real cost, so the path need
                // not be the shortest.
                id = addNode(key, g, 10.0 * (std::abs(px - tx) + std::abs(py - ty)), current);
                ++openCount;
            }
            if (w.nodes[id].f < bestF) {
                best = id;
                bestF = w.nodes[id].f;
            }
        }
        if (reached || best < 0) break;
        current = best;
    }
    // BuildResult already ends with the target, so this adds it only after a walk that gave up.
    // One entry therefore means not reached; a found path has at least two.
    if (w.result.empty() || w.result.back() != targetIndex) w.result.push_back(targetIndex);
    if (straight) {
        if (!w.optimizer) w.optimizer = std::make_unique<PathOptimize>();
        return w.optimizer->Optimize(w.result, grid, sizeX);
    }
    return w.result;
}

// Also destroys the simplifier, so references returned earlier must no longer be used.
void AStar::Reset() {
    W() = Walk{};
}

const std::vector<int>& PathOptimize::Optimize(const std::vector<int>& points,
                                               std::span<const int32_t> grid, float sizeX) {
    sizeX_ = sizeX;
    grid_ = grid;
    const int width = static_cast<int>(sizeX);
    height_ = width > 0 ? static_cast<int>(grid.size() / static_cast<size_t>(width)) : 0;
    result_.clear();
    if (points.size() <= 2) return points;
    const size_t count = points.size();
    size_t i = 0;
    while (i < count) {
        result_.push_back(points[i]);
        if (i + 2 >= count) {
            ++i;
            continue;
        }
        // Skipping moves straight to the point after the corner, which is then kept. For four
        // points with a clear first line, the result is points 0, 2 and 3.
        i += LineClear(points[i], points[i + 2]) ? 2 : 1;
    }
    return result_;
}

bool PathOptimize::CellClear(int x, int y) const {
    const int width = static_cast<int>(sizeX_);
    if (x < 0 || y < 0 || x >= width || y >= height_) return false;
    // Stricter than the walk: a cell of value 3 is walkable with mask 1 but still blocks the
    // shortcut.
    return grid_[static_cast<size_t>(x + y * width)] == 1;
}

bool PathOptimize::LineClear(int a, int b) const {
    const int width = static_cast<int>(sizeX_);
    if (width <= 0) return false;
    const float ax = static_cast<float>(a % width), ay = static_cast<float>(a / width);
    const float bx = static_cast<float>(b % width), by = static_cast<float>(b / width);
    const float dx = bx - ax, dy = by - ay;
    auto sign = [](int v) { return v < 0 ? -1 : 1; };
    bool reverse;
    float k, along, across;
    int length, directX, directY;
    // Steps along the axis with the larger extent, so the other coordinate changes by at most half
    // a cell per sample. From (0,0) to (4,2), k is 0.5 and x runs from 0.5 to 3.5.
    if (dx != 0.0f && std::abs(dy / dx) <= 1.0f) {
        reverse = false;
        k = dy / dx;
        along = ax;
        across = ay;
        length = static_cast<int>(bx) - static_cast<int>(ax);
        directX = sign(length);
        directY = sign(static_cast<int>(by) - static_cast<int>(ay));
    } else {
        reverse = true;
        // dy is 0 here only when both points coincide; this avoids 0/0, and the length test below
        // then returns false.
        k = dy == 0.0f ? 0.0f : dx / dy;
        along = ay;
        across = ax;
        length = static_cast<int>(by) - static_cast<int>(ay);
        directX = sign(length);
        directY = sign(static_cast<int>(bx) - static_cast<int>(ax));
    }
    // Both ends in one cell (a walk that doubled back): the half steps would never end.
    if (length == 0) return false;
    auto atHalf = [](float v) { return v - std::floor(v) == 0.5f; };
    const float half = static_cast<float>(directX) * 0.5f;
    // Halves are exact in float, so t meets the length exactly, counting down when it is negative.
    // The end points themselves are not sampled.
    for (float t = half; t != static_cast<float>(length); t += half) {
        const float u = along + t, v = across + k * t;
        const float x = reverse ? v : u, y = reverse ? u : v;
        const bool hx = atHalf(x), hy = atHalf(y);
        // Cell centres have whole coordinates, so a point such as (0.5, 0.5) is a corner shared by
        // four cells, and none is tested.
        if (hx && hy) continue;
        int cx, cy;
        if (hx) {
            cy = static_cast<int>(y + 0.5f);
            cx = directX > 0 ? static_cast<int>(x + 1.0f) : static_cast<int>(x);
        } else if (hy) {
            cx = static_cast<int>(x + 0.5f);
            cy = directY > 0 ? static_cast<int>(y + 1.0f) : static_cast<int>(y);
        } else {
            cx = static_cast<int>(x + 0.5f);
            cy = static_cast<int>(y + 0.5f);
        }
        if (!CellClear(cx, cy)) return false;
    }
    return true;
}

}  // namespace corva
