#pragma once
// The base of drawn UI elements. A graphic keeps dirty flags; when its canvas updates, a dirty
// graphic rebuilds its mesh: OnPopulateMesh fills a VertexHelper, then every enabled mesh
// modifier on the object edits it, in component order. Nothing is drawn: the mesh is the
// state tests and later stages read.

#include <string_view>

#include "engine/math/color.h"
#include "engine/math/rect.h"
#include "engine/math/vector.h"
#include "engine/render/material.h"
#include "engine/scene/component.h"
#include "engine/ui/vertex_helper.h"

namespace engine {

class Camera;
class Canvas;
class RectTransform;
class Texture2D;

// Asked by raycasts, on the graphic's object and every parent: may a hit at this screen point
// count here?
class ICanvasRaycastFilter {
  public:
    virtual ~ICanvasRaycastFilter() = default;
    virtual bool IsRaycastLocationValid(Vector2 screenPoint, const Camera* eventCamera) = 0;
};

// Gives the material a graphic is drawn with in place of its own (a mask's stencil copy).
class IMaterialModifier {
  public:
    virtual ~IMaterialModifier() = default;
    virtual Material* GetModifiedMaterial(Material* baseMaterial) = 0;
};

// Edits a graphic's mesh after it was populated.
class IMeshModifier {
  public:
    virtual ~IMeshModifier() = default;
    virtual void ModifyMesh(VertexHelper& vh) = 0;
};

class Graphic : public Component {
  public:
    static constexpr std::string_view kTypeName = "Graphic";
    // A UI mesh has 16-bit indices: a rebuild that ends with more vertices is logged and
    // drawn empty.
    static constexpr int kMaxVertices = 65535;
    Graphic() = default;
    Graphic(const Graphic& other);
    std::string_view TypeName() const override { return kTypeName; }

    Color color() const { return color_; }
    virtual void SetColor(Color c);
    bool raycastTarget() const { return raycastTarget_; }
    void SetRaycastTarget(bool on) { raycastTarget_ = on; }
    // The tint drawn over the colour (a selectable's colour transition sets it). Headless,
    // the fade completes at once; without useAlpha the alpha stays.
    Color tintColor() const { return tint_; }
    void CrossFadeColor(Color target, float duration, bool ignoreTimeScale, bool useAlpha);
    // Left, bottom, right, top: shrinks (positive) or grows the hit rectangle.
    Vector4 raycastPadding;

    // The graphic's own material, else the canvas default.
    Material* material() const;
    void SetMaterial(Material* m);
    // What is drawn: material() through the enabled material modifiers on the object.
    Material* materialForRendering() const;
    // The canvas renderer's first material as last handed to it directly; null until then.
    Material* canvasRendererMaterial() const { return canvasMaterial_.get(); }
    void SetCanvasRendererMaterial(Material* m) { canvasMaterial_ = m; }
    virtual Texture2D* mainTexture() const { return nullptr; }

    RectTransform* rectTransform() const;
    // The nearest enabled canvas on this object or above; null outside any.
    Canvas* canvas() const;

    void SetAllDirty();
    void SetVerticesDirty();
    void SetMaterialDirty();
    void SetLayoutDirty();
    bool verticesDirty() const { return verticesDirty_; }
    bool materialDirty() const { return materialDirty_; }
    bool layoutDirty() const { return layoutDirty_; }

    // Rebuilds what is dirty and clears the flags.
    void Rebuild();
    // The mesh of the last rebuild.
    const UIMesh& mesh() const { return mesh_; }
    int rebuildCount() const { return rebuildCount_; }

    // Every ICanvasRaycastFilter on the object and its parents agrees, and no canvas group on
    // the way blocks raycasts.
    virtual bool Raycast(Vector2 screenPoint, const Camera* eventCamera);

    // The rectangle in local space, rounded to pixels when the canvas is pixel perfect.
    Rect GetPixelAdjustedRect() const;

    void OnEnable() override;
    void OnDisable() override;

    // Enabled graphics, in the order they were enabled.
    static std::span<const Ref<Graphic>> enabledGraphics();

    template <class D>
    static void Describe(D& d) {
        d.template Base<Component>();
        d.Property("color", &Graphic::color, &Graphic::SetColor);
        d.Property("raycastTarget", &Graphic::raycastTarget, &Graphic::SetRaycastTarget);
        d.ScriptProperty("material", &Graphic::material, &Graphic::SetMaterial);
    }

  protected:
    // The default mesh: one quad over the rectangle in the graphic's colour.
    virtual void OnPopulateMesh(VertexHelper& vh);
    // The same mesh for every graphic kind: corners of `r` with the colour.
    static void AddQuad(VertexHelper& vh, Rect r, Color32 color, Rect uv);

  private:
    Color color_ = Color::white();
    Color tint_ = Color::white();
    bool raycastTarget_ = true;
    Material* material_ = nullptr;
    Ref<Material> canvasMaterial_;
    bool verticesDirty_ = true;
    bool materialDirty_ = true;
    bool layoutDirty_ = true;
    UIMesh mesh_;
    VertexHelper scratch_;
    int rebuildCount_ = 0;
};

}  // namespace engine
