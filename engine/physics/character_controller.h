#pragma once
// A character that moves by explicit steps instead of forces: an upright capsule that Move
// slides along walls, lifts over steps up to stepOffset and lets climb slopes up to
// slopeLimit. It is grounded after a Move that pressed it onto walkable ground, and each Move
// tells the components of its object about every collider it touched. Main thread only.

#include <string_view>
#include <vector>

#include "engine/physics/physics.h"

namespace engine {

class CharacterController;
class GameObject;

// Where the last Move touched something (bits).
enum class CollisionFlags { None = 0, Sides = 1, Above = 2, Below = 4 };

// One collider touched during a Move.
struct ControllerColliderHit {
    CharacterController* controller = nullptr;
    Collider* collider = nullptr;
    Vector3 point;
    Vector3 normal;  // away from the collider's surface
    Vector3 moveDirection;
    float moveLength = 0.0f;
    GameObject* gameObject() const;
    Transform* transform() const;
};

// Components that hear a controller's hits derive from this beside Component.
class ControllerHitReceiver {
  public:
    virtual ~ControllerHitReceiver() = default;
    virtual void OnControllerColliderHit(const ControllerColliderHit& hit) {}
};

class CharacterController : public Collider {
  public:
    CharacterController() = default;
    CharacterController(const CharacterController& other)
        : Collider(other),
          center(other.center),
          radius(other.radius),
          height(other.height),
          slopeLimit(other.slopeLimit),
          stepOffset(other.stepOffset),
          skinWidth(other.skinWidth),
          minMoveDistance(other.minMoveDistance) {}
    static constexpr std::string_view kTypeName = "CharacterController";
    std::string_view TypeName() const override { return kTypeName; }

    Vector3 center;
    float radius = 0.5f;
    float height = 2.0f;
    float slopeLimit = 45.0f;  // degrees from level ground that still count as walkable
    float stepOffset = 0.3f;
    float skinWidth = 0.08f;  // a surface this close counts as touched when moving toward it
    float minMoveDistance = 0.001f;

    template <class D>
    static void Describe(D& d) {
        d.template Base<Collider>();
        d.Field("center", &CharacterController::center);
        d.Field("radius", &CharacterController::radius);
        d.Field("height", &CharacterController::height);
        d.Field("slopeLimit", &CharacterController::slopeLimit);
        d.Field("stepOffset", &CharacterController::stepOffset);
        d.Field("skinWidth", &CharacterController::skinWidth);
        d.Field("minMoveDistance", &CharacterController::minMoveDistance);
        d.Property("isGrounded", &CharacterController::isGrounded);
        d.Property("velocity", &CharacterController::velocity);
        d.Property("collisionFlags", &CharacterController::collisionFlags);
        d.Method("Move", &CharacterController::Move);
    }

    // Moves the object by motion, resolving contacts with the non-trigger colliders of its
    // scene; returns the CollisionFlags bits. A disabled controller or a motion that is not
    // finite does not move (a warning).
    int Move(Vector3 motion);
    bool isGrounded() const { return grounded_; }
    int collisionFlags() const { return flags_; }
    // The last Move's displacement over the frame time.
    Vector3 velocity() const { return velocity_; }

    bool Raycast(const Ray& ray, float maxDistance, RaycastHit& hit) const override;

  private:
    struct Touch {
        Ref<Collider> collider;
        Vector3 point;
        Vector3 normal;
    };
    void Resolve(Vector3& pos, Vector3 offset, Vector3 motion);
    bool CanStepOnto(const Collider& c, Vector3 point, Vector3 motion, float footY) const;

    bool grounded_ = false;
    int flags_ = 0;
    Vector3 velocity_;
    std::vector<Touch> touches_;
};

}  // namespace engine
