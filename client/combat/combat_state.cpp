#include "client/combat/combat_state.h"

#include "client/combat/skill_manager.h"

namespace corva {

void ResetCombatState() {
    SkillManager::ResetInstance();
}

}  // namespace corva
