#pragma once
// The list views' component types and script bindings: the virtualised list and its cells,
// the variable-height list, the recycling grid, the drum picker, the zoomable scroll view and
// the nested-drag helpers.

namespace lua {
class Module;
}

namespace corva::ui {

// Registers the types with ComponentTypes; called at start-up, and by tests.
void RegisterListTypes();
// Binds the script-visible list classes; the engine's scroll view is bound first.
void BindListTypes(lua::Module& m);

}  // namespace corva::ui
