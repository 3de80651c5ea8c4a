// Prints seeded random road networks and the route tables the client builds for them, one
// JSON object per line, for the check against networkx (scripts/check_roads.py).
//
//   road_table [COUNT] [SEED]

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <random>
#include <set>
#include <string>
#include <utility>

#include "client/units/road_network.h"

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 200;
    std::mt19937 rng(argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : 27u);
    using json = nlohmann::json;
    for (int g = 0; g < count; ++g) {
        const int n = 3 + static_cast<int>(rng() % 8);
        std::set<std::pair<int, int>> edges;
        // A random tree keeps most graphs connected; a few extra roads add cycles. Every
        // third graph is left in two pieces.
        const bool split = g % 3 == 2;
        for (int i = 1; i < n; ++i) {
            if (split && i == n / 2) continue;
            const int j = static_cast<int>(rng() % static_cast<unsigned>(i));
            edges.insert({j, i});
        }
        const int extra = static_cast<int>(rng() % 4);
        for (int k = 0; k < extra; ++k) {
            int a = static_cast<int>(rng() % n), b = static_cast<int>(rng() % n);
            if (a == b) continue;
            if (split && ((a < n / 2) != (b < n / 2))) continue;
            edges.insert({std::min(a, b), std::max(a, b)});
        }
        json points = json::array(), near = json::array();
        std::vector<json> lists(static_cast<size_t>(n), json::array());
        // Integer midpoints on a small lattice make equal-length routes common.
        for (int i = 0; i < n; ++i) {
            const float x = static_cast<float>(rng() % 6) * 5.0f;
            const float z = static_cast<float>(rng() % 6) * 5.0f;
            points.push_back({{"Point1", {{"x", x - 1}, {"y", 0}, {"z", z}}},
                              {"Point2", {{"x", x + 1}, {"y", 0}, {"z", z}}}});
        }
        for (auto [a, b] : edges) {
            lists[a].push_back(b);
            lists[b].push_back(a);
        }
        for (const json& l : lists) near.push_back({{"Indexs", l}});
        const json network = {{"Points", points}, {"NearIndexs", near}};
        auto map = corva::PointFindWay::LoadPathLineConfig(network.dump());
        json table = json::object();
        for (const auto& [key, line] : map->GetPathMap()) {
            json ids = json::array();
            for (const auto& e : line->Line) ids.push_back(e.id);
            table[key] = {{"path", ids}, {"length", line->GetLength()}};
        }
        std::cout << json{{"network", network}, {"table", table}}.dump() << "\n";
    }
    return 0;
}
