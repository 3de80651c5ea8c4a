#pragma once
// The developer overlays' immediate-mode controls: the same pass model as Gui (laid out
// anew in every pass, a click reported by the call that draws the control under it,
// rectangles in screen pixels from the top-left corner, the pass recorded for tests and
// tools), with the fuller set the consoles need: repeat buttons, toggles, text fields and
// areas, sliders, scroll views, boxes, pictures, styles and skins. Its pass runs right
// after Gui's, in the same frame step. Main thread only.
//
// Values a person would type or drag (text fields, sliders) and held buttons are scripted
// for the next pass by the control's id (its text unless the drawer gives one).

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/color.h"
#include "engine/math/rect.h"
#include "engine/math/vector.h"
#include "engine/scene/object.h"

namespace engine {

class Component;

enum class GuiAnchor { UpperLeft, MiddleLeft, MiddleCenter };
// How a control's text is drawn; a pass records it with the control.
struct GuiStyle {
    int fontSize = 0;  // 0: the skin's
    bool richText = false;
    GuiAnchor alignment = GuiAnchor::MiddleCenter;
    Color textColor = Color::white();
    bool stretchHeight = false;
    bool box = false;  // the skin's box background
};

class DevGui {
  public:
    enum class Kind {
        Label,
        Button,
        RepeatButton,
        Toggle,
        TextField,
        TextArea,
        Slider,
        Box,
        ScrollView,
        Texture
    };
    using Anchor = GuiAnchor;
    using Style = GuiStyle;
    struct Control {
        Kind kind;
        Rect rect;
        std::string text;
        Style style;
        std::string id;
        float value = 0;   // slider value, toggle state
        Vector2 scroll{};  // scroll views: the position drawn at
        int depth = 0;     // scroll views open around the control
    };
    using Drawer = std::function<void()>;

    // Inside a pass: true when a click this pass fell inside the button.
    static bool Button(Rect rect, std::string_view text, const Style& style = {});
    // True in every pass while the pointer is held down on it (or it is scripted as held).
    static bool RepeatButton(Rect rect, std::string_view text, const Style& style = {});
    // The new state: flipped by a click.
    static bool Toggle(Rect rect, bool value, std::string_view text, const Style& style = {});
    static void Label(Rect rect, std::string_view text, const Style& style = {});
    static void Box(Rect rect, std::string_view text, const Style& style = {});
    // The text, or what was typed into the field (by id) since the last pass.
    static std::string TextField(Rect rect, std::string_view text, std::string_view id = {},
                                 const Style& style = {});
    static std::string TextArea(Rect rect, std::string_view text, std::string_view id = {},
                                const Style& style = {});
    // The value, or the one dragged to (by id), clamped to [min, max].
    static float HorizontalSlider(Rect rect, float value, float min, float max,
                                  std::string_view id);
    // A view over content drawn until EndScrollView; returns the position, or the one
    // scrolled to (by id).
    static Vector2 BeginScrollView(Rect rect, Vector2 position, std::string_view id);
    static void EndScrollView();
    // A picture of the given name and size.
    static void DrawTexture(Rect rect, std::string_view name);

    // The skin the following controls use (recorded, by name).
    static void SetSkin(std::string_view name) { skin_ = name; }
    static const std::string& skin() { return skin_; }

    // A drawer runs in every pass while its owner is alive and active; one per owner.
    static void AddDrawer(const Component* owner, Drawer drawer);
    static void RemoveDrawer(const Component* owner);

    // One pass (Gui::Draw runs it): the frame's mouse click (left button, converted to the
    // top-left origin) or a queued one goes to the first control drawn under it.
    static void Draw();
    // A click at a point for the next pass.
    static void Click(Vector2 point);
    // A click on the centre of the control of that text in the last pass; false when none
    // was drawn.
    static bool ClickControl(std::string_view text);
    // Scripted input for the next pass, by control id.
    static void Type(std::string_view id, std::string_view text);
    static void Slide(std::string_view id, float value);
    static void Scroll(std::string_view id, Vector2 position);
    // Held from the next pass on until released.
    static void Hold(std::string_view id, bool held);

    // The controls of the last pass, in drawing order.
    static const std::vector<Control>& drawn() { return lastDrawn_; }
    static const Control* Find(std::string_view text);
    static const Control* FindId(std::string_view id);
    // Number of passes run so far.
    static int passCount() { return passCount_; }

    // Everything back to the start (Gui::Reset calls it).
    static void Reset();

  private:
    struct Entry {
        Ref<Component> owner;
        Drawer drawer;
    };
    static Control& Record(Kind kind, Rect rect, std::string_view text, const Style& style,
                           std::string_view id);
    static bool Clicked(Rect rect);
    static inline std::vector<Entry> drawers_;
    static inline std::vector<Control> drawing_;
    static inline std::vector<Control> lastDrawn_;
    static inline std::optional<Vector2> click_;
    static inline std::optional<Vector2> queued_;
    static inline bool clickTaken_ = false;
    static inline std::map<std::string, std::string, std::less<>> typed_, typing_;
    static inline std::map<std::string, float, std::less<>> slid_, sliding_;
    static inline std::map<std::string, Vector2, std::less<>> scrolled_, scrolling_;
    static inline std::set<std::string, std::less<>> held_;
    static inline std::string skin_;
    static inline int depth_ = 0;
    static inline int passCount_ = 0;
};

}  // namespace engine
