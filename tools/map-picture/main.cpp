// map-picture: a picture of map overlays from a JSON description.
//
//   map-picture DESCRIPTION.json OUT.png    the picture
//   map-picture --outlines DESCRIPTION.json the traced border outlines as JSON on stdout
//
// DESCRIPTION ("-" reads stdin):
//   {"territory": {"cellLength": 16, "cells": [[x, y], ...], "kind": 1, "round": false}}

#include <fstream>
#include <iostream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "client/map/map_picture.h"
#include "client/map/territory_helper.h"
#include "engine/core/log.h"
#include "engine/render/mesh.h"

namespace {

using nlohmann::json;

bool ReadDescription(const std::string& path, json& out) {
    std::string text;
    if (path == "-") {
        text.assign(std::istreambuf_iterator<char>(std::cin), {});
    } else {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            std::cerr << "map-picture: cannot read " << path << "\n";
            return false;
        }
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    out = json::parse(text, nullptr, false);
    if (out.is_discarded() || !out.is_object()) {
        std::cerr << "map-picture: " << path << " is not a JSON object\n";
        return false;
    }
    return true;
}

std::vector<int> Cells(const json& t) {
    std::vector<int> keys;
    for (const auto& c : t.value("cells", json::array())) {
        if (c.is_array() && c.size() == 2 && c[0].is_number_integer() && c[1].is_number_integer())
            keys.push_back(c[0].get<int>() * corva::CTerritoryHelper::GRID_FACTOR +
                           c[1].get<int>());
    }
    return keys;
}

int Outlines(const json& d) {
    const json t = d.value("territory", json::object());
    corva::CTerritoryHelper helper(t.value("cellLength", 16));
    json rings = json::array();
    for (const auto& o : helper.TraceOutlines(Cells(t))) {
        json ring = json::array();
        for (const auto& p : o) ring.push_back({p.x, p.z});
        rings.push_back(ring);
    }
    std::cout << rings.dump() << "\n";
    return 0;
}

int Render(const json& d, const std::string& outPath) {
    const json t = d.value("territory", json::object());
    const int L = t.value("cellLength", 16);
    corva::CTerritoryHelper helper(L);
    auto* mesh = engine::NewAsset<engine::Mesh>();
    helper.CreateTerritory(mesh, Cells(t), t.value("kind", 1), t.value("round", false));
    const auto pic = corva::TerritoryPicture(*mesh, corva::CTerritoryHelper::LastOutlines(),
                                             d.value("pixelsPerUnit", 4.0f), static_cast<float>(L));
    return pic.WritePNG(outPath) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    engine::Log::SetConsoleOutput(true);
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        json d;
        if (args.size() == 2 && args[0] == "--outlines") {
            if (!ReadDescription(args[1], d)) return 1;
            return Outlines(d);
        }
        if (args.size() == 2) {
            if (!ReadDescription(args[0], d)) return 1;
            return Render(d, args[1]);
        }
    } catch (const std::exception& e) {
        std::cerr << "map-picture: " << e.what() << "\n";
        return 1;
    }
    std::cerr << "usage: map-picture DESCRIPTION.json OUT.png | --outlines DESCRIPTION.json\n";
    return 2;
}
