#pragma once
// Stand-in for the engine's in-game debugger window: the debug switch only adds it, enables
// and disables it, and sets its full-window option.

#include "engine/scene/component.h"

namespace corva {

class DebuggerWindow : public engine::Component {
  public:
    bool fullWindow = false;
};

}  // namespace corva
