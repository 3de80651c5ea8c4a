#pragma once
// The text components' registration (types by name, the built-in "emoji" table), their
// script bindings, and the reset of their process-wide state (emoji tables, fonts, the
// shared texture table) for tests.

namespace lua {
class Module;
}

namespace corva::ui {

void RegisterTextTypes();
void BindText(lua::Module& m);
void ResetTextState();

}  // namespace corva::ui
