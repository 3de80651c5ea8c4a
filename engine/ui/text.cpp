/*
 * Turns the strings and settings of two kinds of label into quads and preferred sizes. Text hands
 * its UTF-16 copy to a generator that works in pixels, then divides by the canvas scale to get
 * back to units. MeshText keeps one cached layout, which drawing, hit tests and callers share, and
 * lays out again only when the text or a compared setting has changed. Preferred sizes are
 * measured apart from the drawn layout, so asking for them does not disturb it.
 */
#include "engine/ui/text.h"

#include <cmath>

#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform_utility.h"
#include "engine/ui/utf16.h"

namespace engine {

void Text::SetText(std::string t) {
    // Setting the same text again returns before anything is marked dirty, so it costs no rebuild.
    if (t == text_) return;
    text_ = std::move(t);
    // Drawing and measuring read text16_, not text_, so the two must change together.
    text16_ = Utf8ToUtf16(text_);
    SetVerticesDirty();
    SetLayoutDirty();
}

const FontMetrics* Text::fontMetrics() const {
    if (font.empty()) return nullptr;
    return &Fonts::Get(font);
}

float Text::pixelsPerUnit() const {
    Canvas* c = canvas();
    return c ? c->scaleFactor : 1.0f;
}

TextGenerationSettings Text::GetGenerationSettings(Vector2 extents) const {
    TextGenerationSettings s;
    s.font = fontMetrics();
    s.color = color();
    s.fontSize = fontSize;
    s.lineSpacing = lineSpacing;
    s.richText = supportRichText;
    s.scaleFactor = pixelsPerUnit();
    // BoldAndItalic sets both flags, so each test names two enum values.
    s.bold = fontStyle == FontStyle::Bold || fontStyle == FontStyle::BoldAndItalic;
    s.italic = fontStyle == FontStyle::Italic || fontStyle == FontStyle::BoldAndItalic;
    s.textAnchor = alignment;
    s.alignByGeometry = alignByGeometry;
    s.resizeTextForBestFit = resizeTextForBestFit;
    s.resizeTextMinSize = resizeTextMinSize;
    s.resizeTextMaxSize = resizeTextMaxSize;
    s.verticalOverflow = verticalOverflow;
    s.horizontalOverflow = horizontalOverflow;
    s.generationExtents = extents;
    // The generator places vertices relative to this pivot, which puts them in the rectangle's
    // local space.
    if (RectTransform* rt = rectTransform()) s.pivot = rt->pivot();
    s.conventions = conventions;
    return s;
}

float Text::preferredWidth() const {
    // Zero extents do no harm, because the width measurement neither wraps nor truncates. The
    // result is in pixels: at a scale factor of 2, 120 pixels give 60 units.
    const auto s = GetGenerationSettings({0, 0});
    return layoutGenerator_.GetPreferredWidth(text16_, s) / pixelsPerUnit();
}

float Text::preferredHeight() const {
    RectTransform* rt = rectTransform();
    // Wrapping depends on the width, so the rectangle's width has to be settled before the height
    // is asked for. The zero height is not used, as this measurement does not truncate.
    const float width = rt ? rt->rect().width : 0;
    const auto s = GetGenerationSettings({width, 0});
    return layoutGenerator_.GetPreferredHeight(text16_, s) / pixelsPerUnit();
}

void Text::OnPopulateMesh(VertexHelper& vh) {
    vh.Clear();
    // Comes after Clear, so a label whose font was removed ends up with an empty mesh and not its
    // old one.
    if (!fontMetrics()) return;
    RectTransform* rt = rectTransform();
    const Rect r = rt->rect();
    const auto settings = GetGenerationSettings(r.size());
    generator_.Populate(text16_, settings);
    // The reference corner the text is aligned to, moved onto the pixel grid.
    const int anchor = static_cast<int>(alignment);
    // The remainder gives the column and the quotient the row, counted from the top. Anchor 5 has
    // column 2 and row 1, so the pivot is (1, 0.5): the right edge at half height.
    const Vector2 pivot{(anchor % 3) * 0.5f, 1 - (anchor / 3) * 0.5f};
    const Vector2 ref{r.xMin() + r.width * pivot.x, r.yMin() + r.height * pivot.y};
    // One offset serves the whole text, so snapping to pixels leaves the spacing between glyphs
    // unchanged.
    const Vector2 offset =
        RectTransformUtility::PixelAdjustPoint(ref, *transform(), canvas()) - ref;
    const float unitsPerPixel = 1 / pixelsPerUnit();
    auto verts = generator_.verts();
    // A closing quad is not drawn.
    const int count = static_cast<int>(verts.size()) - (settings.conventions.closingQuad ? 4 : 0);
    UIVertex quad[4];
    // Takes whole quads only. With 12 vertices of which 4 are the closing quad, count is 8 and two
    // quads are drawn.
    for (int i = 0; i + 3 < count; i += 4) {
        for (int k = 0; k < 4; ++k) {
            quad[k] = verts[i + k];
            // Scaled before the offset is added, because the offset is already in units.
            quad[k].position = quad[k].position * unitsPerPixel;
            if (offset != Vector2{}) {
                quad[k].position.x += offset.x;
                quad[k].position.y += offset.y;
            }
        }
        vh.AddUIVertexQuad(quad);
    }
}

MeshText::MeshText(const MeshText& o)
    : Graphic(o),
      ILayoutElement(o),
      fontSize(o.fontSize),
      fontStyle(o.fontStyle),
      outlineColor(o.outlineColor),
      outlineWidth(o.outlineWidth),
      spriteAsset(o.spriteAsset),
      alignment(o.alignment),
      enableWordWrapping(o.enableWordWrapping),
      richText(o.richText),
      lineSpacing(o.lineSpacing),
      font(o.font),
      text_(o.text_) {
    // The copy gets a material of its own, so changing its underlay leaves the source label alone.
    // Without one in the source, it is made on first use. The cached layout is not copied, and
    // layoutStale_ starts true, so the copy lays out for itself.
    if (o.fontMaterial_) fontMaterial_ = std::make_unique<Material>(*o.fontMaterial_);
}

void MeshText::SetText(std::string t) {
    if (t == text_) return;
    text_ = std::move(t);
    // The text is not part of the settings that textInfo() compares, so this flag is what makes a
    // new text lay out again.
    layoutStale_ = true;
    SetVerticesDirty();
    SetLayoutDirty();
}

Material* MeshText::fontMaterial() {
    if (!fontMaterial_) {
        // A copy taken once: later changes to the shared material do not reach it. Even reading
        // underlayColor() creates it.
        fontMaterial_ = std::make_unique<Material>(*material());
        fontMaterial_->SetColor("_UnderlayColor", Color{0, 0, 0, 0.5f});
    }
    return fontMaterial_.get();
}

Color MeshText::underlayColor() {
    return fontMaterial()->GetColor("_UnderlayColor");
}

void MeshText::SetUnderlayColor(Color c) {
    fontMaterial()->SetColor("_UnderlayColor", c);
    SetMaterialDirty();
}

MeshTextSettings MeshText::Settings() const {
    MeshTextSettings s;
    s.font = font.empty() ? nullptr : &Fonts::Get(font);
    s.fontSize = fontSize;
    s.color = color();
    const int style = static_cast<int>(fontStyle);
    // The styles are bits, so a value of 3 turns on both bold and italic.
    s.bold = style & static_cast<int>(FontStyles::Bold);
    s.italic = style & static_cast<int>(FontStyles::Italic);
    s.richText = richText;
    s.wordWrapping = enableWordWrapping;
    s.lineSpacing = lineSpacing;
    s.alignment = alignment;
    if (RectTransform* rt = rectTransform()) s.rect = rt->rect();
    return s;
}

namespace {

// A setting added to MeshTextSettings has to be compared here too, or changing it would leave the
// old layout in use.
bool Same(const MeshTextSettings& a, const MeshTextSettings& b) {
    return a.font == b.font && a.fontSize == b.fontSize && a.color.Equals(b.color) &&
           a.bold == b.bold && a.italic == b.italic && a.richText == b.richText &&
           a.wordWrapping == b.wordWrapping && a.lineSpacing == b.lineSpacing &&
           a.alignment == b.alignment && a.rect.x == b.rect.x && a.rect.y == b.rect.y &&
           a.rect.width == b.rect.width && a.rect.height == b.rect.height;
}

}  // namespace

MeshTextInfo& MeshText::textInfo() {
    // Settings are plain fields, so a change shows only by comparing with the last layout's.
    const MeshTextSettings s = Settings();
    if (layoutStale_ || !Same(s, laidOutWith_)) {
        // Overwrites info_, so edits that callers made to its vertices or colours are lost
        // whenever this runs.
        MeshTextLayout::Run(Utf8ToUtf16(text_), s, info_);
        laidOutWith_ = s;
        layoutStale_ = false;
    }
    return info_;
}

void MeshText::ForceMeshUpdate() {
    // Forces a new layout even when nothing has changed, which also discards edits made to the
    // mesh info.
    layoutStale_ = true;
    cleared_ = false;
    textInfo();
    SetVerticesDirty();
    Rebuild();
}

void MeshText::ClearMesh() {
    // Stays set through later rebuilds, even after SetText, until ForceMeshUpdate or
    // UpdateVertexData resets it.
    cleared_ = true;
    SetVerticesDirty();
    Rebuild();
}

void MeshText::UpdateVertexData() {
    cleared_ = false;
    ++vertexDataUpdates_;
    // The rebuild reads the mesh info through textInfo(), so edited vertices survive only if
    // neither the text nor a setting has changed since the last layout.
    SetVerticesDirty();
    Rebuild();
}

float MeshText::preferredWidth() const {
    // A local result, so measuring leaves info_ and any edits in it untouched. Each call runs a
    // full layout.
    MeshTextInfo info;
    MeshTextLayout::Run(Utf8ToUtf16(text_), Settings(), info);
    return info.preferredWidth;
}

float MeshText::preferredHeight() const {
    MeshTextInfo info;
    MeshTextLayout::Run(Utf8ToUtf16(text_), Settings(), info);
    return info.preferredHeight;
}

void MeshText::OnPopulateMesh(VertexHelper& vh) {
    vh.Clear();
    if (cleared_) return;
    const MeshInfo& m = textInfo().meshInfo[0];
    for (int i = 0; i + 3 < m.vertexCount(); i += 4) {
        // Read before the four vertices are added, since the triangle indices count from it. The
        // two triangles share the diagonal from corner 0 to corner 2.
        const int start = vh.currentVertCount();
        for (int k = 0; k < 4; ++k) {
            vh.AddVert(m.vertices[i + k], m.colors32[i + k],
                       Vector2{m.uvs0[i + k].x, m.uvs0[i + k].y});
        }
        vh.AddTriangle(start, start + 1, start + 2);
        vh.AddTriangle(start + 2, start + 3, start);
    }
}

namespace {

// Drops z and maps the screen point into the label's rectangle. `local` may be used only when this
// returns true.
bool LocalPoint(MeshText& text, Vector3 position, const Camera* camera, Vector2& local) {
    RectTransform* rt = text.rectTransform();
    return rt && RectTransformUtility::ScreenPointToLocalPointInRectangle(
                     *rt, Vector2{position.x, position.y}, camera, local);
}

}  // namespace

int MeshTextUtilities::FindIntersectingLink(MeshText& text, Vector3 position,
                                            const Camera* camera) {
    Vector2 local;
    if (!LocalPoint(text, position, camera, local)) return -1;
    // The engine:: prefix is needed, as the plain name would find this member function itself.
    // textInfo() first brings the layout up to date, so the test matches the current text.
    return engine::FindIntersectingLink(text.textInfo(), local);
}

int MeshTextUtilities::FindNearestCharacter(MeshText& text, Vector3 position, const Camera* camera,
                                            bool visibleOnly) {
    Vector2 local;
    if (!LocalPoint(text, position, camera, local)) return -1;
    return engine::FindNearestCharacter(text.textInfo(), local, visibleOnly);
}

}  // namespace engine
