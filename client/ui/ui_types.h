#pragma once
// The client UI module's registration: its component types by name, the built-in button
// presets (resource "ButtonExPresets", loaded into the preset manager), and its script
// bindings. Start-up and fixtures call these; a second call is harmless.

namespace lua {
class Module;
}

namespace corva::ui {

void RegisterUiTypes();
void BindUi(lua::Module& m);

}  // namespace corva::ui
