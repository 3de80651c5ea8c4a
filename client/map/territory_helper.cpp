/*
 * Turns a set of grid cells into a border-strip mesh: outlines are traced first, then strips are
 * built along them. SetCfgData must run beforehand, as it derives the step tables and corner
 * offsets from the cell length. TraceOutlines enters the cells in a table, labels connected
 * groups, collects border vertices with the passes each one needs, and walks them into closed
 * rings. CreateLineMesh appends a strip per ring to shared buffers that CreateTerritory hands to
 * the mesh. All this working state is one Shared object, so a new build replaces the results of
 * the last.
 */
#include "client/map/territory_helper.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <string>

#include "client/map/flat_key_map.h"
#include "engine/core/log.h"
#include "engine/render/mesh.h"

namespace corva {

using engine::Vector2;
using engine::Vector3;

namespace {

// Lattice keys pack a position as x * K + z, so 300007 is x 3, z 7. Cell keys are packed alike but
// count cells; the two must not be mixed.
constexpr int64_t K = CTerritoryHelper::POS_FACTOR;
constexpr int64_t kNone = -99;

enum Dir {
    UPPER_LEFT = 0,
    UPPER_CENTER = 1,
    UPPER_RIGHT = 2,
    MIDDLE_LEFT = 3,
    MIDDLE_RIGHT = 4,
    LOWER_LEFT = 5,
    LOWER_CENTER = 6,
    LOWER_RIGHT = 7,
};
// Indexed by Dir: what to add to a cell key to reach that neighbour. UPPER_LEFT is one column
// back, one row up: -100000 + 1 = -99999.
constexpr int64_t GridKeyOffset[8] = {-99999, 1, 100001, -100000, 100000, -100001, -1, 99999};

// The working state every instance shares; one build at a time.
struct Shared {
    // Distance from an outline corner to its inner point along the diagonal, not across the strip.
    // With cells of 10 it is 7, an inset of about 4.95, just under half a cell, so strips facing
    // each other across one cell stay apart.
    float m_lineWidth = 0;
    int m_uvYRatio = 0;
    float m_fact = 0;
    std::vector<Vector3> m_vertices;
    std::vector<Vector2> m_uvs;
    std::vector<int> m_triangles;
    // Cell key to twice the component label, plus a low bit once the cell's vertices are in:
    // component 3 holds 6, then 7.
    FlatKeyMap m_blocksTable;
    // Lattice key to the passes the walk still owes that vertex: 1, or 2 where two cells meet only
    // at a corner.
    FlatKeyMap m_allVertexs;
    std::vector<int64_t> m_orderVertexs;
    // Vertices the walk may not step onto: the ring's start, the previous vertex and the current
    // one.
    std::array<int64_t, 4> m_used{};
    int m_usedCount = 0;
    std::vector<std::vector<Vector3>> m_plist;
    std::vector<std::vector<Vector3>> m_plist_pool;
    std::vector<Vector3> m_current;
    std::vector<Vector3> m_filterPoints;
    std::array<Vector3, 6> m_vs{};
    std::vector<int64_t> m_stack;  // the flood fill's cells to visit
    int64_t visits = 0;            // vertex visits not yet consumed
};

Shared& S() {
    static Shared s;
    return s;
}

bool IsUsed(int64_t k) {
    auto& s = S();
    for (int i = 0; i < s.m_usedCount; ++i) {
        if (s.m_used[static_cast<size_t>(i)] == k) return true;
    }
    return false;
}
void MarkUsed(int64_t k) {
    auto& s = S();
    if (IsUsed(k)) return;
    if (s.m_usedCount < static_cast<int>(s.m_used.size()))
        s.m_used[static_cast<size_t>(s.m_usedCount++)] = k;
}
void Unmark(int64_t k) {
    auto& s = S();
    for (int i = 0; i < s.m_usedCount; ++i) {
        if (s.m_used[static_cast<size_t>(i)] == k) {
            s.m_used[static_cast<size_t>(i)] = s.m_used[static_cast<size_t>(--s.m_usedCount)];
            return;
        }
    }
}

// True for a right turn at b, with x to the right and z up. Down then left, u = (0, 0, -1) and v =
// (-1, 0, 0), gives 1. The walk keeps the territory on its right, so true means a corner that
// sticks out and false one that cuts in.
bool IsPointsPositiveDir(Vector3 a, Vector3 b, Vector3 c) {
    const Vector3 u = b - a, v = c - b;
    return u.z * v.x - u.x * v.z > 0;
}

// Projects c onto the line from a to b and returns the fraction of the way: with b 10 along x from
// a and c 2.5 along, 0.25. Beyond the ends it leaves 0 to 1.
float CalcUVOffset(Vector3 a, Vector3 b, Vector3 c) {
    const Vector3 ab = b - a;
    const float len = ab.magnitude();
    if (len <= 0) return 0;
    return Vector3::Dot(c - a, ab) / len / len;
}

size_t Prev(size_t i, size_t n) {
    return i == 0 ? n - 1 : i - 1;
}
size_t Next(size_t i, size_t n) {
    return i + 1 == n ? 0 : i + 1;
}

}  // namespace

void CTerritoryHelper::SetCfgData(int grid_length) {
    // Checked before any member changes, so a refused length leaves the earlier setup intact.
    if (grid_length < 2 || grid_length % 2 != 0)
        throw std::invalid_argument(
            "CTerritoryHelper: the cell length must be even and at "
            "least 2, got " +
            std::to_string(grid_length));
    const int L = grid_length;
    m_grid_length = L;
    const int64_t h = L / 2;
    m_halfTerritoryUnit = static_cast<int>(h);
    // Offsets along the two sides of a rounded corner, from the rounding radius down to 0. A
    // length of 32 gives 5, 3, 1.8, 0.6, 0.2 and 0.
    const float f[6] = {0.15625f, 0.09375f, 0.05625f, 0.01875f, 0.00625f, 0.0f};
    for (int i = 0; i < 6; ++i) cornerPositions[i] = static_cast<float>(L) * f[i];
    const int64_t up = h, down = -h, right = K * h, left = -K * h;
    const int64_t l1[4] = {left, up, right, down};
    const int64_t l2[4] = {up, right, down, left};
    const int64_t l3[4] = {right, down, left, up};
    const int64_t l4[4] = {down, left, up, right};
    std::copy(l1, l1 + 4, m_loop1);
    std::copy(l2, l2 + 4, m_loop2);
    std::copy(l3, l3 + 4, m_loop3);
    std::copy(l4, l4 + 4, m_loop4);
    // Arriving in a direction: right turn first, so the same cell stays on the right.
    const int64_t t[4][4] = {{right, up, left, down},
                             {down, right, up, left},
                             {left, down, right, up},
                             {up, left, down, right}};
    std::copy(&t[0][0], &t[0][0] + 16, &m_turn[0][0]);
    const int64_t a[4][4] = {{left, up, right, down},
                             {up, right, down, left},
                             {right, down, left, up},
                             {down, left, up, right}};
    std::copy(&a[0][0], &a[0][0] + 16, &m_awayTurn[0][0]);
}

int CTerritoryHelper::GetGridKey(float gridX, float gridY) {
    if (!(gridX >= 0 && gridX <= static_cast<float>(kMaxGridX) && gridY >= 0 && gridY < 100000))
        return static_cast<int>(kNone);
    const float x = gridX * static_cast<float>(GRID_FACTOR);
    return static_cast<int>(std::trunc(x)) + static_cast<int>(std::trunc(gridY));
}

// u and v count cells and may be halves; times an even length they are whole. The two parts are
// summed as integers, because floats near the top of the x range are 32 apart and would swallow z.
int64_t CTerritoryHelper::PosKey(float u, float v) const {
    const float L = static_cast<float>(m_grid_length);
    const float x = u * L * static_cast<float>(POS_FACTOR);
    const float z = v * L;
    return static_cast<int64_t>(std::trunc(x)) + static_cast<int64_t>(std::trunc(z));
}

Vector3 CTerritoryHelper::PointOf(int64_t k) const {
    return {static_cast<float>(k / K), 0.0f, static_cast<float>(k % K)};
}

bool CTerritoryHelper::IsCorner(int64_t k) const {
    return (k / K) % m_grid_length == 0 && (k % K) % m_grid_length == 0;
}

// True when the neighbour is absent. From row 0 the lower offsets wrap to row 99999 of the
// previous column, which still reads as absent because GetVertexsList admits no row that high.
bool CTerritoryHelper::CheckGrid(int64_t cellKey, int dir) {
    const int64_t n = cellKey + GridKeyOffset[dir];
    return n < 0 || !S().m_blocksTable.Contains(n);
}

// A plain request never raises an existing count; a forced one lifts 1 to 2 and no further. Two
// cells touching only at a corner both force it, which gives its two passes.
void CTerritoryHelper::Add(int64_t posKey, bool force) {
    auto& s = S();
    auto [value, added] = s.m_allVertexs.Insert(posKey, 1);
    if (added) {
        s.m_orderVertexs.push_back(posKey);
        ++s.visits;
    } else if (force && *value == 1) {
        *value = 2;
        ++s.visits;
    }
}

// A corner goes in when its diagonal neighbour is absent, or by force when the diagonal is present
// but both side neighbours are absent. With just one side neighbour absent, the cell diagonal to
// that gap supplies the corner instead.
void CTerritoryHelper::InsertPoints(int64_t cell) {
    const float mx = static_cast<float>(cell / GRID_FACTOR) + 0.5f;
    const float my = static_cast<float>(cell % GRID_FACTOR) + 0.5f;
    auto key = [&](float dx, float dy) { return PosKey(mx + dx, my + dy); };
    if (CheckGrid(cell, UPPER_RIGHT))
        Add(key(0.5f, 0.5f), false);
    else if (CheckGrid(cell, UPPER_CENTER) && CheckGrid(cell, MIDDLE_RIGHT))
        Add(key(0.5f, 0.5f), true);
    if (CheckGrid(cell, MIDDLE_RIGHT)) Add(key(0.5f, 0), false);
    if (CheckGrid(cell, LOWER_RIGHT))
        Add(key(0.5f, -0.5f), false);
    else if (CheckGrid(cell, MIDDLE_RIGHT) && CheckGrid(cell, LOWER_CENTER))
        Add(key(0.5f, -0.5f), true);
    if (CheckGrid(cell, UPPER_LEFT))
        Add(key(-0.5f, 0.5f), false);
    else if (CheckGrid(cell, UPPER_CENTER) && CheckGrid(cell, MIDDLE_LEFT))
        Add(key(-0.5f, 0.5f), true);
    if (CheckGrid(cell, MIDDLE_LEFT)) Add(key(-0.5f, 0), false);
    if (CheckGrid(cell, LOWER_LEFT))
        Add(key(-0.5f, -0.5f), false);
    else if (CheckGrid(cell, MIDDLE_LEFT) && CheckGrid(cell, LOWER_CENTER))
        Add(key(-0.5f, -0.5f), true);
    if (CheckGrid(cell, UPPER_CENTER)) Add(key(0, 0.5f), false);
    if (CheckGrid(cell, LOWER_CENTER)) Add(key(0, -0.5f), false);
}

// The key is erased at zero, so Find reports only vertices still to be walked. visits drops on
// every call, so the key must be present.
void CTerritoryHelper::RemoveVertex(int64_t k) {
    auto& s = S();
    if (int* v = s.m_allVertexs.Find(k)) {
        if (--*v <= 0) s.m_allVertexs.Erase(k);
    }
    --s.visits;
}

// Once the list is sorted, its back is the largest x and then the largest z left, hence a corner
// of its ring. Used-up keys are popped for good.
int64_t CTerritoryHelper::GetStartPosKey() {
    auto& s = S();
    while (!s.m_orderVertexs.empty()) {
        const int64_t k = s.m_orderVertexs.back();
        if (s.m_allVertexs.Contains(k)) return k;
        s.m_orderVertexs.pop_back();
    }
    return kNone;
}

int64_t CTerritoryHelper::GetDirGridKeyByPosKey(int64_t k) const {
    if (!IsCorner(k)) return kNone;
    const float L = static_cast<float>(m_grid_length);
    return GetGridKey(static_cast<float>(k / K) / L - 1, static_cast<float>(k % K) / L - 1);
}

// Gives the order in which to try the four steps from p. At a midpoint the order is irrelevant:
// only the two ends of its side can be border vertices.
const int64_t* CTerritoryHelper::GetLoopList(int64_t p, int64_t prev) {
    if (!IsCorner(p)) return m_loop4;
    auto& blocks = S().m_blocksTable;
    const float L = static_cast<float>(m_grid_length);
    const float gx = static_cast<float>(p / K) / L, gz = static_cast<float>(p % K) / L;
    const int* ul = blocks.Find(GetGridKey(gx - 1, gz));
    const int* ur = blocks.Find(GetGridKey(gx, gz));
    const int* dr = blocks.Find(GetGridKey(gx, gz - 1));
    const int* dl = blocks.Find(GetGridKey(gx - 1, gz - 1));
    // Where two cells touch only at this corner, the fixed table would join the two
    // boundaries meeting here into one ring passing the corner twice in one orientation.
    // Each boundary passes once instead: cells of separate parts keep their own ring (turn
    // towards the cell we came along), and where the two cells are joined elsewhere the
    // corner separates a hole from its surroundings (turn away).
    if (prev >= 0 && !ul == !dr && !ur == !dl && !ul != !ur) {
        const int64_t d = p - prev, h = m_halfTerritoryUnit;
        const int in = d == h ? 0 : d == K * h ? 1 : d == -h ? 2 : 3;
        const int* a = ul ? ul : ur;
        const int* b = ul ? dr : dl;
        // The shift drops the low mark bit, so 6 and 7 both read as component 3.
        const bool joined = (*a >> 1) == (*b >> 1);
        return joined ? m_awayTurn[in] : m_turn[in];
    }
    if (ul) return m_loop1;
    if (ur) return m_loop2;
    if (dr) return m_loop3;
    return m_loop4;
}

// The list always lives in m_current, so the caller must move the previous one out before asking
// again. The clear also gives a moved-from vector a known state.
std::vector<Vector3>* CTerritoryHelper::GetFreeList() {
    auto& s = S();
    if (!s.m_plist_pool.empty()) {
        s.m_current = std::move(s.m_plist_pool.back());
        s.m_plist_pool.pop_back();
    }
    s.m_current.clear();
    return &s.m_current;
}

// Each cell's value in the set becomes its edge-connected component's label times 2.
void CTerritoryHelper::LabelComponents(std::span<const int> cells) {
    auto& s = S();
    // A value of 0 means not reached yet, which is why labels start at 1 and why this runs before
    // any cell is marked.
    int label = 0;
    for (int key : cells) {
        int* v = s.m_blocksTable.Find(key);
        if (key < 0 || !v || *v != 0) continue;
        *v = ++label * 2;
        s.m_stack.clear();
        s.m_stack.push_back(key);
        while (!s.m_stack.empty()) {
            const int64_t c = s.m_stack.back();
            s.m_stack.pop_back();
            const int64_t gy = c % GRID_FACTOR;
            // Without the row tests, adding or subtracting 1 could slip into the neighbouring
            // column.
            const int64_t around[4] = {gy + 1 < GRID_FACTOR ? c + 1 : -1, gy > 0 ? c - 1 : -1,
                                       c + GRID_FACTOR, c - GRID_FACTOR};
            for (int64_t n : around) {
                if (n < 0) continue;
                int* nv = s.m_blocksTable.Find(n);
                if (nv && *nv == 0) {
                    *nv = label * 2;
                    s.m_stack.push_back(n);
                }
            }
        }
    }
}

// The order matters: every cell must be in the table and labelled before vertices are chosen, and
// every vertex must be in before the walk starts.
bool CTerritoryHelper::GetVertexsList(std::span<const int> cells) {
    auto& s = S();
    s.m_allVertexs.Clear();
    s.m_orderVertexs.clear();
    s.m_blocksTable.Clear();
    s.visits = 0;
    if (cells.empty()) return false;
    int repeated = 0, refused = 0;
    int64_t firstRefused = 0;
    for (int key : cells) {
        const int64_t gx = key / GRID_FACTOR, gy = key % GRID_FACTOR;
        // The cell's far corner must fit the lattice. With length 10, column 535 ends at 5360 and
        // passes; column 536 ends at 5370 and is refused.
        if (key < 0 || (gx + 1) * m_grid_length > kMaxLatticeX ||
            (gy + 1) * m_grid_length >= POS_FACTOR) {
            if (refused++ == 0) firstRefused = key;
            continue;
        }
        if (!s.m_blocksTable.Insert(key, 0).second) ++repeated;
    }
    if (repeated)
        engine::Log::Warning("CTerritoryHelper: " + std::to_string(repeated) +
                             " repeated cell keys counted once");
    if (refused)
        engine::Log::Error(
            "CTerritoryHelper: " + std::to_string(refused) +
            " cell keys out of range left out (first: " + std::to_string(firstRefused) + ")");
    LabelComponents(cells);
    for (int key : cells) {
        int* mark = s.m_blocksTable.Find(key);
        // Each cell once, in the order first given.
        if (key < 0 || !mark || (*mark & 1)) continue;
        *mark |= 1;
        InsertPoints(key);
    }
    if (s.m_orderVertexs.empty()) return false;

    std::sort(s.m_orderVertexs.begin(), s.m_orderVertexs.end());
    const int64_t h = m_halfTerritoryUnit;
    int64_t start = s.m_orderVertexs.back();
    auto* list = GetFreeList();
    s.m_usedCount = 0;
    MarkUsed(start);
    RemoveVertex(start);
    list->push_back(PointOf(start));
    // The largest key is the upper right corner of a cell with a bare right side, so the vertex
    // below exists. Going down puts the territory on the right hand, as in every ring.
    int64_t cur = start - h;
    MarkUsed(cur);
    RemoveVertex(cur);
    int64_t prev = kNone;

    while (s.visits > 0) {
        if (cur < 0) {
            s.m_plist.push_back(std::move(*list));
            list = GetFreeList();
            s.m_usedCount = 0;
            start = GetStartPosKey();
            if (start == kNone) {
                engine::Log::Error("CTerritoryHelper: the outline walk lost " +
                                   std::to_string(s.visits) + " vertex visits");
                break;
            }
            MarkUsed(start);
            RemoveVertex(start);
            list->push_back(PointOf(start));
            const int64_t below = GetDirGridKeyByPosKey(start);
            // With a cell at the lower left, start lies on its right side and the ring goes down.
            // Otherwise start is the upper right corner of a hole, and going left keeps the
            // territory on the right.
            cur = below >= 0 && s.m_blocksTable.Contains(below) ? start - h : start - K * h;
            MarkUsed(cur);
            RemoveVertex(cur);
            prev = kNone;
        }
        const int64_t p = cur;
        cur = kNone;
        const int64_t* steps = GetLoopList(p, prev);
        for (int i = 0; i < 4; ++i) {
            const int64_t k = p + steps[i];
            const int* v = s.m_allVertexs.Find(k);
            // A corner owed two passes is still in the table after the first; the used marks stop
            // the walk from turning straight back onto it.
            if (!v || *v <= 0 || IsUsed(k)) continue;
            if (prev >= 0) Unmark(prev);
            cur = k;
            MarkUsed(k);
            RemoveVertex(k);
            if (IsCorner(k)) list->push_back(PointOf(k));
            prev = p;
            break;
        }
    }
    // visits reaches 0 within the last ring, before the loop can store it, so that is done here.
    // After a lost walk the list is empty and returns to the pool.
    if (!list->empty())
        s.m_plist.push_back(std::move(*list));
    else
        s.m_plist_pool.push_back(std::move(*list));
    return true;
}

// Drops points in the middle of a straight run: of x 0, 10 and 20 on one line, 10 goes. The ring's
// ends count as neighbours.
void CTerritoryHelper::FilterPoints(const std::vector<Vector3>& points) {
    auto& out = S().m_filterPoints;
    out.clear();
    const size_t n = points.size();
    for (size_t i = 0; i < n; ++i) {
        const Vector3 l = points[Prev(i, n)], p = points[i], r = points[Next(i, n)];
        if ((p - l).normalized() == (r - p).normalized()) continue;
        out.push_back(p);
    }
}

// Lays a quad along the side ending at each corner, plus five pieces round the corner if isRound
// is set. V runs from 0 on the outline to R on the inner edge.
void CTerritoryHelper::CreateLineMesh(const std::vector<Vector3>& points, bool isRound) {
    auto& s = S();
    FilterPoints(points);
    const auto& Q = s.m_filterPoints;
    const size_t n = Q.size();
    if (n < 3) return;
    const float W = s.m_lineWidth;
    const float R = static_cast<float>(s.m_uvYRatio);
    const float* c = cornerPositions;
    auto& V = s.m_vertices;
    auto& UV = s.m_uvs;
    auto& T = s.m_triangles;
    auto add = [&](Vector3 p, Vector2 uv) {
        V.push_back(p);
        UV.push_back(uv);
    };
    auto tri = [&](size_t a, size_t b, size_t d) {
        T.push_back(static_cast<int>(a));
        T.push_back(static_cast<int>(b));
        T.push_back(static_cast<int>(d));
    };

    // The first quad begins at the last corner, so that corner's inner point is needed before the
    // loop; afterwards each corner leaves its own for the next.
    Vector3 oPrev;
    {
        const Vector3 P = Q[n - 1], PL = Q[n - 2], PR = Q[0];
        const Vector3 a = (PL - P).normalized(), b = (PR - P).normalized();
        const Vector3 bis = (a + b).normalized();
        if (IsPointsPositiveDir(PL, P, PR))
            oPrev = P + bis * W;
        else if (!isRound)
            oPrev = P - bis * W;
        else  // where the last corner's outer arc ends
            oPrev = (P + b * c[0]) * 2.0f - (P + bis * W);
    }

    for (size_t i = 0; i < n; ++i) {
        const Vector3 P = Q[i], PL = Q[Prev(i, n)], PR = Q[Next(i, n)];
        const Vector3 a = (PL - P).normalized(), b = (PR - P).normalized();
        const Vector3 bis = (a + b).normalized();
        // U spans 1 per side, or the side's length: a side of 20 gets 20.
        const float E = s.m_fact > 0 ? 1.0f : std::max((P - PL).magnitude(), 0.7f);
        const size_t L0 = V.size();
        if (!isRound) {
            // Each quad has its own four vertices, so U runs along every quad.
            const Vector3 Po = IsPointsPositiveDir(PL, P, PR) ? P + bis * W : P - bis * W;
            const float q = CalcUVOffset(P, PL, Po);
            add(PL, {E, 0});
            add(P, {0, 0});
            add(Po, {E * q, R});
            add(oPrev, {E - E * q, R});
            tri(L0, L0 + 1, L0 + 2);
            tri(L0, L0 + 2, L0 + 3);
            oPrev = Po;
            continue;
        }
        const Vector3 Q0 = PL - a * c[0];
        // The curve runs from c[0] before P on the arriving side to c[0] after it on the leaving
        // side, since c[5] is 0.
        for (int k = 0; k < 6; ++k) s.m_vs[static_cast<size_t>(k)] = P + a * c[k] + b * c[5 - k];
        const auto& vs = s.m_vs;
        if (IsPointsPositiveDir(Q0, P, PR)) {
            const Vector3 Po = P + bis * W;
            add(Q0, {0, 0});
            add(vs[0], {E, 0});
            add(Po, {E - E * CalcUVOffset(P, Q0, Po), R});
            add(oPrev, {E * CalcUVOffset(Q0, P, oPrev), R});
            tri(L0, L0 + 1, L0 + 2);
            tri(L0, L0 + 2, L0 + 3);
            float sum = 0;
            for (size_t j = 0; j < 5; ++j) {
                const Vector3 A = vs[j], B = vs[j + 1];
                const float d = (B - A).magnitude();
                add(A, {sum, 0});
                sum += d;
                add(B, {sum, 0});
                add(Po, {d * CalcUVOffset(A, B, Po), R});
                tri(L0 + 4 + 3 * j, L0 + 5 + 3 * j, L0 + 6 + 3 * j);
            }
            oPrev = Po;
        } else {
            // Here o lies outside the territory. Reflecting it through each curve point gives an
            // inner curve twice as far from o, with pieces twice as long, which is the length D
            // holds.
            const Vector3 o = P + bis * W;
            std::array<Vector3, 6> ov;
            for (size_t k = 0; k < 6; ++k) ov[k] = vs[k] * 2.0f - o;
            add(Q0, {0, 0});
            add(vs[0], {E, 0});
            add(ov[0], {E - E * CalcUVOffset(vs[0], Q0, ov[0]), R});
            add(oPrev, {E * CalcUVOffset(Q0, vs[0], oPrev), R});
            tri(L0, L0 + 1, L0 + 2);
            tri(L0, L0 + 2, L0 + 3);
            float sum = 0;
            for (size_t j = 0; j < 5; ++j) {
                const Vector3 A = vs[j], B = vs[j + 1], OA = ov[j], OB = ov[j + 1];
                const float D = 2.0f * (B - A).magnitude();
                add(A, {sum, 0});
                add(OA, {sum + D * CalcUVOffset(A, B, OA) * 0.9f, R});
                sum += D;
                const float bu = j >= 3 ? sum - 0.07f * static_cast<float>(j - 3) : sum;
                add(B, {bu, 0});
                add(OB, {sum - D * CalcUVOffset(B, A, OB) * 0.9f, R});
                const size_t base = L0 + 4 + 4 * j;
                // Vertices went in as A, OA, B, OB; taking B before OA keeps the winding of the
                // straight quads.
                tri(base, base + 2, base + 1);
                tri(base + 2, base + 3, base + 1);
            }
            oPrev = ov[5];
        }
    }
}

// The returned span views the shared list, so it holds only until the next build or ResetShared.
std::span<const std::vector<Vector3>> CTerritoryHelper::TraceOutlines(std::span<const int> points) {
    auto& s = S();
    for (auto& l : s.m_plist) s.m_plist_pool.push_back(std::move(l));
    s.m_plist.clear();
    if (m_grid_length == 0) {
        engine::Log::Error("CTerritoryHelper: no cell length set");
        return {};
    }
    GetVertexsList(points);
    return s.m_plist;
}

void CTerritoryHelper::CreateTerritory(engine::Mesh* mesh, std::span<const int> points, int type,
                                       bool isRound) {
    if (!mesh) {
        engine::Log::Error("CTerritoryHelper.CreateTerritory: no mesh");
        return;
    }
    auto& s = S();
    const auto t = static_cast<TerritoryType>(type);
    const float L = static_cast<float>(m_grid_length);
    // Wider strips fold over in parts of the territory one cell wide.
    s.m_lineWidth = 0.7f * L;
    s.m_uvYRatio = t == TerritoryType::OnlyDot ? 10 : t == TerritoryType::NormalDot ? 3 : 5;
    s.m_fact = t == TerritoryType::Normal ? 1.0f : -1.0f;
    mesh->Clear();
    s.m_vertices.clear();
    s.m_uvs.clear();
    s.m_triangles.clear();
    TraceOutlines(points);
    for (const auto& outline : s.m_plist) {
        if (outline.size() > 3) CreateLineMesh(outline, isRound);
    }
    if (s.m_vertices.empty()) return;
    // Sixteen-bit indices cannot number more vertices than this; the format is set before the
    // triangles go in.
    mesh->SetIndexFormat(s.m_vertices.size() > 65535 ? engine::IndexFormat::UInt32
                                                     : engine::IndexFormat::UInt16);
    mesh->SetVertices(s.m_vertices);
    mesh->SetUVs(0, s.m_uvs);
    mesh->SetTriangles(s.m_triangles, 0);
}

std::span<const std::vector<Vector3>> CTerritoryHelper::LastOutlines() {
    return S().m_plist;
}

// Spans obtained earlier from TraceOutlines or LastOutlines must not be used after this.
void CTerritoryHelper::ResetShared() {
    S() = Shared{};
}

}  // namespace corva

#include "lua/binder.h"

namespace corva {

void CTerritoryHelper::Bind(lua::Module& m) {
    lua::Class<CTerritoryHelper>(m, "CTerritoryHelper")
        .Ctor<>()
        .Ctor<int>()
        .Enum("TerritoryType", {{"Normal", TerritoryType::Normal},
                                {"NormalDot", TerritoryType::NormalDot},
                                {"OnlyDot", TerritoryType::OnlyDot}})
        .Method("SetCfgData", &CTerritoryHelper::SetCfgData)
        .Static("GetGridKey", &CTerritoryHelper::GetGridKey)
        .Method("CreateTerritory",
                [](CTerritoryHelper& t, engine::Mesh* mesh, const std::vector<int>& points,
                   int type, bool isRound) { t.CreateTerritory(mesh, points, type, isRound); })
        .Method("GetGridWidth", &CTerritoryHelper::GetGridWidth);
}

}  // namespace corva
