/*
 * Builds the whole nine-sliced mesh first and then trims it to the filled part, so borders keep
 * their size as the amount falls. Setters mark the graphic dirty only when a value changed, and
 * OnPopulateMesh reads sprite, direction and amount together. Slices go into a scratch helper, and
 * the quads that survive the cut are copied into the caller's.
 */
#include "engine/ui/nine_slice_fill_image.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/math/mathf.h"
#include "engine/scene/transform.h"
#include "engine/ui/image.h"

namespace engine {

void NineSliceFillImage::SetSprite(Sprite* s) {
    if (sprite_.get() == s) return;
    sprite_ = Ref<Sprite>(s);
    SetAllDirty();
}

void NineSliceFillImage::SetFillDirection(FillDirection d) {
    if (direction_ != d) direction_ = d, SetVerticesDirty();
}

void NineSliceFillImage::SetFillAmount(float a) {
    // NaN is replaced before the clamp, which would let it through; once stored, it would compare
    // unequal to any new value.
    a = std::clamp(std::isnan(a) ? 0.0f : a, 0.0f, 1.0f);
    if (amount_ != a) amount_ = a, SetVerticesDirty();
}

void NineSliceFillImage::SetNativeSize() {
    Sprite* s = sprite();
    RectTransform* rt = rectTransform();
    if (!s || !rt || !(s->pixelsPerUnit() > 0)) return;
    const float k = 100.0f / s->pixelsPerUnit();
    // The anchors are brought together first, so the size delta is the whole size: 200 pixels at
    // 50 per unit give 400.
    rt->SetAnchorMax(rt->anchorMin());
    rt->SetSizeDelta({s->rect().width * k, s->rect().height * k});
    SetAllDirty();
}

Texture2D* NineSliceFillImage::mainTexture() const {
    Sprite* s = sprite();
    return s ? s->texture() : nullptr;
}

void NineSliceFillImage::OnPopulateMesh(VertexHelper& vh) {
    const Rect r = GetPixelAdjustedRect();
    const Color32 c = Color32::From(color());
    VertexHelper full;
    Sprite* s = sprite();
    if (!s) {
        image_mesh::Simple(full, r, c, {0, 0, 1, 1});
    } else {
        const float k = s->pixelsPerUnit() > 0 ? 100.0f / s->pixelsPerUnit() : 1.0f;
        image_mesh::Sliced(full, r, c, s->border() * k, s->outerUV(), s->innerUV(), true);
    }
    if (amount_ <= 0) return;
    // The covered part of the rectangle on the fill axis.
    const bool horizontal = direction_ == FillDirection::Right || direction_ == FillDirection::Left;
    const float lo = horizontal ? r.xMin() : r.yMin();
    const float hi = horizontal ? r.xMax() : r.yMax();
    const float span = (hi - lo) * amount_;
    const bool fromMin = direction_ == FillDirection::Right || direction_ == FillDirection::Up;
    // For a span of 0..100 at 0.25, Right keeps 0..25 and Left keeps 75..100.
    const float cutLo = fromMin ? lo : hi - span;
    const float cutHi = fromMin ? lo + span : hi;
    const auto verts = full.vertices();
    const int axis = horizontal ? 0 : 1;
    // The slices are axis-aligned quads of four vertices: each is clipped on the fill axis,
    // its UVs cut in proportion.
    for (size_t q = 0; q + 4 <= verts.size(); q += 4) {
        UIVertex quad[4];
        std::copy(verts.begin() + static_cast<long>(q), verts.begin() + static_cast<long>(q) + 4,
                  quad);
        // Vertex 0 must lie at the low end of the axis, as the loop below looks only for a larger
        // coordinate.
        float a0 = quad[0].position[axis], a1 = a0;
        float u0 = quad[0].uv0[axis], u1 = u0;
        for (const UIVertex& v : quad)
            if (v.position[axis] > a1) a1 = v.position[axis], u1 = v.uv0[axis];
        if (a1 <= cutLo || a0 >= cutHi) continue;
        for (UIVertex& v : quad) {
            // With the cut at 50, a slice over 10..90 with UVs 0.2..0.8 ends at t = 0.5 and UV
            // 0.5, so the texture is cut, not squashed.
            const float p = std::clamp(v.position[axis], cutLo, cutHi);
            const float t = a1 > a0 ? (p - a0) / (a1 - a0) : 0.0f;
            v.position[axis] = p;
            v.uv0[axis] = u0 + (u1 - u0) * t;
        }
        vh.AddUIVertexQuad(quad);
    }
}

}  // namespace engine
