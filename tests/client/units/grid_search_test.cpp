// The two grid searches the scripts reach: jump point search (hand-drawn grids, the jump
// cap, smoothing, shared results, and a cross-check against an independent A* on seeded
// random grids) and the greedy walk with its line simplifier.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "client/units/astar.h"
#include "client/units/jps.h"
#include "support/engine_fixture.h"
#include "support/grid_astar.h"

namespace corva {
namespace {

// Checks two grid searches on flat arrays in which a cell's index is x + y * width. Small
// hand-made grids mostly pin exact routes, while random grids are checked against an independent
// search for validity and a lower cost bound. Routes list turning points rather than each cell
// passed, so legs have to be walked to see what they cross. Each search hands out one shared
// result that the next call overwrites, so a result must be compared or copied before searching
// again.
class GridSearchTest : public testing::EngineTest {};

// Rows top to bottom as text: '.' free (1), '#' blocked (0), digits their value.
std::vector<int32_t> Grid(const std::vector<std::string>& rows) {
    // Rows are joined without a separator, so they must all have the length the caller later
    // passes as the width.
    std::vector<int32_t> g;
    for (const auto& r : rows)
        for (char c : r) g.push_back(c == '.' ? 1 : c == '#' ? 0 : c - '0');
    return g;
}

TEST_F(GridSearchTest, JumpPointRoutesOnSmallGrids) {
    const std::vector<int32_t> open(100, 1);
    EXPECT_EQ(JPS::SearchPath(open, 10, 0, 99, 1, false), (std::vector<int>{0, 99}))
        << "one diagonal jump reaches the far corner";

    const std::vector<int32_t> corridor(10, 1);
    EXPECT_EQ(JPS::SearchPath(corridor, 10, 0, 9, 1, false), (std::vector<int>{0, 9}));

    const std::vector<int32_t> longCorridor(151, 1);
    EXPECT_EQ(JPS::SearchPath(longCorridor, 151, 0, 150, 1, false), (std::vector<int>{0, 101, 150}))
        << "a jump stops after 100 steps";
    // The last argument turns smoothing on. Cell 101 lies on the straight line from 0 to 150, so
    // it is dropped.
    EXPECT_EQ(JPS::SearchPath(longCorridor, 151, 0, 150, 1, true), (std::vector<int>{0, 150}));

    // A wall with a gap at the bottom: the route turns at the gap's forced neighbours.
    const auto wall = Grid({
        ".....",
        "..#..",
        "..#..",
        ".....",
    });
    // Cell 5 is (0,1) and cell 9 is (4,1), with blocked cell 7 between them in the same row, so a
    // route needs at least one turn. The test pins the ends and the listed cells, not the exact
    // route.
    const std::vector<int> around = JPS::SearchPath(wall, 5, 5, 9, 1, false);
    ASSERT_GE(around.size(), 3u);
    EXPECT_EQ(around.front(), 5);
    EXPECT_EQ(around.back(), 9);
    for (int cell : around) EXPECT_NE(wall[cell], 0) << "cell " << cell;

    // The mask decides what is walkable: value 2 is a wall under mask 1.
    const auto masked = Grid({"..2..", "..2..", "..2.."});
    // A cell is walkable when its value and the mask share a bit: 2 & 1 is 0, while under mask 3
    // both 1 and 2 pass.
    EXPECT_TRUE(JPS::SearchPath(masked, 5, 0, 4, 1, false).empty());
    EXPECT_EQ(JPS::SearchPath(masked, 5, 0, 4, 3, false), (std::vector<int>{0, 4}));
}

TEST_F(GridSearchTest, JumpPointEmptyResults) {
    const std::vector<int32_t> open(100, 1);
    EXPECT_TRUE(JPS::SearchPath(open, 10, 42, 42, 1, false).empty()) << "start = target";
    auto blocked = open;
    blocked[99] = 0;
    EXPECT_TRUE(JPS::SearchPath(blocked, 10, 0, 99, 1, false).empty()) << "blocked target";
    const std::vector<int32_t> column(10, 1);
    EXPECT_TRUE(JPS::SearchPath(column, 1, 0, 9, 1, false).empty()) << "width 1 is not searched";
    EXPECT_TRUE(JPS::SearchPath({}, 10, 0, 9, 1, false).empty());
    // None of the cases above is logged as an error, not even the empty grid, where cell 9 does
    // not exist.
    EXPECT_FALSE(log.Contains("out of the grid"));

    struct Case {
        // Start and target are each tried past both ends: the grid has cells 0 to 99, so 100 is
        // the first index beyond it.
        int start, target;
    } refused[] = {{100, 5}, {-1, 5}, {5, 100}, {5, -3}};
    for (const Case& c : refused) {
        // Cleared each time so that the message of an earlier case cannot satisfy this one.
        log.Clear();
        EXPECT_TRUE(JPS::SearchPath(open, 10, c.start, c.target, 1, false).empty());
        EXPECT_TRUE(log.Contains("JPS.SearchPath: cell out of the grid")) << c.start;
    }
}

TEST_F(GridSearchTest, JumpPointResultIsSharedAndOverwritten) {
    const std::vector<int32_t> open(100, 1);
    // Held by reference on purpose: after the second search the same variable shows the second
    // route.
    const std::vector<int>& first = JPS::SearchPath(open, 10, 0, 99, 1, false);
    JPS::SearchPath(open, 10, 0, 9, 1, false);
    EXPECT_EQ(first, (std::vector<int>{0, 9}));
    EXPECT_EQ(&first, &JPS::Path());
}

// Adds up the distance of each leg between turning points, turning indexes back into x and y.
// Routes of fewer than two cells cost 0. The sum is compared with the reference search's cost, so
// both must use the same cost units.
int OctileCost(const std::vector<int>& route, int width) {
    int cost = 0;
    for (size_t i = 1; i < route.size(); ++i)
        cost += JPS::Distance(route[i - 1] % width, route[i - 1] / width, route[i] % width,
                              route[i] / width);
    return cost;
}

// Every leg is straight or diagonal over walkable cells.
bool ValidRoute(const std::vector<int>& route, const std::vector<int32_t>& grid, int width,
                std::string& why) {
    for (size_t i = 1; i < route.size(); ++i) {
        int x = route[i - 1] % width, y = route[i - 1] / width;
        const int ex = route[i] % width, ey = route[i] / width;
        // Each difference of comparisons gives the step direction as -1, 0 or 1; going from x = 4
        // to x = 1 gives 0 - 1 = -1.
        const int dx = (ex > x) - (ex < x), dy = (ey > y) - (ey < y);
        // This has to come before the walk. On a leg from (0,0) to (3,1) the diagonal steps would
        // pass (1,1), (2,2), (3,3) and never land on the end, so the loop would leave the grid.
        if (ex - x != 0 && ey - y != 0 && std::abs(ex - x) != std::abs(ey - y)) {
            why = "leg " + std::to_string(i) + " is neither straight nor diagonal";
            return false;
        }
        while (x != ex || y != ey) {
            x += dx;
            y += dy;
            // Tests bit 1, so it suits only grids searched with mask 1. The start of a leg is not
            // tested, and neither are the cells beside a diagonal step.
            if (!(grid[x + y * width] & 1)) {
                why = "leg " + std::to_string(i) + " crosses a blocked cell";
                return false;
            }
        }
    }
    return true;
}

TEST_F(GridSearchTest, JumpPointAgainstIndependentAStarOnRandomGrids) {
    std::mt19937 rng(20261227);
    testing::GridAStar astar;
    int found = 0;
    for (int round = 0; round < 1000; ++round) {
        // Widths run from 4 to 31 and heights from 2 to 29, which keeps clear of the width of 1
        // that is not searched.
        const int w = 4 + static_cast<int>(rng() % 28), h = 2 + static_cast<int>(rng() % 28);
        // The share of walls lies between 0.1 and just under 0.4.
        const double density = 0.1 + 0.3 * (rng() % 1000) / 1000.0;
        std::vector<int32_t> grid(static_cast<size_t>(w * h));
        std::bernoulli_distribution wall(density);
        for (auto& c : grid) c = wall(rng) ? 0 : 1;
        const int start = static_cast<int>(rng() % grid.size());
        int target = static_cast<int>(rng() % grid.size());
        // An equal pair would give an empty route by design, so the target moves one cell on,
        // wrapping from the last cell to 0.
        if (target == start) target = (start + 1) % static_cast<int>(grid.size());
        // Opened after the walls are drawn, since a blocked target would also give an empty route.
        grid[start] = grid[target] = 1;
        // Stored as a copy, so the route does not depend on the shared result.
        const std::vector<int> route = JPS::SearchPath(grid, w, start, target, 1, false);
        // Two references bracket the search. This one allows every diagonal and gives the lowest
        // possible cost; the strict one refuses a diagonal between two blocked cells.
        const auto best = astar.Search(grid, w, start, target, 1, testing::Diagonals::Always);
        const auto strict =
            astar.Search(grid, w, start, target, 1, testing::Diagonals::AtMostOneBlocked);
        const std::string where = "round " + std::to_string(round);
        // Only a route under the strict rule obliges the search to find one. Where the target can
        // be reached only by squeezing between two blocked cells, an empty answer is accepted.
        if (strict.cost >= 0) {
            EXPECT_FALSE(route.empty()) << where << ": a route exists";
        }
        if (route.empty()) continue;
        ++found;
        EXPECT_EQ(route.front(), start) << where;
        EXPECT_EQ(route.back(), target) << where;
        std::string why;
        EXPECT_TRUE(ValidRoute(route, grid, w, why)) << where << ": " << why;
        ASSERT_GE(best.cost, 0) << where;
        // A lower bound, not equality: the route may cost more than the optimum, but a cheaper one
        // would mean a wrong route or cost.
        EXPECT_GE(OctileCost(route, w), best.cost) << where;
    }
    // Rounds with an empty route skip the checks above, so this makes sure that more than half of
    // the 1000 rounds were really compared.
    EXPECT_GT(found, 500);
}

TEST_F(GridSearchTest, GreedyWalkRoutes) {
    const std::vector<int32_t> open(64, 1);
    EXPECT_EQ(AStar::GetPath(open, 9, 10, 8, 8, 1, false), (std::vector<int>{9, 10}))
        << "to a neighbour";
    EXPECT_EQ(AStar::GetPath(open, 0, 5, 8, 8, 1, false), (std::vector<int>{0, 5}))
        << "a straight run has no turning cells";
    // Hand-worked: (0,0) -> (1,1) -> (2,2) -> (3,2) -> (4,2); the turn is at (2,2).
    const std::vector<int32_t> field(15, 1);
    EXPECT_EQ(AStar::GetPath(field, 0, 14, 5, 3, 1, false), (std::vector<int>{0, 12, 14}));
    EXPECT_EQ(AStar::GetPath(field, 0, 14, 5, 3, 1, true), (std::vector<int>{0, 14}))
        << "the line from the first to the third point touches only cells of value 1";
    auto marked = field;
    // Cell (2,1) lies on the line from (0,0) to (4,2). Its value 3 passes mask 1 because 3 & 1 is
    // 1, but the simplifier wants exactly 1, so the turn at 12 stays.
    marked[2 + 1 * 5] = 3;  // walkable under mask 1, but not clear for the simplifier
    EXPECT_EQ(AStar::GetPath(marked, 0, 14, 5, 3, 1, true), (std::vector<int>{0, 12, 14}));

    auto walled = open;
    // These are the eight neighbours of cell 9, which is (1,1) on the 8-wide grid, so the walk
    // cannot take a first step.
    for (int c : {0, 1, 2, 8, 10, 16, 17, 18}) walled[c] = 0;
    EXPECT_EQ(AStar::GetPath(walled, 9, 40, 8, 8, 1, false), (std::vector<int>{40}))
        << "a walk from a closed-in source returns the target alone";

    // The cases run on the walled grid, where cells 0 and 1 are blocked and 3 and 9 are free.
    // Unlike the closed-in source, they return nothing at all.
    struct Empty {
        int source, target;
        const char* why;
    } empties[] = {{3, 3, "source = target"}, {0, 9, "blocked source"}, {9, 1, "blocked target"}};
    for (const Empty& e : empties)
        EXPECT_TRUE(AStar::GetPath(walled, e.source, e.target, 8, 8, 1, false).empty()) << e.why;
    EXPECT_TRUE(AStar::GetPath(open, 0, 5, 8, 8, 2, false).empty()) << "value 1 under mask 2";
}

TEST_F(GridSearchTest, GreedyWalkEndsOnAnUnreachableTarget) {
    // The target sits in a closed ring; the walk circles until its step bound.
    std::vector<int32_t> grid(50 * 50, 1);
    const int tx = 40, ty = 40;
    // Blocks the cells exactly two away from the target, leaving the 3 x 3 block around it open
    // but cut off from the rest.
    for (int y = ty - 2; y <= ty + 2; ++y)
        for (int x = tx - 2; x <= tx + 2; ++x)
            if (std::abs(x - tx) == 2 || std::abs(y - ty) == 2) grid[x + y * 50] = 0;
    // The same one-cell answer as for a closed-in source, so a route holding just the target means
    // that it was not reached.
    EXPECT_EQ(AStar::GetPath(grid, 0, tx + ty * 50, 50, 50, 1, false),
              (std::vector<int>{tx + ty * 50}));
}

TEST_F(GridSearchTest, GreedyWalkRefusesSizesOutsideTheArray) {
    const std::vector<int32_t> grid(20, 1);
    struct Case {
        float sizeX, sizeY;
        int source, target;
    } cases[] = {{5, 5, 0, 3}, {4, 5, 0, 20}, {4, 5, -1, 3}, {0, 5, 0, 3}, {4.5f, 4, 0, 3}};
    for (const Case& c : cases) {
        log.Clear();
        EXPECT_TRUE(AStar::GetPath(grid, c.source, c.target, c.sizeX, c.sizeY, 1, false).empty());
        EXPECT_TRUE(log.Contains("AStar.GetPath: a ")) << c.sizeX << " x " << c.sizeY;
    }
}

TEST_F(GridSearchTest, GreedyWalkResultIsSharedAndOverwritten) {
    const std::vector<int32_t> open(64, 1);
    const std::vector<int>& first = AStar::GetPath(open, 0, 5, 8, 8, 1, false);
    AStar::GetPath(open, 9, 10, 8, 8, 1, false);
    // The reference from the first call now shows the second route, so a caller that keeps a route
    // has to copy it.
    EXPECT_EQ(first, (std::vector<int>{9, 10}));
}

TEST_F(GridSearchTest, SimplifierLineTests) {
    // 3 x 5, steep line from (0,0) to (1,4) walked along the rows: it touches (0,1), (0,2),
    // (1,2), (1,3) and (1,4).
    const std::vector<int32_t> tall(15, 1);
    // One optimizer serves all the calls below, so nothing from an earlier call may show in a
    // later result.
    PathOptimize opt;
    const std::vector<int> steep{0, 0 + 2 * 3, 1 + 4 * 3};
    EXPECT_EQ(opt.Optimize(steep, tall, 3), (std::vector<int>{0, 13}));
    auto marked = tall;
    // Cell (1,2) is one of those the line touches, so a value other than 1 there keeps the middle
    // point.
    marked[1 + 2 * 3] = 3;
    EXPECT_EQ(opt.Optimize(steep, marked, 3), steep);
    auto untouched = tall;
    // Cell (2,2) is beside the line, not on it, so even a blocked cell there does not stop the
    // shortcut.
    untouched[2 + 2 * 3] = 0;
    EXPECT_EQ(opt.Optimize(steep, untouched, 3), (std::vector<int>{0, 13}));

    // A diagonal through exact cell corners tests no cell at the corners themselves.
    const std::vector<int32_t> square(16, 1);
    EXPECT_EQ(opt.Optimize({0, 5, 15}, square, 4), (std::vector<int>{0, 15}));

    // A walk that doubled back: both ends of the line in one cell keep the middle point.
    EXPECT_EQ(opt.Optimize({5, 6, 5}, square, 4), (std::vector<int>{5, 6, 5}));
    // At most one point is dropped between two kept points.
    EXPECT_EQ(opt.Optimize({0, 1, 2, 3}, square, 4), (std::vector<int>{0, 2, 3}));
    // Two points have no middle to drop and come back unchanged.
    EXPECT_EQ(opt.Optimize({0, 3}, square, 4), (std::vector<int>{0, 3}));
}

}  // namespace
}  // namespace corva
