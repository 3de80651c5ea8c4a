#pragma once
// The earlier navigation-mesh agent: the same operations as MoveAgentController, but the
// engine's navigation agent on the holder steers, and the route line shows the whole corner
// path at once. Nothing in the client creates one and the scripts cannot reach it; it is kept
// for content that still names it. Main thread only.

#include <string>

#include "client/core/delegate.h"
#include "client/units/controller_manager.h"
#include "client/units/physics_relays.h"
#include "engine/nav/nav_agent.h"
#include "engine/physics/physics.h"
#include "engine/render/line_renderer.h"

namespace engine {
class Animator;
class GameObject;
class Transform;
}  // namespace engine

namespace corva {

class OldMoveAgentController : public BaseController {
  public:
    static constexpr float kStoppingDistance = 0.05f;
    // How far from the mesh a target may lie.
    static constexpr float kSampleDistance = 20.0f;

    OldMoveAgentController();

    std::string id;
    engine::Ref<engine::LineRenderer> line;
    bool isMoving = false;
    Delegate<void(bool)> stopCallback;
    engine::Ref<engine::BoxCollider> collider;
    engine::Ref<CollisionListener> collisionListener;
    int collisionMask = 0;
    // Stored by Follow; nothing reads it.
    engine::Ref<engine::GameObject> followTarget;
    Delegate<void(engine::GameObject*)> onTriggerEnter, onTriggerStay, onTriggerExit;
    float moveSpeed = 1.0f;

    // The holder's navigation agent, added on first use.
    engine::NavMeshAgent* agent();
    void SetGameObject(engine::GameObject* obj, float scale, engine::Transform* parent);
    void SetMoveSpeed(float speed);
    void SetAngularSpeed(float angularSpeed);
    void RegTriggerEvent(int mask, Delegate<void(engine::GameObject*)> enter,
                         Delegate<void(engine::GameObject*)> stay,
                         Delegate<void(engine::GameObject*)> exit);
    void RegMoveEvent(Delegate<void(bool)> stop) { stopCallback = std::move(stop); }
    void EnableTrigger();
    void DisableTrigger();
    // False, changing nothing, when the target is farther than 20 from the mesh.
    bool MoveTo(engine::Vector3 pos, bool immediately);
    void StopMove();
    void Update() override;
    void Follow(engine::GameObject* target) { followTarget = target; }
    engine::Transform* GetTransform() const { return _transform.get(); }
    void SetWalkMask(int mask);
    void SetAnimatorSpeed(float speed);
    void Destroy();

  private:
    engine::Ref<engine::NavMeshAgent> _agent;
    engine::Ref<engine::GameObject> _go;
    engine::Ref<engine::Transform> _transform;
    engine::Ref<engine::Animator> _animator;

    void OnMoveStop(bool arrive);
    // Unchecked: every change plays "Default" afterwards.
    void SetMoveFlag(bool on);
    void OnTrigger(const std::string& key, engine::GameObject* other);
};

}  // namespace corva
