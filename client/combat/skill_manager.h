#pragma once
// The one entry point of skill and effect shows: loads the display configuration of an id,
// builds a timeline of actions for it, hands back the timeline's id and advances every live
// timeline each step, telling the scripts through their callback when each target's hit
// lands. Ids are integers inside; their decimal text is made only for the scripts. Main
// thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "client/combat/skill_config.h"
#include "client/combat/skill_timeline.h"
#include "engine/math/vector.h"

namespace lua {
class Module;
}

namespace corva {

enum class SkillUpdateMode { GameTime = 0, Manual = 1 };

class SkillManager {
  public:
    using Targets = std::span<engine::Transform* const>;
    using ObjCallback = std::function<void(engine::GameObject*)>;

    static constexpr const char* skillPath = "Assets/Art/SkillConfig/{0}.Asset";
    static constexpr const char* effectPath = "Assets/Art/EffectConfig/{0}.Asset";
    static inline float BulletMaxTime = 10;

    // The manager, created on first call and kept for the process.
    static SkillManager* GetInstance();
    static void ResetInstance();
    SkillManager() = default;
    SkillManager(const SkillManager&) = delete;
    SkillManager& operator=(const SkillManager&) = delete;
    // Takes back the units' stop hook when it points here.
    ~SkillManager();

    // Hooks FixedUpdate into the fixed-update list and the units' despawn into StopSkill.
    void Init();
    // GameTime mode: UpdateTimeLines by the engine's fixed step; nothing in Manual mode.
    void FixedUpdate();
    // Manual mode: UpdateTimeLines(dt); nothing in GameTime mode.
    void ManualUpdate(float dt);
    // One step of every live timeline. A call from inside a step (a callback) does nothing.
    void UpdateTimeLines(float dt);

    // The casts return the new timeline's id, nothing when the configuration is missing;
    // the skill casts return "" at the live limit of their skill id.
    std::optional<std::string> CastSkillGroup(int skillId, engine::Transform* caster,
                                              engine::Transform* commander, Targets targets,
                                              engine::Vector3 targetOffset, float delayTime,
                                              OnDamageCall onDamage, Action onDestroy,
                                              bool needHit);
    std::optional<std::string> CastSkill(int skillId, engine::Transform* caster,
                                         engine::Transform* commander, engine::Transform* target,
                                         engine::Vector3 targetOffset, float delayTime,
                                         OnDamageCall onDamage);
    std::optional<std::string> CastAttackSkill(int skillId, engine::Transform* caster,
                                               engine::Transform* target,
                                               engine::Vector3 targetOffset, float delayTime);
    std::optional<std::string> PreCastSkillGroup(int skillId, engine::Transform* caster,
                                                 engine::Transform* commander, Targets targets,
                                                 engine::Vector3 targetOffset = {},
                                                 float delayTime = 0);
    std::optional<std::string> CastSkillHitGroup(int skillId, Targets targets,
                                                 engine::Vector3 targetOffset = {},
                                                 float delayTime = 0,
                                                 OnDamageCall onDamage = nullptr);
    std::optional<std::string> CastEffectGroup(int effectId, Targets targets,
                                               engine::Vector3 targetOffset, float delayTime,
                                               OnDamageCall onDamage);
    std::optional<std::string> CastEffect(int effectId, engine::Transform* target,
                                          engine::Vector3 targetOffset, float delayTime,
                                          OnDamageCall onDamage);
    std::optional<std::string> CastEffectGroupByPos(int effectId,
                                                    std::span<const engine::Vector3> positions,
                                                    engine::Vector3 targetOffset, float delayTime);
    std::optional<std::string> CastEffectByPos(int effectId, engine::Vector3 pos,
                                               engine::Vector3 targetOffset, float delayTime);

    // Stops a live timeline: its next step releases every unit, the step after destroys it.
    void StopSkill(const std::string& timeLineId);
    void Pause(bool b);
    void SwitchPause() { Pause(!isPause); }
    void SetSkillLimit(int cnt) { skillLimit = cnt; }
    int GetEffectHangingPoint(int effectId);
    void SetSkillUpdateMode(SkillUpdateMode mode);

    // Effect placement, for the actions and for bullet hits.
    void PlayEffect(const Effect& effect, engine::Transform* trans, engine::Vector3 transOffset);
    void PlayEffect(const Effect& effect, engine::Transform* trans, engine::Vector3 transOffset,
                    engine::Transform* target, const ObjCallback& callback);
    void PlayEffect(const Effect& effect, engine::Vector3 pos, engine::Vector3 transOffset,
                    const ObjCallback& callback);

    const SkillDisplayConfig* GetSkillConfig(int id);
    const EffectDisplayConfig* GetEffectConfig(int id);
    void DestroyTimeLine(int64_t id);
    void TimeLineRemoveSkill(int skillId);

    SkillUpdateMode timeUpdateMode = SkillUpdateMode::GameTime;
    int skillEffctCullingMask = -1;
    bool isPause = false;
    int64_t nowId = 0;
    int skillLimit = 500;

    // Registers a built timeline under the next id; every cast ends here.
    std::string AddTimeLine(std::unique_ptr<SkillTimeLine> timeline);
    SkillTimeLine* FindTimeLine(const std::string& id) const;
    size_t timeLineCount() const { return timeLines.size(); }
    int SkillCount(int skillId) const;
    static std::optional<int64_t> ParseId(const std::string& id);

    static void Bind(lua::Module& m);

  private:
    std::map<int, std::optional<SkillDisplayConfig>> skillConfigs;
    std::map<int, std::optional<EffectDisplayConfig>> effectConfigs;
    // Ordered by id, so a step visits timelines in the order they were cast.
    std::map<int64_t, std::unique_ptr<SkillTimeLine>> timeLines;
    std::unordered_map<int, int> skillCounter;
    // Scratch of a step: the timelines it started with and the ids to destroy.
    std::vector<std::pair<int64_t, SkillTimeLine*>> stepping_;
    std::vector<int64_t> destroyList_;
    bool updating_ = false;
};

// Registers the combat component types; binds the combat classes for the scripts.
void RegisterCombatTypes();
void BindCombat(lua::Module& m);

}  // namespace corva
