/*
 * Resets the three combat singletons in a fixed order: skill manager, then effect pool, then
 * sprite emitter.
 */
#include "client/combat/combat_state.h"

#include "client/combat/move_sprite.h"
#include "client/combat/skill_effect_pool.h"
#include "client/combat/skill_manager.h"

namespace corva {

void ResetCombatState() {
    SkillManager::ResetInstance();
    SkillEffectPool::ResetInstance();
    MoveSpriteEmitter::ResetInstance();
}

}  // namespace corva
