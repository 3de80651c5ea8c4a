/*
 * Registers the combat components with the engine's ComponentTypes, one call per type, and then
 * lets RegisterTimelineTracks add its own. Registration is separate from script binding: a new
 * component that scripts also use needs an entry here and one in BindCombat.
 */
#include "client/combat/cue_tracks.h"
#include "client/combat/effect_components.h"
#include "client/combat/hurt_tag.h"
#include "client/combat/indicators.h"
#include "client/combat/skill_manager.h"
#include "client/combat/skill_markers.h"
#include "engine/assets/component_types.h"

namespace corva {

void RegisterCombatTypes() {
    using engine::ComponentTypes;
    ComponentTypes::Register<SkillRangeArea>();
    ComponentTypes::Register<SkillRangeController>();
    ComponentTypes::Register<WarningArea>();
    ComponentTypes::Register<WarningFan>();
    ComponentTypes::Register<WarningRing>();
    ComponentTypes::Register<BuffBar>();
    ComponentTypes::Register<HurtTag>();
    ComponentTypes::Register<EffectBaseParam>();
    ComponentTypes::Register<EffectMaskContoller>();
    ComponentTypes::Register<EffectSyncAnimatorSpeed>();
    ComponentTypes::Register<TrailRenderControl>();
    ComponentTypes::Register<ParticleColorModify>();
    ComponentTypes::Register<Boss>();
    ComponentTypes::Register<CustomCurveCfg>();
    ComponentTypes::Register<SkillEffectLODGroup>();
    ComponentTypes::Register<SkillHurtPoint>();
    ComponentTypes::Register<VirtualCamera>();
    ComponentTypes::Register<TurnBattleSkillParam>();
    ComponentTypes::Register<SkillPreviewManager>();
    // The track types keep their own list, so a new timeline track is not added to the calls
    // above.
    RegisterTimelineTracks();
}

}  // namespace corva
