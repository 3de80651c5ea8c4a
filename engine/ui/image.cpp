/*
 * Builds the vertices and UVs of sprite and texture graphics and decides whether a pointer may hit
 * them. Image::OnPopulateMesh converts sprite borders and sizes from pixels to rectangle units,
 * then hands them to the image_mesh builder for the current type; the builders append to a
 * VertexHelper and keep no state. Setters mark the graphic dirty, so the mesh is rebuilt from the
 * stored fields later. The two masks restrict raycasts to their rectangle, and Mask also keeps a
 * stencil copy of the material it is given.
 */
#include "engine/ui/image.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/math/mathf.h"
#include "engine/render/material.h"
#include "engine/render/texture2d.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform_utility.h"

namespace engine {

namespace image_mesh {

namespace {

// Corners go bottom-left, top-left, top-right, bottom-right, which winds both triangles clockwise
// with y up. Indices are offset by the current vertex count, so quads can be appended to a mesh
// that already has some.
void Quad(VertexHelper& vh, Vector2 mn, Vector2 mx, Color32 c, Vector2 uvMin, Vector2 uvMax) {
    const int s = vh.currentVertCount();
    vh.AddVert({mn.x, mn.y, 0}, c, Vector2{uvMin.x, uvMin.y});
    vh.AddVert({mn.x, mx.y, 0}, c, Vector2{uvMin.x, uvMax.y});
    vh.AddVert({mx.x, mx.y, 0}, c, Vector2{uvMax.x, uvMax.y});
    vh.AddVert({mx.x, mn.y, 0}, c, Vector2{uvMax.x, uvMin.y});
    vh.AddTriangle(s, s + 1, s + 2);
    vh.AddTriangle(s + 2, s + 3, s);
}

// Covers [a0, a1] with tiles of `step` starting at a0, the last one cut. Calls f(from, to,
// fraction of a tile). A step of zero or less is one tile.
template <class F>
void Tile(float a0, float a1, float step, F f) {
    if (a1 <= a0) return;
    // Written as a negated comparison so that a NaN step also ends up here as one tile.
    if (!(step > 0)) return f(a0, a1, 1.0f);
    // A huge count means a step far smaller than the area: cap it rather than hang.
    const double count = std::ceil((a1 - a0) / step);
    if (count > 100000) return f(a0, a1, 1.0f);
    for (float p = a0; p < a1; p += step) {
        const float q = std::min(p + step, a1);
        // For 0 to 25 with step 10 the calls are (0, 10, 1), (10, 20, 1) and (20, 25, 0.5);
        // callers multiply the UV span by the fraction so a cut tile is cropped, not squeezed.
        f(p, q, (q - p) / step);
    }
}

}  // namespace

// Each axis is scaled on its own. Left 30 and right 10 on a width of 20 give k = 20 / 40 = 0.5, so
// they become 15 and 5. A negative size counts as 0 and removes the borders, and borders that fit
// are returned unchanged.
Vector4 FitBorder(Vector4 b, Vector2 size) {
    const float h = b.x + b.z;
    if (h > size.x && h > 0) {
        const float k = std::max(size.x, 0.0f) / h;
        b.x *= k, b.z *= k;
    }
    const float v = b.y + b.w;
    if (v > size.y && v > 0) {
        const float k = std::max(size.y, 0.0f) / v;
        b.y *= k, b.w *= k;
    }
    return b;
}

void Simple(VertexHelper& vh, Rect r, Color32 c, Vector4 uv) {
    Quad(vh, r.min(), r.max(), c, {uv.x, uv.y}, {uv.z, uv.w});
}

// Cuts the rectangle at four x and four y positions and draws the 3 by 3 cells between them. A
// border of 10 on a width of 100 cuts at 0, 10, 90 and 100, so corners keep their size while the
// middle stretches. The UV cuts stay at the sprite's own border lines even when FitBorder shrinks
// the geometry.
void Sliced(VertexHelper& vh, Rect r, Color32 c, Vector4 border, Vector4 outer, Vector4 inner,
            bool fillCenter) {
    border = FitBorder(border, r.size());
    const std::array<float, 4> xs{r.xMin(), r.xMin() + border.x, r.xMax() - border.z, r.xMax()};
    const std::array<float, 4> ys{r.yMin(), r.yMin() + border.y, r.yMax() - border.w, r.yMax()};
    const std::array<float, 4> us{outer.x, inner.x, inner.z, outer.z};
    const std::array<float, 4> vs{outer.y, inner.y, inner.w, outer.w};
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y) {
            if (!fillCenter && x == 1 && y == 1) continue;
            Quad(vh, {xs[x], ys[y]}, {xs[x + 1], ys[y + 1]}, c, {us[x], vs[y]},
                 {us[x + 1], vs[y + 1]});
        }
}

// Repeats the centre and the edges at the sprite's size instead of stretching them. With a tile of
// 32, borders of 8 on both sides and a width of 100, the centre tile is 16 wide and the span from
// 8 to 92 takes five full tiles and one quarter tile, whose UVs are cut to a quarter as well.
void Tiled(VertexHelper& vh, Rect r, Color32 c, Vector4 border, Vector4 outer, Vector4 inner,
           Vector2 tileSize, bool fillCenter) {
    border = FitBorder(border, r.size());
    const float x0 = r.xMin(), x1 = r.xMin() + border.x, x2 = r.xMax() - border.z, x3 = r.xMax();
    const float y0 = r.yMin(), y1 = r.yMin() + border.y, y2 = r.yMax() - border.w, y3 = r.yMax();
    // The centre tile is the sprite without its borders.
    const float tw = tileSize.x - border.x - border.z;
    const float th = tileSize.y - border.y - border.w;
    const float du = inner.z - inner.x, dv = inner.w - inner.y;
    if (fillCenter)
        Tile(y1, y2, th, [&](float ya, float yb, float fy) {
            Tile(x1, x2, tw, [&](float xa, float xb, float fx) {
                Quad(vh, {xa, ya}, {xb, yb}, c, {inner.x, inner.y},
                     {inner.x + du * fx, inner.y + dv * fy});
            });
        });
    // Edges and corners are drawn even when fillCenter is off, which leaves a hollow frame. Each
    // part checks its own border, so a sprite with only a left border adds no empty quads for the
    // other sides.
    if (border.x > 0 || border.z > 0 || border.y > 0 || border.w > 0) {
        // Left and right edges tile vertically, bottom and top horizontally; corners once.
        Tile(y1, y2, th, [&](float ya, float yb, float fy) {
            const float v1 = inner.y + dv * fy;
            if (border.x > 0) Quad(vh, {x0, ya}, {x1, yb}, c, {outer.x, inner.y}, {inner.x, v1});
            if (border.z > 0) Quad(vh, {x2, ya}, {x3, yb}, c, {inner.z, inner.y}, {outer.z, v1});
        });
        Tile(x1, x2, tw, [&](float xa, float xb, float fx) {
            const float u1 = inner.x + du * fx;
            if (border.y > 0) Quad(vh, {xa, y0}, {xb, y1}, c, {inner.x, outer.y}, {u1, inner.y});
            if (border.w > 0) Quad(vh, {xa, y2}, {xb, y3}, c, {inner.x, inner.w}, {u1, outer.w});
        });
        if (border.x > 0 && border.y > 0)
            Quad(vh, {x0, y0}, {x1, y1}, c, {outer.x, outer.y}, {inner.x, inner.y});
        if (border.z > 0 && border.y > 0)
            Quad(vh, {x2, y0}, {x3, y1}, c, {inner.z, outer.y}, {outer.z, inner.y});
        if (border.x > 0 && border.w > 0)
            Quad(vh, {x0, y2}, {x1, y3}, c, {outer.x, inner.w}, {inner.x, outer.w});
        if (border.z > 0 && border.w > 0)
            Quad(vh, {x2, y2}, {x3, y3}, c, {inner.z, inner.w}, {outer.z, outer.w});
    }
}

namespace {

// Where the ray from p at `deg` degrees leaves the rectangle.
Vector2 Exit(Rect r, Vector2 p, float deg) {
    const float a = deg * Mathf::Deg2Rad;
    const float dx = std::cos(a), dy = std::sin(a);
    float t = 1e30f;
    // The tolerance matters for rays running along an edge: rounding leaves a tiny dy, and with p
    // on that edge (yMin - p.y) / dy would be 0 and pull the exit point back onto p.
    if (dx > 1e-6f) t = std::min(t, (r.xMax() - p.x) / dx);
    if (dx < -1e-6f) t = std::min(t, (r.xMin() - p.x) / dx);
    if (dy > 1e-6f) t = std::min(t, (r.yMax() - p.y) / dy);
    if (dy < -1e-6f) t = std::min(t, (r.yMin() - p.y) / dy);
    if (t > 1e29f) t = 0;
    return {p.x + dx * t, p.y + dy * t};
}

float AngleOf(Vector2 from, Vector2 to) {
    return std::atan2(to.y - from.y, to.x - from.x) * Mathf::Rad2Deg;
}

}  // namespace

// Linear methods shrink the quad; radial ones build a triangle fan from a pivot. The UVs come from
// each point's position in the full rectangle, so the image is uncovered in place rather than
// squeezed into the filled part.
void Filled(VertexHelper& vh, Rect r, Color32 c, Vector4 uv, FillMethod method, int origin,
            float amount, bool clockwise) {
    // NaN is replaced first because std::clamp would let it through.
    amount = std::clamp(std::isnan(amount) ? 0.0f : amount, 0.0f, 1.0f);
    if (amount <= 0) return;
    auto uvAt = [&](Vector2 p) {
        // A rectangle without width or height maps to the low UV edge instead of dividing by zero.
        const float fx = r.width != 0 ? (p.x - r.x) / r.width : 0;
        const float fy = r.height != 0 ? (p.y - r.y) / r.height : 0;
        return Vector2{uv.x + (uv.z - uv.x) * fx, uv.y + (uv.w - uv.y) * fy};
    };
    if (method == FillMethod::Horizontal || method == FillMethod::Vertical) {
        Vector2 mn = r.min(), mx = r.max();
        if (method == FillMethod::Horizontal) {
            // Origin 1 grows from the far side and any other value from the near one. At width
            // 200, amount 0.25 and origin 1, the quad covers the last 50 units and the last
            // quarter of the UVs.
            if (origin == 1)
                mn.x = mx.x - r.width * amount;
            else
                mx.x = mn.x + r.width * amount;
        } else {
            if (origin == 1)
                mn.y = mx.y - r.height * amount;
            else
                mx.y = mn.y + r.height * amount;
        }
        Quad(vh, mn, mx, c, uvAt(mn), uvAt(mx));
        return;
    }
    // Pivot and the angle the fill starts from, counter-clockwise positive.
    Vector2 pivot = r.center();
    float start = 0, sweep = 0;
    const float dir = clockwise ? -1.0f : 1.0f;
    if (method == FillMethod::Radial90) {
        const std::array<Vector2, 4> corners{r.min(), Vector2{r.xMin(), r.yMax()}, r.max(),
                                             Vector2{r.xMax(), r.yMin()}};
        pivot = corners[static_cast<size_t>(origin & 3)];
        const float diag = AngleOf(pivot, r.center());
        start = diag - dir * 45.0f;
        sweep = dir * 90.0f * amount;
    } else if (method == FillMethod::Radial180) {
        const std::array<Vector2, 4> mids{
            Vector2{r.center().x, r.yMin()}, Vector2{r.xMin(), r.center().y},
            Vector2{r.center().x, r.yMax()}, Vector2{r.xMax(), r.center().y}};
        const std::array<float, 4> inward{90, 0, -90, 180};
        // Masking with 3 keeps any stored origin inside the four-entry tables; 5 selects entry 1.
        pivot = mids[static_cast<size_t>(origin & 3)];
        // The fill starts along the pivot's edge, 90 degrees before the inward direction. For the
        // bottom origin going clockwise that is 90 + 90 = 180, so it begins at the left and swings
        // over the top to the right.
        start = inward[static_cast<size_t>(origin & 3)] - dir * 90.0f;
        sweep = dir * 180.0f * amount;
    } else {
        const std::array<float, 4> toward{-90, 180, 90, 0};
        start = toward[static_cast<size_t>(origin & 3)];
        sweep = dir * 360.0f * amount;
    }
    // Boundary points from the start angle to the end, with every corner passed on the way.
    std::array<Vector2, 8> ring{};
    size_t n = 0;
    ring[n++] = Exit(r, pivot, start);
    const std::array<Vector2, 4> corners{r.min(), Vector2{r.xMax(), r.yMin()}, r.max(),
                                         Vector2{r.xMin(), r.yMax()}};
    struct At {
        float off;
        Vector2 p;
    };
    std::array<At, 4> passed{};
    size_t m = 0;
    for (Vector2 k : corners) {
        // A corner that is the pivot has no direction from itself and is already the centre of the
        // fan.
        if (k == pivot) continue;
        // Offsets are measured in the fill direction and wrapped to 0..360, so one comparison
        // works for both directions. For Radial360 on a square, bottom origin, clockwise, amount
        // 0.25: start is -90, the bottom-left corner lies at -135 and gets offset 45, which is
        // within the sweep of 90. The ring is then bottom middle, bottom-left corner, left middle.
        float off = (AngleOf(pivot, k) - start) * dir;
        off = std::fmod(off, 360.0f);
        if (off < 0) off += 360.0f;
        // Corners right at the start or end direction are left out because the Exit points already
        // stand there; keeping them would add triangles of no area.
        if (off > 1e-3f && off < std::abs(sweep) - 1e-3f) passed[m++] = {off, k};
    }
    // The fan joins neighbouring ring points, so corners must be in the order the sweep meets
    // them, not in table order.
    std::sort(passed.begin(), passed.begin() + m,
              [](const At& a, const At& b) { return a.off < b.off; });
    for (size_t i = 0; i < m; ++i) ring[n++] = passed[i].p;
    ring[n++] = Exit(r, pivot, start + sweep);
    const int s = vh.currentVertCount();
    vh.AddVert({pivot.x, pivot.y, 0}, c, uvAt(pivot));
    for (size_t i = 0; i < n; ++i) vh.AddVert({ring[i].x, ring[i].y, 0}, c, uvAt(ring[i]));
    // Ring points follow the fill direction, so the last two indices swap for counter-clockwise
    // fills to keep the same winding as Quad.
    for (int i = 0; i + 1 < static_cast<int>(n); ++i)
        if (clockwise)
            vh.AddTriangle(s, s + 1 + i, s + 2 + i);
        else
            vh.AddTriangle(s, s + 2 + i, s + 1 + i);
}

}  // namespace image_mesh

// A new sprite can change the texture as well as the mesh, hence everything is marked dirty;
// setters that only alter the shape mark just the vertices.
void Image::SetSprite(Sprite* s) {
    if (sprite_.get() == s) return;
    sprite_ = s;
    SetAllDirty();
}
// The override wins over the normal sprite wherever overrideSprite() is read; passing null returns
// to the normal one.
void Image::SetOverrideSprite(Sprite* s) {
    override_ = s;
    SetAllDirty();
}
void Image::SetType(ImageType t) {
    if (type_ != t) type_ = t, SetVerticesDirty();
}
// The origin goes back to 0 because its numbers mean different sides for different methods. Set
// the method first and the origin after it.
void Image::SetFillMethod(FillMethod m) {
    if (fillMethod_ != m) fillMethod_ = m, fillOrigin_ = 0, SetVerticesDirty();
}
void Image::SetFillOrigin(int o) {
    if (fillOrigin_ != o) fillOrigin_ = o, SetVerticesDirty();
}
void Image::SetFillAmount(float a) {
    // Besides keeping the range, replacing NaN keeps the comparison below useful, since NaN
    // differs from itself and would mark the vertices dirty on each call.
    a = std::clamp(std::isnan(a) ? 0.0f : a, 0.0f, 1.0f);
    if (fillAmount_ != a) fillAmount_ = a, SetVerticesDirty();
}
void Image::SetFillClockwise(bool cw) {
    if (fillClockwise_ != cw) fillClockwise_ = cw, SetVerticesDirty();
}
void Image::SetFillCenter(bool on) {
    if (fillCenter_ != on) fillCenter_ = on, SetVerticesDirty();
}

bool Image::hasBorder() const {
    Sprite* s = overrideSprite();
    if (!s) return false;
    const Vector4 b = s->border();
    return b.x > 0 || b.y > 0 || b.z > 0 || b.w > 0;
}

// Divides the sprite's density by the canvas's reference density, then applies the multiplier. A
// sprite at 200 on a canvas at 100 gives 2, so 64 pixels cover 32 units. Both densities default to
// 100 without a sprite or canvas; a reference or multiplier of zero or less is ignored.
float Image::pixelsPerUnit() const {
    float spritePpu = 100;
    if (Sprite* s = overrideSprite()) spritePpu = s->pixelsPerUnit();
    float refPpu = 100;
    if (Canvas* c = canvas()) refPpu = c->referencePixelsPerUnit;
    const float ppu = refPpu > 0 ? spritePpu / refPpu : spritePpu;
    return ppu * (pixelsPerUnitMultiplier > 0 ? pixelsPerUnitMultiplier : 1.0f);
}

Texture2D* Image::mainTexture() const {
    Sprite* s = overrideSprite();
    return s ? s->texture() : nullptr;
}

void Image::SetNativeSize() {
    Sprite* s = overrideSprite();
    RectTransform* rt = rectTransform();
    if (!s || !rt) return;
    const float ppu = pixelsPerUnit();
    if (!(ppu > 0)) return;
    // The anchors are brought together first so that the size delta is the whole size and not an
    // addition to the span between them.
    rt->SetAnchorMax(rt->anchorMin());
    rt->SetSizeDelta({s->rect().width / ppu, s->rect().height / ppu});
    SetAllDirty();
}

// The sprite's outline stretched over the rectangle, with the matching texture coordinates.
void Image::SpritePolygon(VertexHelper& vh, Rect r, Color32 c, const Sprite& s, Vector4 outer) {
    const Rect sr = s.rect();
    for (Vector2 v : s.vertices) {
        const float u = sr.width > 0 ? v.x / sr.width : 0;
        const float w = sr.height > 0 ? v.y / sr.height : 0;
        vh.AddVert({r.x + u * r.width, r.y + w * r.height, 0}, c,
                   Vector2{outer.x + u * (outer.z - outer.x), outer.y + w * (outer.w - outer.y)});
    }
    const int n = static_cast<int>(s.vertices.size());
    for (size_t i = 0; i + 2 < s.triangles.size(); i += 3) {
        const int a = s.triangles[i], b = s.triangles[i + 1], d = s.triangles[i + 2];
        // Sprite data may name vertices that do not exist; such triangles are skipped, and so are
        // one or two leftover indices at the end of the list.
        if (a < 0 || b < 0 || d < 0 || a >= n || b >= n || d >= n) continue;
        vh.AddTriangle(a, b, d);
    }
}

void Image::OnPopulateMesh(VertexHelper& vh) {
    const Rect r = GetPixelAdjustedRect();
    const Color32 c = Color32::From(color());
    Sprite* s = overrideSprite();
    if (!s) {
        image_mesh::Simple(vh, r, c, {0, 0, 1, 1});
        return;
    }
    const Vector4 outer = s->outerUV();
    const Vector4 inner = s->innerUV();
    const float ppu = pixelsPerUnit();
    const Vector4 b = s->border();
    // Borders are stored in sprite pixels, while the builders work in rectangle units. A density
    // that is not positive drops the borders.
    const Vector4 border =
        ppu > 0 ? Vector4{b.x / ppu, b.y / ppu, b.z / ppu, b.w / ppu} : Vector4{};
    switch (type_) {
        case ImageType::Simple:
            if (useSpriteMesh && !s->vertices.empty()) {
                SpritePolygon(vh, r, c, *s, outer);
                break;
            }
            image_mesh::Simple(vh, r, c, outer);
            break;
        case ImageType::Sliced:
            if (!hasBorder())
                image_mesh::Simple(vh, r, c, outer);
            else
                image_mesh::Sliced(vh, r, c, border, outer, inner, fillCenter_);
            break;
        case ImageType::Tiled: {
            const Vector2 tile =
                ppu > 0 ? Vector2{s->rect().width / ppu, s->rect().height / ppu} : Vector2{};
            // Without a border the tile is the entire sprite, so the outer UVs stand in for the
            // inner ones.
            image_mesh::Tiled(vh, r, c, border, outer, hasBorder() ? inner : outer, tile,
                              fillCenter_);
            break;
        }
        case ImageType::Filled:
            image_mesh::Filled(vh, r, c, outer, fillMethod_, fillOrigin_, fillAmount_,
                               fillClockwise_);
            break;
    }
}

// Looks up the sprite pixel under the point and compares its alpha with the threshold. A threshold
// above 1 can never be met, so it rejects all points; without a texture or rectangle there is
// nothing to test and the point passes.
bool Image::IsRaycastLocationValid(Vector2 screenPoint, const Camera* eventCamera) {
    if (alphaHitTestMinimumThreshold <= 0) return true;
    if (alphaHitTestMinimumThreshold > 1) return false;
    Sprite* s = overrideSprite();
    Texture2D* tex = s ? s->texture() : nullptr;
    RectTransform* rt = rectTransform();
    if (!tex || !rt) return true;
    Vector2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(*rt, screenPoint, eventCamera,
                                                                  local))
        return false;
    const Rect r = rt->rect();
    const float fx = r.width != 0 ? (local.x - r.x) / r.width : 0;
    const float fy = r.height != 0 ? (local.y - r.y) / r.height : 0;
    const Rect sr = s->rect();
    // The position becomes a fraction of the rectangle, then a texel in the sprite's part of the
    // texture: halfway across a sprite at x = 64 with width 32 reads column 80.
    const int px = static_cast<int>(std::floor(sr.x + sr.width * fx));
    const int py = static_cast<int>(std::floor(sr.y + sr.height * fy));
    // The comparison includes equality. With a threshold of 0.5, alpha 128 passes (0.502) and 127
    // does not (0.498).
    return tex->GetPixel(px, py).a / 255.0f >= alphaHitTestMinimumThreshold;
}

void RawImage::SetTexture(Texture2D* t) {
    if (texture_.get() != t) texture_ = t, SetAllDirty();
}

void RawImage::SetUvRect(Rect r) {
    if (!(uvRect_ == r)) uvRect_ = r, SetVerticesDirty();
}

void RawImage::OnPopulateMesh(VertexHelper& vh) {
    AddQuad(vh, GetPixelAdjustedRect(), Color32::From(color()), uvRect_);
}

// Returns a copy that writes the stencil, leaving the base material unchanged for its other users.
// The copy is reused while the same base comes in; a different base destroys it and makes a new
// one. A null base is handed back as it is.
Material* Mask::GetModifiedMaterial(Material* baseMaterial) {
    if (!baseMaterial) return baseMaterial;
    if (!stencil_ || base_.get() != baseMaterial) {
        if (stencil_) DestroyAsset(stencil_.get());
        Material* copy = NewAsset<Material>(*baseMaterial);
        copy->SetName(baseMaterial->name() + " (Stencil)");
        copy->SetInt("_Stencil", 1);
        copy->SetInt("_StencilOp", 2);    // replace
        copy->SetInt("_StencilComp", 8);  // always
        // With a colour mask of 0 the graphic itself stays invisible but still marks the stencil.
        copy->SetInt("_ColorMask", showMaskGraphic ? 15 : 0);
        stencil_ = copy;
        base_ = baseMaterial;
    }
    return stencil_.get();
}

// Only the copy belongs to the mask; the base material is not destroyed here.
void Mask::OnDestroy() {
    if (stencil_) DestroyAsset(stencil_.get());
    stencil_.Reset();
}

bool Mask::IsRaycastLocationValid(Vector2 screenPoint, const Camera* eventCamera) {
    auto* rt = dynamic_cast<RectTransform*>(transform());
    return !rt || RectTransformUtility::RectangleContainsScreenPoint(*rt, screenPoint, eventCamera);
}

// Works in local space, so the padding turns and scales with the rectangle. A rect from -50 to 50
// with left padding 10 and right padding 20 accepts x from -40 to 30; negative padding widens the
// area.
bool RectMask2D::IsRaycastLocationValid(Vector2 screenPoint, const Camera* eventCamera) {
    auto* rt = dynamic_cast<RectTransform*>(transform());
    if (!rt) return true;
    Vector2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(*rt, screenPoint, eventCamera,
                                                                  local))
        return false;
    Rect r = rt->rect();
    r = Rect::MinMaxRect(r.xMin() + padding.x, r.yMin() + padding.y, r.xMax() - padding.z,
                         r.yMax() - padding.w);
    return r.Contains(local);
}

}  // namespace engine
