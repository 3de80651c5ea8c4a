// The animator members of the scripting API. They live with the unit controllers, which own
// the sequence behaviours; the scripts reach them through the units' bindings.

#include "client/scripting/game_helper.h"
#include "client/units/random_sequence.h"
#include "engine/anim/animator.h"

namespace corva {

void GameHelper::ResetAnimatorBools(engine::Animator* animator) {
    if (!animator) return;
    for (const auto& p : animator->parameters())
        if (p.type == engine::AnimatorControllerParameterType::Bool &&
            animator->GetBool(p.nameHash()))
            animator->SetBool(p.nameHash(), false);
}

void GameHelper::ResetAnimatorTriggers(engine::Animator* animator) {
    if (!animator) return;
    for (const auto& p : animator->parameters())
        if (p.type == engine::AnimatorControllerParameterType::Trigger &&
            animator->GetBool(p.nameHash()))
            animator->ResetTrigger(p.nameHash());
}

void GameHelper::SetRandomSequence(engine::Animator* animator, const std::string& param, int id) {
    if (!animator) return;
    for (RandomSequenceStateBehaviour* b :
         animator->GetBehaviours<RandomSequenceStateBehaviour>()) {
        if (!b->IsParam(param)) continue;
        b->SetId(id);
        b->Start();
        return;
    }
}

}  // namespace corva
