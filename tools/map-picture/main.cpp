// map-picture: a picture of map overlays from a JSON description.
//
//   map-picture DESCRIPTION.json OUT.png    the picture
//   map-picture --outlines DESCRIPTION.json the traced border outlines as JSON on stdout
//
// DESCRIPTION ("-" reads stdin), each part optional:
//   {"territory": {"cellLength": 16, "cells": [[x, y], ...], "kind": 1, "round": false},
//    "fogGrid": {"open": [[x, y], ...], "rect": [minX, maxX, minY, maxY]},
//    "fog": {"worldSize": 100, "gridWidth": 0.08, "textureSize": 100, "blur": 1,
//            "passes": [[{"circle": [x, z, radius]}, {"rect": [x0, z0, x1, z1]}], ...]}}
// The territory goes to OUT.png, the fog grid's codes to OUT-fog-grid.png and the fog
// texture (its four channels side by side) to OUT-fog.png.

#include <algorithm>
#include <fstream>
#include <iostream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "client/map/fog_math.h"
#include "client/map/fow_buffers.h"
#include "client/map/map_picture.h"
#include "client/map/territory_helper.h"
#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/renderer.h"
#include "engine/render/texture2d.h"
#include "engine/scene/game_object.h"

namespace {

using nlohmann::json;

// Returns false only after printing why, and both callers in main turn that into exit code 1.
// Binary mode hands the file's bytes to the parser unchanged.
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
    // The last argument turns parse exceptions off, so bad syntax comes back as a discarded value
    // and shares one message with valid JSON that is not an object, such as a bare array.
    out = json::parse(text, nullptr, false);
    if (out.is_discarded() || !out.is_object()) {
        std::cerr << "map-picture: " << path << " is not a JSON object\n";
        return false;
    }
    return true;
}

// Packs each [x, y] into one int as x * GRID_FACTOR + y, so [3, 5] becomes 3 * GRID_FACTOR + 5.
// Entries that are not exactly two integers are dropped without a message, and repeated cells stay
// repeated in the result.
std::vector<int> Cells(const json& t) {
    std::vector<int> keys;
    for (const auto& c : t.value("cells", json::array())) {
        if (c.is_array() && c.size() == 2 && c[0].is_number_integer() && c[1].is_number_integer())
            keys.push_back(c[0].get<int>() * corva::CTerritoryHelper::GRID_FACTOR +
                           c[1].get<int>());
    }
    return keys;
}

// Prints an array of rings, each an array of [x, z] pairs. A description without a territory still
// goes through the tracer, with cell length 16 and no cells.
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

// Cuts the name at the last ".png" before adding the suffix: "map.png" and "map" both give
// "map-fog.png" for "-fog".
std::string Sibling(const std::string& out, const std::string& suffix) {
    const auto dot = out.rfind(".png");
    return (dot == std::string::npos ? out : out.substr(0, dot)) + suffix + ".png";
}

// Each step feeds the next: the open cells become grid indexes, the grid is set up from them, its
// colours are initialised, and only then is the rectangle updated and the mask texture read. A
// false return makes Render stop with exit code 1.
bool RenderFogGrid(const json& g, const std::string& path) {
    auto* go = engine::GameObject::Create("fog");
    go->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(
        engine::NewAsset<engine::Material>("Map/Fog"));
    auto* fog = go->AddComponent<corva::FogMath>();
    std::vector<int> open;
    // Only the pair's length is tested here. An element that is not a number throws in the
    // conversion to int and ends up in main's catch.
    for (const auto& c : g.value("open", json::array()))
        if (c.is_array() && c.size() == 2) open.push_back(fog->GridXY2Index(c[0], c[1]));
    fog->InitGridData(open);
    fog->InitAllGridsColor();
    const json r = g.value("rect", json::array({-1, 10, -1, 10}));
    // A missing rect falls back to -1 to 10 on both axes, but one that is present with the wrong
    // shape fails the picture instead of using that default.
    if (!r.is_array() || r.size() != 4) return false;
    fog->UpdateFogRect(r[0], r[1], r[2], r[3]);
    if (!fog->maskTexture()) return false;
    return engine::Picture::FromTexture(*fog->maskTexture(), 16, true).WritePNG(path);
}

// Maps a square of the world, centred on the origin, onto a square texture. With the defaults the
// side is 100 * 0.08 = 8 units, so the origin is at -4, -4 and worldToTex is 100 / 8 = 12.5 texels
// per unit.
bool RenderFog(const json& f, const std::string& path) {
    const int size = std::clamp(f.value("textureSize", 100), 1, 2048);
    const float side = static_cast<float>(f.value("worldSize", 100)) * f.value("gridWidth", 0.08f);
    corva::FogBuffers b;
    b.Allocate(size);
    corva::FogMapping m;
    m.origin = {-side / 2, 0, -side / 2};
    m.worldToTex = static_cast<float>(size) / side;
    // The same buffers go through every pass, so a pass starts from what the one before it left,
    // and the order in the description counts. A pass whose shapes are all skipped still runs.
    for (const auto& pass : f.value("passes", json::array())) {
        std::vector<corva::RevealShape> shapes;
        for (const auto& r : pass) {
            corva::RevealShape s;
            // A circle wins when an entry holds both shapes. One without exactly three numbers
            // falls through to the rect test, and an entry that fits neither is skipped.
            if (auto c = r.find("circle"); c != r.end() && c->size() == 3) {
                s.position = {(*c)[0], 0, (*c)[1]};
                s.radius = (*c)[2];
            } else if (auto q = r.find("rect"); q != r.end() && q->size() == 4) {
                s.rectangle = true;
                s.leftBottom = {(*q)[0], 0, (*q)[1]};
                s.rightTop = {(*q)[2], 0, (*q)[3]};
            } else {
                continue;
            }
            shapes.push_back(s);
        }
        corva::RunBufferPass(b, m, shapes, {}, 1, std::clamp(f.value("blur", 1), 0, 16));
    }
    auto* tex =
        engine::NewAsset<engine::Texture2D>(size, size, engine::TextureFormat::ARGB32, false, true);
    tex->SetPixels32(b.last);
    // Integer division shrinks the factor as the texture grows: size 100 gives 2, size 200 gives
    // 1. Above 256 it would be 0, which the max raises to 1.
    return engine::Picture::FromTexture(*tex, std::max(1, 256 / size), true).WritePNG(path);
}

// Works in a fixed order, fog grid, fog, territory, and stops at the first failure, so pictures
// written before it stay on disk.
int Render(const json& d, const std::string& outPath) {
    engine::MainThread::Set();
    if (d.contains("fogGrid") && !RenderFogGrid(d["fogGrid"], Sibling(outPath, "-fog-grid")))
        return 1;
    if (d.contains("fog") && !RenderFog(d["fog"], Sibling(outPath, "-fog"))) return 1;
    // Without a territory the run succeeds and OUT.png itself is not written, only the siblings
    // that were asked for.
    if (!d.contains("territory")) return 0;
    const json t = d.value("territory", json::object());
    const int L = t.value("cellLength", 16);
    corva::CTerritoryHelper helper(L);
    auto* mesh = engine::NewAsset<engine::Mesh>();
    helper.CreateTerritory(mesh, Cells(t), t.value("kind", 1), t.value("round", false));
    // LastOutlines is called on the class, not on this helper, so read it straight after
    // CreateTerritory, before another territory is built.
    const auto pic = corva::TerritoryPicture(*mesh, corva::CTerritoryHelper::LastOutlines(),
                                             d.value("pixelsPerUnit", 4.0f), static_cast<float>(L));
    return pic.WritePNG(outPath) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    engine::Log::SetConsoleOutput(true);
    const std::vector<std::string> args(argv + 1, argv + argc);
    // The JSON helpers throw when a field has the wrong type, for example text where a number is
    // expected. Catching here turns that into a message and exit code 1, while wrong arguments
    // fall through to the usage text and 2.
    try {
        json d;
        // Has to be tested before the plain form, which also takes two arguments and would open
        // "--outlines" as a description.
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
