#pragma once
// A unit that walks the navigation mesh: it samples its target on the mesh, asks for the
// corner path, walks the corners itself at its move speed with the "move" flag set, draws
// the route as a line between a start and a target marker, reports its stop to the scripts
// (arrived or not) and can carry a trigger box that reports other objects by layer. Each
// agent owns a holder object that carries the unit's model. Main thread only.

#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include "client/core/delegate.h"
#include "client/units/obj_controller.h"
#include "client/units/physics_relays.h"
#include "engine/physics/physics.h"
#include "engine/render/line_renderer.h"
#include "engine/render/renderer.h"
#include "engine/tween/tween.h"

namespace lua {
class Module;
}

namespace corva {

class MoveAgentController : public ObjController {
  public:
    // Path statuses handed to the scripts.
    enum Status { Complete = 0, Partial = 1, Invalid = 2 };
    // How near the agent stops before its last corner, and keeps from a target it is put
    // beside.
    static constexpr float besideDistance = 2.0f;
    // How far from the mesh a target or start may lie.
    static constexpr float kSampleDistance = 5.0f;

    MoveAgentController();
    ~MoveAgentController() override;

    std::string id;
    bool isMoving = false;
    Delegate<void(bool)> stopCallback;
    engine::Ref<engine::BoxCollider> collider;
    engine::Ref<CollisionListener> collisionListener;
    int collisionMask = 0;
    int areaMask = 0;
    Delegate<void(engine::GameObject*)> onTriggerEnter, onTriggerStay, onTriggerExit;
    std::deque<engine::Vector3> movePath;
    engine::Vector3 offset{0, 0.15f, 0};
    std::deque<engine::Vector3> linePoints;
    engine::tween::Tween rotateTweener;
    engine::Ref<engine::LineRenderer> lineRenderer;
    engine::Ref<engine::SpriteRenderer> startPoint, targetPoint;

    void SetGameObject(engine::GameObject* obj, float scale, engine::Transform* parent);
    void SetMovePath(engine::LineRenderer* line, engine::SpriteRenderer* start,
                     engine::SpriteRenderer* target);
    // The holder's local rotation, at once.
    void SetRotation(engine::Quaternion value);
    void SetRotation(engine::Quaternion q, bool immediately) override;
    void SetMoveSpeed(float speed);
    void SetAngularSpeed(float angularSpeed) {}
    void RegTriggerEvent(int mask, Delegate<void(engine::GameObject*)> enter,
                         Delegate<void(engine::GameObject*)> stay,
                         Delegate<void(engine::GameObject*)> exit);
    void RegMoveEvent(Delegate<void(bool)> stop) { stopCallback = std::move(stop); }
    void EnableTrigger();
    void DisableTrigger();
    // False, changing nothing, when the target is farther than 5 from the mesh.
    bool MoveTo(engine::Vector3 pos, bool immediately);
    bool MoveBeside(engine::Vector3 pos, engine::Vector3 from);
    void StopMove();
    int GetTargetPathStatus(engine::Vector3 pos) const;
    void Update() override;
    engine::Transform* GetTransform() const { return _transform.get(); }
    void SetWalkMask(int mask) { areaMask = mask; }
    void SetAnimatorSpeed(float speed);
    void OnAnimationChanged() override;
    bool IsAttackAnim(std::string_view name) const override;
    bool IsIdleAnim(std::string_view name) const override;
    void Destroy();

    static void Bind(lua::Module& m);

  private:
    void NextCorner();
    void OnMoveStart();
    void OnMoveStop(bool arrive);
    void OnTrigger(const std::string& key, engine::GameObject* other);
    engine::Vector3 StartPoint() const;
    void ShowMarkers(bool shown);
};

// Moves and ticks several agents as one.
class MoveAgentGroupController : public GroupController<MoveAgentController> {
  public:
    void MoveTo(engine::Vector3 pos, bool immediately);
    // The first member's status; Invalid for an empty group.
    int GetTargetPathStatus(engine::Vector3 pos) const;
    void Update() override;

    static void Bind(lua::Module& m);
};

}  // namespace corva
