#pragma once
// Images: a sprite (or a bare colour) drawn Simple, Sliced (nine-slice), Tiled or Filled, and
// RawImage, a texture with a UV rectangle. The mesh builders are free functions so the
// benchmarks and later graphics use them without an object.

#include <string_view>

#include "engine/math/rect.h"
#include "engine/render/sprite.h"
#include "engine/ui/graphic.h"

namespace engine {

enum class ImageType { Simple = 0, Sliced = 1, Tiled = 2, Filled = 3 };
enum class FillMethod { Horizontal = 0, Vertical = 1, Radial90 = 2, Radial180 = 3, Radial360 = 4 };
// Fill origins by method: Horizontal Left 0 / Right 1; Vertical Bottom 0 / Top 1; Radial90
// BottomLeft 0, TopLeft 1, TopRight 2, BottomRight 3; Radial180 and Radial360 Bottom 0,
// Left 1, Top 2, Right 3.

namespace image_mesh {
// UV rectangles are (xMin, yMin, xMax, yMax). Borders are left, bottom, right, top in the
// rectangle's units.
void Simple(VertexHelper& vh, Rect r, Color32 c, Vector4 uv);
// Borders that do not fit the rectangle are scaled down together, keeping their ratio.
void Sliced(VertexHelper& vh, Rect r, Color32 c, Vector4 border, Vector4 outer, Vector4 inner,
            bool fillCenter);
// Tiles of `tileSize` from the bottom-left, the last row and column cut (UVs cut with them);
// the border parts stretch along one axis as in Sliced. A tile size of zero is one tile.
void Tiled(VertexHelper& vh, Rect r, Color32 c, Vector4 border, Vector4 outer, Vector4 inner,
           Vector2 tileSize, bool fillCenter);
// The part of the rectangle `amount` (clamped to 0..1) covers. Radial fills are a fan from
// the pivot (corner, edge middle or centre) over the covered angle.
void Filled(VertexHelper& vh, Rect r, Color32 c, Vector4 uv, FillMethod method, int origin,
            float amount, bool clockwise);
// The border scaled down so that opposite borders fit the size.
Vector4 FitBorder(Vector4 border, Vector2 size);
}  // namespace image_mesh

class Image : public Graphic, public ICanvasRaycastFilter {
  public:
    static constexpr std::string_view kTypeName = "Image";
    std::string_view TypeName() const override { return kTypeName; }

    template <class D>
    static void Describe(D& d) {
        d.template Base<Graphic>();
        d.Property("sprite", &Image::sprite, &Image::SetSprite);
        // A template's "type" key names the component, so the image type is stored apart.
        d.ScriptProperty("type", &Image::type, &Image::SetType);
        d.Stored("imageType", &Image::type, &Image::SetType);
        d.Property("fillMethod", &Image::fillMethod, &Image::SetFillMethod);
        d.Property("fillOrigin", &Image::fillOrigin, &Image::SetFillOrigin);
        d.Property("fillAmount", &Image::fillAmount, &Image::SetFillAmount);
        d.Property("fillClockwise", &Image::fillClockwise, &Image::SetFillClockwise);
        d.Property("fillCenter", &Image::fillCenter, &Image::SetFillCenter);
        d.Field("preserveAspect", &Image::preserveAspect);
        d.Field("pixelsPerUnitMultiplier", &Image::pixelsPerUnitMultiplier);
        d.Field("alphaHitTestMinimumThreshold", &Image::alphaHitTestMinimumThreshold);
        d.Field("useSpriteMesh", &Image::useSpriteMesh);
    }

    Sprite* sprite() const { return sprite_.get(); }
    void SetSprite(Sprite* s);
    Sprite* overrideSprite() const { return override_ ? override_.get() : sprite_.get(); }
    void SetOverrideSprite(Sprite* s);

    ImageType type() const { return type_; }
    void SetType(ImageType t);
    FillMethod fillMethod() const { return fillMethod_; }
    void SetFillMethod(FillMethod m);
    int fillOrigin() const { return fillOrigin_; }
    void SetFillOrigin(int o);
    // Clamped to 0..1.
    float fillAmount() const { return fillAmount_; }
    void SetFillAmount(float a);
    bool fillClockwise() const { return fillClockwise_; }
    void SetFillClockwise(bool cw);
    bool fillCenter() const { return fillCenter_; }
    void SetFillCenter(bool on);
    bool preserveAspect = false;
    float pixelsPerUnitMultiplier = 1;
    // Hits on pixels with less alpha than this fall through; 0 tests nothing.
    float alphaHitTestMinimumThreshold = 0;
    // A simple image draws its sprite's own polygon instead of the full rectangle.
    bool useSpriteMesh = false;

    bool hasBorder() const;
    // Sprite pixels per canvas unit.
    float pixelsPerUnit() const;
    Texture2D* mainTexture() const override;
    // The rectangle sized to the sprite's pixels.
    void SetNativeSize();

    bool IsRaycastLocationValid(Vector2 screenPoint, const Camera* eventCamera) override;

  protected:
    void OnPopulateMesh(VertexHelper& vh) override;
    static void SpritePolygon(VertexHelper& vh, Rect r, Color32 c, const Sprite& s, Vector4 outer);

  private:
    Ref<Sprite> sprite_;
    Ref<Sprite> override_;
    ImageType type_ = ImageType::Simple;
    FillMethod fillMethod_ = FillMethod::Radial360;
    int fillOrigin_ = 0;
    float fillAmount_ = 1;
    bool fillClockwise_ = true;
    bool fillCenter_ = true;
};

class RawImage : public Graphic {
  public:
    static constexpr std::string_view kTypeName = "RawImage";
    std::string_view TypeName() const override { return kTypeName; }

    template <class D>
    static void Describe(D& d) {
        d.template Base<Graphic>();
        d.Property("texture", &RawImage::texture, &RawImage::SetTexture);
        d.Property("uvRect", &RawImage::uvRect, &RawImage::SetUvRect);
    }

    Texture2D* texture() const { return texture_.get(); }
    void SetTexture(Texture2D* t);
    Rect uvRect() const { return uvRect_; }
    void SetUvRect(Rect r);
    Texture2D* mainTexture() const override { return texture_.get(); }

  protected:
    void OnPopulateMesh(VertexHelper& vh) override;

  private:
    Ref<Texture2D> texture_;
    Rect uvRect_{0, 0, 1, 1};
};

// Clips its children to its rectangle; for raycasts, hits outside it do not count.
class Mask : public Component, public ICanvasRaycastFilter, public IMaterialModifier {
  public:
    static constexpr std::string_view kTypeName = "Mask";
    std::string_view TypeName() const override { return kTypeName; }

    template <class D>
    static void Describe(D& d) {
        d.template Base<Component>();
        d.Field("showMaskGraphic", &Mask::showMaskGraphic);
    }
    bool showMaskGraphic = true;
    bool IsRaycastLocationValid(Vector2 screenPoint, const Camera* eventCamera) override;
    // The graphic under the mask writes the stencil: a copy of its material made once per
    // base material, destroyed with the mask.
    Material* GetModifiedMaterial(Material* baseMaterial) override;
    void OnDestroy() override;

  private:
    Ref<Material> base_;
    Ref<Material> stencil_;
};

// The rectangle clip without a stencil graphic; `padding` (left, bottom, right, top) shrinks
// the clip.
class RectMask2D : public Component, public ICanvasRaycastFilter {
  public:
    static constexpr std::string_view kTypeName = "RectMask2D";
    std::string_view TypeName() const override { return kTypeName; }

    template <class D>
    static void Describe(D& d) {
        d.template Base<Component>();
        d.Field("padding", &RectMask2D::padding);
    }
    Vector4 padding;
    bool IsRaycastLocationValid(Vector2 screenPoint, const Camera* eventCamera) override;
};

}  // namespace engine
