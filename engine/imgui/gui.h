#pragma once
// Immediate-mode controls: whoever draws lays its labels and buttons out anew in every draw
// pass, and a button reports its click as the return of the call that draws it. Rectangles
// are in screen pixels from the top-left corner. A pass records what it drew, so tests (and
// tools) can read the layout and click a control by its label. Main thread only.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/rect.h"
#include "engine/math/vector.h"
#include "engine/scene/object.h"

namespace engine {

class Component;

class Gui {
  public:
    enum class Kind { Label, Button };
    struct Control {
        Kind kind;
        Rect rect;
        std::string text;
    };
    using Drawer = std::function<void()>;

    // Inside a pass: true when a click this pass fell inside the button.
    static bool Button(Rect rect, std::string_view text);
    static void Label(Rect rect, std::string_view text);

    // A drawer runs in every pass while its owner is alive and active; one per owner.
    static void AddDrawer(const Component* owner, Drawer drawer);
    static void RemoveDrawer(const Component* owner);

    // One pass: the frame's mouse click (left button, converted to the top-left origin) or a
    // queued one goes to the first button drawn under it.
    static void Draw();
    // A click at a point for the next pass.
    static void Click(Vector2 point);
    // A click on the centre of the control of that text in the last pass; false when none
    // was drawn.
    static bool ClickControl(std::string_view text);

    // The controls of the last pass, in drawing order.
    static const std::vector<Control>& drawn() { return lastDrawn_; }
    static const Control* Find(std::string_view text);

    // Runs a pass after each frame's late step.
    static void RegisterFrameSystem();
    static void Reset();

  private:
    struct Entry {
        Ref<Component> owner;
        Drawer drawer;
    };
    static inline std::vector<Entry> drawers_;
    static inline std::vector<Control> drawing_;
    static inline std::vector<Control> lastDrawn_;
    static inline std::optional<Vector2> click_;
    static inline std::optional<Vector2> queued_;
    static inline bool clickTaken_ = false;
};

}  // namespace engine
