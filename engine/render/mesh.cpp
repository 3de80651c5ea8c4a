/*
 * Stores run-time geometry and keeps its parts consistent with each other. Each setter validates
 * its whole input before it assigns, so stored triangle indices stay within the vertex list, and
 * uvs or colours are either empty or as long as it. That makes order matter: index format first,
 * then vertices, then uvs, colours and triangles. Bounds follow the vertices.
 */
#include "engine/render/mesh.h"

#include <algorithm>
#include <string>

#include "engine/core/log.h"

namespace engine {

namespace {
// This limits the count, not the index: 65535 vertices pass, with 65534 as the highest index, and
// 65536 are refused.
constexpr size_t kMax16BitVertices = 65535;

// Returns false so that a setter can log and refuse in one return statement.
bool Fail(const std::string& text) {
    Log::Error("Mesh: " + text);
    return false;
}
}  // namespace

// Bounds are copied rather than computed again. hideFlags is not carried over, so a copy starts
// with None.
Mesh::Mesh(const Mesh& other)
    : Asset(other.name()),
      vertices_(other.vertices_),
      uv_(other.uv_),
      colors_(other.colors_),
      subMeshes_(other.subMeshes_),
      indexFormat_(other.indexFormat_),
      bounds_(other.bounds_) {}

// The index format survives, so a mesh switched to 32-bit stays so when refilled.
void Mesh::Clear() {
    vertices_.clear();
    uv_.clear();
    colors_.clear();
    // Kept buffers: a mesh rebuilt every change allocates nothing once it has grown.
    subMeshes_.resize(1);
    // The resize keeps the first list's contents, so it has to be emptied as well. After
    // SetSubMeshCount(0) the resize also brings a first sub-mesh back.
    subMeshes_[0].clear();
    bounds_ = Bounds{};
}

bool Mesh::SetVertices(std::span<const Vector3> v) {
    if (indexFormat_ == IndexFormat::UInt16 && v.size() > kMax16BitVertices)
        return Fail(std::to_string(v.size()) + " vertices exceed the 16-bit index format");
    // Shrinking is refused while a triangle needs a dropped vertex: with index 3 in use, 4
    // vertices cannot become 3. Clear the mesh or replace its triangles first. The cast is sound
    // because SetTriangles never stores a negative index.
    for (const auto& sub : subMeshes_) {
        for (int i : sub) {
            if (static_cast<size_t>(i) >= v.size())
                return Fail("the triangles reference vertex " + std::to_string(i) +
                            " beyond the new count " + std::to_string(v.size()));
        }
    }
    vertices_.assign(v.begin(), v.end());
    // Per-vertex channels of another length no longer fit.
    if (!uv_.empty() && uv_.size() != vertices_.size()) uv_.clear();
    if (!colors_.empty() && colors_.size() != vertices_.size()) colors_.clear();
    RecalculateBounds();
    return true;
}

bool Mesh::SetUVs(int channel, std::span<const Vector2> uv) {
    if (channel != 0) return Fail("only uv channel 0 is kept");
    if (!uv.empty() && uv.size() != vertices_.size())
        return Fail(std::to_string(uv.size()) + " uvs for " + std::to_string(vertices_.size()) +
                    " vertices");
    uv_.assign(uv.begin(), uv.end());
    return true;
}

bool Mesh::SetColors(std::span<const Color> c) {
    if (!c.empty() && c.size() != vertices_.size())
        return Fail(std::to_string(c.size()) + " colours for " + std::to_string(vertices_.size()) +
                    " vertices");
    colors_.assign(c.begin(), c.end());
    return true;
}

void Mesh::SetSubMeshCount(int n) {
    // Zero is accepted, and then SetTriangles fails for every sub-mesh until the count grows
    // again.
    subMeshes_.resize(static_cast<size_t>(std::max(n, 0)));
}

bool Mesh::SetTriangles(std::span<const int> triangles, int subMesh, bool calculateBounds) {
    if (subMesh < 0 || subMesh >= subMeshCount())
        return Fail("no sub-mesh " + std::to_string(subMesh));
    if (triangles.size() % 3 != 0)
        return Fail("a triangle list of " + std::to_string(triangles.size()) + " indices");
    // The whole list is checked before the assignment, so a bad index near the end leaves the old
    // triangles intact.
    for (int i : triangles) {
        if (i < 0 || static_cast<size_t>(i) >= vertices_.size())
            return Fail("triangle index " + std::to_string(i) + " out of " +
                        std::to_string(vertices_.size()) + " vertices");
    }
    subMeshes_[static_cast<size_t>(subMesh)].assign(triangles.begin(), triangles.end());
    if (calculateBounds) RecalculateBounds();
    return true;
}

// The span views the stored list, so it must not be kept across a change to the triangles or
// sub-meshes.
std::span<const int> Mesh::GetTriangles(int subMesh) const {
    if (subMesh < 0 || subMesh >= subMeshCount()) return {};
    return subMeshes_[static_cast<size_t>(subMesh)];
}

std::vector<int> Mesh::triangles() const {
    std::vector<int> all;
    for (const auto& sub : subMeshes_) all.insert(all.end(), sub.begin(), sub.end());
    return all;
}

bool Mesh::SetIndexFormat(IndexFormat f) {
    if (f == IndexFormat::UInt16 && vertices_.size() > kMax16BitVertices)
        return Fail("16-bit indices for " + std::to_string(vertices_.size()) + " vertices");
    indexFormat_ = f;
    return true;
}

void Mesh::RecalculateBounds() {
    if (vertices_.empty()) {
        bounds_ = Bounds{};
        return;
    }
    // Starting from the first vertex rather than zero keeps the origin out of the box unless the
    // mesh reaches it. Vertices that no triangle uses count too.
    Vector3 lo = vertices_[0], hi = vertices_[0];
    for (const auto& v : vertices_) {
        lo = Vector3::Min(lo, v);
        hi = Vector3::Max(hi, v);
    }
    bounds_ = Bounds::FromMinMax(lo, hi);
}

}  // namespace engine
