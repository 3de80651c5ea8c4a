/*
 * Builds and edits a UI mesh as a vertex list plus index triples. The adding methods append
 * vertices and send their triangles through AddTriangle, which refuses indices without a vertex,
 * so vertices must go in before the triangles that use them. FillMesh copies the result out, and
 * GetUIVertexStream flattens it for editing.
 */
#include "engine/ui/vertex_helper.h"

#include <string>

#include "engine/core/log.h"

namespace engine {

// The indices are copied unchecked, so the mesh must already be consistent: GetUIVertexStream
// looks vertices up without a range check.
VertexHelper::VertexHelper(const UIMesh& mesh) : vertices_(mesh.vertices), indices_(mesh.indices) {}

void VertexHelper::Clear() {
    vertices_.clear();
    indices_.clear();
}

// On a bad index the caller's vertex keeps its old contents.
void VertexHelper::PopulateUIVertex(UIVertex& vertex, int i) const {
    if (i < 0 || i >= currentVertCount()) {
        Log::Error("VertexHelper: vertex " + std::to_string(i) + " out of range");
        return;
    }
    vertex = vertices_[static_cast<size_t>(i)];
}

void VertexHelper::SetUIVertex(const UIVertex& vertex, int i) {
    if (i < 0 || i >= currentVertCount()) {
        Log::Error("VertexHelper: vertex " + std::to_string(i) + " out of range");
        return;
    }
    vertices_[static_cast<size_t>(i)] = vertex;
}

void VertexHelper::AddVert(Vector3 position, Color32 color, Vector4 uv0, Vector4 uv1,
                           Vector3 normal, Vector4 tangent) {
    UIVertex v;
    v.position = position;
    v.color = color;
    v.uv0 = uv0;
    v.uv1 = uv1;
    v.normal = normal;
    v.tangent = tangent;
    vertices_.push_back(v);
}

// The normal, tangent, uv2 and uv3 keep the defaults of UIVertex.
void VertexHelper::AddVert(Vector3 position, Color32 color, Vector4 uv0, Vector4 uv1) {
    UIVertex v;
    v.position = position;
    v.color = color;
    v.uv0 = uv0;
    v.uv1 = uv1;
    vertices_.push_back(v);
}

void VertexHelper::AddVert(const UIVertex& v) {
    vertices_.push_back(v);
}

void VertexHelper::AddTriangle(int idx0, int idx1, int idx2) {
    const int n = currentVertCount();
    if (idx0 < 0 || idx1 < 0 || idx2 < 0 || idx0 >= n || idx1 >= n || idx2 >= n) {
        Log::Error("VertexHelper: triangle (" + std::to_string(idx0) + ", " + std::to_string(idx1) +
                   ", " + std::to_string(idx2) + ") names a missing vertex");
        return;
    }
    indices_.push_back(idx0);
    indices_.push_back(idx1);
    indices_.push_back(idx2);
}

// The span must not view this helper's own vertices, since growing the list can move them.
void VertexHelper::AddUIVertexQuad(std::span<const UIVertex, 4> verts) {
    const int start = currentVertCount();
    for (const UIVertex& v : verts) vertices_.push_back(v);
    AddTriangle(start, start + 1, start + 2);
    AddTriangle(start + 2, start + 3, start);
}

// With four vertices present, the indices 0, 1, 2 become 4, 5, 6. One or two left-over indices are
// ignored, and a refused triangle leaves the added vertices in place.
void VertexHelper::AddUIVertexStream(std::span<const UIVertex> verts,
                                     std::span<const int> indices) {
    const int start = currentVertCount();
    vertices_.insert(vertices_.end(), verts.begin(), verts.end());
    for (size_t i = 0; i + 2 < indices.size(); i += 3)
        AddTriangle(start + indices[i], start + indices[i + 1], start + indices[i + 2]);
}

// Seven vertices make two triangles; the seventh is kept but unused.
void VertexHelper::AddUIVertexTriangleStream(std::span<const UIVertex> verts) {
    const int start = currentVertCount();
    vertices_.insert(vertices_.end(), verts.begin(), verts.end());
    for (int i = 0; i + 2 < static_cast<int>(verts.size()); i += 3)
        AddTriangle(start + i, start + i + 1, start + i + 2);
}

// Shared vertices are repeated: a quad of 4 vertices and 6 indices gives 6 entries. To write an
// edited stream back, call Clear first and then AddUIVertexTriangleStream.
void VertexHelper::GetUIVertexStream(std::vector<UIVertex>& stream) const {
    stream.clear();
    stream.reserve(indices_.size());
    for (int i : indices_) stream.push_back(vertices_[static_cast<size_t>(i)]);
}

void VertexHelper::FillMesh(UIMesh& mesh) const {
    mesh.vertices.assign(vertices_.begin(), vertices_.end());
    mesh.indices.assign(indices_.begin(), indices_.end());
}

}  // namespace engine
