#pragma once
// The legacy label's text generator: lays a text out in a rectangle and gives four vertices
// per character in the order top-left, top-right, bottom-right, bottom-left, with line and
// character records and preferred sizes. Wraps at spaces, and anywhere between CJK
// characters; a word longer than the line breaks where it must. Sizes come from a
// FontMetrics, in pixels (font size and extents times the scale factor).
//
// Two conventions of such generators are switchable: whether every UTF-16 unit emits a quad
// (spaces, tags and the low half of a surrogate pair at zero size at the pen) or only drawn
// glyphs do; and whether one extra zero quad closes the text. The labels run with every unit
// a quad and no closing quad.

#include <span>
#include <string_view>
#include <vector>

#include "engine/math/color.h"
#include "engine/math/rect.h"
#include "engine/math/vector.h"
#include "engine/ui/font_metrics.h"
#include "engine/ui/layout.h"
#include "engine/ui/vertex_helper.h"

namespace engine {

enum class FontStyle;
enum class HorizontalWrapMode { Wrap = 0, Overflow = 1 };
enum class VerticalWrapMode { Truncate = 0, Overflow = 1 };

struct QuadConventions {
    bool quadForEveryUnit = true;
    bool closingQuad = false;
    friend bool operator==(QuadConventions, QuadConventions) = default;
};

struct TextGenerationSettings {
    const FontMetrics* font = nullptr;
    Color color = Color::white();
    int fontSize = 14;
    float lineSpacing = 1;
    bool richText = true;
    float scaleFactor = 1;
    bool bold = false;
    bool italic = false;
    TextAnchor textAnchor = TextAnchor::UpperLeft;
    bool alignByGeometry = false;
    bool resizeTextForBestFit = false;
    int resizeTextMinSize = 10;
    int resizeTextMaxSize = 40;
    bool updateBounds = false;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    Vector2 generationExtents;
    Vector2 pivot{0.5f, 0.5f};
    QuadConventions conventions;
};

struct UICharInfo {
    Vector2 cursorPos;  // pen position: x, and the line's baseline
    float charWidth = 0;
};

struct UILineInfo {
    int startCharIdx = 0;
    int height = 0;
    float topY = 0;
    float leading = 0;
};

class TextGenerator {
  public:
    // Lays the text out; false when there is no font.
    bool Populate(std::u16string_view text, const TextGenerationSettings& settings);
    // Without best fit, wrap or truncation, in pixels.
    float GetPreferredWidth(std::u16string_view text, const TextGenerationSettings& settings);
    // Wrapped at the extents' width, without truncation.
    float GetPreferredHeight(std::u16string_view text, const TextGenerationSettings& settings);

    std::span<const UIVertex> verts() const { return verts_; }
    int vertexCount() const { return static_cast<int>(verts_.size()); }
    // Characters placed on the lines that were kept (every unit counts).
    int characterCountVisible() const { return characterCountVisible_; }
    std::span<const UICharInfo> characters() const { return characters_; }
    std::span<const UILineInfo> lines() const { return lines_; }
    int lineCount() const { return static_cast<int>(lines_.size()); }
    int fontSizeUsedForBestFit() const { return fontSizeUsedForBestFit_; }
    // Per UTF-16 unit of the text: the index of the quad it drew (its first vertex / 4), or
    // -1 when it drew none (a dropped line, or no quad under the conventions).
    std::span<const int> unitQuads() const { return unitQuads_; }
    Rect rectExtents() const { return rectExtents_; }

  private:
    // One layout at a pixel size; false when it does not fit (truncation needed).
    bool Layout(std::u16string_view text, const TextGenerationSettings& s, int fontSize, bool wrap,
                bool truncate, bool emit);

    std::vector<UIVertex> verts_;
    std::vector<UICharInfo> characters_;
    std::vector<UILineInfo> lines_;
    std::vector<int> unitQuads_;
    int characterCountVisible_ = 0;
    int fontSizeUsedForBestFit_ = 0;
    Rect rectExtents_;
    float width_ = 0;
    float height_ = 0;
};

}  // namespace engine
