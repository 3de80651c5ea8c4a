/*
 * Draws a debugger tab that turns clicks and typed text into calls to Lua functions, changes to
 * client settings and runs of Lua chunks. RegisterOn creates the window, loads the stored
 * skip-tutorial setting and hands the debugger one callback for entering the tab and one for
 * drawing it. A draw pass runs from top to bottom with one y coordinate, which DrawCommands and
 * DrawSettings take by reference and move past what they drew. Typed text, scroll position and
 * help text stay in the window's fields between passes.
 */
#include "client/scripting/command_window.h"

// Developer builds only (see the header).
#ifdef CORVA_DEVELOPER_TOOLS

#include <array>
#include <exception>
#include <memory>
#include <utility>

#include "client/core/game_client.h"
#include "client/scripting/debugger_window.h"
#include "client/scripting/lua_client.h"
#include "client/scripting/lua_helper.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/imgui/dev_gui.h"

namespace corva {

namespace {

using engine::DevGui;

constexpr std::string_view kSkipKey = "skipTutorial";
constexpr std::string_view kCloseKey = "closeTutorial";

struct Command {
    std::string_view caption;
    std::vector<std::string> texts;
};

// Gives 15 command texts: "#7 1001 10000" to "#7 1005 10000", then the same for 2001 to 2005 and
// 3001 to 3005.
std::vector<std::string> TroopCommands() {
    std::vector<std::string> out;
    for (int kind : {1000, 2000, 3000})
        for (int i = 1; i <= 5; ++i) out.push_back("#7 " + std::to_string(kind + i) + " 10000");
    return out;
}

const std::vector<std::vector<Command>>& CommandRows() {
    static const std::vector<std::vector<Command>> rows = {
        {{"获得资源", {"#3 100000 100000 100000 100000"}},
         {"获得宝石", {"#2 100000"}},
         {"获得联盟资源", {"#29 100000"}},
         {"常用道具", {CommandWindow::CommonItemsCommand()}},
         {"获得彩钻", {"#1 1100001 10000"}}},
        {{"市政厅满级", {"#112 1 30"}},
         {"解锁怪物等级", {"#33 25"}},
         {"减少资源", {"#3 -100000 -100000 -100000 -100000"}},
         {"增加兵力", TroopCommands()}},
        {{"战斗buff", {"#34 999991"}}},
    };
    return rows;
}

// A setting toggle: the client setting is the state shown; a change is written back and,
// for the two stored ones, put in the settings store.
struct SettingToggle {
    std::string_view caption;
    bool (IGameSetting::*get)() const;
    void (IGameSetting::*set)(bool);
    std::string_view key;  // empty: not stored
};

constexpr std::array<SettingToggle, 3> kToggles{{
    {"跳过引导", &IGameSetting::SkipTutorial, &IGameSetting::SetSkipTutorial, kSkipKey},
    {"关闭引导", &IGameSetting::CloseTutorial, &IGameSetting::SetCloseTutorial, kCloseKey},
    {"关闭客户端屏蔽字检测",
     &IGameSetting::DisableInllegalWordsCheck,
     &IGameSetting::SetDisableInllegalWordsCheck,
     {}},
}};

DevGui::Style RichLabel() {
    DevGui::Style s;
    s.richText = true;
    s.alignment = DevGui::Anchor::MiddleLeft;
    return s;
}

}  // namespace

// Builds one single command holding 51 ids, each followed by 999: the 18 listed first, then the
// ranges and short lists in the order they are added. The text runs from "#1 3785011 999 3785012
// 999" to "540003 999".
std::string CommandWindow::CommonItemsCommand() {
    std::vector<int> ids = {3785011, 3785012, 3785013, 3785014, 250001, 250002,
                            270001,  270002,  270003,  340001,  340002, 340003,
                            340004,  340005,  20001,   30001,   40001,  50001};
    for (int id = 3785001; id <= 3785008; ++id) ids.push_back(id);
    for (int id = 3784001; id <= 3784008; ++id) ids.push_back(id);
    for (int id : {3783001, 3783002, 3783003, 3782001, 3782002}) ids.push_back(id);
    for (int id = 400001; id <= 400004; ++id) ids.push_back(id);
    for (int id = 410001; id <= 410004; ++id) ids.push_back(id);
    for (int id : {420001, 540001, 540002, 540003}) ids.push_back(id);
    std::string text = "#1";
    for (int id : ids) text += " " + std::to_string(id) + " 999";
    return text;
}

void CommandWindow::RegisterOn(DebuggerWindow& window) {
    // Both callbacks hold a copy of this shared pointer, so the window lives until the debugger
    // drops the tab, as DebuggerWindow::OnDestroy does by clearing its list.
    auto self = std::make_shared<CommandWindow>();
    self->OnRegister();
    window.RegisterTab(
        std::string(kTabPath), [self] { self->OnEnter(); }, [self] { self->OnDraw(); });
}

void CommandWindow::SendGm(std::string_view text) {
    LuaHelper::CallLuaFunction("GMModel.ReqGmAction", std::string(text));
}

void CommandWindow::OpenGMUI() {
    LuaHelper::CallLuaFunction("GMModel.OpenGMUI", std::string());
}

void CommandWindow::OpenGMHelp() {
    LuaHelper::CallLuaFunction("GMModel.ReqGmHelp", std::string());
}

void CommandWindow::OnRegister() {
    // Only a stored 1 counts as on; a missing key reads as 0 and switches the option off. Without
    // a client setting nothing is loaded.
    if (IGameSetting* setting = GameClient::Setting())
        setting->SetSkipTutorial(engine::Prefs::GetInt(kSkipKey, 0) == 1);
}

void CommandWindow::OnEnter() {
    OpenGMUI();
}

void CommandWindow::DrawCommands(float& y) {
    for (const auto& row : CommandRows()) {
        float x = 0;
        for (const Command& command : row) {
            // A button may hold several texts, and each goes out as its own command in list order:
            // one click on the TroopCommands button sends 15.
            if (DevGui::Button({x, y, widthOption, heightOption}, command.caption))
                for (const std::string& text : command.texts) SendGm(text);
            x += widthOption + 10;
        }
        y += heightOption + 10;
    }
}

void CommandWindow::DrawSettings(float& y) {
    IGameSetting* setting = GameClient::Setting();
    bool changed = false;
    float x = 0;
    for (const SettingToggle& t : kToggles) {
        // Without a client setting the switches are drawn as off, and clicks on them change
        // nothing.
        const bool shown = setting ? (setting->*t.get)() : false;
        const bool now = DevGui::Toggle({x, y, 90, 30}, shown, t.caption);
        x += 90;
        if (now == shown || !setting) continue;
        (setting->*t.set)(now);
        if (!t.key.empty()) engine::Prefs::SetInt(t.key, now ? 1 : 0);
        changed = true;
    }
    // Saved when a switch changes: a draw happens several times a frame.
    if (changed) engine::Prefs::Save();
    y += 30;
}

void CommandWindow::OnDraw() {
    // Starts at 50 to stay clear of the tab buttons, which are 40 high. With the default sizes the
    // commands begin at 80, the switches at 260, the command line's label at 290, the Lua label at
    // 420 and the help at 650.
    float y = 50;
    DevGui::Label({0, y, 400, 30}, "<b>GM命令配置</b>", RichLabel());
    y += 30;
    DrawCommands(y);
    DrawSettings(y);

    DevGui::Label({0, y, 400, 30}, "GM指令");
    y += 30;
    // The edited text comes back as the return value and has to be stored, or the next pass would
    // draw the old text again.
    gmValue = DevGui::TextField({0, y, 400, 100}, gmValue, "gmValue");
    if (DevGui::Button({400, y, 100, 100}, "确定")) SendGm(gmValue);
    if (DevGui::Button({500, y, 100, 100}, "指令帮助")) OpenGMHelp();
    y += 100;

    DevGui::Label({0, y, 400, 30}, "LuaCode:");
    y += 30;
    LuaCode = DevGui::TextArea({0, y, 600, 150}, LuaCode, "LuaCode");
    y += 150;
    if (DevGui::Button({0, y, widthOption, heightOption}, "执行")) {
        if (lua::State* vm = LuaClient::GetMainState()) {
            const lua::Result r = vm->DoString(LuaCode, "chunk");
            if (!r) engine::Log::Error(r.Text());
        } else {
            engine::Log::Error("Can not find luaState run！！");
        }
    }
    y += heightOption;

    DevGui::Style help;
    help.stretchHeight = true;
    help.fontSize = gmFondSize;
    gmScrollPos = DevGui::BeginScrollView({0, y, 600, 200}, gmScrollPos, "gmHelp");
    // A failure in the script call is caught here so that EndScrollView below still closes the
    // view opened above.
    try {
        const auto text =
            LuaHelper::InvokeLuaFunction<std::string>("GMModel.GetHelpMsg", std::string());
        // An absent or empty answer keeps the last help text on screen.
        if (text && !text->empty()) helpText = *text;
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("GMModel.GetHelpMsg: ") + e.what());
    }
    if (!helpText.empty()) DevGui::Label({0, 0, 600, 200}, helpText, help);
    DevGui::EndScrollView();
}

}  // namespace corva

#endif  // CORVA_DEVELOPER_TOOLS
