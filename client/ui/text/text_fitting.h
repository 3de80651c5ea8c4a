/*
 * Declares four independent helpers that differ in when they act. TextFit and TextWidthRange work
 * when called, ShrinkText works whenever its mesh is built, and TextSwitch keeps running on a
 * tween from StartSwitchText until it is destroyed. Those that use another component's label cope
 * with its absence.
 */
#pragma once
// Small label helpers: TextFit picks the largest best-fit size whose preferred height fits;
// ShrinkText shrinks its font until every character shows and reports its line count;
// TextSwitch alternates two texts on a mesh text with fades, forever; TextWidthRange sizes a
// mesh text's rectangle to its text within limits. Main thread only.

#include <string>
#include <string_view>

#include "engine/scene/component.h"
#include "engine/tween/tween.h"
#include "engine/ui/text.h"

namespace corva::ui {

// Changes the label's fontSize itself and does not follow later changes of text or rectangle; call
// ResizeText again after either.
class TextFit : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "TextFit";
    std::string_view TypeName() const override { return kTypeName; }
    template <class D>
    static void Describe(D& d) {
        d.ScriptName("UIExpand.TextFit");
        d.template Base<engine::Component>();
        d.Method("ResizeText", &TextFit::ResizeText);
    }
    void ResizeText();

  private:
    engine::Ref<engine::Text> m_text;
};

// Chooses the size while filling the mesh, and leaves the fontSize member as it was.
class ShrinkText : public engine::Text {
  public:
    static constexpr std::string_view kTypeName = "ShrinkText";
    std::string_view TypeName() const override { return kTypeName; }
    template <class D>
    static void Describe(D& d) {
        d.ScriptName("UIExpand.ShrinkText");
        d.template Base<engine::Text>();
        d.ScriptProperty("VisibleLines", [](const ShrinkText& t) { return t.VisibleLines(); });
    }
    // The line count of the last mesh built with a font, so 0 before the first and out of date
    // until a changed text is rebuilt.
    int VisibleLines() const { return visibleLines_; }

  protected:
    void OnPopulateMesh(engine::VertexHelper& vh) override;

  private:
    int visibleLines_ = 0;
};

// StartSwitchText sets the texts, times and colours together, then each showing flips isFirst and
// begins the next.
class TextSwitch : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "TextSwitch";
    std::string_view TypeName() const override { return kTypeName; }
    template <class D>
    static void Describe(D& d) {
        d.ScriptName("UIExpand.TextSwitch");
        d.template Base<engine::Component>();
        d.Field("text", &TextSwitch::text);
        d.Field("desc1", &TextSwitch::desc1);
        d.Field("desc2", &TextSwitch::desc2);
        d.Field("duration", &TextSwitch::duration);
        d.Field("changeTime", &TextSwitch::changeTime);
        d.Field("isFirst", &TextSwitch::isFirst);
        d.Field("fullColor", &TextSwitch::fullColor);
        d.Field("emptyColor", &TextSwitch::emptyColor);
        d.Method("StartSwitchText", &TextSwitch::StartSwitchText);
    }

    engine::Ref<engine::MeshText> text;
    std::string desc1, desc2;
    // Seconds for one whole showing, both fades included.
    float duration = 5;
    // Seconds for each fade; zero or less shows the text at full colour throughout.
    float changeTime = 1;
    // True while desc1 is the text on show, false for desc2.
    bool isFirst = false;
    // The label's colour at alpha 1 and alpha 0, the two ends of each fade.
    engine::Color fullColor, emptyColor;

    void StartSwitchText(const std::string& txt1, const std::string& txt2, float d, float c);
    // The label's colour at value t of a showing that ends at `to`.
    engine::Color ColorAt(float t, float to) const;
    const engine::tween::Tween& tweener() const { return tweener_; }
    void OnDestroy() override;

  private:
    void Show(float from, float to, float length);
    engine::tween::Tween tweener_;
};

// Setting the text through SetText also updates the width; text set on the label directly needs a
// ResetWidth call.
class TextWidthRange : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "TextWidthRange";
    std::string_view TypeName() const override { return kTypeName; }
    template <class D>
    static void Describe(D& d) {
        d.ScriptName("UIExpand.TextWidthRange");
        d.template Base<engine::Component>();
        d.Field("minWidth", &TextWidthRange::minWidth);
        d.Field("maxWidth", &TextWidthRange::maxWidth);
        d.ScriptProperty(
            "text", [](const TextWidthRange&) { return std::string(); }, &TextWidthRange::SetText);
        d.Method("ResetWidth", &TextWidthRange::ResetWidth);
    }

    float minWidth = 0, maxWidth = 0;
    // The label's width as last measured, before the limits apply.
    float preferredWidth = 0;
    // Sent whole as the rectangle's size delta: x is worked out each time, while y goes out as it
    // stands, 0 unless set.
    engine::Vector2 size{0, 0};

    void SetText(const std::string& t);
    void ResetWidth();

  private:
    // Finds both components on first use and retries while either is missing, so no Awake is
    // needed.
    void LookUp();
    engine::Ref<engine::MeshText> _txt;
    engine::Ref<engine::RectTransform> _rt;
};

}  // namespace corva::ui
