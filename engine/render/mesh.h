#pragma once
// A mesh made at run time: vertices with optional uvs and colours, and triangle lists per
// sub-mesh. Setters check what the engine checks and, on a fault, log an error and leave the
// mesh as it was: an index past the vertex count, a uv or colour count that is not the vertex
// count, a triangle list whose length is not a multiple of 3, more than 65535 vertices under
// 16-bit indices.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "engine/assets/asset.h"
#include "engine/math/bounds.h"
#include "engine/math/color.h"
#include "engine/math/vector.h"

namespace engine {

enum class IndexFormat { UInt16 = 0, UInt32 = 1 };

// Run-time meshes that are hidden and never saved with a scene say so.
enum class HideFlags { None = 0, HideAndDontSave = 61 };

class Mesh : public Asset {
  public:
    Mesh() = default;
    explicit Mesh(std::string name) : Asset(std::move(name)) {}
    // Copies the geometry (the engine's Instantiate of a mesh).
    Mesh(const Mesh& other);
    std::string_view TypeName() const override { return "Mesh"; }

    HideFlags hideFlags = HideFlags::None;

    // Drops vertices, uvs, colours and triangles; one empty sub-mesh stays.
    void Clear();

    std::span<const Vector3> vertices() const { return vertices_; }
    std::span<const Vector2> uv() const { return uv_; }
    std::span<const Color> colors() const { return colors_; }
    int vertexCount() const { return static_cast<int>(vertices_.size()); }

    bool SetVertices(std::span<const Vector3> v);
    // An empty list removes the channel.
    bool SetUVs(int channel, std::span<const Vector2> uv);
    bool SetColors(std::span<const Color> c);

    int subMeshCount() const { return static_cast<int>(subMeshes_.size()); }
    // Fewer sub-meshes drop the last ones; more add empty ones.
    void SetSubMeshCount(int n);
    bool SetTriangles(std::span<const int> triangles, int subMesh, bool calculateBounds = true);
    std::span<const int> GetTriangles(int subMesh) const;
    // Every sub-mesh's triangles, in order.
    std::vector<int> triangles() const;

    IndexFormat indexFormat() const { return indexFormat_; }
    // 16-bit is refused while the mesh has more than 65535 vertices.
    bool SetIndexFormat(IndexFormat f);

    const Bounds& bounds() const { return bounds_; }
    void RecalculateBounds();

  private:
    std::vector<Vector3> vertices_;
    std::vector<Vector2> uv_;
    std::vector<Color> colors_;
    std::vector<std::vector<int>> subMeshes_ = std::vector<std::vector<int>>(1);
    IndexFormat indexFormat_ = IndexFormat::UInt16;
    Bounds bounds_;
};

}  // namespace engine
