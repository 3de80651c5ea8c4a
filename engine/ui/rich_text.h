#pragma once
// Rich-text tags of the legacy label: <b> <i> <size=N> <color=C> <material=N> and their
// closers, and <quad ...> which stands for one picture the size of a glyph. The scanner
// reports where each tag starts and ends so the generator can give its units no width.
// Markup is outside input: an unknown, malformed or unclosed tag is plain text, values are
// kept within bounds, and nesting deeper than kMaxDepth is text.

#include <optional>
#include <string_view>
#include <vector>

#include "engine/math/color.h"

namespace engine {

// "#RGB", "#RGBA", "#RRGGBB", "#RRGGBBAA" or a colour name (red, cyan, blue, darkblue,
// lightblue, purple, yellow, lime, fuchsia, white, silver, grey, gray, black, orange, brown,
// maroon, green, olive, navy, teal, aqua, magenta), case-insensitive.
std::optional<Color> ParseHtmlColor(std::string_view s);
std::optional<Color> ParseHtmlColor(std::u16string_view s);
// Upper-case "RRGGBB" of a colour, alpha dropped.
std::string ToHtmlStringRGB(Color c);

struct RichTag {
    enum class Kind { Bold, Italic, Size, Color, Material, Quad };
    Kind kind;
    bool closing = false;
    int start = 0;    // index of "<"
    int length = 0;   // up to and including ">"
    float size = 0;   // Size: the size; Quad: its height
    float width = 1;  // Quad: width as a factor of the height
    engine::Color color;
};

struct RichText {
    static constexpr int kMaxDepth = 32;
    static constexpr int kMaxTagLength = 256;
    static constexpr float kMaxSize = 500;
    static constexpr float kMaxQuadWidth = 20;
    // The tags that take effect, in text order; closers are kept only when they close an
    // open tag of their kind.
    static std::vector<RichTag> Scan(std::u16string_view text);
};

}  // namespace engine
