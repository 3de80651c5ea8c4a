/*
 * Handles which materials and meshes a renderer shows, who must destroy them, and the world box it
 * fills. Materials and meshes start out shared; asking for an editable one makes a private copy,
 * which takes the shared one's place and is destroyed with its owner or when another is assigned.
 * Boxes start in local space and are carried to world space through the transform, falling back to
 * a point when there is nothing to measure.
 */
#include "engine/render/renderer.h"

#include <algorithm>
#include <vector>

#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"

namespace engine {

// The list of private copies is not taken over, so the clone shows the same materials without
// owning them, and its first material() call makes copies of its own.
Renderer::Renderer(const Renderer& other)
    : Component(),
      forceRenderingOff_(other.forceRenderingOff_),
      shared_(other.shared_),
      lightmapIndex_(other.lightmapIndex_),
      lightmapScaleOffset_(other.lightmapScaleOffset_),
      shadowCastingMode_(other.shadowCastingMode_),
      sortingOrder_(other.sortingOrder_) {}

Renderer::~Renderer() {
    DropOwnMaterials();
}

void Renderer::OnDestroy() {
    DropOwnMaterials();
}

void Renderer::DropOwnMaterials() {
    for (auto& m : own_) DestroyAsset(m.get());
    own_.clear();
}

bool Renderer::isVisible() const {
    return enabled() && !forceRenderingOff_ && gameObject() && gameObject()->activeInHierarchy();
}

Material* Renderer::sharedMaterial() const {
    return shared_.empty() ? nullptr : shared_[0].get();
}

void Renderer::SetSharedMaterial(Material* material) {
    DropOwnMaterials();
    if (shared_.empty()) shared_.emplace_back();
    shared_[0] = Ref<Material>(material);
}

std::vector<Material*> Renderer::sharedMaterials() const {
    std::vector<Material*> out;
    out.reserve(shared_.size());
    for (const auto& m : shared_) out.push_back(m.get());
    return out;
}

void Renderer::SetSharedMaterials(const std::vector<Material*>& materials) {
    DropOwnMaterials();
    shared_.clear();
    for (Material* m : materials) shared_.emplace_back(m);
}

namespace {
// Gives every slot its own copy of its shared material, once.
void OwnCopies(std::vector<Ref<Material>>& shared, std::vector<Ref<Material>>& own) {
    if (own.size() != shared.size()) own.resize(shared.size());
    for (size_t i = 0; i < shared.size(); ++i) {
        if (!own[i] && shared[i]) {
            Material* copy = NewAsset<Material>(*shared[i]);
            copy->SetName(shared[i]->name() + " (Instance)");
            own[i] = Ref<Material>(copy);
            // Writing the copy back means sharedMaterial() also returns it from now on; a slot
            // without a material stays null.
            shared[i] = own[i];
        }
    }
}
}  // namespace

std::vector<Material*> Renderer::materials() {
    OwnCopies(shared_, own_);
    std::vector<Material*> out;
    out.reserve(shared_.size());
    for (const auto& m : shared_) out.push_back(m.get());
    return out;
}

// No list is built: the scripting helpers call this for every renderer of an object.
Material* Renderer::material() {
    OwnCopies(shared_, own_);
    return shared_.empty() ? nullptr : shared_[0].get();
}

}  // namespace engine

namespace engine {

namespace {
// The box around the eight corners of `local` carried by `m`.
Bounds Through(const Matrix4x4& m, const Bounds& local) {
    const Vector3 lo = local.min(), hi = local.max();
    Vector3 first = m.MultiplyPoint3x4(lo);
    Vector3 mn = first, mx = first;
    for (int i = 1; i < 8; ++i) {
        // Bits 0, 1 and 2 of i choose the high or low x, y and z: i = 5 gives hi.x, lo.y, hi.z.
        // Corner 0 is already in the box.
        const Vector3 c{(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z};
        const Vector3 w = m.MultiplyPoint3x4(c);
        mn = Vector3::Min(mn, w);
        mx = Vector3::Max(mx, w);
    }
    return Bounds::FromMinMax(mn, mx);
}
}  // namespace

void Renderer::SetSortingOrder(int order) {
    sortingOrder_ = std::clamp(order, -32768, 32767);
}

Bounds Renderer::bounds() const {
    return Bounds(transform() ? transform()->position() : Vector3::zero(), Vector3::zero());
}

Bounds MeshRenderer::bounds() const {
    const auto* filter = gameObject() ? gameObject()->GetComponent<MeshFilter>() : nullptr;
    const Mesh* mesh = filter ? filter->sharedMesh() : nullptr;
    if (!mesh || !transform()) return Renderer::bounds();
    return Through(transform()->localToWorldMatrix(), mesh->bounds());
}

Bounds SpriteRenderer::bounds() const {
    const Sprite* s = sprite();
    if (!s || !transform() || s->pixelsPerUnit() <= 0) return Renderer::bounds();
    const float ppu = s->pixelsPerUnit();
    const Vector2 size = s->rect().size() / ppu;
    const Vector2 pivot = s->pivot() / ppu;
    // Puts the pivot at the local origin: a 100 x 50 sprite at 100 pixels per unit with pivot (50,
    // 25) runs from (-0.5, -0.25) to (0.5, 0.25).
    const Vector3 lo{-pivot.x, -pivot.y, 0};
    const Bounds local = Bounds::FromMinMax(lo, lo + Vector3{size.x, size.y, 0});
    return Through(transform()->localToWorldMatrix(), local);
}

MeshFilter::~MeshFilter() {
    DropOwnMesh();
}

void MeshFilter::OnDestroy() {
    DropOwnMesh();
}

void MeshFilter::DropOwnMesh() {
    if (own_) DestroyAsset(own_.get());
    own_ = {};
}

void MeshFilter::SetSharedMesh(Mesh* mesh) {
    // Assigning the private mesh back to its own filter must not destroy it.
    if (mesh != own_.get()) DropOwnMesh();
    shared_ = Ref<Mesh>(mesh);
}

Mesh* MeshFilter::mesh() {
    if (own_ && shared_.get() == own_.get()) return own_.get();
    // With no shared mesh a new empty one is made, so the caller still gets a mesh to fill.
    Mesh* copy = shared_ ? NewAsset<Mesh>(*shared_) : NewAsset<Mesh>();
    own_ = Ref<Mesh>(copy);
    shared_ = own_;
    return copy;
}

}  // namespace engine

namespace engine {

void SkinnedMeshRenderer::BakeMesh(Mesh* mesh) {
    if (!mesh) return;
    // Counts a bake even when there is no source mesh, but not one with a null target.
    ++bakeCount_;
    const Mesh* from = sharedMesh_.get();
    if (!from) {
        mesh->Clear();
        return;
    }
    // Clearing the target first would wipe the source when they are the same mesh.
    if (from == mesh) return;
    mesh->Clear();
    // Vertices go over as stored; no bone deformation is applied.
    mesh->SetVertices(from->vertices());
    mesh->SetSubMeshCount(from->subMeshCount());
    for (int i = 0; i < from->subMeshCount(); ++i)
        mesh->SetTriangles(
            std::vector<int>(from->GetTriangles(i).begin(), from->GetTriangles(i).end()), i);
}

}  // namespace engine
