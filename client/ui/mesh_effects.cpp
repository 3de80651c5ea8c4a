/*
 * Rewrites the meshes of UI graphics by mirroring, outlining or colouring them, and loads an
 * image's sprite from a path. The mirror and outline effects copy the triangle stream into a
 * pooled list, transform it there and replace the mesh only on success, so a refused result costs
 * nothing but the discarded list. The gradient instead edits the indexed vertices in place, since
 * it adds none. Property setters do no mesh work themselves; they mark the graphic, and the work
 * happens when ModifyMesh next runs.
 */
#include "client/ui/mesh_effects.h"

#include <algorithm>
#include <cmath>

#include "client/content/resource_helper.h"
#include "client/core/collection_pool.h"
#include "engine/core/log.h"
#include "engine/render/sprite_atlas.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"

namespace corva::ui {

using engine::Rect;
using engine::UIVertex;
using engine::Vector2;
using engine::Vector3;
using engine::Vector4;
using VertexList = Core::ListPool<UIVertex>;

namespace {

// Called with the final vertex count before any copies are appended, so a refusal never leaves a
// half-extended list.
bool Fits(size_t count, const char* what) {
    if (count <= static_cast<size_t>(engine::Graphic::kMaxVertices)) return true;
    engine::Log::Error(
        std::string(what) + ": " + std::to_string(count) +
        " vertices are more than a UI mesh holds (65535); the mesh is kept as built");
    return false;
}

// Quarter counts as both horizontal and vertical, so each axis can be handled on its own.
bool Horizontal(MirrorType t) {
    return t == MirrorType::Horizontal || t == MirrorType::Quarter;
}
bool Vertical(MirrorType t) {
    return t == MirrorType::Vertical || t == MirrorType::Quarter;
}

}  // namespace

// ---- mirror ----

void Mirror::SetMirrorType(MirrorType t) {
    if (t == m_MirrorType) return;
    m_MirrorType = t;
    MarkGraphic();
}

engine::RectTransform* Mirror::rectTransform() const {
    return dynamic_cast<engine::RectTransform*>(transform());
}

// Expects vertices already squeezed into the half or quarter that is to be repeated. Triangle
// corners keep their order, so a copy flipped on one axis has the opposite winding.
bool Mirror::AppendCopies(std::vector<UIVertex>& verts, Rect r, MirrorType t) {
    const size_t count = verts.size();
    const size_t extra = t == MirrorType::Quarter ? 3 * count : count;
    if (!Fits(count + extra, "Mirror")) return false;
    verts.reserve(count + extra);
    const Vector2 c = r.center();
    auto flipX = [&](size_t from, size_t n) {
        for (size_t i = from; i < from + n; ++i) {
            UIVertex v = verts[i];
            // Reflection about the centre: in a rectangle from 0 to 100, x = 20 becomes 2 * 50 -
            // 20 = 80, and a vertex on the centre line stays there, so the halves meet without a
            // gap.
            v.position.x = 2 * c.x - v.position.x;
            verts.push_back(v);
        }
    };
    auto flipY = [&](size_t from, size_t n) {
        for (size_t i = from; i < from + n; ++i) {
            UIVertex v = verts[i];
            v.position.y = 2 * c.y - v.position.y;
            verts.push_back(v);
        }
    };
    switch (t) {
        case MirrorType::Horizontal:
            flipX(0, count);
            break;
        case MirrorType::Vertical:
            flipY(0, count);
            break;
        case MirrorType::Quarter:
            flipX(0, count);
            // Runs over the originals and the copies flipX just added, which turns 2 * count
            // vertices into 4 * count.
            flipY(0, 2 * count);
            break;
    }
    return true;
}

bool Mirror::MirrorSimple(std::vector<UIVertex>& verts, Rect r, MirrorType t) {
    const size_t count = verts.size();
    // Checked before any vertex moves, so on false the caller's list is unchanged.
    if (!Fits(t == MirrorType::Quarter ? 4 * count : 2 * count, "Mirror")) return false;
    for (UIVertex& v : verts) {
        // Halves the distance to the left edge: for a rectangle from 0 to 100, x = 100 moves to 50
        // and x = 0 stays. The reflected copy then fills 50 to 100.
        if (Horizontal(t)) v.position.x = (r.x + v.position.x) / 2;
        if (Vertical(t)) v.position.y = (r.y + v.position.y) / 2;
    }
    return AppendCopies(verts, r, t);
}

// Works in place without keeping the triangle order. One or two vertices left over after the last
// whole triangle are dropped.
void Mirror::RemoveDegenerate(std::vector<UIVertex>& verts) {
    size_t count = verts.size() - verts.size() % 3;
    auto degenerate = [&](size_t i) {
        const Vector3 a = verts[i].position, b = verts[i + 1].position, c = verts[i + 2].position;
        return a == b || b == c || a == c;
    };
    // Bounded by the count, so a degenerate last triangle replaces only itself and an
    // all-degenerate list empties instead of running off its start.
    for (size_t i = 0; i < count; i += 3) {
        // A loop, not a single test, because the triangle moved in from the end may be degenerate
        // too.
        while (i < count && degenerate(i)) {
            for (size_t k = 0; k < 3; ++k) verts[i + k] = verts[count - 3 + k];
            count -= 3;
        }
    }
    verts.resize(count);
}

// Keeps the near border at its size and squeezes what lies beyond it. The size check comes last,
// after degenerate triangles are gone, so on false the vertices have already moved and the list
// must be discarded, as ModifyMesh does.
bool Mirror::MirrorSliced(std::vector<UIVertex>& verts, Rect r, MirrorType t, Vector4 border) {
    // Borders that do not fit the rectangle shrink together.
    const float sumX = border.x + border.z, sumY = border.y + border.w;
    // Borders of 80 and 40 on a width of 60 give k = 0.5, so they become 40 and 20 and just fill
    // it. The test for zero avoids a division by zero when the width is negative.
    if (r.width < sumX && sumX != 0) {
        const float k = r.width / sumX;
        border.x *= k;
        border.z *= k;
    }
    if (r.height < sumY && sumY != 0) {
        const float k = r.height / sumY;
        border.y *= k;
        border.w *= k;
    }
    const Vector2 c = r.center();
    for (UIVertex& v : verts) {
        // For a rectangle from -50 to 50 with borders of 20, the columns -50, -30, 30 and 50
        // become -50, -30, -10 and 0. When the near border is wider than half the rectangle,
        // everything past the centre collapses onto it; the flat triangles this makes are why
        // RemoveDegenerate follows.
        if (Horizontal(t)) {
            float& x = v.position.x;
            if (border.x > r.width / 2 && x >= c.x)
                x = c.x;
            else if (x >= border.x)
                x = (r.x + x) / 2;
        }
        if (Vertical(t)) {
            float& y = v.position.y;
            if (border.y > r.height / 2 && y >= c.y)
                y = c.y;
            else if (y >= border.y)
                y = (r.y + y) / 2;
        }
    }
    RemoveDegenerate(verts);
    return AppendCopies(verts, r, t);
}

// Changes only texture coordinates and adds no vertices, so it needs no size check. A tile size
// that is zero, negative, infinite or NaN switches off flipping on that axis.
void Mirror::MirrorTiled(std::vector<UIVertex>& verts, Rect r, MirrorType t, Vector2 tileSize,
                         Vector4 innerUV) {
    const bool flipU = Horizontal(t) && tileSize.x > 0 && std::isfinite(tileSize.x);
    const bool flipV = Vertical(t) && tileSize.y > 0 && std::isfinite(tileSize.y);
    for (size_t i = 0; i + 2 < verts.size(); i += 3) {
        UIVertex* tri = &verts[i];
        float minX = tri[0].position.x, maxX = minX, minY = tri[0].position.y, maxY = minY;
        for (int k = 1; k < 3; ++k) {
            minX = std::min(minX, tri[k].position.x);
            maxX = std::max(maxX, tri[k].position.x);
            minY = std::min(minY, tri[k].position.y);
            maxY = std::max(maxY, tri[k].position.y);
        }
        if (flipU) {
            // The middle of the triangle's bounds picks the tile, because the corners lie on tile
            // edges and could round to either neighbour. With tiles 32 wide, a triangle from 32 to
            // 64 has its middle at 48 and falls in column 1, which is odd and gets flipped.
            const double col = std::floor(((minX + maxX) / 2 - r.xMin()) / tileSize.x);
            // Comparing with 0 rather than 1 also catches negative odd columns, for which fmod
            // returns -1. The flip swaps the ends of the inner range: between 0.25 and 0.75, a u
            // of 0.25 becomes 0.75.
            if (std::fmod(col, 2.0) != 0)
                for (int k = 0; k < 3; ++k) tri[k].uv0.x = innerUV.x + innerUV.z - tri[k].uv0.x;
        }
        if (flipV) {
            const double row = std::floor(((minY + maxY) / 2 - r.yMin()) / tileSize.y);
            if (std::fmod(row, 2.0) != 0)
                for (int k = 0; k < 3; ++k) tri[k].uv0.y = innerUV.y + innerUV.w - tri[k].uv0.y;
        }
    }
}

void Mirror::ModifyMesh(engine::VertexHelper& vh) {
    if (!IsActive()) return;
    engine::Graphic* g = graphic();
    if (!g) return;
    auto* image = dynamic_cast<engine::Image*>(g);
    if (image && image->type() == engine::ImageType::Filled) return;
    // From here on every path must reach the Release at the end, so the branches record their
    // outcome in changed instead of returning.
    auto list = VertexList::Get();
    vh.GetUIVertexStream(*list);
    const Rect r = g->GetPixelAdjustedRect();
    bool changed = true;
    if (image && image->type() == engine::ImageType::Sliced && image->hasBorder()) {
        // Sprite borders are in pixels while the vertices are in canvas units, hence the division.
        const float ppu = image->pixelsPerUnit();
        const Vector4 b = image->overrideSprite()->border();
        changed = MirrorSliced(*list, r, m_MirrorType,
                               ppu > 0 ? Vector4{b.x / ppu, b.y / ppu, b.z / ppu, b.w / ppu} : b);
    } else if (image && image->type() == engine::ImageType::Tiled) {
        engine::Sprite* s = image->overrideSprite();
        if (!s) {
            changed = false;
        } else {
            const float ppu = image->pixelsPerUnit();
            // Without a usable scale the tile size is zero, and MirrorTiled then flips nothing.
            const Vector2 tile =
                ppu > 0 ? Vector2{s->rect().width / ppu, s->rect().height / ppu} : Vector2{};
            MirrorTiled(*list, r, m_MirrorType, tile, s->innerUV());
        }
    } else {
        changed = MirrorSimple(*list, r, m_MirrorType);
    }
    if (changed) {
        vh.Clear();
        vh.AddUIVertexTriangleStream(*list);
    }
    VertexList::Release(std::move(list));
}

void Mirror::SetNativeSize() {
    auto* image = dynamic_cast<engine::Image*>(graphic());
    engine::Sprite* s = image ? image->overrideSprite() : nullptr;
    engine::RectTransform* rt = rectTransform();
    if (!s || !rt) return;
    const float ppu = image->pixelsPerUnit();
    // Written as a negation so that NaN is rejected along with zero and negative values.
    if (!(ppu > 0)) return;
    const float w = s->rect().width / ppu, h = s->rect().height / ppu;
    // With both anchors at one point, the size delta is the size itself; with stretched anchors it
    // would be added to the parent's extent.
    rt->SetAnchorMax(rt->anchorMin());
    switch (m_MirrorType) {
        case MirrorType::Horizontal:
            rt->SetSizeDelta({2 * w, h});
            break;
        case MirrorType::Vertical:
            rt->SetSizeDelta({w, 2 * h});
            break;
        case MirrorType::Quarter:
            rt->SetSizeDelta({2 * w, 2 * h});
            break;
    }
    image->SetVerticesDirty();
}

// ---- outline and shadow ----

Vector2 OutlineShadow::DistanceLimit(Vector2 v) {
    auto clamp = [](float x) {
        // std::clamp would pass NaN through, and since NaN never equals itself, the setters'
        // comparison would then mark the graphic on every call. Other values are cut to the limit:
        // (700, -900) becomes (600, -600).
        if (std::isnan(x)) return 0.0f;
        return std::clamp(x, -kMaxEffectDistance, kMaxEffectDistance);
    };
    return {clamp(v.x), clamp(v.y)};
}

void OutlineShadow::SetOutlineEffectColor(engine::Color c) {
    m_OutlineEffectColor = c;
    MarkGraphic();
}
void OutlineShadow::SetOutlineEffectDistance(Vector2 v) {
    v = DistanceLimit(v);
    if (v == m_OutlineEffectDistance) return;
    m_OutlineEffectDistance = v;
    MarkGraphic();
}
void OutlineShadow::SetOutlineUseGraphicAlpha(bool on) {
    m_OutlineUseGraphicAlpha = on;
    MarkGraphic();
}
void OutlineShadow::SetShadowEffectColor(engine::Color c) {
    m_ShadowEffectColor = c;
    MarkGraphic();
}
void OutlineShadow::SetShadowEffectDistance(Vector2 v) {
    v = DistanceLimit(v);
    if (v == m_ShadowEffectDistance) return;
    m_ShadowEffectDistance = v;
    MarkGraphic();
}
void OutlineShadow::SetShadowUseGraphicAlpha(bool on) {
    m_ShadowUseGraphicAlpha = on;
    MarkGraphic();
}

// Each of the five passes adds n vertices, so at most 10922 input vertices fit within 65535. An
// empty list stays empty and counts as success.
bool OutlineShadow::Apply(std::vector<UIVertex>& verts) const {
    const size_t n = verts.size();
    if (!Fits(6 * n, "OutlineShadow")) return false;
    verts.reserve(6 * n);
    size_t start = 0, end = n;
    // Each pass copies the range the previous pass appended: the copy stays on top, the old
    // place becomes the offset, coloured copy.
    auto pass = [&](engine::Color color, Vector2 d, bool useAlpha) {
        const engine::Color32 c = engine::Color32::From(color);
        for (size_t i = start; i < end; ++i) {
            UIVertex v = verts[i];
            verts.push_back(v);
            engine::Color32 vc = c;
            // The source range still has the graphic's own colours, so alpha is scaled once per
            // pass and does not compound. An effect alpha of 128 on a vertex alpha of 128 gives
            // 64, which lets the effect fade with the graphic.
            if (useAlpha) vc.a = static_cast<uint8_t>((c.a * v.color.a) / 255);
            v.position.x += d.x;
            v.position.y += d.y;
            v.color = vc;
            verts[i] = v;
        }
        // After the shadow pass, 0 to n holds the shadow and n to 2n the untouched mesh, which is
        // the next pass's source. After the last pass the original occupies 5n to 6n and is drawn
        // over the rest.
        start = end;
        end = verts.size();
    };
    const Vector2 o = m_OutlineEffectDistance;
    pass(m_ShadowEffectColor, m_ShadowEffectDistance, m_ShadowUseGraphicAlpha);
    pass(m_OutlineEffectColor, {o.x, o.y}, m_OutlineUseGraphicAlpha);
    pass(m_OutlineEffectColor, {o.x, -o.y}, m_OutlineUseGraphicAlpha);
    pass(m_OutlineEffectColor, {-o.x, o.y}, m_OutlineUseGraphicAlpha);
    pass(m_OutlineEffectColor, {-o.x, -o.y}, m_OutlineUseGraphicAlpha);
    return true;
}

void OutlineShadow::ModifyMesh(engine::VertexHelper& vh) {
    if (!IsActive()) return;
    auto list = VertexList::Get();
    vh.GetUIVertexStream(*list);
    if (Apply(*list)) {
        vh.Clear();
        vh.AddUIVertexTriangleStream(*list);
    }
    VertexList::Release(std::move(list));
}

// ---- gradient ----

void Gradient::ModifyMesh(engine::VertexHelper& vh) {
    if (!IsActive()) return;
    const int count = vh.currentVertCount();
    if (count == 0) return;
    std::vector<UIVertex> verts(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) vh.PopulateUIVertex(verts[static_cast<size_t>(i)], i);
    // A NaN height in a later vertex does not disturb the range, because std::min and std::max
    // keep their first argument when the comparison fails. A NaN in the first vertex makes span
    // NaN, and all vertices then take the bottom colour.
    float low = verts[0].position.y, high = low;
    for (const UIVertex& v : verts) {
        low = std::min(low, v.position.y);
        high = std::max(high, v.position.y);
    }
    const float span = high - low;
    for (int i = 0; i < count; ++i) {
        UIVertex& v = verts[static_cast<size_t>(i)];
        // A flat mesh (or a NaN height) takes the bottom colour instead of 0 / 0.
        float t = span > 0 ? (v.position.y - low) / span : 0.0f;
        if (std::isnan(t)) t = 0;
        // Replaces the vertex colour, alpha included, instead of tinting it. With heights from 0
        // to 40, a vertex at 10 has t = 0.25, a quarter of the way to topColor.
        v.color = engine::Color32::Lerp(bottomColor, topColor, t);
        vh.SetUIVertex(v, i);
    }
}

// ---- image by path ----

void ImageEx::Awake() {
    if (!m_AtlasPath.empty()) {
        auto* atlas = ResourceHelper::GetInstance()->Load<engine::SpriteAtlas>(m_AtlasPath);
        // A failed atlas load leaves the current sprite in place and does not fall back to
        // m_SpritePath.
        if (!atlas) return;
        SetSprite(atlas->GetSprite(m_SpriteName));
    } else if (!m_SpritePath.empty()) {
        SetSprite(ResourceHelper::GetInstance()->Load<engine::Sprite>(m_SpritePath));
    }
}

}  // namespace corva::ui
