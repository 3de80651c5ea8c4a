/*
 * Builds sprites as new assets and turns their pixel rectangles and borders into texture UVs,
 * dividing by the texture's size when there is one.
 */
#include "engine/render/sprite.h"

namespace engine {

Sprite* Sprite::Create(Texture2D* texture, Rect rect, Vector2 pivot, float pixelsPerUnit,
                       std::string name) {
    auto* s = NewAsset<Sprite>();
    s->SetName(std::move(name));
    s->Set(Ref<Texture2D>(texture), rect, pivot, pixelsPerUnit);
    return s;
}

Vector4 Sprite::outerUV() const {
    const Texture2D* t = texture();
    if (!t || t->width() <= 0 || t->height() <= 0) return {0, 0, 1, 1};
    const float w = static_cast<float>(t->width());
    const float h = static_cast<float>(t->height());
    return {rect_.x / w, rect_.y / h, rect_.xMax() / w, rect_.yMax() / h};
}

Vector4 Sprite::innerUV() const {
    const Texture2D* t = texture();
    if (!t || t->width() <= 0 || t->height() <= 0) {
        if (rect_.width <= 0 || rect_.height <= 0) return {0, 0, 1, 1};
        // With no texture to divide by, the rectangle itself is the unit square: a left border of
        // 5 in a width of 40 gives 0.125.
        return {border_.x / rect_.width, border_.y / rect_.height, 1 - border_.z / rect_.width,
                1 - border_.w / rect_.height};
    }
    const float w = static_cast<float>(t->width());
    const float h = static_cast<float>(t->height());
    // Borders are insets: x 10, width 40 and side borders of 5 in a texture 100 wide give 0.15 to
    // 0.45.
    return {(rect_.x + border_.x) / w, (rect_.y + border_.y) / h, (rect_.xMax() - border_.z) / w,
            (rect_.yMax() - border_.w) / h};
}

}  // namespace engine
