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
