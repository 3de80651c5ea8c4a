// Immediate-mode controls: laid out anew in every pass, a click reported by the call that
// draws the button under it, drawers that end with their owner.

#include <gtest/gtest.h>

#include "engine/core/application.h"
#include "engine/imgui/gui.h"
#include "engine/input/input.h"
#include "engine/scene/game_object.h"
#include "support/engine_fixture.h"

namespace engine {
namespace {

class GuiTest : public corva::testing::EngineTest {};

TEST_F(GuiTest, AClickGoesToTheFirstButtonDrawnUnderItInTheNextPass) {
    Component* owner = GameObject::Create("panel")->AddComponent<Component>();
    int a = 0, b = 0;
    bool showB = true;
    Gui::AddDrawer(owner, [&] {
        if (Gui::Button({10, 10, 120, 40}, "A")) ++a;
        // Overlaps A: a click in the overlap goes to A, drawn first.
        if (showB && Gui::Button({100, 10, 120, 40}, "B")) ++b;
        Gui::Label({10, 60, 100, 20}, "count");
    });
    Frames(1);
    ASSERT_EQ(Gui::drawn().size(), 3u);
    EXPECT_EQ(Gui::drawn()[1].text, "B");
    Gui::Click({110, 20});
    Frames(1);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0);
    ASSERT_TRUE(Gui::ClickControl("B"));
    Frames(1);
    EXPECT_EQ(b, 1);
    Frames(1);
    EXPECT_EQ(b, 1) << "a click lasts one pass";
    // A control not drawn this pass cannot be clicked.
    showB = false;
    Frames(1);
    EXPECT_FALSE(Gui::ClickControl("B"));
}

TEST_F(GuiTest, TheMouseClicksFromTheTopLeftAndDrawersEndWithTheirOwner) {
    GameObject* go = GameObject::Create("panel");
    Component* owner = go->AddComponent<Component>();
    int clicks = 0;
    Gui::AddDrawer(owner, [&] {
        if (Gui::Button({0, 0, 50, 50}, "corner")) ++clicks;
    });
    // Screen y is from the bottom; a press near the top edge lands in the top-left button.
    InputFrame press;
    press.mousePosition = Vector2{10, static_cast<float>(Screen::height) - 10};
    press.mouseButtons = 1;
    Input::ScriptNextFrame(press);
    Frames(1);
    EXPECT_EQ(clicks, 1);
    Frames(1);
    EXPECT_EQ(clicks, 1) << "held, not pressed again";
    go->SetActive(false);
    Frames(1);
    EXPECT_TRUE(Gui::drawn().empty()) << "an inactive owner draws nothing";
    go->SetActive(true);
    DestroyImmediate(go);
    Frames(1);
    EXPECT_TRUE(Gui::drawn().empty());
}

}  // namespace
}  // namespace engine
