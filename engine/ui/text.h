#pragma once
// The two text labels as data holders: the legacy Text and the mesh text. Each keeps its text,
// colour (the graphic's), font style and size; the mesh text also an outline colour, an
// underlay colour kept in its own material, and a sprite asset name. Generators and layout
// come with the text work; until then the mesh is the default quad.

#include <string>
#include <string_view>

#include "engine/render/material.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"

namespace engine {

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
    }

    const std::string& text() const { return text_; }
    void SetText(std::string t);
    int fontSize = 14;
    FontStyle fontStyle = FontStyle::Normal;
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool supportRichText = true;
    bool resizeTextForBestFit = false;
    int resizeTextMinSize = 10;
    int resizeTextMaxSize = 40;
    float lineSpacing = 1;
    std::string font = "Arial";

  private:
    std::string text_;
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
        d.ScriptProperty("underlayColor", &MeshText::underlayColor, &MeshText::SetUnderlayColor);
    }

    const std::string& text() const { return text_; }
    void SetText(std::string t);
    float fontSize = 36;
    FontStyles fontStyle = FontStyles::Normal;
    Color outlineColor{0, 0, 0, 1};
    float outlineWidth = 0;
    // The sprite asset inline sprites come from ("" for the default).
    std::string spriteAsset;

    // The label's own material, made from the shared one on first use.
    Material* fontMaterial();
    // The underlay (shadow) colour, kept as "_UnderlayColor" in the label's material.
    Color underlayColor();
    void SetUnderlayColor(Color c);

  private:
    std::string text_;
    std::unique_ptr<Material> fontMaterial_;
};

}  // namespace engine
