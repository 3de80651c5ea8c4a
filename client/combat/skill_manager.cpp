#include "client/combat/skill_manager.h"
#include "client/core/service_slot.h"

#include <memory>

#include "client/core/update_registration.h"
#include "engine/core/time.h"
#include "lua/binder.h"

namespace corva {

namespace {
ServiceSlot<SkillManager> sInstance;
}  // namespace

SkillManager* SkillManager::GetInstance() {
    return sInstance.Get();
}

void SkillManager::ResetInstance() {
    sInstance.Reset();
}

void SkillManager::Init() {
    UpdateRegistration::AddFixedUpdateDelegate(Action::Bind<&SkillManager::FixedUpdate>(this));
}

void SkillManager::FixedUpdate() {
    if (timeUpdateMode == SkillUpdateMode::GameTime) UpdateTimeLines(engine::Time::fixedDeltaTime);
}

void SkillManager::UpdateTimeLines(float dt) {
    advancedTime_ += dt;
}

void SkillManager::Bind(lua::Module& m) {
    lua::Class<SkillManager>(m, "SkillManager")
        .Static("GetInstance", &SkillManager::GetInstance)
        .Method("Init", &SkillManager::Init)
        .Method("FixedUpdate", &SkillManager::FixedUpdate)
        .Method("UpdateTimeLines", &SkillManager::UpdateTimeLines)
        .Property(
            "timeUpdateMode",
            [](const SkillManager& s) { return static_cast<int>(s.timeUpdateMode); },
            [](SkillManager& s, int mode) {
                s.timeUpdateMode = mode == 1 ? SkillUpdateMode::Manual : SkillUpdateMode::GameTime;
            })
        .Field("skillEffctCullingMask", &SkillManager::skillEffctCullingMask)
        .Field("isPause", &SkillManager::isPause);
    lua::Enum(m, "SkillUpdateMode",
              {{"GameTime", SkillUpdateMode::GameTime}, {"Manual", SkillUpdateMode::Manual}});
}

}  // namespace corva
