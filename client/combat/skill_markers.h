#pragma once
// Pieces used beside the skill shows: level-of-detail groups that switch parts of an effect
// by the skill quality mask, authored markers the scripts read (hurt points, turn-battle
// stages), and an on-screen preview tool for skill and effect configurations. Main thread
// only.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/combat/skill_config.h"
#include "engine/render/camera.h"
#include "engine/scene/component.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"

namespace lua {
class Module;
}

namespace corva {

enum class LODType { High = 1, Medium = 2, Low = 4 };

struct SkillEffectLOD {
    int cullingMask = 3;  // LODType bits: High and Medium
    std::vector<engine::Ref<engine::GameObject>> list;

    // Shown when the mask shares a bit with this entry's.
    void CheckEffectLod(int mask) { SetListActive((mask & cullingMask) != 0); }
    void SetListActive(bool b);
    static void SetEffectActive(engine::GameObject* go, bool b);

    template <class D>
    static void Describe(D& d) {
        d.Field("cullingMask", &SkillEffectLOD::cullingMask);
        d.Stored("list", &SkillEffectLOD::list);
    }
};

// Acts each time it is enabled, which for a pooled effect is each hand-out.
class SkillEffectLODGroup : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "SkillEffectLODGroup";
    std::string_view TypeName() const override { return kTypeName; }

    std::vector<SkillEffectLOD> list;

    void OnEnable() override;

    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
        d.Stored("list", &SkillEffectLODGroup::list);
    }
};

class SkillHurtPoint : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "SkillHurtPoint";
    std::string_view TypeName() const override { return kTypeName; }

    engine::Ref<engine::Transform> hurtPoint;
    float hurtRange = 0;

    template <class D>
    static void Describe(D& d) {
        using C = SkillHurtPoint;
        d.template Base<engine::Component>();
        d.Property(
            "hurtPoint", [](const C& c) { return c.hurtPoint.get(); },
            [](C& c, engine::Transform* t) { c.hurtPoint = t; });
        d.Field("hurtRange", &C::hurtRange);
    }
};

// A camera of the camera rig: what it follows and looks at, held as data.
class VirtualCamera : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "VirtualCamera";
    std::string_view TypeName() const override { return kTypeName; }

    engine::Ref<engine::Transform> Follow;
    engine::Ref<engine::Transform> LookAt;
    int Priority = 10;

    template <class D>
    static void Describe(D& d) {
        using C = VirtualCamera;
        d.template Base<engine::Component>();
        d.Property(
            "Follow", [](const C& c) { return c.Follow.get(); },
            [](C& c, engine::Transform* t) { c.Follow = t; });
        d.Property(
            "LookAt", [](const C& c) { return c.LookAt.get(); },
            [](C& c, engine::Transform* t) { c.LookAt = t; });
        d.Field("Priority", &C::Priority);
    }
};

class TurnBattleSkillParam : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "TurnBattleSkillParam";
    std::string_view TypeName() const override { return kTypeName; }

    engine::Ref<engine::Transform> caster;
    std::vector<engine::Ref<engine::Transform>> rolePoints;
    std::vector<engine::Ref<VirtualCamera>> cvCameras;

    engine::Transform* GetCaster() const { return caster.get(); }
    // Null for a negative index or one past the end.
    engine::Transform* GetRolePoint(int index) const;
    VirtualCamera* GetVantorVirtualCamera(int index) const;

    template <class D>
    static void Describe(D& d) {
        using C = TurnBattleSkillParam;
        d.template Base<engine::Component>();
        d.Stored("caster", &C::caster);
        d.Stored("rolePoints", &C::rolePoints);
        d.Stored("cvCameras", &C::cvCameras);
        d.Method("GetCaster", &C::GetCaster);
        d.Method("GetRolePoint", &C::GetRolePoint);
        d.Method("GetVantorVirtualCamera", &C::GetVantorVirtualCamera);
    }
};

// The preview tool: spawns a hero, an attacker and defenders, and draws buttons that cast
// the previewed configuration on them.
class SkillPreviewManager : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "SkillPreviewManager";
    std::string_view TypeName() const override { return kTypeName; }

    static SkillPreviewManager* GetInstance();

    bool isSkillPreview = false;
    bool isEffectPreview = false;
    std::optional<SkillDisplayConfig> skillConfig;
    std::optional<EffectDisplayConfig> effectConfig;
    engine::Ref<engine::GameObject> hero;
    engine::Ref<engine::GameObject> attacker;
    std::vector<engine::Ref<engine::Transform>> defenders;
    std::string timeline;

    void StartSkillPreview(engine::GameObject* heroPrefab, engine::GameObject* soldierPrefab,
                           int enemyCnt, const SkillDisplayConfig& config);
    void StartEffectPreview(engine::GameObject* heroPrefab, int count,
                            const EffectDisplayConfig& config);
    void DestroyLast();

    void OnEnable() override;
    void OnDisable() override;
    void FixedUpdate() override;
    void Update() override;

    template <class D>
    static void Describe(D& d) {
        using C = SkillPreviewManager;
        d.template Base<engine::Component>();
        d.Static("GetInstance", &C::GetInstance);
        d.ScriptField("isSkillPreview", &C::isSkillPreview);
        d.ScriptField("isEffectPreview", &C::isEffectPreview);
        d.ScriptField("timeline", &C::timeline);
        d.Method("StartSkillPreview",
                 [](C& c, engine::GameObject* h, engine::GameObject* s, int n, int skillId) {
                     c.StartSkillPreviewById(h, s, n, skillId);
                 });
        d.Method("StartEffectPreview", [](C& c, engine::GameObject* h, int n, int effectId) {
            c.StartEffectPreviewById(h, n, effectId);
        });
        d.Method("DestroyLast", &C::DestroyLast);
    }

  private:
    // The scripts name the configuration by id.
    void StartSkillPreviewById(engine::GameObject* h, engine::GameObject* s, int n, int id);
    void StartEffectPreviewById(engine::GameObject* h, int n, int id);
    void OnGUI();
    void PlaceCamera();
    std::vector<engine::Transform*> Targets() const;
};

}  // namespace corva
