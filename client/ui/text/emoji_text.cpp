/*
 * Draws text in which emoji take one square quad each and links are coloured, underlined and
 * clickable. RewriteText turns the text into the string to draw, with emoji positions and link
 * ranges; OnPopulateMesh has that string laid out, gives emoji quads their texture coordinates and
 * translates link ranges into vertices. From a copy of these vertices BuildBoxes makes the boxes
 * of each link, a new one where the text wraps, which Update underlines and OnPointerClick tests.
 * The emoji tables are shared by all labels and load on first use.
 */
#include "client/ui/text/emoji_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/assets/resources.h"
#include "engine/assets/text_asset.h"
#include "engine/core/log.h"
#include "engine/render/sprite.h"
#include "engine/render/texture2d.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform_utility.h"
#include "engine/ui/rich_text.h"
#include "engine/ui/utf16.h"

namespace corva::ui {

namespace {

using engine::Rect;
using engine::UIVertex;
using engine::Vector2;
using engine::Vector3;

// The index leads from a placeholder key to the emoji's place in the texture, and names leads from
// the emoji's own characters to that key.
struct Tables {
    std::map<std::u16string, EmojiInfo> index;
    std::map<std::u16string, std::u16string> names;
    bool loaded = false;
};

Tables& T() {
    static Tables t;
    return t;
}

void EnsureLoaded() {
    Tables& t = T();
    if (t.loaded) return;
    // Set before the load, so a missing asset is reported once and not looked for again at each
    // use.
    t.loaded = true;
    auto* asset = engine::Resources::Load<engine::TextAsset>("emoji");
    if (!asset) {
        engine::Log::Warning("EmojiText: no emoji table; emoji are shown as \"%\"");
        return;
    }
    EmojiText::LoadEmojiTable(asset->text());
}

bool IsAlnum(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

// The length of a placeholder "[" alnum+ "}" at i, or 0.
size_t PlaceholderAt(std::u16string_view s, size_t i) {
    // The caller must pass an i inside the text. At least one letter or digit and the closing
    // brace are needed: "[a1}" gives 4, while "[}" and "[a1]" give 0.
    if (s[i] != u'[') return 0;
    size_t k = i + 1;
    while (k < s.size() && IsAlnum(s[k])) ++k;
    if (k == i + 1 || k >= s.size() || s[k] != u'}') return 0;
    return k + 1 - i;
}

// Unicode white space and not only ASCII, so an href with a no-break or ideographic space in it
// makes no link.
bool IsSpace(char16_t c) {
    return c == u' ' || (c >= u'\t' && c <= u'\r') || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// An integer as the platform parses one: optional spaces and sign, decimal digits.
bool ParsesAsInt(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    // std::from_chars takes a minus sign but no plus sign, so the plus is removed first.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    int v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole text has to be used up and fit an int: 12a and 3000000000 both fail.
    return ec == std::errc() && p == s.data() + s.size() && !s.empty();
}

// Offsets count units of the searched text, and each end is one past the last unit.
struct LinkMatch {
    size_t start, end;          // the whole match
    size_t textStart, textEnd;  // group 2
    std::u16string href;
};

// Matches of <a href=([^>\n\s]+)>(.*?)(</a>) in order, "." matching line ends too.
std::vector<LinkMatch> FindLinks(std::u16string_view s) {
    std::vector<LinkMatch> out;
    constexpr std::u16string_view kOpen = u"<a href=";
    size_t from = 0;
    while (true) {
        const size_t at = s.find(kOpen, from);
        if (at == std::u16string_view::npos) break;
        size_t k = at + kOpen.size();
        const size_t valueStart = k;
        while (k < s.size() && s[k] != u'>' && s[k] != u'\n' && !IsSpace(s[k])) ++k;
        if (k == valueStart || k >= s.size() || s[k] != u'>') {
            // A malformed opening is stepped over by one unit only, so a proper one further on is
            // still found.
            from = at + 1;
            continue;
        }
        // The nearest closing tag ends the link, so links do not nest: a second opening before it
        // is part of the link's text.
        const size_t close = s.find(u"</a>", k + 1);
        // With no closing tag after this one, no later opening can match either.
        if (close == std::u16string_view::npos) break;
        out.push_back(
            {at, close + 4, k + 1, close, std::u16string(s.substr(valueStart, k - valueStart))});
        from = close + 4;
    }
    return out;
}

// Empty parts are kept and there is at least one part, so callers may read parts[0] even for an
// empty text. The parts are views into s and must not outlive it.
std::vector<std::u16string_view> Split(std::u16string_view s, char16_t sep) {
    std::vector<std::u16string_view> parts;
    size_t p = 0;
    while (true) {
        const size_t q = s.find(sep, p);
        parts.push_back(s.substr(p, q == std::u16string_view::npos ? q : q - p));
        if (q == std::u16string_view::npos) break;
        p = q + 1;
    }
    return parts;
}

}  // namespace

std::string EmojiText::ToUtf8(const std::u16string& s) {
    return engine::Utf16ToUtf8(s);
}
std::u16string EmojiText::FromUtf8(const std::string& s) {
    return engine::Utf8ToUtf16(s);
}

const std::map<std::u16string, EmojiInfo>& EmojiText::EmojiIndex() {
    EnsureLoaded();
    return T().index;
}

const std::map<std::u16string, std::u16string>& EmojiText::EmojiNameToIndex() {
    EnsureLoaded();
    return T().names;
}

void EmojiText::ResetTables() {
    // This also clears loaded, so the next lookup reads the asset again.
    T() = Tables{};
}

void EmojiText::LoadEmojiTable(std::string_view tsv) {
    Tables& t = T();
    // A table given directly counts as loaded, so EnsureLoaded does not add the asset's rows to it
    // later.
    t.loaded = true;
    // One carriage return anywhere makes it the separator, and the line feeds left over are erased
    // from each line below. This way files with either line end, or with both together, split into
    // the same rows.
    const char sep = tsv.find('\r') != std::string_view::npos ? '\r' : '\n';
    size_t p = 0;
    bool header = true;
    int row = 0;
    // The bound includes the size itself, so a last line without a separator is read and a closing
    // separator only yields an empty line, which is skipped.
    while (p <= tsv.size()) {
        size_t q = tsv.find(sep, p);
        if (q == std::string_view::npos) q = tsv.size();
        std::string line(tsv.substr(p, q - p));
        p = q + 1;
        // The header is counted too, so the number in a warning is the line number in the file.
        ++row;
        std::erase(line, '\n');
        if (header) {
            header = false;
            continue;
        }
        if (line.find('\t') == std::string::npos) continue;
        std::vector<std::string> cols;
        size_t a = 0;
        while (true) {
            const size_t b = line.find('\t', a);
            cols.push_back(line.substr(a, b == std::string::npos ? b : b - a));
            if (b == std::string::npos) break;
            a = b + 1;
        }
        // The columns used are the code points in hex, the key, a flag, and then x, y and size.
        if (cols.size() < 6) {
            engine::Log::Warning("EmojiText: emoji table row " + std::to_string(row) +
                                 " has fewer than six columns");
            continue;
        }
        EmojiInfo info;
        float* fields[] = {&info.x, &info.y, &info.size};
        bool ok = true;
        for (int c = 0; c < 3; ++c) {
            const std::string& v = cols[3 + c];
            auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), *fields[c]);
            // std::from_chars also accepts inf and nan, which would ruin the texture coordinates.
            ok = ok && ec == std::errc() && std::isfinite(*fields[c]);
        }
        std::u16string seq;
        const std::u16string points = engine::Utf8ToUtf16(cols[0]);
        // The code points of a sequence are joined by hyphens: 1f1e8-1f1f3 becomes two code points
        // and four UTF-16 units. One bad part rejects the whole row after the loop.
        for (const auto& part : Split(points, u'-')) {
            unsigned long cp = 0;
            const std::string hex = engine::Utf16ToUtf8(part);
            auto [ptr, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), cp, 16);
            ok = ok && ec == std::errc() && ptr == hex.data() + hex.size() && cp <= 0x10FFFF;
            engine::AppendCodePoint(seq, static_cast<char32_t>(cp));
        }
        const std::u16string key = engine::Utf8ToUtf16(cols[1]);
        if (!ok || PlaceholderAt(key, 0) != key.size()) {
            engine::Log::Warning("EmojiText: emoji table row " + std::to_string(row) +
                                 " does not parse");
            continue;
        }
        // A repeated key or sequence keeps its first row.
        t.index.emplace(key, info);
        // Without the flag an emoji is drawn only where the text holds its key, since its
        // characters are not looked up.
        if (cols[2] == "1") t.names.emplace(seq, key);
    }
}

std::u16string EmojiText::SetUITextThatHasEmoji(std::u16string_view text) {
    const auto& names = EmojiNameToIndex();
    std::u16string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        bool hit = false;
        // Longest first, so a flag made of two surrogate pairs is taken whole before its first
        // pair could match alone. The lookup restarts after the match, and the inserted key is not
        // searched again.
        for (size_t len : {size_t{4}, size_t{2}, size_t{1}}) {
            if (text.size() - i < len) continue;
            auto it = names.find(std::u16string(text.substr(i, len)));
            if (it != names.end()) {
                out += it->second;
                i += len;
                hit = true;
                break;
            }
        }
        if (!hit) out += text[i++];
    }
    return out;
}

std::u16string EmojiText::emojiText() const {
    const std::u16string& t = text16();
    std::u16string out;
    out.reserve(t.size());
    for (size_t i = 0; i < t.size();) {
        // One "%" per placeholder is also what the drawn text holds, so the measuring methods
        // count one glyph for each.
        if (size_t n = PlaceholderAt(t, i)) {
            out += u'%';
            i += n;
        } else {
            out += t[i++];
        }
    }
    return out;
}

void EmojiText::SetText(std::string t) {
    // The base text has to be set first, because Rewrite reads it back through text16().
    engine::Text::SetText(std::move(t));
    SetVerticesDirtyMy();
}

void EmojiText::SetVerticesDirtyMy() {
    SetVerticesDirty();
    EnsureLoaded();
    Rewrite();
    // Labels whose shader failed to load fall back to the emoji font shader.
    engine::Material* m = material();
    // The default canvas material is shared, so its shader is left alone here.
    if (m != &engine::Canvas::GetDefaultCanvasMaterial() &&
        m->shaderName() == "Hidden/InternalErrorShader") {
        m->SetShaderName("Custom/UI/EmojiFont");
    }
}

// Works only from its arguments and the shared tables, so it can run without a label. For the href
// 7+0+0+#ff0000 around the text ab, the output has a colour tag of 17 units before ab; the link
// covers units 17 to 19, end excluded, and starts out with vertices 68 to 75.
EmojiRewrite EmojiText::RewriteText(std::u16string_view text, engine::Color labelColor) {
    EmojiRewrite r;
    // Every emoji becomes its key, then links become colour tags.
    const std::u16string t1 = SetUITextThatHasEmoji(text);
    const auto matches = FindLinks(t1);
    std::u16string& t2 = r.output;
    t2.reserve(t1.size() + matches.size() * 32);
    std::vector<std::pair<size_t, size_t>> spans;
    size_t p = 0;
    for (const auto& m : matches) {
        const auto parts = Split(m.href, u'+');
        // The fields of an href are separated by plus signs and the first must be an integer. A
        // single link that breaks this turns the whole text plain, including links already
        // converted.
        if (!ParsesAsInt(engine::Utf16ToUtf8(parts[0]))) {
            r.plain = true;
            break;
        }
        std::u16string colour;
        // The fourth field is the link's colour; when it is absent or empty, the label's colour is
        // used.
        if (parts.size() > 3 && !parts[3].empty()) {
            colour = std::u16string(parts[3]);
        } else {
            colour = u"#" + engine::Utf8ToUtf16(engine::ToHtmlStringRGB(labelColor));
        }
        HrefInfo link;
        link.name = engine::Utf16ToUtf8(m.href);
        // A colour that does not parse leaves link.color at its default, while the tag still
        // carries the text as written.
        if (auto c = engine::ParseHtmlColor(std::u16string_view(colour))) link.color = *c;
        t2.append(t1, p, m.start - p);
        t2 += u"<color='" + colour + u"'>";
        const size_t start = t2.size();
        t2.append(t1, m.textStart, m.textEnd - m.textStart);
        // Added in the same pass as the link itself, so spans[l] belongs to r.links[l].
        spans.emplace_back(start, t2.size());
        t2 += u"</color>";
        p = m.end;
        r.links.push_back(std::move(link));
    }
    if (r.plain) {
        // Markup that does not parse is shown as written.
        t2 = t1;
        r.links.clear();
        spans.clear();
    } else {
        t2.append(t1, p, std::u16string::npos);
    }
    // Placeholders shrink to one "%"; map positions of the output onto the drawn text.
    std::vector<int> map(t2.size() + 1);
    // The tables were loaded by SetUITextThatHasEmoji above, so they can be read directly.
    const auto& index = T().index;
    for (size_t i = 0; i < t2.size();) {
        map[i] = static_cast<int>(r.display.size());
        if (size_t n = PlaceholderAt(t2, i)) {
            auto it = index.find(t2.substr(i, n));
            // An unknown key still shrinks to "%", but no emoji is recorded for it.
            if (it != index.end())
                r.emoji.emplace_back(static_cast<int>(r.display.size()), it->second);
            // All units of a placeholder map to its one drawn unit: for "a[b}c" the drawn text is
            // "a%c" and the map is 0, 1, 1, 1, 2, 3.
            for (size_t k = i; k < i + n; ++k) map[k] = static_cast<int>(r.display.size());
            r.display += u'%';
            i += n;
        } else {
            r.display += t2[i++];
        }
    }
    map[t2.size()] = static_cast<int>(r.display.size());
    for (size_t l = 0; l < r.links.size(); ++l) {
        auto& link = r.links[l];
        link.firstUnit = map[spans[l].first];
        link.lastUnit = map[spans[l].second];
        // Provisional values that assume four vertices for each unit. OnPopulateMesh replaces them
        // once it knows which units drew a quad.
        link.startIndex = link.firstUnit * 4;
        link.endIndex = link.lastUnit * 4 - 1;
    }
    return r;
}

void EmojiText::Rewrite() {
    // Text and colour are remembered so that OnPopulateMesh can tell when the result is stale. The
    // colour counts because it is written into the tags of links without their own.
    rewrittenFrom_ = text16();
    rewrittenColor_ = color();
    rewritten_ = true;
    EmojiRewrite r = RewriteText(text16(), color());
    if (r.plain) {
        engine::Log::Warning(
            "EmojiText: a link's href does not start with a number; the text "
            "is shown as plain text");
    }
    outputText_ = std::move(r.output);
    displayText_ = std::move(r.display);
    emoji_ = std::move(r.emoji);
    hrefInfos_ = std::move(r.links);
}

void EmojiText::OnPopulateMesh(engine::VertexHelper& vh) {
    vh.Clear();
    if (!fontMetrics()) return;
    // Catches a text or colour that changed without passing through SetText.
    if (!rewritten_ || rewrittenFrom_ != text16() || !rewrittenColor_.Equals(color())) Rewrite();
    engine::RectTransform* rt = rectTransform();
    const Rect r = rt->rect();
    const auto settings = GetGenerationSettings(r.size());
    auto& gen = cachedTextGenerator();
    gen.Populate(displayText_, settings);
    const float unitsPerPixel = 1 / pixelsPerUnit();
    auto verts = gen.verts();
    auto quads = gen.unitQuads();
    // Under this convention the last four vertices belong to no character and are left out.
    const int count = static_cast<int>(verts.size()) - (settings.conventions.closingQuad ? 4 : 0);
    // Quad index -> emoji drawn over it.
    std::vector<const EmojiInfo*> emojiAt(static_cast<size_t>(std::max(count, 0) / 4), nullptr);
    for (const auto& [pos, info] : emoji_) {
        // A unit may have drawn nothing, or lie past the end of what was laid out; its emoji is
        // then skipped.
        if (pos < static_cast<int>(quads.size()) && quads[pos] >= 0 &&
            quads[pos] < static_cast<int>(emojiAt.size()))
            emojiAt[quads[pos]] = &info;
    }
    // Link ranges in vertex indices of the quads their units drew.
    for (auto& link : hrefInfos_) {
        int first = -1, last = -1;
        for (int u = link.firstUnit; u < link.lastUnit && u < static_cast<int>(quads.size()); ++u) {
            // Units without a quad do not count, so the range runs from the first drawn quad to
            // the last: quads 2 to 4 give vertices 8 to 19.
            if (quads[u] < 0) continue;
            if (first < 0) first = quads[u];
            last = quads[u];
        }
        if (first < 0) {
            // A link that drew nothing starts past the last vertex, which makes BuildBoxes return
            // without a box.
            link.startIndex = count;
            link.endIndex = count - 1;
        } else {
            link.startIndex = first * 4;
            link.endIndex = last * 4 + 3;
        }
    }
    UIVertex quad[4];
    for (int q = 0; q * 4 + 3 < count; ++q) {
        const UIVertex* v = &verts[q * 4];
        if (const EmojiInfo* e = emojiAt[q]) {
            const Vector3 TL = v[0].position, TR = v[1].position, BR = v[2].position,
                          BL = v[3].position;
            const float h = TR.y - BR.y;
            const float w = TR.x - TL.x;
            // The emoji is a square whatever the glyph's width. With h = 20 and w = 30, edge is
            // 19, a is 0.95 and b is 0.5, so it runs from 0.95 to 19.95 across and is 19 high,
            // centred in the height.
            const float edge = 0.95f * h;
            const float a = edge * (1 - 0.95f);
            const float b = (h - edge) / 2;
            // The generator's corners run from top left clockwise, while the emoji quad starts at
            // bottom left, so each corner is copied from its own vertex before it is moved.
            quad[0] = v[3];
            quad[0].position = BL + Vector3{a, b, 0};
            quad[1] = v[2];
            quad[1].position = BR + Vector3{edge + a - w, b, 0};
            quad[2] = v[1];
            quad[2].position = TR + Vector3{edge + a - w, -b, 0};
            quad[3] = v[0];
            quad[3].position = TL + Vector3{a, -b, 0};
            // Moves each side in by 1/64 of the emoji's size, so that filtering at the edge does
            // not pick up its neighbour. For x = 0.5 and size = 0.25 the range is 0.50390625 to
            // 0.74609375.
            const float c = e->size * 0.03125f * 0.5f;
            quad[0].uv1 = {e->x + c, e->y + c, 0, 0};
            quad[1].uv1 = {e->x + e->size - c, e->y + c, 0, 0};
            quad[2].uv1 = {e->x + e->size - c, e->y + e->size - c, 0, 0};
            quad[3].uv1 = {e->x + c, e->y + e->size - c, 0, 0};
            // Scaled last, because the offsets above are in the generator's pixels.
            for (auto& k : quad) k.position = k.position * unitsPerPixel;
        } else {
            for (int k = 0; k < 4; ++k) {
                quad[k] = v[k];
                quad[k].position = v[k].position * unitsPerPixel;
            }
        }
        vh.AddUIVertexQuad(quad);
    }
    // Kept after the mesh is handed over, since a click may need to build the boxes again.
    m_toFill.assign(vh.vertices().begin(), vh.vertices().end());
    for (auto& link : hrefInfos_) BuildBoxes(link);
    needRefreshUnderline_ = true;
}

void EmojiText::BuildBoxes(HrefInfo& link) {
    link.boxes.clear();
    const int count = static_cast<int>(m_toFill.size());
    if (link.startIndex >= count || link.startIndex < 0) return;
    Vector3 p = m_toFill[link.startIndex].position;
    Rect box{p.x, p.y, 0, 0};
    auto close = [&](Rect b) {
        // The underline moves down by 0.2 for each point of font size above the base, so 10 points
        // more lower it by 2.
        _underLineOffset.y = (fontSize - BASE_FONT_SIZE) * -0.2f;
        const Vector3 m = Vector3{b.x, b.y, 0} + UNDERLINE_OFFSET + _underLineOffset;
        HrefBound bound;
        bound.textBound = Rect{m.x, m.y, b.width, b.height};
        // textBound is fixed before this step, so the underline keeps the text's width while the
        // click area grows evenly around its centre.
        if (link.expand) {
            const float gx = b.width * HREF_EXPAND_X, gy = b.height * HREF_EXPAND_Y;
            b = Rect{b.x - gx / 2, b.y - gy / 2, b.width + gx, b.height + gy};
        }
        bound.selectBound = b;
        link.boxes.push_back(bound);
    };
    // The last vertex is left out; in an upright quad the other three corners already span the
    // box.
    for (int i = link.startIndex; i < link.endIndex && i < count; ++i) {
        const Vector3 v = m_toFill[i].position;
        // A vertex left of the box means the text has wrapped, so the box is closed and a new one
        // starts there.
        if (v.x < box.xMin()) {
            close(box);
            box = Rect{v.x, v.y, 0, 0};
        } else {
            const float x0 = std::min(box.xMin(), v.x), y0 = std::min(box.yMin(), v.y);
            const float x1 = std::max(box.xMax(), v.x), y1 = std::max(box.yMax(), v.y);
            box = Rect::MinMaxRect(x0, y0, x1, y1);
        }
    }
    close(box);
}

void EmojiText::Update() {
    if (!needRefreshUnderline_) return;
    // Cleared before the work, so the underlines are rebuilt once per new mesh and not on every
    // frame.
    needRefreshUnderline_ = false;
    RefreshUnderlines();
}

void EmojiText::RefreshUnderlines() {
    size_t n = 0;
    for (const auto& link : hrefInfos_) {
        for (const auto& box : link.boxes) {
            const int width = static_cast<int>(box.textBound.width);
            // A box narrower than a pixel has no underline (an empty link).
            if (width < 1) continue;
            // Images are reused by position, with n counting those in use. A slot whose image is
            // gone gets a new one in the same place.
            engine::Image* image = n < underLineList_.size() ? underLineList_[n].get() : nullptr;
            if (!image) {
                auto* go = engine::GameObject::CreateUI("underline" + std::to_string(n));
                go->transform()->SetParent(transform(), false);
                image = go->AddComponent<engine::Image>();
                if (n < underLineList_.size())
                    underLineList_[n] = image;
                else
                    underLineList_.push_back(image);
            }
            image->gameObject()->SetActive(true);
            // The previous underline's picture goes with it.
            if (engine::Sprite* old = image->sprite()) {
                // The texture goes first, because it is reached through the sprite.
                engine::DestroyAsset(old->texture());
                engine::DestroyAsset(old);
            }
            auto* tex = engine::NewAsset<engine::Texture2D>(width, 1);
            const engine::Color32 c = engine::Color32::From(link.color);
            for (int x = 0; x < width; ++x) tex->SetPixel(x, 0, c);
            image->SetSprite(engine::Sprite::Create(tex, Rect{0, 0, static_cast<float>(width), 1},
                                                    Vector2{0, 0}));
            image->SetNativeSize();
            // x is the left edge of the box and the image is placed by its middle: x = 10 and
            // width = 40 give 30.
            image->transform()->SetLocalPosition(
                {box.textBound.x + box.textBound.width * 0.5f, box.textBound.y, 0});
            ++n;
        }
    }
    // Images left over from a longer text are hidden and kept for later use.
    for (size_t k = n; k < underLineList_.size(); ++k)
        if (auto* img = underLineList_[k].get()) img->gameObject()->SetActive(false);
}

void EmojiText::OnPointerClick(engine::PointerEventData& e) {
    engine::RectTransform* rt = rectTransform();
    if (!rt) return;
    Vector2 local;
    engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(*rt, e.position,
                                                                     e.pressEventCamera(), local);
    for (auto& link : hrefInfos_) {
        // Rewriting replaces the links and so drops their boxes until the next mesh. One link
        // without boxes is enough to rebuild them all from the last vertices.
        if (link.boxes.empty()) {
            for (auto& l : hrefInfos_) BuildBoxes(l);
            break;
        }
    }
    for (const auto& link : hrefInfos_) {
        for (const auto& box : link.boxes) {
            // The first hit in text order wins where enlarged boxes overlap, and the handler gets
            // the whole href, not just its number.
            if (!box.selectBound.Contains(local)) continue;
            if (onHrefClick) onHrefClick(link.name);
            engine::Log::Info("点击了:" + link.name);
            return;
        }
    }
}

float EmojiText::preferredWidth() const {
    const auto s = GetGenerationSettings({0, 0});
    const float w =
        cachedTextGeneratorForLayout().GetPreferredWidth(emojiText(), s) / pixelsPerUnit();
    engine::RectTransform* rt = rectTransform();
    const float rw = rt ? rt->rect().width : 0;
    // Text of width 120 in a rectangle of 100 reports 100, or 120 when it may overflow. Without a
    // rectangle the limit is 0.
    if (w < rw || horizontalOverflow == engine::HorizontalWrapMode::Overflow) return w;
    return rw;
}

float EmojiText::preferredHeight() const {
    engine::RectTransform* rt = rectTransform();
    const Rect r = rt ? rt->rect() : Rect{};
    // Measured at the current width, so wrapped lines add to the height.
    const auto s = GetGenerationSettings({r.width, 0});
    const float h =
        cachedTextGeneratorForLayout().GetPreferredHeight(emojiText(), s) / pixelsPerUnit();
    if (h < r.height || verticalOverflow == engine::VerticalWrapMode::Overflow) return h;
    return r.height;
}

void EmojiText::SetTextAlignment() {
    const auto s = GetGenerationSettings({0, 0});
    const float w =
        cachedTextGeneratorForLayout().GetPreferredWidth(emojiText(), s) / pixelsPerUnit();
    engine::RectTransform* rt = rectTransform();
    const float rw = rt ? rt->rect().width : 0;
    // Text that fits is set to the right, and text that is too wide to the left, so its beginning
    // stays in view.
    const auto want = w > rw ? engine::TextAnchor::UpperLeft : engine::TextAnchor::UpperRight;
    if (alignment != want) {
        alignment = want;
        SetVerticesDirty();
    }
}

void EmojiText::OnDestroy() {
    for (auto& img : underLineList_) {
        if (auto* i = img.get()) {
            // The sprite and texture were created by RefreshUnderlines for this image alone, so
            // they are destroyed along with its object.
            if (engine::Sprite* s = i->sprite()) {
                engine::DestroyAsset(s->texture());
                engine::DestroyAsset(s);
            }
            engine::Destroy(i->gameObject());
        }
    }
    underLineList_.clear();
}

}  // namespace corva::ui
