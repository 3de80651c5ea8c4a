// text-picture [--font NAME] [--size N] [--width W] [--height H] [--out FILE] TEXT
// Lays TEXT out as an emoji label does (emoji keys, links, rich text) and writes a PNG of the
// result: each glyph box filled in its colour, emoji boxes yellow, link boxes outlined in
// blue, the label's rectangle outlined in grey. Fonts: "DejaVuSans" (FreeType) or any other
// name for the synthetic metrics. Exit 0 on success, 2 on bad arguments, 1 when writing fails.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "client/ui/text/emoji_text.h"
#include "engine/render/image_codec.h"
#include "engine/ui/font_metrics.h"
#include "engine/ui/text_generator.h"
#include "engine/ui/utf16.h"

namespace {

// Four bytes per pixel, all starting at 255, which makes an opaque white page. Fill and Outline
// draw through Put, so they may pass coordinates outside the canvas.
struct Canvas {
    int w, h;
    std::vector<uint8_t> rgba;  // bottom row first
    Canvas(int width, int height) : w(width), h(height), rgba(size_t(width) * height * 4, 255) {}
    // Blends the colour over what is there by its alpha and keeps the pixel opaque. A channel of 0
    // with alpha 140 over white gives about 115. Points off the canvas are ignored, which also
    // keeps the index inside rgba.
    void Put(int x, int y, engine::Color32 c) {
        if (x < 0 || y < 0 || x >= w || y >= h) return;
        uint8_t* p = &rgba[(size_t(y) * w + x) * 4];
        const float a = c.a / 255.0f;
        p[0] = uint8_t(p[0] * (1 - a) + c.r * a);
        p[1] = uint8_t(p[1] * (1 - a) + c.g * a);
        p[2] = uint8_t(p[2] * (1 - a) + c.b * a);
        p[3] = 255;
    }
    // The start is cut down to a whole pixel and the end is rounded and left out: x from 10.4 to
    // 20.6 fills columns 10 to 20.
    void Fill(float x0, float y0, float x1, float y1, engine::Color32 c) {
        for (int y = int(y0); y < int(y1 + 0.5f); ++y)
            for (int x = int(x0); x < int(x1 + 0.5f); ++x) Put(x, y, c);
    }
    // Both ends are drawn, unlike in Fill. Corners are put twice, which shows no difference with
    // the opaque colours used here but would make a translucent one stronger there.
    void Outline(float x0, float y0, float x1, float y1, engine::Color32 c) {
        for (int x = int(x0); x <= int(x1); ++x) Put(x, int(y0), c), Put(x, int(y1), c);
        for (int y = int(y0); y <= int(y1); ++y) Put(int(x0), y, c), Put(int(x1), y, c);
    }
};

int Usage() {
    std::cerr << "usage: text-picture [--font NAME] [--size N] [--width W] [--height H] "
                 "[--out FILE] TEXT\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string font = "DejaVuSans", out = "text.png", text;
    int size = 24, width = 480, height = 160;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Moves i on to the value, so the loop does not take it for the text. An option that is
        // the last word gets null and leads to the usage text.
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (a == "--font" || a == "--out" || a == "--size" || a == "--width" || a == "--height") {
            const char* v = next();
            if (!v) return Usage();
            if (a == "--font")
                font = v;
            else if (a == "--out")
                out = v;
            else if (a == "--size")
                size = std::atoi(v);
            else if (a == "--width")
                width = std::atoi(v);
            else
                height = std::atoi(v);
        } else {
            // The last word that is not a known option or its value wins, so text with spaces has
            // to be quoted.
            text = a;
        }
    }
    // Also catches values that are not numbers, since atoi turns "abc" into 0. The upper limit
    // bounds the canvas at 4096 by 4096 pixels.
    if (text.empty() || size <= 0 || width <= 0 || height <= 0 || width > 4096 || height > 4096)
        return Usage();
    // Loaded before RewriteText so that the two keys, [sm} and [ht}, are known when the text is
    // rewritten.
    corva::ui::EmojiText::LoadEmojiTable(
        "code\tkey\tflag\tx\ty\tsize\n1F600\t[sm}\t1\t0\t0\t0.125\n2764\t[ht}\t1\t0.125\t0\t0."
        "125\n");
    const auto r =
        corva::ui::EmojiText::RewriteText(engine::Utf8ToUtf16(text), engine::Color::white());
    engine::TextGenerationSettings s;
    s.font = &engine::Fonts::Get(font);
    s.fontSize = size;
    s.color = {0.2f, 0.2f, 0.2f, 1};
    // Leaves a margin of 10 pixels on each side: a width of 480 gives 460 for the text. Layout
    // coordinates therefore get 10 added wherever they are drawn below.
    s.generationExtents = {float(width - 20), float(height - 20)};
    s.pivot = {0, 0};
    engine::TextGenerator g;
    g.Populate(r.display, s);
    Canvas c(width, height);
    c.Outline(10, 10, width - 10, height - 10, {160, 160, 160, 255});
    auto verts = g.verts();
    auto quads = g.unitQuads();
    // One flag per quad of four vertices. unitQuads leads from a position in the display text to
    // its quad, and a negative entry means that position has no box.
    std::vector<bool> emoji(verts.size() / 4, false);
    for (const auto& [pos, info] : r.emoji)
        if (quads[pos] >= 0) emoji[quads[pos]] = true;
    // Vertex 0 of a quad is its top left and vertex 2 its bottom right. Since y grows upwards,
    // br.y is the lower edge passed to Fill.
    for (size_t q = 0; q * 4 + 3 < verts.size(); ++q) {
        const auto& tl = verts[q * 4].position;
        const auto& br = verts[q * 4 + 2].position;
        // Quads without width have nothing to show, and Fill's rounding could still paint a column
        // for them.
        if (br.x <= tl.x) continue;
        engine::Color32 col = verts[q * 4].color;
        col.a = 140;
        if (emoji[q]) col = {240, 200, 0, 220};
        c.Fill(10 + tl.x, 10 + br.y, 10 + br.x, 10 + tl.y, col);
    }
    // Draws one outline per line of a link by growing a box over its quads until the text jumps
    // back to the left. The unit at lastUnit is not part of the link.
    for (const auto& link : r.links) {
        bool open = false;
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        for (int u = link.firstUnit; u < link.lastUnit; ++u) {
            if (quads[u] < 0) continue;
            const auto& tl = verts[quads[u] * 4].position;
            const auto& br = verts[quads[u] * 4 + 2].position;
            // A quad left of the box's start is taken as the next line. After boxes at 200 to 210
            // and 210 to 220, one at 0 closes the outline at 200 to 220 and starts another.
            if (open && tl.x < x0) {
                c.Outline(10 + x0, 10 + y0, 10 + x1, 10 + y1, {0, 80, 255, 255});
                open = false;
            }
            // Starts from the quad's own edges, because growing from the initial zeros would
            // stretch the box to the corner of the label.
            if (!open) x0 = tl.x, x1 = br.x, y0 = br.y, y1 = tl.y, open = true;
            x0 = std::min(x0, tl.x), x1 = std::max(x1, br.x);
            y0 = std::min(y0, br.y), y1 = std::max(y1, tl.y);
        }
        // The last line has no later quad to close it. A link with no visible quad draws nothing.
        if (open) c.Outline(10 + x0, 10 + y0, 10 + x1, 10 + y1, {0, 80, 255, 255});
    }
    const auto png = engine::EncodePng(width, height, c.rgba);
    std::ofstream f(out, std::ios::binary);
    // One test covers a failed encoding, a file that did not open and a failed write, because
    // writing to an unopened stream fails too.
    if (png.empty() ||
        !f.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()))) {
        std::cerr << "text-picture: cannot write " << out << "\n";
        return 1;
    }
    std::cout << out << ": " << g.characterCountVisible() << " characters, " << g.lineCount()
              << " lines, " << r.emoji.size() << " emoji, " << r.links.size() << " links, font "
              << s.font->name() << "\n";
    return 0;
}
