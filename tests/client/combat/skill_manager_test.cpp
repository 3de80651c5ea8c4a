// The skill manager's fixed-step hook.

#include <gtest/gtest.h>

#include "client/combat/skill_manager.h"
#include "client/core/scheduler_service.h"
#include "engine/core/time.h"

namespace corva {
namespace {

TEST(SkillManagerTest, InitHooksTheFixedStepWhichAdvancesOnlyInGameTimeMode) {
    SchedulerService::Clear();
    SkillManager::ResetInstance();
    engine::Time::Reset();
    SkillManager* skills = SkillManager::GetInstance();
    EXPECT_EQ(SkillManager::GetInstance(), skills);
    skills->Init();
    skills->Init();
    ASSERT_EQ(SchedulerService::FixedUpdateActions.size(), 1u);
    SchedulerService::OnFixedUpdate();
    EXPECT_DOUBLE_EQ(skills->advancedTime(), engine::Time::fixedDeltaTime);
    skills->timeUpdateMode = SkillUpdateMode::Manual;
    SchedulerService::OnFixedUpdate();
    EXPECT_DOUBLE_EQ(skills->advancedTime(), engine::Time::fixedDeltaTime);
    SchedulerService::Clear();
    SkillManager::ResetInstance();
}

}  // namespace
}  // namespace corva

#include "client/units/obj_controller.h"

namespace corva {
namespace {

TEST(SkillManagerTest, InitInstallsTheStopHookThatDespawnedUnitsCall) {
    SchedulerService::Clear();
    SkillManager::ResetInstance();
    EXPECT_FALSE(ObjController::stopSkill);
    SkillManager::GetInstance()->Init();
    ASSERT_TRUE(ObjController::stopSkill);
    ObjController unit;
    unit.bindSkillId = "skill-7";
    unit.OnDeSpawn();  // stops nothing yet, and must not fail
    EXPECT_TRUE(unit.bindSkillId.empty());
    SkillManager::ResetInstance();
    EXPECT_FALSE(ObjController::stopSkill);
    SchedulerService::Clear();
}

}  // namespace
}  // namespace corva
