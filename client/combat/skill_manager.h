#pragma once
// The entry point of skill and effect shows: so far its creation and its fixed-step hook;
// the timelines it advances come with the combat subsystem. Main thread only.

#include <string>

namespace lua {
class Module;
}

namespace corva {

enum class SkillUpdateMode { GameTime = 0, Manual = 1 };

class SkillManager {
  public:
    // The manager, created on first call and kept for the process.
    static SkillManager* GetInstance();
    // Takes back the units' stop hook when it points here.
    ~SkillManager();

    // Hooks FixedUpdate into the fixed-update list.
    void Init();
    // In GameTime mode advances the live timelines by the engine's fixed step; nothing in
    // Manual mode (the scripts advance them).
    void FixedUpdate();
    void UpdateTimeLines(float dt);
    // Stops the skill timeline of that id. No timelines play yet, so there is nothing to
    // stop; despawned units call it for their bound skill.
    void StopSkill(const std::string& id) {}

    SkillUpdateMode timeUpdateMode = SkillUpdateMode::GameTime;
    int skillEffctCullingMask = -1;
    bool isPause = false;
    // Time the timelines were advanced by so far.
    double advancedTime() const { return advancedTime_; }

    static void Bind(lua::Module& m);
    static void ResetInstance();

  private:
    double advancedTime_ = 0;
};

}  // namespace corva
