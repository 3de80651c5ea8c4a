/*
 * Moves an upright capsule through its scene by small steps and reports what it touched. Move cuts
 * the motion into pieces, normally no longer than half the radius, and after each piece Resolve
 * pushes the capsule out of what it overlaps, asking CanStepOnto whether a steep contact is a step
 * to climb or a wall. Resolve gathers flags_ and touches_, which Move clears at its start and
 * reads at its end for the grounded state and the hit messages. The transform is written once,
 * after the last piece; until then the new position exists only in Move's local variable.
 */
#include "engine/physics/character_controller.h"

#include <algorithm>
#include <cmath>

#include "engine/core/guard.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/physics/shapes.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"

namespace engine {

namespace {

bool Finite(Vector3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Controller capsule in world space at a given object position.
struct Capsule {
    Vector3 a, b;
    float r = 0.0f;
};

}  // namespace

GameObject* ControllerColliderHit::gameObject() const {
    return collider ? collider->gameObject() : nullptr;
}

Transform* ControllerColliderHit::transform() const {
    return collider ? collider->transform() : nullptr;
}

bool CharacterController::Raycast(const Ray& ray, float maxDistance, RaycastHit& hit) const {
    shapes::Shape s;
    // The negated comparison also rejects a NaN distance, which a plain test for less than zero
    // would let through.
    if (!shapes::ShapeOf(*this, s) || !(maxDistance >= 0.0f)) return false;
    // An origin inside the capsule has no surface to report, so it gives distance 0 and a normal
    // facing back along the ray. From outside, a sphere of radius 0 is swept, which is a ray test.
    if (shapes::Overlaps(s, ray.origin(), 0.0f)) {
        hit.distance = 0.0f;
        hit.point = ray.origin();
        hit.normal = -ray.direction();
    } else {
        shapes::Sweep sw;
        if (!shapes::SphereSweep(s, ray.origin(), 0.0f, ray.direction(), maxDistance, sw))
            return false;
        hit.distance = sw.distance;
        hit.point = ray.GetPoint(sw.distance);
        hit.normal = sw.normal;
    }
    hit.collider = const_cast<CharacterController*>(this);
    return true;
}

// Tells the edge of a step from a wall: the contact may lie at most stepOffset above the feet, and
// a short ray down just past the edge must find walkable ground. With the default stepOffset of
// 0.3 a contact 0.25 up passes the first test and one 0.5 up fails.
bool CharacterController::CanStepOnto(const Collider& c, Vector3 point, Vector3 motion,
                                      float footY) const {
    if (point.y - footY > stepOffset + 1e-4f) return false;
    // The top just past the edge must be walkable: a steep slope is a wall, a step is not.
    Vector3 ahead{motion.x, 0.0f, motion.z};
    ahead = ahead.normalized();
    // With the defaults the probe starts 0.38 above the feet and is 0.46 long, so it ends 0.08
    // below them.
    const Vector3 from{point.x + ahead.x * 0.02f, footY + stepOffset + skinWidth,
                       point.z + ahead.z * 0.02f};
    RaycastHit hit;
    if (!c.Raycast(Ray(from, Vector3::down()), stepOffset + skinWidth * 2.0f, hit)) return false;
    // Distance 0 means the probe began inside the collider, which is then solid at that height and
    // cannot be stepped onto.
    return hit.distance > 0.0f && hit.normal.y >= std::cos(slopeLimit * Mathf::Deg2Rad) - 1e-4f;
}

// Pushes pos, the object's position, out of the scene's colliders. Leaving one collider can press
// the capsule into another, so up to four passes run, ending early when a pass pushes nothing. The
// transform still holds the old position here, so the shape gives only the capsule's size and
// axis.
void CharacterController::Resolve(Vector3& pos, Vector3 offset, Vector3 motion) {
    shapes::Shape self;
    shapes::ShapeOf(*this, self);
    // footY below relies on b being the upper end of the segment.
    const Vector3 half = (self.b - self.a) * 0.5f;
    const float r = self.radius;
    const float walkable = std::cos(std::clamp(slopeLimit, 0.0f, 180.0f) * Mathf::Deg2Rad);
    Scene* scene = gameObject()->scene();
    for (int iter = 0; iter < 4; ++iter) {
        bool pushed = false;
        for (Collider* c : PhysicsWorld::Of(*scene).colliders()) {
            if (c == this || !c->alive() || !c->isActiveAndEnabled() || c->isTrigger) continue;
            if (c->gameObject() == gameObject()) continue;
            shapes::Shape s;
            if (!shapes::ShapeOf(*c, s)) continue;
            // Taken anew for each collider, so it includes the pushes made earlier in the same
            // pass.
            const Vector3 mid = pos + offset;
            Vector3 n, p, seg;
            const float depth = shapes::CapsuleDepth(s, mid - half, mid + half, r, n, p, seg);
            // A negative depth is a gap. Gaps up to skinWidth still count as touches, though they
            // push nothing, so a capsule resting just above the floor can be grounded.
            if (depth < -skinWidth) continue;
            // Resting contact counts only when the motion presses into it.
            if (depth <= 1e-4f && Vector3::Dot(n, motion) >= 0.0f) continue;
            int flag = static_cast<int>(CollisionFlags::Sides);
            // With a slopeLimit of 45 walkable is about 0.707: a 30 degree slope (n.y 0.866) is
            // Below, a 60 degree one (0.5) is Sides, a flat ceiling (-1) is Above.
            if (n.y >= walkable)
                flag = static_cast<int>(CollisionFlags::Below);
            else if (n.y <= -0.5f)
                flag = static_cast<int>(CollisionFlags::Above);
            const float footY = mid.y - half.y - r;
            Vector3 push = n;
            // Walkable ground lifts straight up, so a slope neither slows a walk up it nor
            // lets a standing character slide down.
            if (n.y >= walkable) push = Vector3::up();
            // The capsule's round bottom meets a step's edge with a slanted normal, so only such
            // contacts can be steps. A step keeps n as its push, and its upward part lifts the
            // capsule over the edge.
            if (depth > 0.0f && n.y > 0.0f && n.y < walkable) {
                if (CanStepOnto(*c, p, motion, footY)) {
                    flag = static_cast<int>(CollisionFlags::Below) |
                           static_cast<int>(CollisionFlags::Sides);
                } else {
                    // Too steep to climb: a wall that only pushes sideways.
                    const Vector3 flat{n.x, 0.0f, n.z};
                    if (flat.sqrMagnitude() > 1e-8f) push = flat.normalized();
                }
            }
            flags_ |= flag;
            auto seen = std::find_if(touches_.begin(), touches_.end(),
                                     [&](const Touch& t) { return t.collider.get() == c; });
            // A collider is listed once per Move, with the point and normal of its first contact.
            if (seen == touches_.end()) touches_.push_back({Ref<Collider>(c), p, n});
            if (depth > 0.0f) {
                // A push that is not along n has to be longer to clear the same depth: 0.1 deep in
                // a 30 degree slope needs a lift of 0.1 / 0.866, about 0.115. The floor of 0.2
                // limits the push to five times the depth.
                const float along = std::max(Vector3::Dot(n, push), 0.2f);
                pos += push * (depth / along);
                pushed = true;
            }
        }
        if (!pushed) break;
    }
}

int CharacterController::Move(Vector3 motion) {
    if (!alive() || !isActiveAndEnabled()) {
        Log::Warning("CharacterController.Move called on inactive controller");
        return 0;
    }
    if (!Finite(motion)) {
        Log::Warning("CharacterController.Move: the motion is not finite");
        return 0;
    }
    Transform* t = transform();
    const Vector3 start = t->position();
    shapes::Shape self;
    shapes::ShapeOf(*this, self);
    const Vector3 offset = self.center - start;
    flags_ = 0;
    touches_.clear();
    const float length = motion.magnitude();
    Vector3 pos = start;
    // A shorter motion skips the contact tests, so with the default minimum a Move of zero returns
    // no flags and leaves the controller ungrounded, even on a floor.
    if (length >= minMoveDistance) {
        const float stepLength = std::max(self.radius * 0.5f, 1e-3f);
        // Short pieces keep the capsule from jumping over thin colliders. Radius 0.5 and a motion
        // of 1.1 give 1.1 / 0.25 = 4.4, so 5 pieces of 0.22. The cap of 256 bounds the work;
        // beyond it the pieces grow longer.
        const int steps = std::clamp(static_cast<int>(std::ceil(length / stepLength)), 1, 256);
        const Vector3 step = motion / static_cast<float>(steps);
        for (int i = 0; i < steps; ++i) {
            pos += step;
            // Resolve uses only the direction of motion, so the whole motion serves for each
            // piece.
            Resolve(pos, offset, motion);
        }
    }
    t->SetPosition(pos);
    const float dt = Time::deltaTime;
    // Taken from the way actually covered, so a character held by a wall has no speed into it.
    velocity_ = dt > 0.0f ? (pos - start) / dt : Vector3::zero();
    grounded_ = (flags_ & static_cast<int>(CollisionFlags::Below)) != 0;
    // The flags and touches are copied because a handler that calls Move again overwrites the
    // members.
    const int result = flags_;
    // Hits go out after the move; a handler may move, disable or destroy the controller.
    const std::vector<Touch> touches = touches_;
    const Vector3 direction = motion.normalized();
    Ref<CharacterController> me(this);
    std::vector<Ref<Component>> receivers;
    for (const auto& c : gameObject()->components())
        if (dynamic_cast<ControllerHitReceiver*>(c.get())) receivers.emplace_back(c.get());
    for (const Touch& touch : touches) {
        for (const Ref<Component>& r : receivers) {
            // Tested before each call, as the previous handler may have destroyed either one. That
            // ends the delivery, while a receiver that is gone is only skipped.
            if (!me || !touch.collider) return result;
            if (!r) continue;
            ControllerColliderHit hit{
                this, touch.collider.get(), touch.point, touch.normal, direction, length};
            auto* rec = dynamic_cast<ControllerHitReceiver*>(r.get());
            Guarded(LogType::Exception, std::string(r->TypeName()) + ": ",
                    [&] { rec->OnControllerColliderHit(hit); });
        }
    }
    return result;
}

}  // namespace engine
