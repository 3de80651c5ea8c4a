// The on-screen console and the system monitor, drawn pass by pass with scripted clicks:
// the panel switch, the counters, the buffering switch, the time-scale slider, the texture
// browser, the log list with its long lines and the resize handle, the facts view; the
// corner gestures fed from the touch input.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/core/debug.h"
#include "client/core/debug_ui.h"
#include "client/core/system_monitor.h"
#include "core_fixture.h"
#include "engine/assets/asset.h"
#include "engine/core/application.h"
#include "engine/core/time.h"
#include "engine/imgui/dev_gui.h"
#include "engine/input/input.h"
#include "engine/render/texture2d.h"
#include "engine/scene/game_object.h"

namespace corva::Core::Corva {
namespace {

using engine::DevGui;

// The console is drawn anew in each frame's pass and DevGui records what was drawn. A scripted
// click is aimed at a control of the last recorded pass and handled in the next one, so the tests
// click, run a frame and then look the controls up again. A second frame is needed where a text is
// made before the click of its own pass is handled.
class DebugConsoleTest : public corva::testing::CoreTest {
  protected:
    void SetUp() override {
        CoreTest::SetUp();
        // Debug keeps its state in static members, so it is cleared before the instance is made;
        // otherwise lines, counters and panel flags of an earlier test would carry over.
        Debug::_ResetState();
        Debug::GetInstance();
        Debug::bDebug = true;
        Frames(1);  // the console is added and draws its "Debug" button
    }
    // Clicks the control of that text in the last pass, then runs a frame.
    void Click(std::string_view text) {
        // A failed ASSERT leaves this helper but not the calling test: the frame is skipped and
        // the test goes on.
        ASSERT_TRUE(DevGui::ClickControl(text)) << "not drawn: " << text;
        Frames(1);
    }
    void OpenPanel() {
        // The label is written one letter per line, and the line breaks are part of the text that
        // is matched.
        Click("D\ne\nb\nu\ng");
        Frames(1);  // the monitor, created by the open panel, draws from this pass on
    }
    std::vector<std::string> TextsOf(DevGui::Kind kind) const {
        std::vector<std::string> out;
        for (const DevGui::Control& c : DevGui::drawn())
            if (c.kind == kind) out.push_back(c.text);
        return out;
    }
    // The caption carries changing counters, so it is found by its "Console" prefix; an empty
    // result means that no such button was drawn.
    static std::string Caption() {
        for (const DevGui::Control& c : DevGui::drawn())
            if (c.kind == DevGui::Kind::Button && c.text.starts_with("Console")) return c.text;
        return "";
    }
};

TEST_F(DebugConsoleTest, TheDebugButtonOpensThePanelAndTheMonitorFollowsIt) {
    const DevGui::Control* button = DevGui::Find("D\ne\nb\nu\ng");
    ASSERT_NE(button, nullptr);
    // GUI coordinates grow downwards, so the button starts 170 above the bottom edge, at y 550 on
    // a screen 720 high.
    EXPECT_EQ(button->rect.y, static_cast<float>(engine::Screen::height) - 170);
    EXPECT_EQ(button->rect.width, 45);
    EXPECT_EQ(Caption(), "") << "closed: the button alone";
    EXPECT_EQ(SystemMonitor::mInstance.get(), nullptr);

    OpenPanel();
    SystemMonitor* monitor = SystemMonitor::mInstance.get();
    ASSERT_NE(monitor, nullptr);
    EXPECT_EQ(monitor->gameObject()->name(), "SystemMonitor");
    EXPECT_TRUE(monitor->enabled());
    EXPECT_EQ(DevGui::skin(), "myGUISkin");
    EXPECT_NE(DevGui::Find("On"), nullptr);
    EXPECT_EQ(Caption(), "Console");

    Click("D\ne\nb\nu\ng");
    EXPECT_FALSE(monitor->enabled()) << "closing the panel disables the monitor";
    // The click's own frame disabled the monitor; one more pass has to be drawn before its "On"
    // button is gone.
    Frames(1);
    EXPECT_EQ(DevGui::Find("On"), nullptr);
    // Debugging off: the console goes, button included; the panel state survives.
    Click("D\ne\nb\nu\ng");
    Debug::bDebug = false;
    Frames(2);
    EXPECT_EQ(DevGui::Find("D\ne\nb\nu\ng"), nullptr);
    EXPECT_TRUE(Debug::bShowGUI);
}

TEST_F(DebugConsoleTest, TheCaptionCountsUnseenLinesAndErrorsUntilTheListIsShown) {
    // Error has to be among these bits, or LogError would add no line and leave the panel closed.
    // ShowLog passes whatever is set here.
    Debug::logOpen = LogOpen::Log | LogOpen::Warning | LogOpen::Error;
    for (int i = 0; i < 3; ++i) Debug::ShowLog("line " + std::to_string(i));
    Debug::LogError("[系统] broken");
    EXPECT_TRUE(Debug::bShowGUI) << "an error while the list is hidden opens the panel";
    Frames(2);
    // The first number counts all four unseen lines, the error among them; the second counts the
    // error alone.
    EXPECT_EQ(Caption(), "Console (4) (1)");
    Click("Console (4) (1)");
    EXPECT_TRUE(Debug::isShowConsole);
    Frames(1);  // the caption of a pass is made before its clicks
    EXPECT_EQ(Caption(), "Console") << "counters reset while the list is shown";
    Debug::ShowLog("seen");
    Frames(1);
    EXPECT_EQ(Caption(), "Console");
}

TEST_F(DebugConsoleTest, TheOutputSwitchStopsBufferingAndTheSlowRowDrivesTheTimeScale) {
    OpenPanel();
    ASSERT_NE(DevGui::Find("output(True)"), nullptr);
    Click("output(True)");
    EXPECT_FALSE(Debug::isConsoleAuto);
    Debug::ShowLog("dropped");
    // The buffer exists but stays empty; a null mLines is the state after quitting.
    EXPECT_TRUE(Debug::mLines->empty());
    // The button's text was made before the click was handled, so the new one shows a pass later.
    Frames(1);
    EXPECT_NE(DevGui::Find("output(False)"), nullptr);

    EXPECT_EQ(DevGui::FindId("TimeScale"), nullptr) << "the row is hidden until asked for";
    Click("慢动作");
    // No extra frame is needed here: the pass that handles the click already draws the slider.
    const DevGui::Control* slider = DevGui::FindId("TimeScale");
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->rect.width, 500);
    DevGui::Slide("TimeScale", 0.25f);
    Frames(1);
    EXPECT_FLOAT_EQ(engine::Time::timeScale, 0.25f);
    EXPECT_NE(DevGui::Find("TimeScale：0.25"), nullptr);
    EXPECT_EQ(DevGui::Find("TimeScale：0.25")->style.fontSize, 20);
    // 7 lies past the slider's end and is cut to 2 before it reaches the engine's time scale.
    DevGui::Slide("TimeScale", 7);
    Frames(1);
    EXPECT_FLOAT_EQ(engine::Time::timeScale, 2.0f) << "the slider ends at 2";
}

TEST_F(DebugConsoleTest, TheTextureBrowserWrapsAroundAndShowsSizesAndTheTotal) {
    std::vector<engine::Texture2D*> textures;
    // Nine textures of 16x16 take 1 KB each at four bytes a pixel; the fourth is 1024 wide. The
    // counts of 10 below hold as long as no other texture is alive.
    for (int i = 0; i < 10; ++i) {
        auto* t = engine::NewAsset<engine::Texture2D>(i == 3 ? 1024 : 16, 16);
        t->SetName("tex" + std::to_string(i));
        textures.push_back(t);
    }
    OpenPanel();
    Click("used tex");
    auto* ui = Debug::debugUI.get();
    ASSERT_NE(ui, nullptr);
    EXPECT_TRUE(ui->bShowTex);
    // The index runs from 0 to the count, so ten textures give eleven positions: 0 for none, then
    // n for the nth texture.
    EXPECT_EQ(ui->iShowIndex, 0);
    EXPECT_EQ(TextsOf(DevGui::Kind::Texture).size(), 0u) << "index 0 shows none";
    Click("<<");
    EXPECT_EQ(ui->iShowIndex, 10) << "below 0 wraps to the count";
    Click(">>");
    EXPECT_EQ(ui->iShowIndex, 0) << "above the count wraps to 0";
    // Four steps from 0 reach position 4, which is textures[3] because positions start at 1.
    for (int i = 0; i < 4; ++i) Click(">>");
    Frames(1);
    // 1024 x 16 x 4 bytes = 0.0625 MB; the total: nine of 1 KB and that one.
    const std::string label = "(4/10)tex size: 0.0625 MB ,name: tex3(1024x16)";
    EXPECT_NE(DevGui::Find(label), nullptr) << "drawn: " << TextsOf(DevGui::Kind::Label).size();
    ASSERT_EQ(TextsOf(DevGui::Kind::Texture), std::vector<std::string>{"tex3"});
    const DevGui::Control* pic = DevGui::Find("tex3");
    EXPECT_EQ(pic->rect.x, 100);
    EXPECT_EQ(pic->rect.width, 1024);
    // 9 x 1024 + 65536 = 74752 bytes, which is about 0.071 MB and prints as 0.07.
    EXPECT_NE(DevGui::Find("Run time All Texture Memory: 0.07M"), nullptr);

    // Over 1 MB the entry is shown in red.
    textures[3]->Resize(1024, 512);
    Frames(1);
    // 1024 x 512 x 4 bytes is exactly 2 MB. The colour tag closes after the name, so the
    // dimensions in brackets stay outside it.
    EXPECT_NE(
        DevGui::Find("<color=#ff0000ff>(4/10)tex size: 2.0000 MB ,name: tex3</color>(1024x512)"),
        nullptr);
    // A destroyed texture leaves the list.
    engine::DestroyAsset(textures[0]);
    Frames(1);
    // The position stays at 4 while the list shrinks to nine: with tex0 gone, the fourth entry is
    // tex4. Its 1024 bytes are 0.00098 MB, printed as 0.0010.
    EXPECT_NE(DevGui::Find("(4/9)tex size: 0.0010 MB ,name: tex4(16x16)"), nullptr);
}

// SplitLine cuts after 2500 characters, not bytes, and the pieces joined together must give back
// the text unchanged.
TEST_F(DebugConsoleTest, LongLinesAreDrawnInPiecesThatNeverSplitACharacter) {
    struct Case {
        std::string text;
        std::vector<size_t> pieceChars;
    };
    const std::string han = "日";  // three bytes
    std::string mixed;
    // 2499 single-byte letters and the first three-byte character make 2500 characters in 2502
    // bytes, so the second one gets a piece of its own. A cut at 2500 bytes would fall inside the
    // first.
    for (int i = 0; i < 2499; ++i) mixed += 'a';
    mixed += han + han;
    // Exactly 2500 characters leave no empty piece behind, while an empty text still gives one
    // piece of length 0.
    const std::vector<Case> cases = {
        {std::string(6000, 'x'), {2500, 2500, 1000}},
        {std::string(2500, 'x'), {2500}},
        {"", {0}},
        {mixed, {2500, 1}},
    };
    for (const Case& c : cases) {
        const auto pieces = DebugUI::SplitLine(c.text);
        ASSERT_EQ(pieces.size(), c.pieceChars.size()) << c.text.size();
        std::string joined;
        for (size_t i = 0; i < pieces.size(); ++i) {
            size_t chars = 0;
            // UTF-8 continuation bytes have the top bits 10, so counting the other bytes counts
            // the characters.
            for (unsigned char b : pieces[i]) chars += (b & 0xC0) != 0x80;
            EXPECT_EQ(chars, c.pieceChars[i]);
            joined += pieces[i];
        }
        EXPECT_EQ(joined, c.text);
    }
    EXPECT_EQ(DebugUI::SplitLine(mixed)[1], han);
}

TEST_F(DebugConsoleTest, TheListDrawsEveryLineInItsColourAndTheHandleResizesIt) {
    Debug::logOpen = LogOpen::Log | LogOpen::Warning;
    Debug::ShowLog("plain");
    Debug::LogWarning("careful");
    Debug::ShowLog(std::string(6000, 'x'));
    Debug::isShowConsole = true;
    OpenPanel();
    const DevGui::Control* list = DevGui::FindId("ConsoleList");
    ASSERT_NE(list, nullptr);
    // The list is xPos plus 60 wide, 460 at the start; its height is 300 less 95, which is 205.
    EXPECT_EQ(list->rect.width, 400 + 60);
    EXPECT_EQ(list->rect.height, 300 - (155 - 60));
    std::vector<const DevGui::Control*> lines;
    for (const DevGui::Control& c : DevGui::drawn())
        if (c.depth == 1) lines.push_back(&c);
    // Depth 1 marks what is drawn inside the list: one control for each of the two short lines and
    // three for the long one.
    ASSERT_EQ(lines.size(), 2u + 3u);
    EXPECT_TRUE(lines[0]->text.ends_with("plain"));
    EXPECT_EQ(lines[0]->style.textColor.g, 1.0f);
    EXPECT_EQ(lines[1]->style.textColor.b, 0.015686275f) << "warnings in yellow";
    EXPECT_EQ(lines[0]->kind, DevGui::Kind::Label);
    // The buffered line has its time in front: the last piece holds what is past 5000.
    EXPECT_EQ(lines[4]->text.size(), Debug::mLines->back().logText.size() - 5000);

    // Windows users can select the text: fields instead of labels.
    engine::Application::platform = engine::RuntimePlatform::WindowsPlayer;
    Frames(1);
    EXPECT_EQ(DevGui::FindId("ConsoleLine")->kind, DevGui::Kind::TextField);
    engine::Application::platform = engine::RuntimePlatform::LinuxPlayer;

    // Holding the handle resizes to the pointer; releasing ends it.
    auto* ui = Debug::debugUI.get();
    engine::InputFrame hold;
    hold.mouseButtons = 1;
    // Input positions are measured from the bottom and GUI positions from the top, so this pointer
    // lies at y 500 for the console.
    hold.mousePosition = {700, static_cast<float>(engine::Screen::height) - 500};
    engine::Input::ScriptNextFrame(hold);
    // Both halves are needed: the handle reports being held in the pass, and the scripted mouse
    // button is down in the same frame.
    DevGui::Hold("拉", true);
    Frames(1);
    DevGui::Hold("拉", false);
    EXPECT_TRUE(ui->bScale);
    // The 60 is taken off the pointer position: 700 gives 640 and 500 gives 440. The list's width
    // adds it again.
    EXPECT_EQ(ui->xPos, 700 - 60);
    EXPECT_EQ(ui->yPos, 500 - 60);
    const DevGui::Control* box = DevGui::Find("拉伸中...");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->rect.width, 640 + 60);
    EXPECT_EQ(DevGui::FindId("ConsoleList"), nullptr) << "the box stands in for the list";
    // Nothing is scripted for this frame, so the mouse button reads as up; resizing ends and the
    // list is back in the same pass.
    Frames(1);  // the button comes up
    EXPECT_FALSE(ui->bScale);
    EXPECT_EQ(DevGui::FindId("ConsoleList")->rect.width, 640 + 60);
}

TEST_F(DebugConsoleTest, TheFactsViewHidesTheConsoleRowsAndMovesTheLayoutDown) {
    Debug::isShowConsole = true;
    OpenPanel();
    // Kept from before the facts view is opened, to show below that closing it puts the list back
    // at the same height.
    const float listY = DevGui::FindId("ConsoleList")->rect.y;
    EXPECT_EQ(DevGui::Find("Console")->rect.y, 50);
    Click("On");
    EXPECT_TRUE(SystemMonitor::mInstance->isShowSys);
    Frames(1);
    EXPECT_NE(DevGui::Find("Off"), nullptr);
    EXPECT_EQ(Caption(), "") << "the top row is hidden";
    EXPECT_EQ(DevGui::FindId("ConsoleList"), nullptr);
    const DevGui::Control* facts = DevGui::FindId("SystemFactsText");
    ASSERT_NE(facts, nullptr);
    EXPECT_TRUE(facts->text.starts_with("分辨率:<color=#00ffffff>1280x720</color>,内存:"));
    EXPECT_NE(facts->text.find("type:<color=#96aa2a>Desktop</color>,"), std::string::npos);
    EXPECT_EQ(DevGui::FindId("SystemFps")->text,
              "FPS:<color=#00ffffff>0.00</color>(<color=#ff0000ff>0.00</color>)");
    EXPECT_EQ(DevGui::FindId("SystemFps")->style.fontSize, 20);
    Click("Off");
    Frames(1);
    ASSERT_NE(DevGui::FindId("ConsoleList"), nullptr);
    EXPECT_EQ(DevGui::FindId("ConsoleList")->rect.y, listY);
    EXPECT_EQ(listY, 50 + 50) << "below the top row";
}

TEST_F(DebugConsoleTest, CornerGesturesFollowTheFirstTouchThatBeganThisFrame) {
    Debug* d = Debug::mInstance.get();
    const float w = static_cast<float>(engine::Screen::width);
    const float h = static_cast<float>(engine::Screen::height);
    // The touch is filed under the next frame number because Frames advances before the touches
    // are read; it is there for that one frame.
    auto touch = [&](engine::Vector2 p, engine::TouchPhase phase) {
        engine::Touch t;
        t.position = p;
        t.phase = phase;
        engine::Input::AddTouch(engine::Input::CurrentFrameNumber() + 1, t);
        Frames(1);
    };
    touch({10, h - 10}, engine::TouchPhase::Began);  // upper left
    EXPECT_EQ(d->mOpenDebugNum, 1);
    // The position is the correct next corner, so it is the phase alone that keeps the count at 1.
    touch({w - 10, h - 10}, engine::TouchPhase::Moved);  // not a new touch: no step
    EXPECT_EQ(d->mOpenDebugNum, 1);
    touch({w - 10, h - 10}, engine::TouchPhase::Began);  // upper right
    EXPECT_EQ(d->mOpenDebugNum, 2);
    touch({w - 10, 10}, engine::TouchPhase::Began);  // lower right instead of lower left
    EXPECT_EQ(d->mOpenDebugNum, 0);
}

}  // namespace
}  // namespace corva::Core::Corva
