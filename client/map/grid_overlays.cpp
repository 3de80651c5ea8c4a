#include "client/map/grid_overlays.h"

#include <charconv>
#include <cmath>
#include <string>

#include "engine/core/log.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/renderer.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"

namespace corva {

namespace {

// The shortest text that reads back as the same float: 3 prints as "3", 2.5 as "2.5".
std::string Shortest(float v) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

}  // namespace

GridMeshRenderer* GridMeshRenderer::Create(engine::GameObject* obj, engine::Vector3 size,
                                           engine::Vector3 spacing,
                                           const std::vector<int>& property) {
    if (!obj) return nullptr;
    auto* grid = obj->GetComponent<GridMeshRenderer>();
    if (!grid) grid = obj->AddComponent<GridMeshRenderer>();
    grid->Init(size, spacing, property);
    return grid;
}

void GridMeshRenderer::Init(engine::Vector3 size, engine::Vector3 spacing,
                            const std::vector<int>& property) {
    // A fractional or empty side would pass the product check and then divide the cells by a
    // truncated width (0 for 0.5), or lay rows past the grid: such sizes never match.
    const bool whole =
        size.x >= 1 && size.z >= 1 && size.x == std::trunc(size.x) && size.z == std::trunc(size.z);
    if (!whole || size.x * size.z != static_cast<float>(property.size())) {
        engine::Log::Error("city size wrong!!" + Shortest(size.x) + "*" + Shortest(size.z) +
                           "!=" + std::to_string(property.size()));
        return;
    }
    spacing_ = spacing;
    sizeX_ = static_cast<int>(std::trunc(size.x));
    sizeZ_ = static_cast<int>(std::trunc(size.z));
    gridProperty_ = property;
    transform()->SetLocalPosition({-size.x * spacing.x / 2, 0.005f, -size.z * spacing.z / 2});
    BuildMesh();
}

void GridMeshRenderer::BuildMesh() {
    if (!mesh_) {
        filter_ = gameObject()->GetComponent<engine::MeshFilter>();
        if (!filter_) filter_ = gameObject()->AddComponent<engine::MeshFilter>();
        // The filter's own instance; an empty one when it had no mesh.
        mesh_ = filter_->mesh();
        mesh_->SetName("grid");
    }
    std::vector<engine::Vector3> vertices;
    std::vector<int> triangles;
    std::vector<engine::Vector2> uvs;
    const float sx = spacing_.x, sz = spacing_.z;
    for (size_t i = 0; i < gridProperty_.size() && sizeX_ > 0; ++i) {
        if (gridProperty_[i] <= 0) continue;
        const int column = static_cast<int>(i) % sizeX_;
        const int row = static_cast<int>(i) / sizeX_;
        const engine::Vector3 p{sx * column, 0, sz * row};
        const int b = static_cast<int>(vertices.size());
        vertices.insert(vertices.end(),
                        {p, p + engine::Vector3{sx, 0, 0}, p + engine::Vector3{0, 0, sz},
                         p + engine::Vector3{sx, 0, sz}});
        triangles.insert(triangles.end(), {b + 2, b + 1, b, b + 2, b + 3, b + 1});
        uvs.insert(uvs.end(), {{0, 0}, {1, 0}, {0, 1}, {1, 1}});
    }
    // Past 16-bit indices the mesh needs wide ones before the vertices go in.
    if (vertices.size() > 65535) mesh_->SetIndexFormat(engine::IndexFormat::UInt32);
    mesh_->Clear();
    mesh_->SetVertices(vertices);
    mesh_->SetTriangles(triangles, 0);
    mesh_->SetUVs(0, uvs);
}

void SectorControl::Start() {
    if (auto* r = gameObject()->GetComponentInChildren<engine::MeshRenderer>()) m_ = r->material();
}

void SectorControl::Update() {
    if (m_) m_->SetFloat("_Degree", degree);
}

}  // namespace corva
