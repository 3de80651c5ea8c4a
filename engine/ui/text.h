#pragma once
// The two text labels. The legacy Text lays its text out with the text generator (font by
// name from the font registry, size, style, alignment, overflow, best fit, line spacing, rich
// text) and draws four vertices per character; the mesh text lays out per-character records
// (text info) and draws its glyph quads from them. Both answer the layout's preferred sizes.

#include <memory>
#include <string>
#include <string_view>

#include "engine/render/material.h"
#include "engine/ui/font_metrics.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"
#include "engine/ui/mesh_text_info.h"
#include "engine/ui/text_generator.h"

namespace engine {

class Camera;

enum class FontStyle { Normal = 0, Bold = 1, Italic = 2, BoldAndItalic = 3 };

// The mesh text's style flags; they combine.
enum class FontStyles : int {
    Normal = 0,
    Bold = 1,
    Italic = 2,
    Underline = 4,
    LowerCase = 8,
    UpperCase = 16,
    SmallCaps = 32,
    Strikethrough = 64,
    Superscript = 128,
    Subscript = 256,
    Highlight = 512,
};

// What a mesh text does with text that does not fit; kept as a setting, the layout does not
// cut or shorten here.
enum class TextOverflowModes {
    Overflow = 0,
    Ellipsis = 1,
    Masking = 2,
    Truncate = 3,
    ScrollRect = 4,
    Page = 5,
    Linked = 6
};

class Text : public Graphic, public ILayoutElement {
  public:
    static constexpr std::string_view kTypeName = "Text";
    std::string_view TypeName() const override { return kTypeName; }

    template <class D>
    static void Describe(D& d) {
        d.template Base<Graphic>();
        d.Property("text", &Text::text, [](Text& t, const std::string& v) { t.SetText(v); });
        d.Field("fontSize", &Text::fontSize);
        d.Field("fontStyle", &Text::fontStyle);
        d.Field("alignment", &Text::alignment);
        d.Field("supportRichText", &Text::supportRichText);
        d.Field("font", &Text::font);
        d.Field("resizeTextForBestFit", &Text::resizeTextForBestFit);
        d.Field("resizeTextMinSize", &Text::resizeTextMinSize);
        d.Field("resizeTextMaxSize", &Text::resizeTextMaxSize);
        d.Field("lineSpacing", &Text::lineSpacing);
        d.Field("horizontalOverflow", &Text::horizontalOverflow);
        d.Field("verticalOverflow", &Text::verticalOverflow);
        d.Field("alignByGeometry", &Text::alignByGeometry);
        d.ScriptProperty("preferredWidth", &Text::preferredWidth);
        d.ScriptProperty("preferredHeight", &Text::preferredHeight);
    }

    const std::string& text() const { return text_; }
    // The text in UTF-16 units, the unit quads and indices count in.
    const std::u16string& text16() const { return text16_; }
    virtual void SetText(std::string t);
    int fontSize = 14;
    FontStyle fontStyle = FontStyle::Normal;
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool supportRichText = true;
    bool resizeTextForBestFit = false;
    int resizeTextMinSize = 10;
    int resizeTextMaxSize = 40;
    float lineSpacing = 1;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
    bool alignByGeometry = false;
    // "" is no font: nothing is drawn.
    std::string font = "Arial";
    // How the generator emits quads; labels run with the default.
    QuadConventions conventions;

    // The metrics of `font`; null without a font.
    const FontMetrics* fontMetrics() const;
    // The canvas scale factor (1 outside a canvas).
    float pixelsPerUnit() const;
    TextGenerationSettings GetGenerationSettings(Vector2 extents) const;
    TextGenerator& cachedTextGenerator() { return generator_; }
    TextGenerator& cachedTextGeneratorForLayout() const { return layoutGenerator_; }

    float preferredWidth() const override;
    float preferredHeight() const override;

  protected:
    // Generates for the rectangle and copies the quads, scaled to units and moved onto the
    // pixel grid.
    void OnPopulateMesh(VertexHelper& vh) override;

  private:
    std::string text_;
    std::u16string text16_;
    TextGenerator generator_;
    mutable TextGenerator layoutGenerator_;
};

class MeshText : public Graphic, public ILayoutElement {
  public:
    static constexpr std::string_view kTypeName = "MeshText";
    MeshText() = default;
    MeshText(const MeshText& o);
    std::string_view TypeName() const override { return kTypeName; }

    template <class D>
    static void Describe(D& d) {
        d.template Base<Graphic>();
        d.Property("text", &MeshText::text,
                   [](MeshText& t, const std::string& v) { t.SetText(v); });
        d.Field("fontSize", &MeshText::fontSize);
        d.Field("fontStyle", &MeshText::fontStyle);
        d.Field("outlineColor", &MeshText::outlineColor);
        d.Field("outlineWidth", &MeshText::outlineWidth);
        d.Field("spriteAsset", &MeshText::spriteAsset);
        d.Field("alignment", &MeshText::alignment);
        d.Field("enableWordWrapping", &MeshText::enableWordWrapping);
        d.Field("overflowMode", &MeshText::overflowMode);
        d.Field("richText", &MeshText::richText);
        d.Field("font", &MeshText::font);
        d.ScriptProperty("underlayColor", &MeshText::underlayColor, &MeshText::SetUnderlayColor);
        d.ScriptProperty("preferredWidth", &MeshText::preferredWidth);
        d.ScriptProperty("preferredHeight", &MeshText::preferredHeight);
        d.Method("ForceMeshUpdate", &MeshText::ForceMeshUpdate);
    }

    const std::string& text() const { return text_; }
    virtual void SetText(std::string t);
    float fontSize = 36;
    FontStyles fontStyle = FontStyles::Normal;
    Color outlineColor{0, 0, 0, 1};
    float outlineWidth = 0;
    // The sprite asset inline sprites come from ("" for the default).
    std::string spriteAsset;
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool enableWordWrapping = true;
    TextOverflowModes overflowMode = TextOverflowModes::Overflow;
    bool richText = true;
    float lineSpacing = 1;
    std::string font = "Arial";

    // The label's own material, made from the shared one on first use.
    Material* fontMaterial();
    // The underlay (shadow) colour, kept as "_UnderlayColor" in the label's material.
    Color underlayColor();
    void SetUnderlayColor(Color c);

    // The layout of the current text, laid out again first when the text or a setting
    // changed. Callers may edit the mesh info's vertices and colours, then UpdateVertexData.
    MeshTextInfo& textInfo();
    // Lays out and rebuilds the mesh now.
    void ForceMeshUpdate();
    // Empties the drawn mesh (the text info stays).
    void ClearMesh();
    // Draws the mesh info as it stands, without laying out again.
    void UpdateVertexData();
    int vertexDataUpdates() const { return vertexDataUpdates_; }
    void SetLayoutChanged() { layoutStale_ = true; }

    float preferredWidth() const override;
    float preferredHeight() const override;

  protected:
    void OnPopulateMesh(VertexHelper& vh) override;

  private:
    MeshTextSettings Settings() const;
    std::string text_;
    std::unique_ptr<Material> fontMaterial_;
    MeshTextInfo info_;
    MeshTextSettings laidOutWith_;
    bool layoutStale_ = true;
    bool cleared_ = false;
    int vertexDataUpdates_ = 0;
};

// Hit tests of a mesh text at a screen point, seen through a camera (null: overlay).
struct MeshTextUtilities {
    static int FindIntersectingLink(MeshText& text, Vector3 position, const Camera* camera);
    static int FindNearestCharacter(MeshText& text, Vector3 position, const Camera* camera,
                                    bool visibleOnly);
};

}  // namespace engine
