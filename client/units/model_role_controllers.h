/*
 * Two controllers specialise ObjController by overriding its hooks for turning, colour and
 * animation changes. ModelController copies the speeds of ModelBaseMoveSpeed into its own state at
 * spawn and works out the animator's rate from them, again whenever the move speed or the
 * animation changes. RoleController needs no authored speeds and picks its facing from the heading
 * alone. RoleControl is a scene component that holds no link to either controller. The Describe
 * templates list the members that storage and scripts reach by name.
 */
#pragma once
// The two unit shapes: a 3D skinned model whose playback speed follows its move speed, and
// a 2D sprite drawn in eight directions (five facings, mirrored for the +x side) with a
// ground shadow. Plus the authored data on model templates and the hook and hit-flash
// component of role models. Main thread only.

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "client/core/delegate.h"
#include "client/units/obj_controller.h"
#include "engine/render/renderer.h"
#include "engine/scene/component.h"

namespace lua {
class Module;
}

namespace corva {

// Base scales one clip, Switch changes from walk to run at a threshold, and Blend mixes the two by
// speed. Scripts exchange the plain numbers, so these must stay fixed.
enum class ModelBaseMoveType : int32_t { Base = 0, Switch = 1, Blend = 2 };

class ModelBaseMoveSpeed : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "ModelBaseMoveSpeed";
    std::string_view TypeName() const override { return kTypeName; }

    ModelBaseMoveType type = ModelBaseMoveType::Base;
    // Move speed at which the walk clip plays at rate 1, before the model's scale is applied.
    float value = 0;
    // The same for the run clip; read for Switch and Blend only.
    float runValue = 0;
    // Highest speed at which Switch still uses the walk clip, before scaling; read for Switch
    // only.
    float switchValue = 0;

    // "type" names the component in a template, so the field is stored as "moveType".
    template <class D>
    static void Describe(D& d) {
        using S = ModelBaseMoveSpeed;
        d.template Base<engine::Component>();
        d.Stored("moveType", &S::type);
        // Scripts use the name "type" and a plain int, converted both ways here.
        d.ScriptProperty(
            "type", [](const S& s) { return static_cast<int>(s.type); },
            [](S& s, int t) { s.type = static_cast<ModelBaseMoveType>(t); });
        d.Field("value", &S::value);
        d.Field("runValue", &S::runValue);
        d.Field("switchValue", &S::switchValue);
    }
};

class ModelBaseParam : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "ModelBaseParam";
    std::string_view TypeName() const override { return kTypeName; }

    float modelLength = 0, modelWidth = 0, modelHeight = 0;
    std::string skillTimeLinePath, skillSpinePath;

    template <class D>
    static void Describe(D& d) {
        using P = ModelBaseParam;
        d.template Base<engine::Component>();
        d.Field("modelLength", &P::modelLength);
        d.Field("modelWidth", &P::modelWidth);
        d.Field("modelHeight", &P::modelHeight);
        d.Field("skillTimeLinePath", &P::skillTimeLinePath);
        d.Field("skillSpinePath", &P::skillSpinePath);
    }
};

// SetGameObject must come first: it finds the animator and runs OnSpawn, which copies the speeds
// that CalcAnimatorSpeed divides by.
class ModelController : public ObjController {
  public:
    static constexpr float kTurnSpeed = 360;
    static inline const std::string mainColorId = "_MainColor";

    // When false, SetRotation ignores the rotation it is given and holds the model at identity.
    bool isChangeForward = true;
    Delegate<void(const std::string&, int)> onAnimationEvent;
    // Null when the model carries no authored speeds; OnSpawn then leaves the speed fields alone.
    engine::Ref<ModelBaseMoveSpeed> _modelBaseMoveSpeed;
    ModelBaseMoveType baseMoveType = ModelBaseMoveType::Base;
    // Empty until the first colour change; entries that have become null are skipped.
    std::vector<engine::Ref<engine::SkinnedMeshRenderer>> renderers;

    void SetGameObject(engine::GameObject* go);
    void CalcAnimatorSpeed();

    void _SetRotation(engine::Quaternion q) override;
    void SetRotation(engine::Quaternion q, bool immediately) override;
    void OnColorChanged() override;
    bool IsAttackAnim(std::string_view name) const override { return name.starts_with("attack"); }
    bool IsIdleAnim(std::string_view name) const override { return name.starts_with("idle"); }
    bool UpdateRotate() override;
    void OnAnimationChanged() override;
    void OnMoveSpeedChanged() override { CalcAnimatorSpeed(); }
    void OnSpawn() override;
    void OnDeSpawn() override;

    static void Bind(lua::Module& m);

  private:
    // Records that the search has run, so a model without skinned meshes is not searched again at
    // each colour change.
    bool renderersCollected_ = false;
};

// Update moves the unit before it turns it, and each turn step also picks the sprite's sector,
// tilt and mirroring.
class RoleController : public ObjController {
  public:
    // Half of a 45 degree sector, added so that sectors centre on their headings: sector 0 ends at
    // 22.5 and sector 1 runs from there to 67.5.
    static constexpr float angleOffset = 22.5f;
    static constexpr float kTurnSpeed = 360;

    engine::Ref<engine::Transform> _spriteTrans;
    engine::Ref<engine::SpriteRenderer> _roleSprite;
    engine::Ref<engine::Transform> _shadowTrans;
    bool localSpcaeMove = false;
    bool autoMoveAnimation = false;
    // Mirrors through a negative x scale instead of the renderer's flipX.
    bool scaleFlip = false;

    void SetGameObject(engine::GameObject* go);
    void Update() override;
    void SetFilpX(bool filpX);
    void Destroy();
    void UpdateAnimation();
    void SetRandomSequence(const std::string& param, int id);
    void SetRandomSequenceAttack(int id) { SetRandomSequence("attackSequence", id); }
    void SetRandomSequenceIdle(int id) { SetRandomSequence("idleSequence", id); }

    void _SetRotation(engine::Quaternion q) override;
    void SetRotation(engine::Quaternion q, bool immediately) override;
    void OnColorChanged() override;
    // Both ends must match, in this case: "Attack1_N" counts, "Attack1_S" and "attack1_N" do not.
    bool IsAttackAnim(std::string_view name) const override {
        return name.starts_with("Attack") && name.ends_with("_N");
    }
    bool IsIdleAnim(std::string_view name) const override {
        return name.starts_with("Stand") && name.ends_with("_N");
    }
    bool UpdateRotate() override;
    void OnAnimationChanged() override;

    static void Bind(lua::Module& m);
};

// The name is the lookup key and must be unique within one RoleControl.
struct HookItem {
    HookItem() = default;
    HookItem(std::string name, engine::Transform* trf) : Name(std::move(name)), Trf(trf) {}
    std::string Name;
    engine::Ref<engine::Transform> Trf;

    // Stored only: a template names its own transforms as {"$node": path}.
    template <class D>
    static void Describe(D& d) {
        d.Stored("Name", &HookItem::Name);
        d.Stored("Trf", &HookItem::Trf);
    }
};

// Named attachment points and a short hit flash ("_FresnelON") on a role model.
class RoleControl : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "RoleControl";
    std::string_view TypeName() const override { return kTypeName; }

    // Without a renderer HitFlash returns at once and starts no routine.
    engine::Ref<engine::Renderer> modeRenderer;
    // Length of the flash in seconds.
    float keepTime = 0.1f;
    std::vector<HookItem> hooks;
    // Null until the first build, which is how GetHookTrf knows that it must build. Later edits to
    // hooks do not reach it by themselves.
    std::unique_ptr<std::unordered_map<std::string, engine::Ref<engine::Transform>>> hookDict;

    // Builds again even after an earlier lookup, so the table matches hooks as they stand at this
    // point.
    void Start() override { BuildHooks(); }
    engine::Transform* GetHookTrf(const std::string& name);
    // A flash already running is stopped first, so the new one lasts its full time.
    void HitFlash();
    void StopHitFlash();
    // True from the start of a flash until its time runs out or StopHitFlash ends it.
    bool flashing() const { return static_cast<bool>(flash_); }

    // Stored: "modeRenderer", "keepTime", "hooks".
    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
        d.Stored("modeRenderer", &RoleControl::modeRenderer);
        d.Field("keepTime", &RoleControl::keepTime);
        d.Stored("hooks", &RoleControl::hooks);
        d.Method("GetHookTrf", &RoleControl::GetHookTrf);
        d.Method("HitFlash", &RoleControl::HitFlash);
        d.Method("StopHitFlash", &RoleControl::StopHitFlash);
    }

  private:
    void BuildHooks();
    void SetFresnel(float v);
    // Empty when no flash runs; the routine's callback and StopHitFlash both reset it.
    engine::RoutineHandle flash_;
};

}  // namespace corva
