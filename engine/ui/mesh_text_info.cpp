/*
 * Lays out rich text into characters, lines, links and quads, and finds the character or link at a
 * point. Run first parses the tags into a flat list of pending characters, then measures them,
 * breaks them into lines and places them inside the rectangle. Link ranges and line ranges index
 * that flat list, not the source text; each character keeps its source position separately. The
 * two Find functions read the finished result, so their point has to be in the same space as the
 * rectangle given to Run.
 */
#include "engine/ui/mesh_text_info.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

#include "engine/ui/rich_text.h"
#include "engine/ui/utf16.h"

namespace engine {

namespace {

// One laid-out character with the style in force where it stood. index and length locate it in the
// source in UTF-16 units; for a sprite or a br tag they span the whole tag.
struct Pending {
    char32_t cp;
    int index, length;
    float size;
    Color32 color;
    bool bold, italic, sprite;
    int spriteIndex;
};

// Takes one pair of matching quotes off, then needs the whole rest to be a finite number: "12" in
// quotes gives 12, while 12px or 50% gives nothing. The finite test is there because from_chars
// also accepts inf and nan.
std::optional<float> Number(std::string_view s) {
    if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front())
        s = s.substr(1, s.size() - 2);
    float v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::string Unquote(std::string_view s) {
    if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front())
        s = s.substr(1, s.size() - 2);
    return std::string(s);
}

// Characters that allow a line break before and after them without a space.
bool IsCjk(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF) ||
           (c >= 0x20000 && c <= 0x3FFFF);
}

}  // namespace

void MeshTextInfo::Clear() {
    characterCount = 0;
    characterInfo.clear();
    linkInfo.clear();
    lineInfo.clear();
    for (auto& m : meshInfo) {
        m.vertices.clear();
        m.colors32.clear();
        m.uvs0.clear();
    }
    preferredWidth = preferredHeight = 0;
}

// With no font the result stays empty. Empty text with a font still gives one empty line, so
// preferredHeight is then one line's height.
void MeshTextLayout::Run(std::u16string_view text, const MeshTextSettings& s, MeshTextInfo& out) {
    out.Clear();
    if (!s.font) return;
    const FontMetrics& font = *s.font;
    std::vector<Pending> chars;
    chars.reserve(text.size());
    // The bottom entry of each stack is the base setting. Closing tags don't pop it, so back() has
    // a value throughout.
    std::vector<float> sizes{s.fontSize};
    std::vector<Color32> colors{Color32::From(s.color)};
    // Counters rather than flags, so after two opening b tags one closing tag leaves the text
    // bold. Extra closing tags stop at zero.
    int bold = s.bold ? 1 : 0, italic = s.italic ? 1 : 0;
    int openLink = -1;
    const int n = static_cast<int>(text.size());
    for (int i = 0; i < n; ++i) {
        const char16_t c = text[i];
        if (s.richText && c == u'<') {
            int close = -1;
            // The search for the end of a tag is bounded, and a second '<' ends it: in "a < b <b>"
            // the first '<' is kept as text and the second starts a tag.
            for (int k = i + 1; k < std::min(n, i + kMaxTagLength); ++k) {
                if (text[k] == u'<') break;
                if (text[k] == u'>') {
                    close = k;
                    break;
                }
            }
            if (close > 0) {
                std::string body;
                // Non-ASCII units become a filler of one byte each, so offsets in body match
                // offsets in text.
                for (int k = i + 1; k < close; ++k)
                    body.push_back(text[k] < 0x80 ? static_cast<char>(text[k]) : '\x7f');
                std::string_view b = body;
                // Stays true for a tag that is accepted, which then vanishes from the output; an
                // unknown tag or a bad value clears it and the tag is shown as text. The u, s and
                // material tags are accepted without changing anything.
                bool known = true;
                if (b == "b")
                    ++bold;
                else if (b == "/b")
                    bold = std::max(0, bold - 1);
                else if (b == "i")
                    ++italic;
                else if (b == "/i")
                    italic = std::max(0, italic - 1);
                else if (b == "u" || b == "/u" || b == "s" || b == "/s" || b == "/material") {
                } else if (b.rfind("material=", 0) == 0) {
                } else if (b.rfind("size=", 0) == 0) {
                    auto v = Number(b.substr(5));
                    if (v && *v >= 0)
                        sizes.push_back(std::min(*v, kMaxSize));
                    else
                        known = false;
                } else if (b == "/size") {
                    if (sizes.size() > 1) sizes.pop_back();
                } else if (b.rfind("color=", 0) == 0) {
                    auto col = ParseHtmlColor(b.substr(6));
                    if (col)
                        colors.push_back(Color32::From(*col));
                    else
                        known = false;
                } else if (b == "/color") {
                    if (colors.size() > 1) colors.pop_back();
                } else if (b.rfind("link=", 0) == 0 || b == "link") {
                    // The id keeps non-ASCII text: take it from the original units.
                    std::u16string_view id =
                        b == "link" ? std::u16string_view{} : text.substr(i + 6, close - i - 6);
                    // The start is the number of characters emitted so far, and the length waits
                    // for the closing tag. The id begins six units after '<': for <link=ab> at 0,
                    // close is 8 and substr(6, 2) gives ab.
                    out.linkInfo.push_back(
                        {Unquote(Utf16ToUtf8(id)), static_cast<int>(chars.size()), 0});
                    openLink = out.linkCount() - 1;
                } else if (b == "/link") {
                    if (openLink >= 0) {
                        auto& l = out.linkInfo[openLink];
                        l.linkTextLength =
                            static_cast<int>(chars.size()) - l.linkTextfirstCharacterIndex;
                        openLink = -1;
                    }
                } else if (b.rfind("sprite", 0) == 0 && b.size() > 6 &&
                           (b[6] == '=' || b[6] == ' ')) {
                    int idx = 0;
                    const size_t eq = b.find('=');
                    // Reads what follows the first '='. With no '=' at all, npos + 1 wraps to 0,
                    // the whole body fails to parse and the index stays 0; a name instead of a
                    // number also gives 0.
                    if (auto v = Number(b.substr(eq + 1))) idx = static_cast<int>(*v);
                    chars.push_back({0xFFFC, i, close - i + 1, sizes.back(), colors.back(), false,
                                     false, true, idx});
                } else if (b == "br") {
                    // Stored as a newline, so line breaking treats it like a typed one.
                    chars.push_back({U'\n', i, close - i + 1, sizes.back(), colors.back(), false,
                                     false, false, -1});
                } else {
                    known = false;
                }
                if (known) {
                    // Leaves i on the '>', and the loop's own increment steps past it.
                    i = close;
                    continue;
                }
            }
        }
        char32_t cp = c;
        int len = 1;
        // Joins a surrogate pair into one character: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
        // 0x1F600. A surrogate without its partner passes through as a character of its own.
        if (IsHighSurrogate(c) && i + 1 < n && IsLowSurrogate(text[i + 1])) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            len = 2;
        }
        chars.push_back({cp, i, len, sizes.back(), colors.back(), bold > 0, italic > 0, false, -1});
        i += len - 1;
    }
    // A link left open runs to the end of the text.
    if (openLink >= 0) {
        auto& l = out.linkInfo[openLink];
        l.linkTextLength = static_cast<int>(chars.size()) - l.linkTextfirstCharacterIndex;
    }

    // Metrics, then lines.
    const int count = static_cast<int>(chars.size());
    std::vector<GlyphMetrics> g(count);
    for (int k = 0; k < count; ++k) {
        const auto& p = chars[k];
        if (p.sprite) {
            // A sprite gets a square box of the current size instead of a glyph looked up by its
            // placeholder code point.
            g[k] = {p.size, 0, p.size, font.Ascent(p.size), p.size, true};
        } else {
            g[k] = font.Glyph(p.cp, p.size, p.bold, p.italic);
        }
    }
    struct Line {
        int start, end;
        float width, height, ascent, descent;
    };
    std::vector<Line> lines;
    // Width stops at the last visible glyph, so trailing spaces don't shift centred or
    // right-aligned lines: advances 10, 5, 10, 5 with the last a space give 25. The largest size
    // on the line sets its height; an empty line uses the base size.
    auto close = [&](int a, int b) {
        float x = 0, width = 0, size = 0;
        for (int k = a; k < b; ++k) {
            size = std::max(size, chars[k].size);
            x += g[k].advance;
            if (g[k].visible) width = x;
        }
        if (size == 0) size = s.fontSize;
        lines.push_back({a, b, width, font.LineHeight(size) * s.lineSpacing, font.Ascent(size),
                         font.Descent(size)});
    };
    const float maxW = s.rect.width;
    auto breakLines = [&](bool wrap) {
        lines.clear();
        int start = 0, lastBreak = -1, k = 0;
        float x = 0;
        while (k < count) {
            const char32_t cp = chars[k].cp;
            if (cp == U'\n') {
                // The newline belongs to the line it ends. Text that ends in one therefore gets a
                // further empty line from the final close.
                close(start, k + 1);
                start = k + 1, x = 0, lastBreak = -1, ++k;
                continue;
            }
            // Spaces may hang past the edge, as only visible glyphs are tested. Requiring k >
            // start puts at least one character on a line, without which a very narrow rectangle
            // would loop forever. The small tolerance absorbs rounding when the width equals the
            // text's own.
            if (wrap && g[k].visible && k > start && x + g[k].left + g[k].width > maxW + 1e-3f) {
                // Breaks at the last opportunity, or inside the word when there was none, then
                // goes back to measure from there. With "ab cd", glyphs 10 wide and a width of 45,
                // d would end at 50, so the line closes at 3 and c is measured again from 0.
                const int brk = lastBreak > start ? lastBreak : k;
                close(start, brk);
                start = brk, x = 0, lastBreak = -1, k = brk;
                continue;
            }
            const bool cjk = IsCjk(cp);
            if (cjk && k > start) lastBreak = k;
            x += g[k].advance;
            if (cp == U' ' || cp == U'\t' || cjk) lastBreak = k + 1;
            ++k;
        }
        close(start, count);
    };
    // The first pass, without wrapping, measures the natural width. The second has to come last,
    // because the height and the placement below use the lines it leaves.
    breakLines(false);
    for (const auto& l : lines) out.preferredWidth = std::max(out.preferredWidth, l.width);
    breakLines(s.wordWrapping);
    float block = 0;
    for (const auto& l : lines) block += l.height;
    out.preferredHeight = block;

    const Rect& r = s.rect;
    const int anchor = static_cast<int>(s.alignment);
    // The value is read as a 3 by 3 grid: 5 gives column 2, the right edge, and row 1, the middle.
    const int hAlign = anchor % 3, vAlign = anchor / 3;
    // Y grows upwards, so the block starts at its top and lineTop falls by each line's height.
    float lineTop = vAlign == 0   ? r.yMax()
                    : vAlign == 1 ? r.center().y + block / 2
                                  : r.yMin() + block;
    out.characterInfo.resize(count);
    for (int li = 0; li < static_cast<int>(lines.size()); ++li) {
        const Line& line = lines[li];
        float x = r.xMin();
        if (hAlign == 1) x = r.center().x - line.width / 2;
        if (hAlign == 2) x = r.xMax() - line.width;
        const float baseline = lineTop - line.ascent;
        // The last index is inclusive, so an empty line has it one below its first.
        out.lineInfo.push_back({line.start, line.end - 1, line.end - line.start, lineTop,
                                baseline - line.descent, line.width});
        for (int k = line.start; k < line.end; ++k) {
            const auto& p = chars[k];
            auto& ci = out.characterInfo[k];
            ci.character = p.sprite ? 0 : p.cp;
            ci.index = p.index;
            ci.stringLength = p.length;
            ci.isSprite = p.sprite;
            ci.spriteIndex = p.spriteIndex;
            ci.pointSize = p.size;
            ci.color = p.color;
            ci.lineNumber = li;
            ci.isVisible = g[k].visible;
            // Glyphs and sprites go to separate meshes, 0 and 1, and vertexIndex counts within the
            // chosen one. It is taken before the quad is added, and an invisible character adds
            // none.
            ci.materialReferenceIndex = p.sprite ? 1 : 0;
            MeshInfo& mesh = out.meshInfo[ci.materialReferenceIndex];
            ci.vertexIndex = mesh.vertexCount();
            if (ci.isVisible) {
                const float l0 = x + g[k].left, r0 = l0 + g[k].width;
                const float t0 = baseline + g[k].top, b0 = t0 - g[k].height;
                ci.bottomLeft = {l0, b0, 0}, ci.topLeft = {l0, t0, 0};
                ci.topRight = {r0, t0, 0}, ci.bottomRight = {r0, b0, 0};
                // Corners, colours and UVs are pushed in the same order, bottom left, top left,
                // top right, bottom right, so they line up by index.
                for (const Vector3& v : {ci.bottomLeft, ci.topLeft, ci.topRight, ci.bottomRight})
                    mesh.vertices.push_back(v);
                for (int c = 0; c < 4; ++c) mesh.colors32.push_back(p.color);
                for (const Vector2& uv :
                     {Vector2{0, 0}, Vector2{0, 1}, Vector2{1, 1}, Vector2{1, 0}})
                    mesh.uvs0.push_back(uv);
            } else {
                // An invisible character collapses to a point at the pen position, which still
                // lets FindNearestCharacter return it when asked for all characters.
                ci.bottomLeft = ci.topLeft = ci.topRight = ci.bottomRight = {x, baseline, 0};
            }
            x += g[k].advance;
        }
        lineTop -= line.height;
    }
    out.characterCount = count;
}

namespace {

bool Inside(const MeshCharacterInfo& c, Vector2 p) {
    return p.x >= c.bottomLeft.x && p.x <= c.topRight.x && p.y >= c.bottomLeft.y &&
           p.y <= c.topRight.y;
}

float DistanceSq(const MeshCharacterInfo& c, Vector2 p) {
    // Zero on an axis where the point lies within the box. For a box from 0 to 10 both ways, (13,
    // 14) gives 3 and 4, so 25.
    const float dx = std::max({c.bottomLeft.x - p.x, 0.0f, p.x - c.topRight.x});
    const float dy = std::max({c.bottomLeft.y - p.y, 0.0f, p.y - c.topRight.y});
    return dx * dx + dy * dy;
}

}  // namespace

// Tests the boxes of visible characters, so a point over a space inside a link misses. The first
// link that matches wins; -1 means none.
int FindIntersectingLink(const MeshTextInfo& info, Vector2 localPoint) {
    for (int l = 0; l < info.linkCount(); ++l) {
        const auto& link = info.linkInfo[l];
        const int end =
            std::min(info.characterCount, link.linkTextfirstCharacterIndex + link.linkTextLength);
        for (int k = link.linkTextfirstCharacterIndex; k < end; ++k) {
            if (info.characterInfo[k].isVisible && Inside(info.characterInfo[k], localPoint))
                return l;
        }
    }
    return -1;
}

int FindNearestCharacter(const MeshTextInfo& info, Vector2 localPoint, bool visibleOnly) {
    int best = -1;
    float bestD = 0;
    for (int k = 0; k < info.characterCount; ++k) {
        const auto& c = info.characterInfo[k];
        if (visibleOnly && !c.isVisible) continue;
        if (Inside(c, localPoint)) return k;
        const float d = DistanceSq(c, localPoint);
        // A strict comparison, so on equal distances the earlier character stays. The result is -1
        // when no character qualifies.
        if (best < 0 || d < bestD) best = k, bestD = d;
    }
    return best;
}

}  // namespace engine
