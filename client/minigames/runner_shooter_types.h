#pragma once
// The runner's and the barrage shooter's component types and their script bindings; start-up
// calls both.

namespace lua {
class Module;
}

namespace corva {

void RegisterRunnerShooterTypes();
void BindRunnerShooter(lua::Module& m);

}  // namespace corva
