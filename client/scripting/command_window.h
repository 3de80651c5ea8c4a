#pragma once
// The developer command window: a tab of the in-game debugger with buttons that send fixed
// developer commands to the scripts, switches for three client settings, a free command line
// and a Lua chunk runner. Compiled into developer builds only (CORVA_DEVELOPER_TOOLS): the
// scripts can switch the debugger on, so a switch alone would ship a Lua runner to players.

#include <string>
#include <string_view>

#include "engine/math/vector.h"

namespace corva {

class DebuggerWindow;

class CommandWindow {
  public:
    static constexpr std::string_view kTabPath = "GM命令";

    // Registers the tab on the window; the tab keeps this window alive.
    static void RegisterOn(DebuggerWindow& window);

    // Hands a developer command to the scripts' "GMModel.ReqGmAction".
    static void SendGm(std::string_view text);
    static void OpenGMUI();
    static void OpenGMHelp();

    void OnRegister();
    void OnEnter();
    void OnDraw();

    // The command sent by the "常用道具" button.
    static std::string CommonItemsCommand();

    float widthOption = 100;
    float heightOption = 50;
    std::string gmValue;
    std::string LuaCode =
        "local msg = {}\nmsg.isOpen = true\nNetwork.SendMessage(\"ReqAllianceBossInfo\", msg)";
    engine::Vector2 gmScrollPos{};
    int gmFondSize = 0;
    std::string helpText;  // the scripts' last help text

  private:
    void DrawCommands(float& y);
    void DrawSettings(float& y);
};

}  // namespace corva
