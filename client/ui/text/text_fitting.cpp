/*
 * Fits text to a rectangle, or a rectangle to text, and fades between two texts. The two font
 * fitters search sizes downward and stop at the first that fits, one by preferred height and the
 * other by the count of visible characters while building its mesh. The switcher drives itself:
 * each tween's completion starts the next showing. The width helper measures after the text is
 * set.
 */
#include "client/ui/text/text_fitting.h"

#include <algorithm>

#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "engine/ui/rect_transform_utility.h"

namespace corva::ui {

using engine::Color;

void TextFit::ResizeText() {
    if (!m_text) m_text = gameObject()->GetComponent<engine::Text>();
    engine::Text* t = m_text.get();
    if (!t) return;
    engine::RectTransform* rt = t->rectTransform();
    const float height = rt ? rt->rect().height : 0;
    // If no size fits, the label stays at resizeTextMinSize.
    for (int size = t->resizeTextMaxSize; size >= t->resizeTextMinSize; --size) {
        t->fontSize = size;
        t->SetVerticesDirty();
        if (t->preferredHeight() <= height) return;
    }
}

void ShrinkText::OnPopulateMesh(engine::VertexHelper& vh) {
    vh.Clear();
    // Without a font the mesh stays empty and visibleLines_ keeps its earlier value.
    if (!fontMetrics()) return;
    engine::RectTransform* rt = rectTransform();
    const engine::Rect r = rt->rect();
    auto settings = GetGenerationSettings(r.size());
    auto& gen = cachedTextGenerator();
    const int length = static_cast<int>(text16().size());
    if (settings.resizeTextForBestFit) {
        // The generator's own best fit is turned off so that the loop's size is the one used; when
        // none shows every unit, the smallest size's result is drawn.
        settings.resizeTextForBestFit = false;
        for (int size = resizeTextMaxSize; size >= resizeTextMinSize; --size) {
            settings.fontSize = size;
            gen.Populate(text16(), settings);
            if (gen.characterCountVisible() == length) break;
        }
    } else {
        gen.Populate(text16(), settings);
    }
    const int anchor = static_cast<int>(alignment);
    // Anchors count row by row from the top left: 0 gives (0, 1), and 5 gives (1, 0.5), the middle
    // of the right edge.
    const engine::Vector2 pivot{(anchor % 3) * 0.5f, 1 - (anchor / 3) * 0.5f};
    const engine::Vector2 ref{r.xMin() + r.width * pivot.x, r.yMin() + r.height * pivot.y};
    const engine::Vector2 offset =
        engine::RectTransformUtility::PixelAdjustPoint(ref, *transform(), canvas()) - ref;
    const float unitsPerPixel = 1 / pixelsPerUnit();
    auto verts = gen.verts();
    // A closing quad is not drawn: 24 vertices with one leave 20, or five quads.
    const int count = static_cast<int>(verts.size()) - (settings.conventions.closingQuad ? 4 : 0);
    engine::UIVertex quad[4];
    for (int i = 0; i + 3 < count; i += 4) {
        for (int k = 0; k < 4; ++k) {
            quad[k] = verts[i + k];
            quad[k].position = quad[k].position * unitsPerPixel;
            if (offset != engine::Vector2{})
                quad[k].position = quad[k].position + engine::Vector3{offset.x, offset.y, 0};
        }
        vh.AddUIVertexQuad(quad);
    }
    visibleLines_ = gen.lineCount();
}

Color TextSwitch::ColorAt(float t, float to) const {
    // Also keeps the divisions below from dividing by zero.
    if (changeTime <= 0) return fullColor;
    // With changeTime 1 and an end of 5, t = 0.25 is a quarter faded in, 3 is full and 4.5 is half
    // faded out.
    if (t < changeTime) return Color::Lerp(emptyColor, fullColor, t / changeTime);
    if (t > to - changeTime) return Color::Lerp(emptyColor, fullColor, (to - t) / changeTime);
    return fullColor;
}

void TextSwitch::StartSwitchText(const std::string& txt1, const std::string& txt2, float d,
                                 float c) {
    desc1 = txt1;
    desc2 = txt2;
    duration = d;
    changeTime = c;
    Color base = text ? text->color() : Color::white();
    fullColor = base;
    // Alpha is forced, so a restart in the middle of a fade still gets a fully opaque and a fully
    // clear colour.
    fullColor.a = 1;
    emptyColor = base;
    emptyColor.a = 0;
    isFirst = true;
    // The first showing starts past its fade-in: for 5 and 1 it runs from 1 to 5 in 4 seconds.
    Show(changeTime, duration, duration - changeTime);
}

void TextSwitch::Show(float from, float to, float length) {
    if (auto* t = text.get()) t->SetText(isFirst ? desc1 : desc2);
    // The old tween is stopped first, so one alone drives the label.
    tweener_.Kill();
    engine::Ref<TextSwitch> self(this);
    tweener_ = engine::tween::Tweens::Float(from, to, std::max(length, 0.0f), [self, to](float v) {
        TextSwitch* s = self.get();
        if (!s) return;
        if (auto* t = s->text.get()) t->SetColor(s->ColorAt(v, to));
    });
    tweener_.SetTarget(static_cast<const engine::Object*>(this));
    tweener_.OnComplete([self] {
        TextSwitch* s = self.get();
        if (!s) return;
        s->isFirst = !s->isFirst;
        // Later showings start at 0 and so fade in as well.
        s->Show(0, s->duration, s->duration);
    });
}

void TextSwitch::OnDestroy() {
    tweener_.Kill();
}

void TextWidthRange::LookUp() {
    if (!_txt) _txt = gameObject()->GetComponent<engine::MeshText>();
    if (!_rt) _rt = dynamic_cast<engine::RectTransform*>(transform());
}

void TextWidthRange::SetText(const std::string& t) {
    LookUp();
    if (auto* txt = _txt.get()) txt->SetText(t);
    ResetWidth();
}

void TextWidthRange::ResetWidth() {
    LookUp();
    engine::MeshText* txt = _txt.get();
    engine::RectTransform* rt = _rt.get();
    if (!txt || !rt) return;
    // Kept unclamped; the limited width goes into size.x.
    preferredWidth = txt->preferredWidth();
    // As the clamp is written, a minimum above the maximum gives the minimum for short texts
    // and the maximum for every other.
    float w = preferredWidth;
    if (w < minWidth)
        w = minWidth;
    else if (w > maxWidth)
        w = maxWidth;
    size.x = w;
    rt->SetSizeDelta(size);
}

}  // namespace corva::ui
