/*
 * Draws the console with immediate-mode controls: while the component is enabled its drawer runs
 * OnGUI, which draws the controls and acts on clicks in the same pass. Panel state, line buffer
 * and unseen counts are static fields of Debug, so the sink and this component work on the same
 * data. Rows are stacked by sLayoutY, which OnGUI restarts for an open panel and DrawLines and
 * ShowSlowAction push down, so the order of the calls decides the layout. Buffered lines pass
 * through SplitLine before they are drawn.
 */
#include "client/core/debug_ui.h"

#include <cstdio>
#include <exception>

#include "client/core/debug.h"
#include "client/core/system_monitor.h"
#include "engine/assets/live_assets.h"
#include "engine/core/application.h"
#include "engine/core/time.h"
#include "engine/imgui/dev_gui.h"
#include "engine/input/input.h"
#include "engine/render/texture2d.h"

namespace corva::Core::Corva {

namespace {

using engine::DevGui;

constexpr std::string_view kSkin = "myGUISkin";

// Rich text has to stay on: DrawTextures marks large textures with a colour tag inside the label's
// text.
DevGui::Style ListStyle(engine::Color color = engine::Color::white(), int fontSize = 14) {
    DevGui::Style s;
    s.box = true;
    s.richText = true;
    s.fontSize = fontSize;
    s.alignment = DevGui::Anchor::MiddleLeft;
    s.textColor = color;
    return s;
}

engine::Color LineColor(LOG_TYPE kind) {
    switch (kind) {
        case LOG_TYPE::LT_ERROR:
            return {1.0f, 0.1f, 0.2f, 1.0f};
        case LOG_TYPE::LT_WARN:
            return {1.0f, 0.92156863f, 0.015686275f, 1.0f};
        default:
            return engine::Color::white();
    }
}

std::string Fixed(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// The texture's size in memory: its pixel store.
double MegaBytes(const engine::Texture2D& t) {
    return static_cast<double>(t.pixels().size()) / 1024.0 / 1024.0;
}

bool SelectableText() {
    using engine::RuntimePlatform;
    const auto p = engine::Application::platform;
    return p == RuntimePlatform::WindowsEditor || p == RuntimePlatform::WindowsPlayer;
}

}  // namespace

// Counts characters, not bytes, and cuts only when another character follows a full piece: 6000
// characters give 2500, 2500 and 1000, while exactly 2500 stay whole. An empty text yields one
// empty piece, so a blank line still takes a row. The pieces are views into the caller's text and
// must not outlive it.
std::vector<std::string_view> DebugUI::SplitLine(std::string_view text) {
    std::vector<std::string_view> pieces;
    size_t start = 0, i = 0;
    int count = 0;
    while (i < text.size()) {
        if (count == MAXLENGTH) {
            pieces.push_back(text.substr(start, i - start));
            start = i;
            count = 0;
        }
        // Step over one character: its lead byte and any continuation bytes.
        ++i;
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
        ++count;
    }
    if (start < text.size() || pieces.empty()) pieces.push_back(text.substr(start));
    return pieces;
}

// The drawer holds a bare pointer to this component, so OnDisable has to remove it under the same
// key before the component goes away.
void DebugUI::OnEnable() {
    DevGui::AddDrawer(this, [this] { OnGUI(); });
}

void DebugUI::OnDisable() {
    DevGui::RemoveDrawer(this);
}

void DebugUI::ShowSlowAction() {
    sLayoutY += 5;
    // The slider's result is written straight back, so a drag changes the running game's time
    // scale at once, within 0 to 2.
    engine::Time::timeScale = DevGui::HorizontalSlider({0, sLayoutY, 500, 30},
                                                       engine::Time::timeScale, 0, 2, "TimeScale");
    DevGui::Label({500, sLayoutY, 400, 30}, "TimeScale：" + Fixed(engine::Time::timeScale, 2),
                  ListStyle(engine::Color::white(), 20));
    sLayoutY += 30;
}

void DebugUI::OnGUI() {
    const float screenH = static_cast<float>(engine::Screen::height);
    if (DevGui::Button({0, screenH - 170, 45, 100}, "D\ne\nb\nu\ng"))
        Debug::bShowGUI = !Debug::bShowGUI;
    // The monitor follows the panel. With the panel closed, an existing one is switched off but
    // none is created; Instance() is asked for one once the panel is open.
    SystemMonitor* monitor = SystemMonitor::mInstance.get();
    if (!Debug::bShowGUI) {
        if (monitor) monitor->SetEnabled(false);
        return;
    }
    if (!monitor) monitor = SystemMonitor::Instance();
    if (!monitor->enabled()) monitor->SetEnabled(true);
    if (myGuiSkin.empty()) myGuiSkin = kSkin;
    DevGui::SetSkin(myGuiSkin);

    // With the list on screen, new lines count as seen, so both counts are cleared before the
    // caption is built from them.
    if (Debug::isShowConsole) Debug::unSee = Debug::unSeeError = 0;
    std::string caption = "Console";
    if (Debug::unSee >= 1) caption += " (" + std::to_string(Debug::unSee) + ")";
    if (Debug::unSeeError > 0) caption += " (" + std::to_string(Debug::unSeeError) + ")";

    const bool facts = monitor->isShowSys;
    sLayoutY = facts ? 160.0f : 50.0f;
    // Height taken off yPos to size the list. With the default fields it is 155 - 60 = 95, so the
    // list is 300 - 95 = 205 high; starting at 100, below the button row, it ends at 305.
    const float h = facts ? static_cast<float>(scrollButtonWidth + 155)
                          : static_cast<float>(155 - scrollButoonHeight);
    if (facts) return;  // the facts view covers the rest

    const float bw = static_cast<float>(consoleButtonWidth);
    const float bh = static_cast<float>(ConsoleButtonHeight);
    if (DevGui::Button({0, sLayoutY, bw, bh}, caption))
        Debug::isShowConsole = !Debug::isShowConsole;
    const std::string output =
        std::string("output(") + (Debug::isConsoleAuto ? "True" : "False") + ")";
    if (DevGui::Button({bw, sLayoutY, bw, bh}, output))
        Debug::isConsoleAuto = !Debug::isConsoleAuto;
    if (DevGui::Button({2 * bw, sLayoutY, bw, bh}, "慢动作")) IsSlow = !IsSlow;
    if (DevGui::Button({3 * bw, sLayoutY, bw, bh}, "used tex")) {
        bShowTex = !bShowTex;
        // 0 selects no texture, so reopening the browser starts with just the total and the paging
        // buttons.
        iShowIndex = 0;
    }
    sLayoutY += bh;

    if (bShowTex) DrawTextures();
    if (Debug::isShowConsole) {
        // A press on the handle latches bScale until the mouse button is released, so the drag
        // goes on when the pointer slips off the handle.
        if (DevGui::RepeatButton({static_cast<float>(xPos), static_cast<float>(yPos),
                                  static_cast<float>(wValue), static_cast<float>(hValue)},
                                 "拉"))
            bScale = true;
        if (engine::Input::GetMouseButtonUp(0)) bScale = false;
        if (bScale) {
            const engine::Vector2 m = engine::Input::mousePosition();
            xPos = static_cast<int>(m.x) - wValue;
            // Mouse y grows upwards and layout y downwards, hence the flip. Subtracting the
            // handle's size keeps its lower right corner at the pointer: on a screen 720 high, a
            // mouse at (500, 200) gives xPos 440 and yPos 460.
            yPos = static_cast<int>(screenH - m.y) - hValue;
            DevGui::Box({0, sLayoutY, static_cast<float>(xPos + scrollButtonWidth), yPos - h},
                        "拉伸中...");
            if (IsSlow) ShowSlowAction();
            return;
        }
        DrawLines(h);
    }
    if (IsSlow) ShowSlowAction();
}

void DebugUI::DrawTextures() {
    std::vector<engine::Texture2D*> textures;
    for (engine::Asset* a : engine::LiveAssets())
        if (auto* t = dynamic_cast<engine::Texture2D*>(a)) textures.push_back(t);
    const int count = static_cast<int>(textures.size());
    // The index runs from 0 (none) to count and wraps at both ends: with 3 textures, "<<" at 0
    // goes to 3 and ">>" at 3 goes to 0. The step sits behind &&, so it happens only on a click.
    if (DevGui::Button({500, 50, 50, 50}, "<<") && --iShowIndex < 0) iShowIndex = count;
    if (DevGui::Button({565, 50, 50, 50}, ">>") && ++iShowIndex > count) iShowIndex = 0;
    double total = 0;
    for (int i = 0; i < count; ++i) {
        const engine::Texture2D& t = *textures[static_cast<size_t>(i)];
        const double mb = MegaBytes(t);
        total += mb;
        // Skips drawing after the size has been added, so the total covers all textures and not
        // just the selected one.
        if (i + 1 != iShowIndex) continue;
        std::string text = "(" + std::to_string(i + 1) + "/" + std::to_string(count) +
                           ")tex size: " + Fixed(mb, 4) + " MB ,name: " + t.name();
        if (mb > 1) text = "<color=#ff0000ff>" + text + "</color>";
        text += "(" + std::to_string(t.width()) + "x" + std::to_string(t.height()) + ")";
        DevGui::Label({100, 110, 1150, 30}, text, ListStyle());
        DevGui::DrawTexture(
            {100, 160, static_cast<float>(t.width()), static_cast<float>(t.height())}, t.name());
    }
    DevGui::Label({640, 60, 600, 30}, "Run time All Texture Memory: " + Fixed(total, 2) + "M",
                  ListStyle());
}

void DebugUI::DrawLines(float h) {
    const float width = static_cast<float>(xPos + scrollButtonWidth);
    const float height = static_cast<float>(yPos) - h;
    // The position is kept in Debug because the view returns the new one on each pass and needs it
    // back on the next.
    Debug::scrollPosition =
        DevGui::BeginScrollView({0, sLayoutY, width, height}, Debug::scrollPosition, "ConsoleList");
    float y = 0;
    const bool selectable = SelectableText();
    for (const stLog& line : *Debug::mLines) {
        try {
            const DevGui::Style style = ListStyle(LineColor(line.logType));
            for (std::string_view piece : SplitLine(line.logText)) {
                // Selectable where a desktop user copies from it; edits are dropped.
                if (selectable)
                    (void)DevGui::TextField({0, y, width, 30}, piece, "ConsoleLine", style);
                else
                    DevGui::Label({0, y, width, 30}, piece, style);
                // Advances per piece rather than per line, so a line cut in three takes 90 units
                // and the next starts below it.
                y += 30;
            }
        } catch (const std::exception&) {
            // One bad line must not hide the rest.
        }
    }
    DevGui::EndScrollView();
    sLayoutY += height;
}

}  // namespace corva::Core::Corva
