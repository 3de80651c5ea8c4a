#include "client/units/jps.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/core/log.h"

namespace corva {

namespace {

constexpr int kJumpDepth = 100;

struct Node {
    int index = 0, x = 0, y = 0;
    int g = 0, h = 0;
    int parent = -1;  // node id
    int f() const { return g + h; }
};

struct OpenEntry {
    int f;
    uint32_t order;
    int node;
    // A min-heap by F; equal F in the order of insertion.
    bool operator<(const OpenEntry& o) const { return f != o.f ? f > o.f : order > o.order; }
};

// The working sets: kept between searches so a search allocates nothing once the grid size
// has been seen. Cells are marked with the search's stamp instead of clearing per search.
struct State {
    std::vector<int> path;
    std::span<const int32_t> grid;
    int width = 0, height = 0, mask = 0, target = 0;
    std::vector<Node> nodes;
    std::vector<OpenEntry> openList;
    std::vector<uint32_t> seenStamp, closedStamp;
    std::vector<int> cellNode;
    // Walkability with a blocked border one cell wide: the searches step at most one cell
    // past the grid, so no read needs a bounds test.
    std::vector<uint8_t> open;
    int padWidth = 0;
    uint32_t stamp = 0, order = 0;
    int64_t expanded = 0;

    bool Walkable(int x, int y) const {
        return open[static_cast<size_t>((x + 1) + (y + 1) * padWidth)] != 0;
    }
    bool Closed(int cell) const { return closedStamp[cell] == stamp; }
    int OpenNode(int cell) const { return seenStamp[cell] == stamp ? cellNode[cell] : -1; }

    void Prepare(size_t cells) {
        if (seenStamp.size() < cells) {
            seenStamp.assign(cells, 0);
            closedStamp.assign(cells, 0);
            cellNode.assign(cells, -1);
            stamp = 0;
        }
        if (++stamp == 0) {  // wrapped: start the marks afresh
            std::fill(seenStamp.begin(), seenStamp.end(), 0);
            std::fill(closedStamp.begin(), closedStamp.end(), 0);
            stamp = 1;
        }
        nodes.clear();
        openList.clear();
        padWidth = width + 2;
        open.assign(static_cast<size_t>(padWidth) * (height + 2), 0);
        for (int y = 0; y < height; ++y) {
            const int32_t* row = grid.data() + static_cast<size_t>(y) * width;
            uint8_t* to = open.data() + static_cast<size_t>(y + 1) * padWidth + 1;
            for (int x = 0; x < width; ++x) to[x] = (row[x] & mask) != 0;
        }
        order = 0;
        expanded = 0;
    }

    int NewNode(int cell, int g, int h, int parent) {
        Node n;
        n.index = cell;
        n.x = cell % width;
        n.y = cell / width;
        n.g = g;
        n.h = h;
        n.parent = parent;
        nodes.push_back(n);
        const int id = static_cast<int>(nodes.size()) - 1;
        seenStamp[cell] = stamp;
        cellNode[cell] = id;
        Push(id);
        return id;
    }
    void Push(int id) {
        openList.push_back({nodes[id].f(), order++, id});
        std::push_heap(openList.begin(), openList.end());
    }

    int Jump(int x, int y, int dx, int dy, int depth) const;
    int Neighbours(const Node& c, int parentCell, int (&out)[8]) const;
    bool LineClear(const Node& q, const Node& n) const;
    int FindPath(int start);
};

State& S() {
    static State s;
    return s;
}

int State::Jump(int x, int y, int dx, int dy, int depth) const {
    for (;;) {
        if (!Walkable(x, y)) return -1;
        const int idx = x + y * width;
        if (depth == 0 || idx == target) return idx;
        if (dx != 0 && dy != 0) {
            if ((Walkable(x + dx, y - dy) && !Walkable(x, y - dy)) ||
                (Walkable(x - dx, y + dy) && !Walkable(x - dx, y)))
                return idx;
            if (Jump(x + dx, y, dx, 0, depth - 1) >= 0 || Jump(x, y + dy, 0, dy, depth - 1) >= 0)
                return idx;
        } else if (dx != 0) {
            if ((Walkable(x + dx, y + 1) && !Walkable(x, y + 1)) ||
                (Walkable(x + dx, y - 1) && !Walkable(x, y - 1)))
                return idx;
        } else {
            if ((Walkable(x + 1, y + dy) && !Walkable(x + 1, y)) ||
                (Walkable(x - 1, y + dy) && !Walkable(x - 1, y)))
                return idx;
        }
        x += dx;
        y += dy;
        --depth;
    }
}

int State::Neighbours(const Node& c, int parentCell, int (&out)[8]) const {
    int n = 0;
    const int x = c.x, y = c.y;
    auto add = [&](int ax, int ay) { out[n++] = ax + ay * width; };
    if (parentCell < 0) {
        for (int ox = -1; ox <= 1; ++ox)
            for (int oy = -1; oy <= 1; ++oy)
                if ((ox != 0 || oy != 0) && Walkable(x + ox, y + oy)) add(x + ox, y + oy);
        return n;
    }
    const int px = parentCell % width, py = parentCell / width;
    const int dx = std::clamp(x - px, -1, 1), dy = std::clamp(y - py, -1, 1);
    if (dx != 0 && dy != 0) {
        const bool v = Walkable(x, y + dy), h = Walkable(x + dx, y);
        const bool l = Walkable(x - dx, y), d = Walkable(x, y - dy);
        if (v) add(x, y + dy);
        if (h) add(x + dx, y);
        if (!v && !h) return n;
        if (Walkable(x + dx, y + dy)) add(x + dx, y + dy);
        if (v && !l && Walkable(x - dx, y + dy)) add(x - dx, y + dy);
        if (h && !d && Walkable(x + dx, y - dy)) add(x + dx, y - dy);
    } else if (dy == 0) {
        if (!Walkable(x + dx, y)) return n;
        add(x + dx, y);
        if (!Walkable(x, y + 1) && Walkable(x + dx, y + 1)) add(x + dx, y + 1);
        if (!Walkable(x, y - 1) && Walkable(x + dx, y - 1)) add(x + dx, y - 1);
    } else {
        if (!Walkable(x, y + dy)) return n;
        add(x, y + dy);
        if (!Walkable(x + 1, y) && Walkable(x + 1, y + dy)) add(x + 1, y + dy);
        if (!Walkable(x - 1, y) && Walkable(x - 1, y + dy)) add(x - 1, y + dy);
    }
    return n;
}

int State::FindPath(int start) {
    const int tx = target % width, ty = target / width;
    NewNode(start, 0, JPS::Distance(start % width, start / width, tx, ty), -1);
    int around[8];
    while (!openList.empty()) {
        std::pop_heap(openList.begin(), openList.end());
        const OpenEntry e = openList.back();
        openList.pop_back();
        const Node c = nodes[e.node];
        // A node whose cost fell was pushed again; its older entry is stale.
        if (Closed(c.index) || e.f != c.f()) continue;
        closedStamp[c.index] = stamp;
        ++expanded;
        const int parentCell = c.parent >= 0 ? nodes[c.parent].index : -1;
        const int count = Neighbours(c, parentCell, around);
        for (int i = 0; i < count; ++i) {
            const int mx = around[i] % width, my = around[i] / width;
            const int j =
                Jump(mx, my, std::clamp(mx - c.x, -1, 1), std::clamp(my - c.y, -1, 1), kJumpDepth);
            if (j < 0 || Closed(j)) continue;
            const int jx = j % width, jy = j / width;
            const int g = c.g + JPS::Distance(c.x, c.y, jx, jy);
            int id = OpenNode(j);
            if (id < 0) {
                id = NewNode(j, g, JPS::Distance(jx, jy, tx, ty), e.node);
            } else if (g < nodes[id].g) {
                nodes[id].g = g;
                nodes[id].parent = e.node;
                Push(id);
            }
            if (j == target) return id;
        }
    }
    return -1;
}

bool State::LineClear(const Node& q, const Node& n) const {
    const float ex = static_cast<float>(n.x - q.x), ey = static_cast<float>(n.y - q.y);
    const int count = static_cast<int>(std::max(std::abs(ex), std::abs(ey)));
    if (count - 1 < 1) return true;
    float px = static_cast<float>(q.x) + 0.5f, py = static_cast<float>(q.y) + 0.5f;
    const float sx = ex / static_cast<float>(count), sy = ey / static_cast<float>(count);
    for (int i = 0; i < count - 1; ++i) {
        px += sx;
        py += sy;
        if (!Walkable(static_cast<int>(std::floor(px)), static_cast<int>(std::floor(py))))
            return false;
    }
    return true;
}

}  // namespace

int JPS::Distance(int x0, int y0, int x1, int y1) {
    const int dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
    return 10 * std::abs(dx - dy) + 14 * std::min(dx, dy);
}

const std::vector<int>& JPS::SearchPath(std::span<const int32_t> grid, int width, int startIndex,
                                        int targetIndex, int mask, bool goStraight) {
    State& s = S();
    s.path.clear();
    s.expanded = 0;
    if (grid.empty() || width <= 1) return s.path;
    const int height = static_cast<int>(grid.size() / static_cast<size_t>(width));
    const int cells = width * height;
    if (startIndex < 0 || startIndex >= cells || targetIndex < 0 || targetIndex >= cells) {
        engine::Log::Error("JPS.SearchPath: cell out of the grid (start " +
                           std::to_string(startIndex) + ", target " + std::to_string(targetIndex) +
                           ", " + std::to_string(width) + " x " + std::to_string(height) + ")");
        return s.path;
    }
    s.grid = grid;
    s.width = width;
    s.height = height;
    s.mask = mask;
    s.target = targetIndex;
    s.Prepare(static_cast<size_t>(cells));
    int n = s.FindPath(startIndex);
    while (n >= 0) {
        if (goStraight) {
            for (;;) {
                const int p = s.nodes[n].parent;
                if (p < 0) break;
                const int q = s.nodes[p].parent;
                if (q < 0 || !s.LineClear(s.nodes[q], s.nodes[n])) break;
                s.nodes[n].parent = q;
            }
        }
        s.path.push_back(s.nodes[n].index);
        n = s.nodes[n].parent;
    }
    std::reverse(s.path.begin(), s.path.end());
    s.grid = {};
    return s.path;
}

const std::vector<int>& JPS::Path() {
    return S().path;
}

int64_t JPS::ExpandedCount() {
    return S().expanded;
}

void JPS::Reset() {
    S() = State{};
}

}  // namespace corva
