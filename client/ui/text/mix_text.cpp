/*
 * Draws text with sprites among its glyphs and clickable links, using the text's own mesh and a
 * SpriteGraphic on the same object or below it. A text change goes through SetVerticesDirtyMy,
 * which turns links into colour tags, reads the quad tags from the result and prepares one sprite
 * record per tag. OnPopulateMesh then lays out that rewritten text, looks up the glyph quad of
 * each tag, hands the sprites over as one mesh and rebuilds the click boxes. Tags and links are
 * located by unit in m_OutputText, so the generator must be given exactly that string.
 */
#include "client/ui/text/mix_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "engine/core/log.h"
#include "engine/render/material.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "engine/ui/rect_transform_utility.h"
#include "engine/ui/rich_text.h"
#include "engine/ui/utf16.h"

namespace corva::ui {

namespace {

using engine::Rect;
using engine::Vector2;
using engine::Vector3;

bool Digit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// \d*\.?\d+%? at i: its end, or npos.
size_t Number(std::u16string_view s, size_t i) {
    // i must be a real position, as j + 1 would wrap to zero for npos; the callers test for that
    // first.
    size_t j = i;
    while (j < s.size() && Digit(s[j])) ++j;
    // A dot counts only with a digit after it: "12." ends after the 2, while ".5" and "1.5" are
    // taken whole.
    if (j + 1 < s.size() && s[j] == u'.' && Digit(s[j + 1])) {
        j += 1;
        while (j < s.size() && Digit(s[j])) ++j;
    } else if (j == i) {
        return std::u16string_view::npos;
    }
    if (j < s.size() && s[j] == u'%') ++j;
    return j;
}

size_t Literal(std::u16string_view s, size_t i, std::u16string_view lit) {
    // An npos position is passed on as npos, so a failed step can be chained into the next. Any
    // other i must not exceed the size, or the unsigned subtraction wraps.
    if (i == std::u16string_view::npos || s.size() - i < lit.size())
        return std::u16string_view::npos;
    return s.compare(i, lit.size(), lit) == 0 ? i + lit.size() : std::u16string_view::npos;
}

// The groups are size, width, type, index and len, in that order. They are views into the searched
// string, which must stay alive and unchanged while a match is in use.
struct QuadMatch {
    size_t start, end;
    std::u16string_view groups[5];
};

// <quad size=N width=N type=(.+?) index=N len=N /> in order, "." matching line ends too.
std::vector<QuadMatch> FindQuadTags(std::u16string_view s) {
    std::vector<QuadMatch> out;
    constexpr auto npos = std::u16string_view::npos;
    size_t from = 0;
    while (true) {
        const size_t at = s.find(u"<quad size=", from);
        if (at == npos) break;
        QuadMatch m{};
        m.start = at;
        size_t p = at + 11;
        size_t q = Number(s, p);
        size_t typeStart = npos;
        if (q != npos) {
            m.groups[0] = s.substr(p, q - p);
            p = Literal(s, q, u" width=");
            q = p == npos ? npos : Number(s, p);
            if (q != npos) {
                m.groups[1] = s.substr(p, q - p);
                typeStart = Literal(s, q, u" type=");
            }
        }
        bool found = false;
        // The type is lazy: try each later " index=" until the rest of the tag fits.
        for (size_t k = typeStart == npos ? npos : s.find(u" index=", typeStart + 1); k != npos;
             k = s.find(u" index=", k + 1)) {
            size_t a = k + 7, b = Number(s, a);
            if (b == npos) continue;
            size_t c = Literal(s, b, u" len=");
            size_t d = c == npos ? npos : Number(s, c);
            size_t e = d == npos ? npos : Literal(s, d, u" />");
            if (e == npos) continue;
            m.groups[2] = s.substr(typeStart, k - typeStart);
            m.groups[3] = s.substr(a, b - a);
            m.groups[4] = s.substr(c, d - c);
            m.end = e;
            found = true;
            break;
        }
        if (!found) {
            // Only the opening bracket is skipped, so a complete tag that begins inside a broken
            // one is still found.
            from = at + 1;
            continue;
        }
        out.push_back(m);
        from = m.end;
    }
    return out;
}

std::optional<float> ParseFloat(std::u16string_view v) {
    std::string s = engine::Utf16ToUtf8(v);
    float f = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), f);
    // The whole string must be used up. Number lets a trailing percent sign through, but "50%"
    // stops here with the sign left over, and the caller then shows the text as written.
    if (ec != std::errc() || p != s.data() + s.size() || !std::isfinite(f)) return std::nullopt;
    return f;
}

std::optional<int> ParseInt(std::u16string_view v) {
    std::string s = engine::Utf16ToUtf8(v);
    int i = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), i);
    // A fraction that Number accepted, such as "1.5", is refused here because parsing stops at the
    // dot.
    if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
    return i;
}

bool IsImageType(std::u16string_view t) {
    if (t.size() != 5) return false;
    for (size_t i = 0; i < 5; ++i) {
        char16_t c = t[i];
        // Only ASCII capitals are folded, so "Image" and "IMAGE" both match.
        if (c >= u'A' && c <= u'Z') c += 32;
        if (c != u"image"[i]) return false;
    }
    return true;
}

}  // namespace

engine::Texture2D* SpriteGraphic::mainTexture() const {
    if (auto* t = tex.get()) return t;
    if (auto* t = material()->mainTexture()) return t;
    // The white texture is made on first need and then shared by all graphics without a texture of
    // their own. SetVerticesDirtyMy reads the size of the result without a null test.
    static engine::Texture2D* white = [] {
        auto* t = engine::NewAsset<engine::Texture2D>(4, 4);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) t->SetPixel(x, y, engine::Color32{255, 255, 255, 255});
        return t;
    }();
    return white;
}

void SpriteGraphic::UpdateG() {
    SetVerticesDirty();
    Rebuild();
}

void SpriteGraphic::OnPopulateMesh(engine::VertexHelper& vh) {
    vh.Clear();
    // Without a new mesh the last pictures stay, so an unrelated rebuild does not blank them.
    static thread_local SpriteMesh none;
    // A pending mesh is used once: it moves into last_, and later rebuilds draw from there. Before
    // the first mesh arrives the empty one is drawn.
    if (m_mesh) last_ = std::move(*m_mesh);
    m_mesh.reset();
    const SpriteMesh& mesh = last_ ? *last_ : none;
    engine::Color32 color{255, 255, 255, 255};
    for (size_t i = 0; i < mesh.vertices.size(); ++i) {
        const Vector2 a = i < mesh.uv2.size() ? mesh.uv2[i] : Vector2{};
        if (a.x > 1) {
            // The colour carries data here: len goes into red and the sprite index into green, so
            // len=8 index=3 writes 8 and 3. Going through int makes a value such as 300 wrap to
            // 44, where a direct cast from float would be undefined.
            color.r = static_cast<uint8_t>(static_cast<int>(a.x));
            color.g = static_cast<uint8_t>(static_cast<int>(a.y));
        }
        const Vector2 uv = i < mesh.uv.size() ? mesh.uv[i] : Vector2{};
        vh.AddVert(mesh.vertices[i], color, uv);
    }
    for (size_t t = 0; t + 2 < mesh.triangles.size(); t += 3)
        vh.AddTriangle(mesh.triangles[t], mesh.triangles[t + 1], mesh.triangles[t + 2]);
}

void MixText::FindSpriteGraphic() {
    lookedUp_ = true;
    m_spriteGraphic = gameObject()->GetComponent<SpriteGraphic>();
    if (!m_spriteGraphic)
        m_spriteGraphic = gameObject()->GetComponentInChildren<SpriteGraphic>(true);
}

void MixText::Awake() {
    alignByGeometry = true;
    verticalOverflow = engine::VerticalWrapMode::Overflow;
    FindSpriteGraphic();
    SetVerticesDirtyMy();
}

void MixText::SetText(std::string t) {
    // The base class must store the text first, because the rewrite reads it back through
    // text16().
    engine::Text::SetText(std::move(t));
    SetVerticesDirtyMy();
}

void MixText::SetVerticesDirtyMy() {
    if (!m_spriteGraphic) FindSpriteGraphic();
    SpriteGraphic* sg = m_spriteGraphic.get();
    // Without a SpriteGraphic nothing is rewritten, and the lookup is tried again on the next
    // call.
    if (!sg) return;
    const std::u16string& text = text16();
    // Links: blue, counted in the drawn text.
    std::u16string out;
    std::vector<HrefInfo> links;
    // p marks the text already copied to out and from where to search next. A rejected tag moves
    // only from, so its characters are still copied as written.
    size_t p = 0;
    for (size_t from = 0;;) {
        const size_t at = text.find(u"<a href=", from);
        if (at == std::u16string::npos) break;
        size_t k = at + 8;
        while (k < text.size() && text[k] != u'>' && text[k] != u'\n' && text[k] != u' ' &&
               text[k] != u'\t' && text[k] != u'\r')
            ++k;
        // An empty name, or one broken off by white space or the end of the text, is not a link.
        if (k == at + 8 || k >= text.size() || text[k] != u'>') {
            from = at + 1;
            continue;
        }
        const size_t close = text.find(u"</a>", k + 1);
        if (close == std::u16string::npos) break;
        out.append(text, p, at - p);
        out += u"<color=blue>";
        HrefInfo link;
        link.name = engine::Utf16ToUtf8(text.substr(at + 8, k - at - 8));
        // For "Hi <a href=shop>Go</a>" the output before the link text is "Hi <color=blue>", 15
        // units, so firstUnit is 15 and lastUnit 17. The vertex range 60 to 67 is provisional;
        // OnPopulateMesh replaces it with the quads really drawn.
        link.firstUnit = static_cast<int>(out.size());
        out.append(text, k + 1, close - k - 1);
        link.lastUnit = static_cast<int>(out.size());
        link.startIndex = link.firstUnit * 4;
        link.endIndex = link.lastUnit * 4 - 1;
        out += u"</color>";
        links.push_back(std::move(link));
        p = from = close + 4;
    }
    out.append(text, p, std::u16string::npos);

    std::vector<SpriteTagInfor> tags;
    bool ok = true;
    // The search runs on the rewritten text, since strIndex has to match the units the generator
    // will see.
    for (const auto& m : FindQuadTags(out)) {
        auto size = ParseFloat(m.groups[0]);
        auto width = ParseFloat(m.groups[1]);
        auto index = ParseInt(m.groups[3]);
        auto len = ParseInt(m.groups[4]);
        if (!size || !width || !index || !len) {
            ok = false;
            break;
        }
        SpriteTagInfor t;
        t.type = engine::Utf16ToUtf8(m.groups[2]);
        t.spIndex = std::max(0, *index);
        t.strIndex = static_cast<int>(m.start);
        const float h = std::clamp(*size, 0.0f, engine::RichText::kMaxSize);
        // The width is a factor of the height: within the limits, size=20 with width=1.5 gives a
        // sprite of 30 x 20.
        t.size = {h * std::clamp(*width, 0.0f, engine::RichText::kMaxQuadWidth), h};
        t.len = std::clamp(*len, 0, kMaxLen);
        t.Length = static_cast<int>(m.end - m.start);
        tags.push_back(std::move(t));
    }
    if (!ok) {
        engine::Log::Warning(
            "MixText: a quad tag's numbers do not parse; the text is shown as "
            "plain text");
        // One bad number drops all tags and links together, because their positions were counted
        // in the rewritten text that is now discarded.
        out = text;
        tags.clear();
        links.clear();
    }
    m_OutputText = std::move(out);
    m_HrefInfos = std::move(links);
    listTagInfor_ = std::move(tags);
    // listSprite_ runs parallel to listTagInfor_, one record per tag; OnPopulateMesh uses the same
    // index for both.
    listSprite_.clear();
    engine::Texture2D* texture = sg->mainTexture();
    const float W = static_cast<float>(std::max(1, texture->width()));
    const float H = static_cast<float>(std::max(1, texture->height()));
    const float sx = sg->spSize.x, sy = sg->spSize.y;
    for (const auto& t : listTagInfor_) {
        SpriteDrawInfor d;
        sg->m_aniLenght = t.len;
        if (IsImageType(engine::Utf8ToUtf16(t.type))) {
            sg->m_aniLenght = 1;
            // Cells are numbered from the top left, row by row, while v grows upwards, hence the
            // "1 -". With a 256 x 256 texture and 64 x 64 cells, n is 4 and index 6 is column 2,
            // row 1: u from 0.5 to 0.75, v from 0.5 to 0.75.
            const int n = std::max(1, sx > 0 ? static_cast<int>(std::floor(W / sx)) : 1);
            const float x = sx * static_cast<float>(t.spIndex % n);
            const float y = sy * std::floor(static_cast<float>(t.spIndex / n));
            d.uv[0] = {x / W, 1 - (y + sy) / H};
            d.uv[1] = {(x + sx) / W, 1 - y / H};
            d.uv[2] = {(x + sx) / W, 1 - (y + sy) / H};
            d.uv[3] = {x / W, 1 - y / H};
        } else {
            // Other types get the same cell at the uv origin whatever their index; index and len
            // travel in aniLen instead. The corner order, bottom left, top right, bottom right,
            // top left, must match the vertices set in OnPopulateMesh.
            d.uv[0] = {0, 0};
            d.uv[1] = {sx / W, sy / H};
            d.uv[2] = {sx / W, 0};
            d.uv[3] = {0, sy / H};
        }
        d.aniLen = {static_cast<float>(t.len), static_cast<float>(t.spIndex)};
        listSprite_.push_back(d);
    }
    ForceUpdate();
}

void MixText::ForceUpdate() {
    SetVerticesDirty();
    Rebuild();
    // The SpriteGraphic comes last, since its mesh is made while the text is populated.
    if (auto* sg = m_spriteGraphic.get()) sg->SetVerticesDirty();
}

void MixText::OnPopulateMesh(engine::VertexHelper& vh) {
    engine::Text::OnPopulateMesh(vh);
    SpriteGraphic* sg = m_spriteGraphic.get();
    // Without font metrics or a SpriteGraphic the mesh made by the base class stays.
    if (!fontMetrics() || !sg) return;
    engine::RectTransform* rt = rectTransform();
    const Rect r = rt->rect();
    const auto settings = GetGenerationSettings(r.size());
    auto& gen = cachedTextGenerator();
    gen.Populate(m_OutputText, settings);
    std::vector<engine::UIVertex> verts(gen.verts().begin(), gen.verts().end());
    auto quads = gen.unitQuads();
    auto quadOf = [&](int unit) {
        return unit >= 0 && unit < static_cast<int>(quads.size()) ? quads[unit] : -1;
    };
    // The generator's closing quad, where the conventions add one, is not drawn. The count is
    // signed, so it may fall below zero for an empty list and the loops below then do nothing.
    const int count = static_cast<int>(verts.size()) - (settings.conventions.closingQuad ? 4 : 0);
    for (const auto& t : listTagInfor_) {
        const int q = quadOf(t.strIndex);
        if (q < 0 || q * 4 + 3 >= count) continue;
        // With all four corners on one point of the font texture, the tag's quad shows no glyph
        // shape beneath the sprite.
        for (int k = 0; k < 4; ++k) verts[q * 4 + k].uv0 = {0, 0, 0, 0};
    }
    const int anchor = static_cast<int>(alignment);
    // Alignment counts in rows of three from the top left: 4 gives (0.5, 0.5) and 8 gives (1, 0).
    const float px = (anchor % 3) * 0.5f, py = 1 - (anchor / 3) * 0.5f;
    const Vector2 corner{px == 1 ? r.xMax() : r.xMin(), py == 0 ? r.yMin() : r.yMax()};
    const Vector2 offset =
        engine::RectTransformUtility::PixelAdjustPoint(corner, *transform(), canvas()) - corner;
    const float unitsPerPixel = 1 / pixelsPerUnit();
    vh.Clear();
    engine::UIVertex quad[4];
    for (int i = 0; i + 3 < count; i += 4) {
        for (int k = 0; k < 4; ++k) {
            quad[k] = verts[i + k];
            // The generator lays out in pixels; the mesh needs local units, and after that the
            // offset that snaps the text to the pixel grid.
            quad[k].position = quad[k].position * unitsPerPixel;
            if (offset != Vector2{})
                quad[k].position = quad[k].position + Vector3{offset.x, offset.y, 0};
        }
        vh.AddUIVertexQuad(quad);
    }
    // The quads were added in generator order after Clear, so quad q still starts at vertex q * 4.
    auto filled = vh.vertices();
    SpriteMesh mesh;
    int sprite = 0;
    for (size_t s = 0; s < listTagInfor_.size(); ++s) {
        const int q = quadOf(listTagInfor_[s].strIndex);
        // A tag whose glyph was not drawn gets no sprite.
        if (q < 0 || q * 4 + 3 >= static_cast<int>(filled.size())) continue;
        SpriteDrawInfor& d = listSprite_[s];
        const Vector2 size = listTagInfor_[s].size;
        // The fourth corner of the glyph quad is the sprite's origin; the sprite extends right and
        // up from it by the tag's size.
        d.textpos = filled[q * 4 + 3].position;
        d.vertices[0] = d.textpos;
        d.vertices[1] = d.textpos + Vector3{size.x, size.y, 0};
        d.vertices[2] = d.textpos + Vector3{size.x, 0, 0};
        d.vertices[3] = d.textpos + Vector3{0, size.y, 0};
        // Counted by sprites added, not by tags: if the first tag was not drawn, the second one's
        // vertices still start at 0. The next sprite uses 4, 5, 6 and 5, 4, 7.
        const int b = sprite * 4;
        const int tri[6] = {b, b + 1, b + 2, b + 1, b, b + 3};
        std::copy(std::begin(tri), std::end(tri), d.triangles);
        for (int k = 0; k < 4; ++k) {
            mesh.vertices.push_back(d.vertices[k]);
            mesh.uv.push_back(d.uv[k]);
            mesh.uv2.push_back(d.aniLen);
        }
        mesh.triangles.insert(mesh.triangles.end(), std::begin(tri), std::end(tri));
        ++sprite;
    }
    // Handed over even when empty, because SpriteGraphic goes on drawing its last pictures until a
    // new mesh comes.
    sg->SetMeshAndChange(std::move(mesh));
    // Link boxes: one rectangle per line, no growth.
    const int n = static_cast<int>(filled.size());
    for (auto& link : m_HrefInfos) {
        link.boxes.clear();
        int first = -1, last = -1;
        for (int u = link.firstUnit; u < link.lastUnit; ++u) {
            const int q = quadOf(u);
            // Units without a quad are skipped, so the range runs from the first to the last quad
            // drawn. A link with none gets no box and cannot be clicked.
            if (q < 0) continue;
            if (first < 0) first = q;
            last = q;
        }
        if (first < 0) continue;
        link.startIndex = first * 4;
        link.endIndex = last * 4 + 3;
        if (link.startIndex >= n) continue;
        const Vector3 p0 = filled[link.startIndex].position;
        Rect box{p0.x, p0.y, 0, 0};
        for (int i = link.startIndex; i < link.endIndex && i < n; ++i) {
            const Vector3 v = filled[i].position;
            // A vertex left of the box is taken as a move to a new line: a link that starts at x =
            // 120 and goes on at x = 0 closes the first box and opens another at 0.
            if (v.x < box.xMin()) {
                link.boxes.push_back(box);
                box = Rect{v.x, v.y, 0, 0};
            } else {
                box = Rect::MinMaxRect(std::min(box.xMin(), v.x), std::min(box.yMin(), v.y),
                                       std::max(box.xMax(), v.x), std::max(box.yMax(), v.y));
            }
        }
        // The loop stores a box only when a new one begins, so the last is added here.
        link.boxes.push_back(box);
    }
}

void MixText::OnPointerClick(engine::PointerEventData& e) {
    engine::RectTransform* rt = rectTransform();
    if (!rt) return;
    Vector2 local;
    engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(*rt, e.position,
                                                                     e.pressEventCamera(), local);
    for (const auto& link : m_HrefInfos) {
        for (const auto& box : link.boxes) {
            if (box.Contains(local)) {
                m_OnHrefClick.Invoke(link.name);
                // One click reports one link, the first whose box matches. The loops must also end
                // here because a listener that sets new text replaces m_HrefInfos.
                return;
            }
        }
    }
}

}  // namespace corva::ui
