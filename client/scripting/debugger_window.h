#pragma once
// Stand-in for the engine's in-game debugger window: a tabbed overlay on "_Debug" that the
// debug switch adds, enables and disables. Tabs are registered under a path; the tab shown
// is told when it is entered and drawn in every pass while the window is enabled. Developer
// builds register the command window's tab when the window is created.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/component.h"

namespace corva {

class DebuggerWindow : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "DebuggerWindow";
    std::string_view TypeName() const override { return kTypeName; }

    bool fullWindow = false;

    struct Tab {
        std::string path;
        std::function<void()> onEnter;
        std::function<void()> onDraw;
    };
    void RegisterTab(std::string path, std::function<void()> onEnter, std::function<void()> onDraw);
    // Shows the tab of that path (entering it when it was not shown); false when none.
    bool ShowTab(std::string_view path);
    const std::vector<Tab>& tabs() const { return tabs_; }
    const std::string& shownTab() const { return shown_; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    // Not visible to the scripts.
    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
        d.Stored("fullWindow", &DebuggerWindow::fullWindow);
    }

  private:
    void OnGUI();
    std::vector<Tab> tabs_;
    std::string shown_;
};

}  // namespace corva
