#pragma once
// The base unit controller around one scene object: horizontal steps toward a target, one
// queued path point, the in-troop speed rules, the delayed stop of the move animation,
// timed rotation, colour, spawn and despawn, and the random attack and idle set-up. A plain
// object the scripts create and register; main thread only.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "client/core/delegate.h"
#include "client/units/controller_manager.h"
#include "engine/anim/animator.h"
#include "engine/math/color.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"

namespace lua {
class Module;
}

namespace corva {

class TroopController;

// A controller over a list of member controllers.
template <class T>
class GroupController : public BaseController {
  public:
    std::string id;
    std::vector<std::shared_ptr<T>> members;

    void AddMember(std::shared_ptr<T> m) { members.push_back(std::move(m)); }
    bool HasMember() const { return !members.empty(); }
    void RemoveMember(const std::shared_ptr<T>& m) {
        for (auto it = members.begin(); it != members.end(); ++it)
            if (*it == m) {
                members.erase(it);
                return;
            }
    }
    void Clear() { members.clear(); }
};

struct ObjRotateParam {
    bool rotating = false;
    float rotateTime = 0;
    float totalTime = 0;
    engine::Quaternion source;
    engine::Quaternion target;
};

class ObjController : public BaseController {
  public:
    ObjController();
    ~ObjController() override;
    ObjController(const ObjController&) = delete;
    ObjController& operator=(const ObjController&) = delete;

    float offY = 0;
    engine::Ref<engine::GameObject> _go;
    engine::Ref<engine::Animator> _animator;
    engine::Ref<engine::Transform> _transform;
    float minMoveSpeed = 0;
    engine::Vector3 localPosition;
    engine::Vector3 defaultLocalPos;
    engine::Vector3 moveTarget;
    bool moving = false;
    static constexpr float kDefaultStoppingDistance = 0.01f;
    static inline float stoppingDistance = kDefaultStoppingDistance;
    int type = 0;
    float spaceSizeX = 0, spaceSizeY = 0;
    bool delayStop = true;
    int stopMoveTimer = 0;
    float delayMove = 0;
    float movedTime = 0;
    float maxSpeedScale = 2;
    int battlePosMask = 0;
    std::vector<engine::Vector3> pathList;
    float midTargetDistance = 0;
    float baseAnimMoveSpeed = 0, baseAnimRunSpeed = 0, baseAnimSwitchSpeed = 0;
    bool newMoveCode = true;
    std::string bindSkillId;
    float delayStopInterval = 0.3f;
    std::string troopId;
    // The troop the unit belongs to; it expires with the troop, and leaving the troop clears it.
    std::weak_ptr<TroopController*> troopController;
    ObjRotateParam rotateParam;
    engine::Color color = engine::Color::white();

    // Stops a skill timeline by id; the skill manager installs it when it starts.
    static inline Delegate<void(const std::string&)> stopSkill;

    float moveSpeed() const;
    void SetMoveSpeed(float value);

    // ---- virtual slots ----
    virtual void _SetRotation(engine::Quaternion q) {}
    virtual void SetRotation(engine::Quaternion q, bool immediately) {}
    virtual bool UpdateShapeMove(engine::Transform* rotationNode) { return false; }
    virtual void OnColorChanged() {}
    virtual void OnStart(int sortingOrder) {}
    virtual bool IsAttackAnim(std::string_view name) const { return false; }
    virtual bool IsIdleAnim(std::string_view name) const { return false; }
    virtual bool UpdateRotate() { return false; }
    virtual void OnAnimationChanged() {}
    virtual void OnMoveSpeedChanged() {}
    virtual void OnDestroy() { OnDeSpawn(); }
    virtual void OnSpawn();
    virtual void OnDeSpawn();

    // ---- script operations ----
    void SetColor(engine::Color c);
    void SetAlpha(float a);
    void SetLocalPos(engine::Vector3 v) { localPosition = defaultLocalPos = v; }
    void LookAt(engine::Vector3 point);
    void MoveTo(engine::Vector3 point, bool lookAtTarget, float delay);
    bool IsMoving() const { return moving; }
    void SetMoveState(bool isMoving);
    void PlayAnimation(const std::string& name);
    void StopAnimation(const std::string& name);
    void SetAnimationTrigger(const std::string& name);
    void SetSpeed(float speed);

    // ---- troop and subclass operations ----
    void SetMoveTarget(engine::Vector3 v) { moveTarget = v; }
    void SetPosition(engine::Vector3 p);
    void PushPathPoint(engine::Vector3 p);
    // The free step at moveSpeed.
    void UpdateMove();
    // The in-troop step; hold is the troop frame of the older speed rule.
    void UpdateMove(bool troopMoving, float troopDistance, engine::Transform* hold);
    void StartRotate(engine::Quaternion q, float rotateSpeed);
    void StartRandomAttack();
    void StartRandomIdle(float time);
    bool IsInStatic() const;
    void _Stop();
    // The troop the unit belongs to, or none.
    TroopController* troop() const;

    static void Bind(lua::Module& m);

  protected:
    engine::Vector3 Position() const;
    // One step of length s toward moveTarget, or the arrival rules when within reach.
    void Step(float s, float d);
    float HorizontalDistance() const;
    void SetAnimBool(const std::string& name, bool value);
    void StartRandom(const char* param, bool attack, float interval);

    float _moveSpeed = 1;
    Action _StopAction;
};

}  // namespace corva
