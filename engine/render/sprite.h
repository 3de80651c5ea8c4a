#pragma once
// A sprite is a rectangle of a texture with a pivot. The texture is a handle: a sprite whose
// texture's bundle was unloaded keeps its rectangle but reads a null texture.

#include <string>
#include <vector>

#include "engine/assets/asset.h"
#include "engine/math/rect.h"
#include "engine/math/vector.h"
#include "engine/render/texture2d.h"

namespace engine {

class Sprite : public Asset {
  public:
    Sprite() = default;
    // `pivot` is normalised (0..1 within the rectangle), as given to Create.
    static Sprite* Create(Texture2D* texture, Rect rect, Vector2 pivot = {0.5f, 0.5f},
                          float pixelsPerUnit = 100.0f, std::string name = {});
    std::string_view TypeName() const override { return "Sprite"; }

    Texture2D* texture() const { return texture_.get(); }
    const Ref<Texture2D>& textureRef() const { return texture_; }
    Rect rect() const { return rect_; }
    // In pixels from the rectangle's bottom-left corner.
    Vector2 pivot() const { return {rect_.width * pivot_.x, rect_.height * pivot_.y}; }
    Vector2 normalizedPivot() const { return pivot_; }
    float pixelsPerUnit() const { return pixelsPerUnit_; }
    // The atlas the sprite was copied from ("" for a loose sprite).
    const std::string& atlasName() const { return atlasName_; }
    // Nine-slice borders in pixels: left, bottom, right, top.
    Vector4 border() const { return border_; }
    void SetBorder(Vector4 border) { border_ = border; }
    // The rectangle and its border-inset part in texture UVs: (xMin, yMin, xMax, yMax); the
    // unit square without a texture.
    Vector4 outerUV() const;
    Vector4 innerUV() const;

    void Set(Ref<Texture2D> texture, Rect rect, Vector2 pivot, float pixelsPerUnit) {
        texture_ = std::move(texture);
        rect_ = rect;
        pivot_ = pivot;
        pixelsPerUnit_ = pixelsPerUnit;
    }
    void SetAtlasName(std::string name) { atlasName_ = std::move(name); }

    // The sprite's own outline mesh, in pixels from the rectangle's bottom-left corner;
    // empty for a plain rectangle.
    std::vector<Vector2> vertices;
    std::vector<int> triangles;

  private:
    Ref<Texture2D> texture_;
    Rect rect_;
    Vector2 pivot_{0.5f, 0.5f};
    float pixelsPerUnit_ = 100.0f;
    std::string atlasName_;
    Vector4 border_;
};

}  // namespace engine
