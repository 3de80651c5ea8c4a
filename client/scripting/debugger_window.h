#pragma once
// Stand-in for the engine's in-game debugger window: the debug switch only adds it, enables
// and disables it, and sets its full-window option.

#include "engine/scene/component.h"

namespace corva {

class DebuggerWindow : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "DebuggerWindow";
    std::string_view TypeName() const override { return kTypeName; }

    bool fullWindow = false;

    // Not visible to the scripts.
    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
        d.Stored("fullWindow", &DebuggerWindow::fullWindow);
    }
};

}  // namespace corva
