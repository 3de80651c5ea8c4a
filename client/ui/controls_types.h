#pragma once
// The controls' component types (state changers, groups, tabs, slider, text entry) and their
// script bindings; the UI module's registration and binding call these.

namespace lua {
class Module;
}

namespace corva::ui {

void RegisterControlTypes();
void BindControls(lua::Module& m);

}  // namespace corva::ui
