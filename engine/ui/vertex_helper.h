#pragma once
// The mesh a UI graphic hands to its canvas: vertices (position, Color32, uv0, uv1, normal,
// tangent) and triangles as index triples. Graphics fill one in OnPopulateMesh; mesh
// modifiers edit it as a stream or through the helper.

#include <cstdint>
#include <span>
#include <vector>

#include "engine/math/color.h"
#include "engine/math/vector.h"

namespace engine {

struct UIVertex {
    Vector3 position;
    Vector3 normal{0, 0, -1};
    Vector4 tangent{1, 0, 0, -1};
    Color32 color{255, 255, 255, 255};
    Vector4 uv0;
    Vector4 uv1;
    Vector4 uv2;
    Vector4 uv3;

    static UIVertex simpleVert() { return {}; }
};

// What a graphic's mesh ends as: the helper's contents after every modifier ran.
struct UIMesh {
    std::vector<UIVertex> vertices;
    std::vector<int> indices;
};

class VertexHelper {
  public:
    VertexHelper() = default;
    // Starts from a mesh's vertices and triangles.
    explicit VertexHelper(const UIMesh& mesh);

    void Clear();
    int currentVertCount() const { return static_cast<int>(vertices_.size()); }
    int currentIndexCount() const { return static_cast<int>(indices_.size()); }

    // Out-of-range indices are ignored with an error line.
    void PopulateUIVertex(UIVertex& vertex, int i) const;
    void SetUIVertex(const UIVertex& vertex, int i);

    void AddVert(Vector3 position, Color32 color, Vector4 uv0, Vector4 uv1, Vector3 normal,
                 Vector4 tangent);
    void AddVert(Vector3 position, Color32 color, Vector4 uv0, Vector4 uv1 = {});
    void AddVert(Vector3 position, Color32 color, Vector2 uv0) {
        AddVert(position, color, Vector4{uv0.x, uv0.y, 0, 0});
    }
    void AddVert(const UIVertex& v);
    // Indices must be existing vertices; otherwise nothing is added and an error is logged.
    void AddTriangle(int idx0, int idx1, int idx2);
    // Four vertices as two triangles (0, 1, 2) and (2, 3, 0).
    void AddUIVertexQuad(std::span<const UIVertex, 4> verts);
    // Vertices with the given triangle indices (relative to the first added vertex).
    void AddUIVertexStream(std::span<const UIVertex> verts, std::span<const int> indices);
    // Every three vertices are a triangle.
    void AddUIVertexTriangleStream(std::span<const UIVertex> verts);

    // The triangles as a flat list of vertices (three per triangle), the form stream
    // modifiers take.
    void GetUIVertexStream(std::vector<UIVertex>& stream) const;

    void FillMesh(UIMesh& mesh) const;

    std::span<const UIVertex> vertices() const { return vertices_; }
    std::span<const int> indices() const { return indices_; }

  private:
    std::vector<UIVertex> vertices_;
    std::vector<int> indices_;
};

}  // namespace engine
