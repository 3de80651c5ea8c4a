#pragma once
// Mesh effects that rewrite a UI graphic's triangles after the graphic built them, and an
// image that loads its own sprite. Mirror lets an artist ship half (or a quarter) of a
// symmetric picture: it squeezes the mesh into the left or lower half and adds a mirrored
// copy, or, for tiled images, flips every other tile. OutlineShadow draws a drop shadow and
// a four-way outline in one pass (six copies of the mesh). Gradient colours the mesh from
// bottom to top. The mirror and outline steps borrow their vertex list from the shared pool
// and grow it once. A result beyond what a UI mesh holds is refused with an error and the
// mesh is left as the graphic built it. Main thread only.

#include <string>
#include <string_view>
#include <vector>

#include "engine/math/color.h"
#include "engine/math/rect.h"
#include "engine/math/vector.h"
#include "engine/ui/image.h"
#include "engine/ui/mesh_effect.h"

namespace corva::ui {

enum class MirrorType { Horizontal = 0, Vertical = 1, Quarter = 2 };

class Mirror : public engine::BaseMeshEffect {
  public:
    static constexpr std::string_view kTypeName = "Mirror";
    std::string_view TypeName() const override { return kTypeName; }

    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
        d.Enum("MirrorType", {{"Horizontal", MirrorType::Horizontal},
                              {"Vertical", MirrorType::Vertical},
                              {"Quarter", MirrorType::Quarter}});
        d.Property("mirrorType", &Mirror::mirrorType, &Mirror::SetMirrorType);
    }

    MirrorType mirrorType() const { return m_MirrorType; }
    // Stores a changed value and marks the graphic for a rebuild.
    void SetMirrorType(MirrorType t);
    engine::RectTransform* rectTransform() const;

    // Simple and sliced images as such, tiled ones by flipping tiles; filled images are left
    // as they are; any other graphic is mirrored as simple.
    void ModifyMesh(engine::VertexHelper& vh) override;
    // The rectangle sized for the mirrored sprite (twice the sprite along the mirrored axes),
    // for images with a sprite only.
    void SetNativeSize();

    // The steps on a triangle list (three vertices per triangle), for tests and benchmarks.
    // False, logged, when the copies would make more vertices than a UI mesh holds.
    static bool MirrorSimple(std::vector<engine::UIVertex>& verts, engine::Rect r, MirrorType t);
    static bool MirrorSliced(std::vector<engine::UIVertex>& verts, engine::Rect r, MirrorType t,
                             engine::Vector4 border);
    static void MirrorTiled(std::vector<engine::UIVertex>& verts, engine::Rect r, MirrorType t,
                            engine::Vector2 tileSize, engine::Vector4 innerUV);
    // Drops every triangle with two equal corners (the last triangle takes its place).
    static void RemoveDegenerate(std::vector<engine::UIVertex>& verts);

    MirrorType m_MirrorType = MirrorType::Horizontal;

  private:
    static bool AppendCopies(std::vector<engine::UIVertex>& verts, engine::Rect r, MirrorType t);
};

class OutlineShadow : public engine::BaseMeshEffect {
  public:
    static constexpr std::string_view kTypeName = "OutlineShadow";
    std::string_view TypeName() const override { return kTypeName; }
    static constexpr float kMaxEffectDistance = 600;

    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
        d.Property("outlineEffectColor", &OutlineShadow::outlineEffectColor,
                   &OutlineShadow::SetOutlineEffectColor);
        d.Property("outlineEffectDistance", &OutlineShadow::outlineEffectDistance,
                   &OutlineShadow::SetOutlineEffectDistance);
        d.Property("outlineUseGraphicAlpha", &OutlineShadow::outlineUseGraphicAlpha,
                   &OutlineShadow::SetOutlineUseGraphicAlpha);
        d.Property("shadowEffectColor", &OutlineShadow::shadowEffectColor,
                   &OutlineShadow::SetShadowEffectColor);
        d.Property("shadowEffectDistance", &OutlineShadow::shadowEffectDistance,
                   &OutlineShadow::SetShadowEffectDistance);
        d.Property("shadowUseGraphicAlpha", &OutlineShadow::shadowUseGraphicAlpha,
                   &OutlineShadow::SetShadowUseGraphicAlpha);
    }

    engine::Color outlineEffectColor() const { return m_OutlineEffectColor; }
    void SetOutlineEffectColor(engine::Color c);
    engine::Vector2 outlineEffectDistance() const { return m_OutlineEffectDistance; }
    // Clamped by DistanceLimit; stored and marked only when the clamped value differs.
    void SetOutlineEffectDistance(engine::Vector2 v);
    bool outlineUseGraphicAlpha() const { return m_OutlineUseGraphicAlpha; }
    void SetOutlineUseGraphicAlpha(bool on);
    engine::Color shadowEffectColor() const { return m_ShadowEffectColor; }
    void SetShadowEffectColor(engine::Color c);
    engine::Vector2 shadowEffectDistance() const { return m_ShadowEffectDistance; }
    void SetShadowEffectDistance(engine::Vector2 v);
    bool shadowUseGraphicAlpha() const { return m_ShadowUseGraphicAlpha; }
    void SetShadowUseGraphicAlpha(bool on);

    // Each component clamped to a magnitude of at most kMaxEffectDistance.
    static engine::Vector2 DistanceLimit(engine::Vector2 v);

    // Shadow, the four outline copies, then the graphic's own triangles on top.
    void ModifyMesh(engine::VertexHelper& vh) override;
    // The same on a triangle list; false, logged, when six copies would not fit a UI mesh.
    bool Apply(std::vector<engine::UIVertex>& verts) const;

    engine::Color m_OutlineEffectColor{0, 0, 0, 0.5f};
    engine::Vector2 m_OutlineEffectDistance{1, -1};
    bool m_OutlineUseGraphicAlpha = true;
    engine::Color m_ShadowEffectColor{0, 0, 0, 0.5f};
    engine::Vector2 m_ShadowEffectDistance{1, -1};
    bool m_ShadowUseGraphicAlpha = true;
};

// Colours every vertex by its height, from bottomColor at the lowest to topColor at the
// highest; a mesh with all vertices at one height takes bottomColor.
class Gradient : public engine::BaseMeshEffect {
  public:
    static constexpr std::string_view kTypeName = "Gradient";
    std::string_view TypeName() const override { return kTypeName; }

    template <class D>
    static void Describe(D& d) {
        d.ScriptName("UIExpand.Gradient");
        d.template Base<engine::Component>();
        d.Property(
            "topColor", [](const Gradient& g) { return engine::Color(g.topColor); },
            [](Gradient& g, engine::Color c) { g.topColor = engine::Color32::From(c); });
        d.Property(
            "bottomColor", [](const Gradient& g) { return engine::Color(g.bottomColor); },
            [](Gradient& g, engine::Color c) { g.bottomColor = engine::Color32::From(c); });
        d.Method("ModifyMesh", [](Gradient& g, engine::VertexHelper* vh) {
            if (vh) g.ModifyMesh(*vh);
        });
    }

    engine::Color32 topColor{255, 255, 255, 255};
    engine::Color32 bottomColor{0, 0, 0, 255};

    void ModifyMesh(engine::VertexHelper& vh) override;
};

// An image that, when created, takes its sprite from a sprite atlas (m_AtlasPath and
// m_SpriteName) or, without an atlas path, from a sprite path; with neither it keeps the
// sprite it has. Loads are synchronous and hold their bundle references (no resource node).
class ImageEx : public engine::Image {
  public:
    static constexpr std::string_view kTypeName = "ImageEx";
    std::string_view TypeName() const override { return kTypeName; }

    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Image>();
        d.Stored("m_SpriteName", &ImageEx::m_SpriteName);
        d.Stored("m_SpritePath", &ImageEx::m_SpritePath);
        d.Stored("m_AtlasPath", &ImageEx::m_AtlasPath);
    }

    const std::string& SpriteName() const { return m_SpriteName; }
    const std::string& SpritePath() const { return m_SpritePath; }
    const std::string& AtlasPath() const { return m_AtlasPath; }

    std::string m_SpriteName, m_SpritePath, m_AtlasPath;

    void Awake() override;
};

}  // namespace corva::ui
