#pragma once
// The UI graphics' registration and bindings: mesh graphics and bars, mesh effects and the
// image by path, the guide mask and window backdrop, follows and delayed shows.

namespace lua {
class Module;
}

namespace corva::ui {

void RegisterGraphicsTypes();
void BindGraphics(lua::Module& m);

}  // namespace corva::ui
