#pragma once
// Where text layout gets its numbers: per-glyph advance and box, and per-size ascent, descent
// and line height, all in pixels at a given size. The synthetic table has round values that
// tests work out by hand; the FreeType one reads a real font for pictures and the demo.

#include <memory>
#include <string>
#include <string_view>

namespace engine {

struct GlyphMetrics {
    float advance = 0;    // pen move after the glyph
    float left = 0;       // box left edge from the pen
    float width = 0;      // box width
    float top = 0;        // box top above the baseline
    float height = 0;     // box height
    bool visible = true;  // false: nothing is drawn (spaces, controls)
};

class FontMetrics {
  public:
    virtual ~FontMetrics() = default;
    // `bold` and `italic` come from the label's style and rich text.
    virtual GlyphMetrics Glyph(char32_t cp, float size, bool bold, bool italic) const = 0;
    virtual float Ascent(float size) const = 0;
    virtual float Descent(float size) const = 0;  // positive, below the baseline
    virtual float LineHeight(float size) const = 0;
    virtual std::string_view name() const = 0;
};

// Advance 0.5 x size for ASCII, 1 x size for "%" and everything else (CJK, emoji); boxes
// fill the advance from 0.8 x size above the baseline to 0.2 x size below; lines are
// 1.15 x size. Spaces, tabs and controls are invisible; bold adds 0.1 x size to ASCII.
class SyntheticFontMetrics : public FontMetrics {
  public:
    GlyphMetrics Glyph(char32_t cp, float size, bool bold, bool italic) const override;
    float Ascent(float size) const override { return 0.8f * size; }
    float Descent(float size) const override { return 0.2f * size; }
    float LineHeight(float size) const override { return 1.15f * size; }
    std::string_view name() const override { return "Synthetic"; }
};

// A TrueType font read through FreeType; nullptr (with an error line) when it does not load.
std::unique_ptr<FontMetrics> LoadFreeTypeMetrics(const std::string& path);

// Fonts by the name labels give (Text::font, the mesh text's font); unknown names fall back
// to the synthetic table. "DejaVuSans" is found in the system's font folder when present.
struct Fonts {
    static const FontMetrics& Get(std::string_view name);
    static const FontMetrics& Synthetic();
    // Registers (or replaces) a font under a name; the registry owns it.
    static void Register(std::string name, std::unique_ptr<FontMetrics> font);
    static void Reset();
};

}  // namespace engine
