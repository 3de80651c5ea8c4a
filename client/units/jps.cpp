#include "client/units/jps.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <string>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The open list: nodes in buckets by F, each bucket in the order of insertion, so nodes come
// out by lowest F and, on equal F, first pushed first. A successor's F is never below its
// parent's (the octile distance obeys the triangle inequality) and exceeds it by at most twice
// the longest jump, so the F of all open nodes lie in a window narrower than the ring of
// buckets, and each bucket holds a single F. A node whose cost fell is pushed again; its older
// entry stays and is skipped when it comes out.
class OpenList {
  public:
    static constexpr int kBuckets = 4096;
    static_assert(kBuckets > 2 * 14 * (kJumpDepth + 1));

    void Clear(int lowestF) {
        entries_.clear();
        std::fill(std::begin(head_), std::end(head_), -1);
        std::fill(std::begin(filled_), std::end(filled_), 0);
        lowest_ = lowestF;
        size_ = 0;
    }
    bool Empty() const { return size_ == 0; }
    void Push(int f, int node) {
        const int e = static_cast<int>(entries_.size());
        entries_.push_back({f, node, -1});
        const int b = f & (kBuckets - 1);
        if (head_[b] < 0) {
            head_[b] = e;
            filled_[b >> 6] |= 1ull << (b & 63);
        } else {
            entries_[tail_[b]].next = e;
        }
        tail_[b] = e;
        ++size_;
    }
    // The first entry of the lowest F: its F and node.
    std::pair<int, int> Pop() {
        const int b = NextFilled(lowest_ & (kBuckets - 1));
        const Entry& e = entries_[head_[b]];
        head_[b] = e.next;
        if (head_[b] < 0) filled_[b >> 6] &= ~(1ull << (b & 63));
        --size_;
        lowest_ = e.f;
        return {e.f, e.node};
    }

  private:
    struct Entry {
        int f, node, next;
    };
    static constexpr int kWords = kBuckets / 64;

    // The first filled bucket from b on, round the ring.
    int NextFilled(int b) const {
        int w = b >> 6;
        uint64_t bits = filled_[w] & (~0ull << (b & 63));
        for (int i = 0; i <= kWords; ++i) {
            if (bits != 0) return (w << 6) + std::countr_zero(bits);
            w = (w + 1) & (kWords - 1);
            bits = filled_[w];
        }
        return -1;  // not reached: called only when an entry is open
    }

    std::vector<Entry> entries_;
    int head_[kBuckets], tail_[kBuckets];
    uint64_t filled_[kWords];
    int lowest_ = 0, size_ = 0;
};

// 64 x 64 bits: bit c of word r becomes bit r of word c.
void Transpose64(uint64_t (&a)[64]) {
    uint64_t m = 0x00000000FFFFFFFFull;
    for (int j = 32; j != 0; j >>= 1, m ^= m << j) {
        for (int k = 0; k < 64; k = ((k | j) + 1) & ~j) {
            const uint64_t t = ((a[k] >> j) ^ a[k | j]) & m;
            a[k | j] ^= t;
            a[k] ^= t << j;
        }
    }
}

// The cells where a straight jump along `line` stops, from bit p on in the direction of travel:
// a blocked cell, or a free one whose side cell is blocked while the next side cell is free (a
// forced neighbour). The lines carry a blocked border, so every scan meets a stop inside them.
// Returns the first such bit, or `none` when there is none up to bit `last`.
int ScanForward(const uint64_t* line, const uint64_t* sideA, const uint64_t* sideB, int p, int last,
                int none) {
    int w = p >> 6;
    uint64_t keep = ~0ull << (p & 63);
    for (;;) {
        const uint64_t nextA = (sideA[w] >> 1) | (sideA[w + 1] << 63);
        const uint64_t nextB = (sideB[w] >> 1) | (sideB[w + 1] << 63);
        const uint64_t stop = (~line[w] | (~sideA[w] & nextA) | (~sideB[w] & nextB)) & keep;
        if (stop != 0) return (w << 6) + std::countr_zero(stop);
        if ((w << 6) + 63 >= last) return none;
        ++w;
        keep = ~0ull;
    }
}

int ScanBackward(const uint64_t* line, const uint64_t* sideA, const uint64_t* sideB, int p,
                 int last, int none) {
    int w = p >> 6;
    uint64_t keep = ~0ull >> (63 - (p & 63));
    for (;;) {
        const uint64_t prevA = (sideA[w] << 1) | (w > 0 ? sideA[w - 1] >> 63 : 0);
        const uint64_t prevB = (sideB[w] << 1) | (w > 0 ? sideB[w - 1] >> 63 : 0);
        const uint64_t stop = (~line[w] | (~sideA[w] & prevA) | (~sideB[w] & prevB)) & keep;
        if (stop != 0) return (w << 6) + 63 - std::countl_zero(stop);
        if ((w << 6) <= last) return none;
        --w;
        keep = ~0ull;
    }
}

// Bit b set when cell b is walkable.
uint64_t PackSome(const int32_t* cell, int n, int mask) {
    uint64_t bits = 0;
    for (int b = 0; b < n; ++b) bits |= static_cast<uint64_t>((cell[b] & mask) != 0) << b;
    return bits;
}

uint64_t Pack64(const int32_t* cell, int mask) {
#if defined(__SSE2__)
    const __m128i m = _mm_set1_epi32(mask), zero = _mm_setzero_si128();
    uint64_t blocked = 0;
    for (int b = 0; b < 64; b += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cell + b));
        const __m128i none = _mm_cmpeq_epi32(_mm_and_si128(v, m), zero);
        blocked |= static_cast<uint64_t>(_mm_movemask_ps(_mm_castsi128_ps(none))) << b;
    }
    return ~blocked;
#else
    return PackSome(cell, 64, mask);
#endif
}

// The working sets: kept between searches so a search allocates nothing once the grid size
// has been seen.
struct State {
    std::vector<int> path;
    std::span<const int32_t> grid;
    int width = 0, height = 0, mask = 0, target = 0, targetX = 0, targetY = 0;
    std::vector<Node> nodes;
    OpenList openList;
    // Per cell, a bit each for "has a node" and "closed", cleared per search (small enough to
    // stay in cache, unlike a stamp per cell), and the node's id, read only when it has one.
    std::vector<uint64_t> seenBits, closedBits;
    std::vector<int> cellNode;
    // Walkability as bits with a blocked border one cell wide, once by rows and once by
    // columns: a straight jump finds where it stops a word at a time, and no read needs a
    // bounds test. Bit x + 1 of row y + 1 is cell (x, y), and bit y + 1 of column x + 1.
    std::vector<uint64_t> rows, columns, unpadded;
    int rowWords = 0, columnWords = 0;
    int64_t expanded = 0;

    const uint64_t* Row(int y) const { return rows.data() + static_cast<size_t>(y + 1) * rowWords; }
    const uint64_t* Column(int x) const {
        return columns.data() + static_cast<size_t>(x + 1) * columnWords;
    }
    bool Walkable(int x, int y) const {
        const int p = x + 1;
        return (Row(y)[p >> 6] >> (p & 63)) & 1;
    }
    static bool Test(const std::vector<uint64_t>& bits, int cell) {
        return (bits[static_cast<size_t>(cell) >> 6] >> (cell & 63)) & 1;
    }
    static void Set(std::vector<uint64_t>& bits, int cell) {
        bits[static_cast<size_t>(cell) >> 6] |= 1ull << (cell & 63);
    }
    bool Closed(int cell) const { return Test(closedBits, cell); }
    int OpenNode(int cell) const { return Test(seenBits, cell) ? cellNode[cell] : -1; }

    void Prepare(size_t cells) {
        if (cellNode.size() < cells) cellNode.resize(cells);
        seenBits.assign((cells + 63) / 64, 0);
        closedBits.assign((cells + 63) / 64, 0);
        nodes.clear();
        PackBits();
        expanded = 0;
    }

    void PackBits();
    template <bool kAlongRow, bool kForward>
    int Straight(int x, int y, int depth) const;
    template <int kDx, int kDy>
    bool Diagonal(int& x, int& y, int depth) const;
    bool Jump(int& x, int& y, int dx, int dy, int depth) const;
    // The cells to jump from next, as steps from c.
    struct Step {
        int8_t dx, dy;
    };
    int Neighbours(const Node& c, const Node* parent, Step (&out)[8]) const;
    bool LineClear(const Node& q, const Node& n) const;
    int FindPath(int start);

    int NewNode(int x, int y, int g, int h, int parent) {
        const int cell = x + y * width;
        Node n;
        n.index = cell;
        n.x = x;
        n.y = y;
        n.g = g;
        n.h = h;
        n.parent = parent;
        nodes.push_back(n);
        const int id = static_cast<int>(nodes.size()) - 1;
        Set(seenBits, cell);
        cellNode[cell] = id;
        openList.Push(nodes[id].f(), id);
        return id;
    }
};

State& S() {
    static State s;
    return s;
}

void State::PackBits() {
    // The grid's rows as words first (bit x of row y), then shifted by one into the padded
    // rows and turned 64 x 64 at a time into the padded columns.
    const int rawWords = (width + 63) / 64;
    const int blockRows = (height + 63) / 64;
    rowWords = (width + 1) / 64 + 2;  // the highest bit, width + 1, and a word past it
    columnWords = (height + 1) / 64 + 2;
    unpadded.assign(static_cast<size_t>(blockRows) * 64 * rawWords, 0);
    rows.assign(static_cast<size_t>(height + 2) * rowWords, 0);
    columns.assign(static_cast<size_t>(width + 2) * columnWords, 0);
    for (int y = 0; y < height; ++y) {
        const int32_t* cell = grid.data() + static_cast<size_t>(y) * width;
        uint64_t* raw = unpadded.data() + static_cast<size_t>(y) * rawWords;
        for (int w = 0; w < rawWords; ++w) {
            const int n = std::min(64, width - w * 64);
            raw[w] = n == 64 ? Pack64(cell + w * 64, mask) : PackSome(cell + w * 64, n, mask);
        }
        uint64_t* row = rows.data() + static_cast<size_t>(y + 1) * rowWords;
        for (int w = 0; w < rawWords; ++w) {
            row[w] |= raw[w] << 1;
            row[w + 1] |= raw[w] >> 63;
        }
    }
    uint64_t block[64];
    for (int by = 0; by < blockRows; ++by) {
        for (int bx = 0; bx < rawWords; ++bx) {
            for (int r = 0; r < 64; ++r)
                block[r] = unpadded[static_cast<size_t>(by * 64 + r) * rawWords + bx];
            Transpose64(block);
            const int n = std::min(64, width - bx * 64);
            for (int c = 0; c < n; ++c) {
                uint64_t* column =
                    columns.data() + static_cast<size_t>(bx * 64 + c + 1) * columnWords;
                column[by] |= block[c] << 1;
                column[by + 1] |= block[c] >> 63;
            }
        }
    }
}

// A straight jump from (x, y), with `depth` steps left: the coordinate along its way of the
// cell where it stops, or -1 when it runs into a blocked cell first. (x, y) lies inside the
// grid across the direction of travel, at most one cell outside along it.
template <bool kAlongRow, bool kForward>
int State::Straight(int x, int y, int depth) const {
    const uint64_t *line, *sideA, *sideB;
    int p, targetAt = -1;
    if constexpr (kAlongRow) {
        line = Row(y);
        sideA = Row(y - 1);
        sideB = Row(y + 1);
        p = x + 1;
        if (targetY == y) targetAt = targetX + 1;
    } else {
        line = Column(x);
        sideA = Column(x - 1);
        sideB = Column(x + 1);
        p = y + 1;
        if (targetX == x) targetAt = targetY + 1;
    }
    int stop;
    if constexpr (kForward) {
        const int last = p + depth;
        stop = std::min(ScanForward(line, sideA, sideB, p, last, last), last);
        if (targetAt >= p && targetAt < stop) stop = targetAt;
    } else {
        const int last = p - depth;
        stop = std::max(ScanBackward(line, sideA, sideB, p, last, last), last);
        if (targetAt <= p && targetAt > stop) stop = targetAt;
    }
    if (!((line[stop >> 6] >> (stop & 63)) & 1)) return -1;
    return stop - 1;
}

// A diagonal jump: true with (x, y) moved onto the jump point, false when there is none.
template <int kDx, int kDy>
bool State::Diagonal(int& x, int& y, int depth) const {
    for (;;) {
        if (!Walkable(x, y)) return false;
        if (depth == 0 || (x == targetX && y == targetY)) return true;
        if ((Walkable(x + kDx, y - kDy) && !Walkable(x, y - kDy)) ||
            (Walkable(x - kDx, y + kDy) && !Walkable(x - kDx, y)))
            return true;
        if (Straight<true, (kDx > 0)>(x + kDx, y, depth - 1) >= 0 ||
            Straight<false, (kDy > 0)>(x, y + kDy, depth - 1) >= 0)
            return true;
        x += kDx;
        y += kDy;
        --depth;
    }
}

// The jump point from (x, y) in direction (dx, dy) into (x, y); false when there is none.
bool State::Jump(int& x, int& y, int dx, int dy, int depth) const {
    switch ((dx + 1) + 3 * (dy + 1)) {
        case 0:
            return Diagonal<-1, -1>(x, y, depth);
        case 1:
            return (y = Straight<false, false>(x, y, depth)) >= 0;
        case 2:
            return Diagonal<1, -1>(x, y, depth);
        case 3:
            return (x = Straight<true, false>(x, y, depth)) >= 0;
        case 5:
            return (x = Straight<true, true>(x, y, depth)) >= 0;
        case 6:
            return Diagonal<-1, 1>(x, y, depth);
        case 7:
            return (y = Straight<false, true>(x, y, depth)) >= 0;
        default:
            return Diagonal<1, 1>(x, y, depth);
    }
}

int State::Neighbours(const Node& c, const Node* parent, Step (&out)[8]) const {
    int n = 0;
    const int x = c.x, y = c.y;
    auto add = [&](int ax, int ay) {
        out[n++] = {static_cast<int8_t>(ax - x), static_cast<int8_t>(ay - y)};
    };
    if (parent == nullptr) {
        for (int ox = -1; ox <= 1; ++ox)
            for (int oy = -1; oy <= 1; ++oy)
                if ((ox != 0 || oy != 0) && Walkable(x + ox, y + oy)) add(x + ox, y + oy);
        return n;
    }
    const int dx = std::clamp(x - parent->x, -1, 1), dy = std::clamp(y - parent->y, -1, 1);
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
    const int h = JPS::Distance(start % width, start / width, tx, ty);
    openList.Clear(h);
    NewNode(start % width, start / width, 0, h, -1);
    Step around[8];
    while (!openList.Empty()) {
        const auto [f, cid] = openList.Pop();
        const Node c = nodes[cid];
        // A node whose cost fell was pushed again; its older entry is stale.
        if (Closed(c.index) || f != c.f()) continue;
        Set(closedBits, c.index);
        ++expanded;
        const int count = Neighbours(c, c.parent >= 0 ? &nodes[c.parent] : nullptr, around);
        for (int i = 0; i < count; ++i) {
            int jx = c.x + around[i].dx, jy = c.y + around[i].dy;
            if (!Jump(jx, jy, around[i].dx, around[i].dy, kJumpDepth)) continue;
            const int j = jx + jy * width;
            if (Closed(j)) continue;
            const int g = c.g + JPS::Distance(c.x, c.y, jx, jy);
            int id = OpenNode(j);
            if (id < 0) {
                id = NewNode(jx, jy, g, JPS::Distance(jx, jy, tx, ty), cid);
            } else if (g < nodes[id].g) {
                nodes[id].g = g;
                nodes[id].parent = cid;
                openList.Push(nodes[id].f(), id);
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
    s.targetX = targetIndex % width;
    s.targetY = targetIndex / width;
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
