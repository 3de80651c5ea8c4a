#pragma once
// Renderers: what draws an object. Nothing is drawn here; the flags, materials and lightmap
// placement are the state that game code sets and reads. `enabled` is the component switch;
// `forceRenderingOff` stops drawing without disabling the component (pools park objects so).

#include <string>
#include <string_view>
#include <vector>

#include "engine/math/bounds.h"
#include "engine/math/color.h"
#include "engine/math/vector.h"
#include "engine/render/material.h"
#include "engine/render/material_property_block.h"
#include "engine/render/mesh.h"
#include "engine/render/sprite.h"
#include "engine/scene/component.h"

namespace engine {

// The engine's shadow casting codes.
enum class ShadowCastingMode { Off = 0, On = 1, TwoSided = 2, ShadowsOnly = 3 };

class Renderer : public Component {
  public:
    Renderer() = default;
    Renderer(const Renderer& other);
    ~Renderer() override;
    static constexpr std::string_view kTypeName = "Renderer";
    std::string_view TypeName() const override { return kTypeName; }

    bool forceRenderingOff() const { return forceRenderingOff_; }
    void SetForceRenderingOff(bool off) { forceRenderingOff_ = off; }
    // Enabled, not forced off, on an object active in the hierarchy.
    bool isVisible() const;
    // Whether some camera saw it at the last visibility pass (engine/render/visibility.h).
    bool isVisibleToCamera() const { return visibleToCamera_; }
    void SetVisibleToCamera(bool seen) { visibleToCamera_ = seen; }

    // The shared material (first slot); null when none.
    Material* sharedMaterial() const;
    void SetSharedMaterial(Material* material);
    std::vector<Material*> sharedMaterials() const;
    void SetSharedMaterials(const std::vector<Material*>& materials);
    // This renderer's own copy of the first material, made on first use and destroyed with
    // the renderer; null without a shared material.
    Material* material();
    std::vector<Material*> materials();

    int lightmapIndex() const { return lightmapIndex_; }
    void SetLightmapIndex(int index) { lightmapIndex_ = index; }
    // (scale x, scale y, offset x, offset y).
    Vector4 lightmapScaleOffset() const { return lightmapScaleOffset_; }
    void SetLightmapScaleOffset(Vector4 v) { lightmapScaleOffset_ = v; }
    ShadowCastingMode shadowCastingMode() const { return shadowCastingMode_; }
    void SetShadowCastingMode(ShadowCastingMode mode) { shadowCastingMode_ = mode; }
    int sortingOrder() const { return sortingOrder_; }
    // The engine keeps the order in 16 bits: values beyond are clamped.
    void SetSortingOrder(int order);
    const std::string& sortingLayerName() const { return sortingLayerName_; }
    void SetSortingLayerName(std::string name) { sortingLayerName_ = std::move(name); }
    int sortingLayerID() const { return sortingLayerID_; }
    void SetSortingLayerID(int id) { sortingLayerID_ = id; }
    // World-space box of what the renderer draws; a point at the object without geometry.
    virtual Bounds bounds() const;
    // Per-renderer values over the materials; the block is copied. Writes are counted.
    void SetPropertyBlock(const MaterialPropertyBlock& block) {
        propertyBlock_ = block;
        ++propertyBlockWrites_;
    }
    void GetPropertyBlock(MaterialPropertyBlock& out) const { out = propertyBlock_; }
    int propertyBlockWrites() const { return propertyBlockWrites_; }

    template <class D>
    static void Describe(D& d) {
        d.template Base<Component>();
        d.Property("isVisible", &Renderer::isVisible);
        d.Property("forceRenderingOff", &Renderer::forceRenderingOff,
                   &Renderer::SetForceRenderingOff);
        // Stored as "material" and "materials": the shared ones.
        d.Stored("material", &Renderer::sharedMaterial, &Renderer::SetSharedMaterial);
        d.Stored("materials", &Renderer::sharedMaterials, &Renderer::SetSharedMaterials);
        d.ScriptProperty("sharedMaterial", &Renderer::sharedMaterial, &Renderer::SetSharedMaterial);
        d.ScriptProperty("sharedMaterials", &Renderer::sharedMaterials,
                         &Renderer::SetSharedMaterials);
        d.Property("material", &Renderer::material);
        d.Property("materials", &Renderer::materials);
        d.Property("lightmapIndex", &Renderer::lightmapIndex, &Renderer::SetLightmapIndex);
        d.Property("lightmapScaleOffset", &Renderer::lightmapScaleOffset,
                   &Renderer::SetLightmapScaleOffset);
        d.Property("shadowCastingMode", &Renderer::shadowCastingMode,
                   &Renderer::SetShadowCastingMode);
        d.Property("sortingOrder", &Renderer::sortingOrder, &Renderer::SetSortingOrder);
        d.Property("sortingLayerName", &Renderer::sortingLayerName, &Renderer::SetSortingLayerName);
        d.Property("sortingLayerID", &Renderer::sortingLayerID, &Renderer::SetSortingLayerID);
        d.Property("bounds", &Renderer::bounds);
    }

  protected:
    void OnDestroy() override;

  private:
    void DropOwnMaterials();

    bool forceRenderingOff_ = false;
    std::vector<Ref<Material>> shared_;
    std::vector<Ref<Material>> own_;  // copies made by material(); parallel to shared_
    int lightmapIndex_ = -1;
    Vector4 lightmapScaleOffset_{1.0f, 1.0f, 0.0f, 0.0f};
    ShadowCastingMode shadowCastingMode_ = ShadowCastingMode::On;
    int sortingOrder_ = 0;
    std::string sortingLayerName_ = "Default";
    int sortingLayerID_ = 0;
    MaterialPropertyBlock propertyBlock_;
    int propertyBlockWrites_ = 0;
    bool visibleToCamera_ = false;
};

// Holds the mesh a MeshRenderer on the same object draws.
class MeshFilter : public Component {
  public:
    MeshFilter() = default;
    MeshFilter(const MeshFilter& other) : Component(), shared_(other.shared_) {}
    ~MeshFilter() override;
    static constexpr std::string_view kTypeName = "MeshFilter";
    std::string_view TypeName() const override { return kTypeName; }

    template <class D>
    static void Describe(D& d) {
        d.template Base<Component>();
        // Stored as "mesh": the shared one.
        d.Stored("mesh", &MeshFilter::sharedMesh, &MeshFilter::SetSharedMesh);
        d.ScriptProperty("sharedMesh", &MeshFilter::sharedMesh, &MeshFilter::SetSharedMesh);
        d.ScriptProperty("mesh", &MeshFilter::mesh, &MeshFilter::SetMesh);
    }

    Mesh* sharedMesh() const { return shared_.get(); }
    void SetSharedMesh(Mesh* mesh);
    // This filter's own copy of the shared mesh, made on first use (an empty mesh when there
    // is none) and destroyed with the filter.
    Mesh* mesh();
    void SetMesh(Mesh* mesh) { SetSharedMesh(mesh); }

  protected:
    void OnDestroy() override;

  private:
    void DropOwnMesh();
    Ref<Mesh> shared_;
    Ref<Mesh> own_;
};

class MeshRenderer : public Renderer {
  public:
    MeshRenderer() = default;
    MeshRenderer(const MeshRenderer&) = default;
    static constexpr std::string_view kTypeName = "MeshRenderer";
    std::string_view TypeName() const override { return kTypeName; }
    // The filter's mesh bounds carried through the object's transform.
    Bounds bounds() const override;

    template <class D>
    static void Describe(D& d) {
        d.template Base<Renderer>();
    }
};

// A skinned model's renderer; poses are not computed, so it is a renderer with materials.
// Poses are not computed: a bake copies the shared mesh's geometry as it stands and is
// counted.
class SkinnedMeshRenderer : public Renderer {
  public:
    SkinnedMeshRenderer() = default;
    SkinnedMeshRenderer(const SkinnedMeshRenderer&) = default;
    static constexpr std::string_view kTypeName = "SkinnedMeshRenderer";
    std::string_view TypeName() const override { return kTypeName; }

    Mesh* sharedMesh() const { return sharedMesh_.get(); }
    void SetSharedMesh(Mesh* mesh) { sharedMesh_ = Ref<Mesh>(mesh); }
    // The current pose into `mesh` (its geometry replaced); nothing for a null mesh.
    void BakeMesh(Mesh* mesh);
    int bakeCount() const { return bakeCount_; }

    template <class D>
    static void Describe(D& d) {
        d.template Base<Renderer>();
    }

  private:
    Ref<Mesh> sharedMesh_;
    int bakeCount_ = 0;
};

// A trail's points are not kept; clearing them is counted.
class TrailRenderer : public Renderer {
  public:
    TrailRenderer() = default;
    TrailRenderer(const TrailRenderer&) = default;
    static constexpr std::string_view kTypeName = "TrailRenderer";
    std::string_view TypeName() const override { return kTypeName; }

    void Clear() { ++clearCount_; }
    int clearCount() const { return clearCount_; }

    template <class D>
    static void Describe(D& d) {
        d.template Base<Renderer>();
        d.Method("Clear", &TrailRenderer::Clear);
    }

  private:
    int clearCount_ = 0;
};

class SpriteRenderer : public Renderer {
  public:
    SpriteRenderer() = default;
    SpriteRenderer(const SpriteRenderer&) = default;
    static constexpr std::string_view kTypeName = "SpriteRenderer";
    std::string_view TypeName() const override { return kTypeName; }

    template <class D>
    static void Describe(D& d) {
        d.template Base<Renderer>();
        d.Property("sprite", &SpriteRenderer::sprite, &SpriteRenderer::SetSprite);
        d.Property("color", &SpriteRenderer::color, &SpriteRenderer::SetColor);
        d.Field("flipX", &SpriteRenderer::flipX);
    }

    // Null once the sprite has been destroyed.
    Sprite* sprite() const { return sprite_.get(); }
    void SetSprite(Sprite* sprite) { sprite_ = Ref<Sprite>(sprite); }
    Color color() const { return color_; }
    void SetColor(Color c) { color_ = c; }
    // The sprite's rectangle in world units around its pivot, through the transform.
    Bounds bounds() const override;
    bool flipX = false;

  private:
    Ref<Sprite> sprite_;
    Color color_ = Color::white();
};

}  // namespace engine
