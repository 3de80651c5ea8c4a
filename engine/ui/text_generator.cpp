/*
 * Lays text out into lines and, on request, into quads. MakeUnits turns each UTF-16 unit into a
 * record with its metrics, colour and flags, with rich text tags already applied. Layout then
 * breaks these records into lines, measures them and emits vertices only when asked. Populate may
 * run Layout many times to find the best-fit size before the one run that emits, while the
 * preferred sizes come from runs that only measure. The working arrays are shared by all
 * generators on a thread, so their contents last only until the next Layout there.
 */
#include "engine/ui/text_generator.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/rich_text.h"
#include "engine/ui/utf16.h"

namespace engine {

namespace {

// Characters in these ranges, which include kana and Hangul, allow a line break on either side
// without a space.
bool IsCjk(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF) ||
           (c >= 0x20000 && c <= 0x3FFFF);
}

// One record for each UTF-16 unit, tag characters and low surrogates included, so an index into
// the units is also an index into the text.
struct Unit {
    GlyphMetrics g;
    float size = 0;
    Color32 color;
    bool drawn = false;  // emits a quad under both conventions
    bool space = false;
    bool cjk = false;
    bool newline = false;
};

struct Line {
    int start, end;  // units [start, end)
    float width, height, ascent, leading;
};

// Per-thread scratch, so a layout allocates only when a text is longer than any before.
struct Scratch {
    std::vector<Unit> units;
    std::vector<Line> lines;
    std::vector<RichTag> tags;
};

Scratch& Work() {
    thread_local Scratch s;
    return s;
}

void MakeUnits(std::u16string_view text, const TextGenerationSettings& s, float basePx,
               std::vector<Unit>& units) {
    const FontMetrics& font = *s.font;
    auto& tags = Work().tags;
    tags.clear();
    // Without rich text the tag list stays empty, and markup is laid out like other characters.
    if (s.richText) tags = RichText::Scan(text);
    units.assign(text.size(), Unit{});
    int bold = s.bold ? 1 : 0, italic = s.italic ? 1 : 0;
    // The bottom entry is the base size, and closing tags pop only what lies above it. A stray
    // closing tag therefore cannot empty the stack, and back() stays valid. The colours work the
    // same way.
    std::vector<float> sizes{basePx};
    std::vector<Color32> colors{Color32::From(s.color)};
    size_t t = 0;
    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i) {
        Unit& u = units[i];
        // The tag cursor only moves forward, so this relies on the tags being sorted by start.
        if (t < tags.size() && static_cast<size_t>(tags[t].start) == i) {
            const RichTag& tag = tags[t++];
            // A quad without a size of its own takes the size in force around it.
            const float q = tag.size > 0 ? tag.size * s.scaleFactor : sizes.back();
            switch (tag.kind) {
                case RichTag::Kind::Bold:
                    // A counter and not a switch, so with two nested bold tags the text stays bold
                    // until both are closed.
                    bold += tag.closing ? -1 : 1;
                    break;
                case RichTag::Kind::Italic:
                    italic += tag.closing ? -1 : 1;
                    break;
                case RichTag::Kind::Size:
                    if (tag.closing && sizes.size() > 1)
                        sizes.pop_back();
                    else if (!tag.closing)
                        sizes.push_back(tag.size * s.scaleFactor);
                    break;
                case RichTag::Kind::Color:
                    if (tag.closing && colors.size() > 1)
                        colors.pop_back();
                    else if (!tag.closing)
                        colors.push_back(Color32::From(tag.color));
                    break;
                case RichTag::Kind::Material:
                    break;
                case RichTag::Kind::Quad: {
                    // The picture stands on the first unit; the rest of the tag is empty.
                    u.g = GlyphMetrics{q * tag.width, 0, q * tag.width, 0.8f * q, q, true};
                    u.size = q;
                    u.color = colors.back();
                    u.drawn = true;
                    break;
                }
            }
            const size_t end = i + tag.length;
            // Hides the characters of the tag itself. For a quad the loop starts one later, so
            // that the picture on the first unit is kept.
            for (size_t k = (tag.kind == RichTag::Kind::Quad ? i + 1 : i); k < end; ++k) {
                units[k].color = colors.back();
                units[k].g.visible = false;
            }
            // One short of the end, because the loop's own increment takes the last step.
            i = end - 1;
            continue;
        }
        char32_t cp = text[i];
        const bool pair = IsHighSurrogate(text[i]) && i + 1 < n && IsLowSurrogate(text[i + 1]);
        // Joins a surrogate pair into one code point: 0xD83D and 0xDE00 give 0x10000 + 0xF400 +
        // 0x200 = 0x1F600.
        if (pair) cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
        u.size = sizes.back();
        u.color = colors.back();
        u.g = font.Glyph(cp, u.size, bold > 0, italic > 0);
        u.drawn = u.g.visible;
        u.space = cp == U' ' || cp == U'\t' || cp == 0x3000;
        u.cjk = IsCjk(cp);
        u.newline = cp == U'\n';
        if (pair) {
            // The low half stays as an invisible unit, so a pair yields one glyph while the
            // indices still match the text.
            units[i + 1].color = u.color;
            units[i + 1].g.visible = false;
            ++i;
        }
    }
}

}  // namespace

// Always sets width_ and height_, in pixels, but replaces the vertices, characters and lines only
// when `emit` is true. Returns whether every line fits the height, which is always true without
// `truncate`.
bool TextGenerator::Layout(std::u16string_view text, const TextGenerationSettings& s, int fontSize,
                           bool wrap, bool truncate, bool emit) {
    auto& units = Work().units;
    auto& lines = Work().lines;
    const FontMetrics& font = *s.font;
    const float basePx = fontSize * s.scaleFactor;
    const float maxW = s.generationExtents.x * s.scaleFactor;
    const float maxH = s.generationExtents.y * s.scaleFactor;
    MakeUnits(text, s, basePx, units);
    const int n = static_cast<int>(units.size());

    lines.clear();
    // Measures the units in [start, end) and stores them as a line. Trailing spaces move x but not
    // the width: advances of 10, 10 and 5 for two letters and a space give a width of 20.
    auto closeLine = [&](int start, int end) {
        float x = 0, width = 0, size = 0;
        for (int k = start; k < end; ++k) {
            const Unit& u = units[k];
            if (u.g.visible || u.drawn) size = std::max(size, u.size);
            x += u.g.advance;
            if (!u.space && !u.newline && (u.g.visible || u.drawn)) width = x;
        }
        // A line with no visible glyph takes the base size, so blank lines keep their height.
        if (size == 0) size = basePx;
        // Line spacing scales the full height but not the ascent, so the extra goes into the
        // leading. A line height of 20 at spacing 1.5 gives 30; with ascent 15 and descent 5, the
        // leading is 10.
        const float h = font.LineHeight(size) * s.lineSpacing;
        lines.push_back(
            {start, end, width, h, font.Ascent(size), h - font.Ascent(size) - font.Descent(size)});
    };
    int lineStart = 0, lastBreak = -1, i = 0;
    float x = 0;
    while (i < n) {
        const Unit& u = units[i];
        if (u.newline) {
            // The newline belongs to the line it ends. For a text of one letter and a newline, the
            // lines are [0, 2) and an empty [2, 2), which the final closeLine adds.
            closeLine(lineStart, i + 1);
            lineStart = i + 1, x = 0, lastBreak = -1, ++i;
            continue;
        }
        // The first unit of a line is never wrapped, so a glyph wider than the box gets a line of
        // its own and the loop still advances. The small tolerance keeps rounding from breaking a
        // line that just fits.
        if (wrap && u.g.visible && i > lineStart && x + u.g.left + u.g.width > maxW + 1e-3f) {
            // Breaks at the last opportunity, or in mid-word if there was none, and goes back to
            // measure the moved units from zero. In \"ab cd\", an overflow at d breaks at 3, so
            // \"cd\" starts the next line.
            const int brk = lastBreak > lineStart ? lastBreak : i;
            closeLine(lineStart, brk);
            lineStart = brk, x = 0, lastBreak = -1, i = brk;
            continue;
        }
        // Allows a break before this character; the check after the advance allows one behind it.
        if (u.cjk && i > lineStart) lastBreak = i;
        x += u.g.advance;
        if (u.space || u.cjk) lastBreak = i + 1;
        ++i;
    }
    closeLine(lineStart, n);

    // Lines that fit the height, when truncating.
    int kept = static_cast<int>(lines.size());
    float block = 0;
    bool fits = true;
    for (int l = 0; l < static_cast<int>(lines.size()); ++l) {
        // Drops whole lines from the bottom. If even the first is too tall, kept is 0 and no text
        // is drawn.
        if (truncate && block + lines[l].height > maxH + 1e-3f) {
            kept = l;
            fits = false;
            break;
        }
        block += lines[l].height;
    }
    width_ = 0;
    for (int l = 0; l < kept; ++l) width_ = std::max(width_, lines[l].width);
    height_ = block;
    if (!emit) return fits;

    verts_.clear();
    characters_.clear();
    lines_.clear();
    // -1 marks units without a quad, including those in truncated lines.
    unitQuads_.assign(units.size(), -1);
    characterCountVisible_ = 0;
    const float rectW = maxW, rectH = maxH;
    // Positions are relative to the pivot. A 200 by 100 rectangle with pivot (0.5, 0.5) has left
    // -100, bottom -50 and top 50. A block 40 high then starts at 50, 20 or -10 for top, middle or
    // bottom alignment.
    const float left = -s.pivot.x * rectW, bottom = -s.pivot.y * rectH;
    const float top = bottom + rectH;
    rectExtents_ = Rect{left, bottom, rectW, rectH};
    const int anchor = static_cast<int>(s.textAnchor);
    const int hAlign = anchor % 3, vAlign = anchor / 3;
    float lineTop = vAlign == 0   ? top
                    : vAlign == 1 ? (top + bottom) / 2 + block / 2
                                  : bottom + block;
    const QuadConventions& conv = s.conventions;
    // Declared outside the loop because the closing quad needs the last pen position.
    float penX = 0, baseline = lineTop;
    for (int l = 0; l < kept; ++l) {
        const Line& line = lines[l];
        float x0 = left;
        if (hAlign == 1) x0 = left + (rectW - line.width) / 2;
        if (hAlign == 2) x0 = left + rectW - line.width;
        baseline = lineTop - line.ascent;
        lines_.push_back(
            {line.start, static_cast<int>(std::lround(line.height)), lineTop, line.leading});
        penX = x0;
        for (int k = line.start; k < line.end; ++k) {
            const Unit& u = units[k];
            characters_.push_back({{penX, baseline}, u.g.advance});
            ++characterCountVisible_;
            // Must come before the vertices are added, while the vertex count divided by 4 is
            // still the index of the next quad.
            if (u.drawn || conv.quadForEveryUnit)
                unitQuads_[k] = static_cast<int>(verts_.size() / 4);
            if (u.drawn) {
                const float l0 = penX + u.g.left, r0 = l0 + u.g.width;
                const float t0 = baseline + u.g.top, b0 = t0 - u.g.height;
                UIVertex v;
                v.color = u.color;
                v.position = {l0, t0, 0}, v.uv0 = {0, 1, 0, 0};
                verts_.push_back(v);
                v.position = {r0, t0, 0}, v.uv0 = {1, 1, 0, 0};
                verts_.push_back(v);
                v.position = {r0, b0, 0}, v.uv0 = {1, 0, 0, 0};
                verts_.push_back(v);
                v.position = {l0, b0, 0}, v.uv0 = {0, 0, 0, 0};
                verts_.push_back(v);
            } else if (conv.quadForEveryUnit) {
                // A quad without area, all corners at the pen, keeps the count at one quad per
                // unit, so quad and unit indices agree.
                UIVertex v;
                v.color = u.color;
                v.position = {penX, baseline, 0};
                for (int c = 0; c < 4; ++c) verts_.push_back(v);
            }
            penX += u.g.advance;
        }
        lineTop -= line.height;
    }
    // Added even when no line is kept. Text::OnPopulateMesh relies on it being the last four
    // vertices when it leaves them out.
    if (conv.closingQuad) {
        UIVertex v;
        v.position = {penX, baseline, 0};
        for (int c = 0; c < 4; ++c) verts_.push_back(v);
    }
    return fits;
}

bool TextGenerator::Populate(std::u16string_view text, const TextGenerationSettings& settings) {
    // Returns before anything is touched, so the results of an earlier run remain.
    if (!settings.font) return false;
    const bool wrap = settings.horizontalOverflow == HorizontalWrapMode::Wrap;
    const bool truncate = settings.verticalOverflow == VerticalWrapMode::Truncate;
    int size = settings.fontSize;
    if (settings.resizeTextForBestFit) {
        const int hi = std::max(settings.resizeTextMaxSize, settings.resizeTextMinSize);
        const int lo = std::max(0, settings.resizeTextMinSize);
        // The smallest size is used when none fits.
        size = lo;
        // Tries sizes from the largest down, so the first that fits is the largest that does. Each
        // try is a full layout. Truncation is forced on here, because without it Layout reports
        // that everything fits. Only the height decides.
        for (int s = hi; s >= lo; --s) {
            if (Layout(text, settings, s, wrap, true, false)) {
                size = s;
                break;
            }
        }
    }
    fontSizeUsedForBestFit_ = size;
    Layout(text, settings, size, wrap, truncate, true);
    return true;
}

float TextGenerator::GetPreferredWidth(std::u16string_view text,
                                       const TextGenerationSettings& settings) {
    if (!settings.font) return 0;
    // Without wrapping, only newlines end a line, so the width is that of the longest such line.
    // Best fit is not applied.
    Layout(text, settings, settings.fontSize, false, false, false);
    return width_;
}

float TextGenerator::GetPreferredHeight(std::u16string_view text,
                                        const TextGenerationSettings& settings) {
    if (!settings.font) return 0;
    // Truncation is off, so the height covers all lines, even those that would not fit the
    // rectangle.
    Layout(text, settings, settings.fontSize,
           settings.horizontalOverflow == HorizontalWrapMode::Wrap, false, false);
    return height_;
}

}  // namespace engine
