/*
 * Turns a bundle's JSON fields into a navigation mesh at load time. Fields are checked for shape
 * and type here, while index ranges, counts and area numbers are left to NavMeshData::Make. Every
 * failure leaves as a runtime_error.
 */
#include "engine/nav/nav_assets.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/assets/asset_kind_registry.h"
#include "engine/nav/nav_mesh.h"

namespace engine {

namespace {

using nlohmann::json;

float Number(const json& j, const std::string& what) {
    if (!j.is_number()) throw std::runtime_error(what + ": a number expected");
    const double v = j.get<double>();
    if (!std::isfinite(v)) throw std::runtime_error(what + ": a finite number expected");
    return static_cast<float>(v);
}

// An absent optional key gives an empty list, which for areas makes Make put every triangle in
// area 0.
std::vector<int> Ints(const json& f, const char* key, bool required) {
    std::vector<int> out;
    auto it = f.find(key);
    if (it == f.end()) {
        if (required) throw std::runtime_error(std::string("'") + key + "' missing");
        return out;
    }
    if (!it->is_array()) throw std::runtime_error(std::string("'") + key + "': an array expected");
    for (const json& v : *it) {
        // A number written with a fraction, such as 1.0, is refused too.
        if (!v.is_number_integer())
            throw std::runtime_error(std::string("'") + key + "': whole numbers expected");
        out.push_back(v.get<int>());
    }
    return out;
}

// Nothing partly built escapes: the source is a local, and the asset exists only once Make
// succeeds.
std::unique_ptr<Asset> MakeNavMesh(const AssetKindInput& in) {
    const json& f = in.fields;
    NavMeshBuildSource source;
    auto vs = f.find("vertices");
    if (vs == f.end() || !vs->is_array()) throw std::runtime_error("'vertices': an array expected");
    for (const json& v : *vs) {
        if (!v.is_array() || v.size() != 3)
            throw std::runtime_error("'vertices': [x, y, z] expected");
        source.vertices.push_back(
            {Number(v[0], "'vertices'"), Number(v[1], "'vertices'"), Number(v[2], "'vertices'")});
    }
    source.triangles = Ints(f, "triangles", true);
    source.areas = Ints(f, "areas", false);
    NavMeshBuildSettings settings;
    if (auto s = f.find("settings"); s != f.end()) {
        if (!s->is_object()) throw std::runtime_error("'settings': an object expected");
        // A missing key leaves the default from NavMeshBuildSettings in place, so a bundle need
        // name only what it changes.
        auto read = [&](const char* key, float& out) {
            if (auto it = s->find(key); it != s->end()) out = Number(*it, key);
        };
        read("agentRadius", settings.agentRadius);
        read("agentHeight", settings.agentHeight);
        read("agentSlope", settings.agentSlope);
        read("agentClimb", settings.agentClimb);
        read("cellSize", settings.cellSize);
        read("cellHeight", settings.cellHeight);
    }
    // The build logs why it failed.
    std::unique_ptr<NavMeshData> made = NavMeshData::Make(source, settings);
    if (!made) throw std::runtime_error("the mesh could not be built");
    return made;
}

}  // namespace

void RegisterNavAssetKinds() {
    static bool done = false;
    if (done) return;
    done = true;
    // The second factory gives an asset with no mesh inside; AddNavMeshData turns such an asset
    // away and returns an empty instance.
    RegisterAssetKind("NavMeshData", MakeNavMesh, [] { return std::make_unique<NavMeshData>(); });
}

}  // namespace engine
