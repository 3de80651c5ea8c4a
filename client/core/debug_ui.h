#pragma once
// The on-screen console on "_Debug": a vertical "Debug" button that opens a panel with the
// buffered log lines of the diagnostics sink, the switch for buffering new lines, a
// time-scale slider and a browser of the loaded textures. The diagnostics component adds it
// and enables it while debugging is on. Drawn with the immediate-mode controls; not visible
// to the scripts.

#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/component.h"

namespace corva::Core::Corva {

class DebugUI : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "DebugUI";
    std::string_view TypeName() const override { return kTypeName; }
    // Not visible to the scripts; nothing stored.
    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
    }

    // Longest piece of a log line drawn as one element, in characters.
    static constexpr int MAXLENGTH = 2500;

    // The time-scale row, below what was drawn last.
    static void ShowSlowAction();
    // A line cut into pieces of at most MAXLENGTH characters, never inside a character.
    static std::vector<std::string_view> SplitLine(std::string_view text);

    void OnEnable() override;
    void OnDisable() override;
    void OnGUI();

    bool IsSlow = false;
    bool bScale = false;
    int xPos = 400, yPos = 300;
    int wValue = 60, hValue = 60;
    int consoleButtonWidth = 120, ConsoleButtonHeight = 50;
    int scrollButtonWidth = 60;
    int scrollButoonHeight = 60;
    bool bShowTex = false;
    int iShowIndex = 0;
    std::string myGuiSkin;  // the skin's name once loaded

  private:
    void DrawTextures();
    void DrawLines(float h);
    // Where the next row of the layout starts.
    static inline float sLayoutY = 0;
};

}  // namespace corva::Core::Corva
