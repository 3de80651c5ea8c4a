/*
 * Shows the registered tabs as a row of buttons and draws the one whose path equals shown_. Awake
 * registers the developer tab where that is compiled in, OnEnable hooks OnGUI into the drawing,
 * and OnDisable and OnDestroy take it out again.
 */
#include "client/scripting/debugger_window.h"

#include "engine/imgui/dev_gui.h"

#ifdef CORVA_DEVELOPER_TOOLS
#include "client/scripting/command_window.h"
#endif

namespace corva {

void DebuggerWindow::RegisterTab(std::string path, std::function<void()> onEnter,
                                 std::function<void()> onDraw) {
    tabs_.push_back({std::move(path), std::move(onEnter), std::move(onDraw)});
}

bool DebuggerWindow::ShowTab(std::string_view path) {
    for (const Tab& tab : tabs_) {
        if (tab.path != path) continue;
        if (shown_ != path) {
            // Set before onEnter runs, so a callback that asks for the shown tab gets the new one.
            shown_ = tab.path;
            if (tab.onEnter) tab.onEnter();
        }
        return true;
    }
    return false;
}

void DebuggerWindow::Awake() {
#ifdef CORVA_DEVELOPER_TOOLS
    CommandWindow::RegisterOn(*this);
#endif
}

void DebuggerWindow::OnEnable() {
    // The drawer holds a bare this pointer, so it must be removed before the object goes.
    engine::DevGui::AddDrawer(this, [this] { OnGUI(); });
}

void DebuggerWindow::OnDisable() {
    engine::DevGui::RemoveDrawer(this);
}

void DebuggerWindow::OnDestroy() {
    engine::DevGui::RemoveDrawer(this);
    tabs_.clear();
}

void DebuggerWindow::OnGUI() {
    // The tab row across the top right; the shown tab draws below it.
    for (size_t i = 0; i < tabs_.size(); ++i) {
        const float x = 600.0f + 110.0f * static_cast<float>(i);
        if (engine::DevGui::Button({x, 0, 100, 40}, tabs_[i].path)) ShowTab(tabs_[i].path);
    }
    // A click above takes effect in the same pass, because shown_ is compared only now.
    for (const Tab& tab : tabs_)
        if (tab.path == shown_ && tab.onDraw) tab.onDraw();
}

}  // namespace corva
