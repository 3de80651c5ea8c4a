// The developer overlays' controls: scripted typing, sliding, scrolling and holding reach
// their controls by id, a click flips a toggle once, and the pass runs with Gui's.

#include <gtest/gtest.h>

#include <string>

#include "engine/imgui/dev_gui.h"
#include "engine/imgui/gui.h"
#include "engine/scene/game_object.h"
#include "support/engine_fixture.h"

namespace engine {
namespace {

class DevGuiTest : public corva::testing::EngineTest {};

TEST_F(DevGuiTest, ScriptedValuesReachTheirControlsByIdForOnePass) {
    Component* owner = GameObject::Create("panel")->AddComponent<Component>();
    bool on = false;
    std::string text = "start";
    float value = 1;
    Vector2 scroll{};
    int held = 0;
    DevGui::AddDrawer(owner, [&] {
        on = DevGui::Toggle({0, 0, 90, 30}, on, "switch");
        text = DevGui::TextField({0, 40, 200, 30}, text, "field");
        value = DevGui::HorizontalSlider({0, 80, 500, 30}, value, 0, 2, "slider");
        scroll = DevGui::BeginScrollView({0, 120, 100, 100}, scroll, "list");
        DevGui::Label({0, 0, 100, 20}, "inside");
        DevGui::EndScrollView();
        if (DevGui::RepeatButton({300, 0, 60, 60}, "hold")) ++held;
    });
    Frames(1);
    ASSERT_NE(DevGui::Find("inside"), nullptr) << "drawn by the frame's pass";
    EXPECT_EQ(DevGui::Find("inside")->depth, 1) << "inside the scroll view";
    EXPECT_EQ(DevGui::FindId("slider")->value, 1.0f);
    ASSERT_TRUE(DevGui::ClickControl("switch"));
    DevGui::Type("field", "typed");
    DevGui::Slide("slider", 5);  // beyond the end: clamped
    DevGui::Scroll("list", {0, 40});
    DevGui::Hold("hold", true);
    Frames(1);
    EXPECT_TRUE(on);
    EXPECT_EQ(text, "typed");
    EXPECT_EQ(value, 2.0f);
    EXPECT_EQ(scroll.y, 40.0f);
    Frames(2);
    EXPECT_TRUE(on) << "a click flips the toggle once";
    EXPECT_EQ(text, "typed") << "the drawer keeps what was typed";
    EXPECT_EQ(held, 3) << "held in every pass until released";
    DevGui::Hold("hold", false);
    Frames(1);
    EXPECT_EQ(held, 3);
    // Gui's reset clears these controls too.
    Gui::Reset();
    EXPECT_TRUE(DevGui::drawn().empty());
    Frames(1);
    EXPECT_EQ(held, 3) << "the drawer is gone";
}

}  // namespace
}  // namespace engine
