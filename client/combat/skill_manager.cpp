#include "client/combat/skill_manager.h"
#include "client/core/service_slot.h"

#include <memory>

#include "client/core/update_registration.h"
#include "client/units/obj_controller.h"
#include "engine/core/time.h"
#include "lua/binder.h"

namespace corva {

namespace {
ServiceSlot<SkillManager> sInstance;
}  // namespace

SkillManager* SkillManager::GetInstance() {
    return sInstance.Get();
}

SkillManager::~SkillManager() {
    if (ObjController::stopSkill.target() == this) ObjController::stopSkill = nullptr;
}

void SkillManager::ResetInstance() {
    sInstance.Reset();
}

void SkillManager::Init() {
    UpdateRegistration::AddFixedUpdateDelegate(Action::Bind<&SkillManager::FixedUpdate>(this));
    // Despawned units stop their bound skill through this.
    ObjController::stopSkill =
        Delegate<void(const std::string&)>::Bind<&SkillManager::StopSkill>(this);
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
        .Method("StopSkill", &SkillManager::StopSkill)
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
