#pragma once
// A navigation agent walks its object over the navigation meshes (nav_mesh.h): a destination
// asks for a path, planned at the agent's next step; each frame after the update step the
// agent follows the path's corners at up to `speed`, speeding up and braking by
// `acceleration` so that it comes to rest `stoppingDistance` before the end, and turns toward
// where it is heading at `angularSpeed`. The obstacle is the switch the mini-games flip so
// that a body is either an agent or an obstacle. Main thread only.
//
//   agent->SetDestination(target);   // pathPending until the next step
//   ... frames ...                    // hasPath, remainingDistance, velocity as it walks

#include <string_view>
#include <vector>

#include "engine/math/vector.h"
#include "engine/nav/nav_mesh.h"
#include "engine/scene/component.h"

namespace engine {

class NavMeshAgent : public Component {
  public:
    NavMeshAgent() = default;
    NavMeshAgent(const NavMeshAgent& o)
        : Component(),
          speed(o.speed),
          angularSpeed(o.angularSpeed),
          acceleration(o.acceleration),
          stoppingDistance(o.stoppingDistance),
          areaMask(o.areaMask) {}
    static constexpr std::string_view kTypeName = "NavMeshAgent";
    std::string_view TypeName() const override { return kTypeName; }

    float speed = 3.5f;           // units per second at most
    float angularSpeed = 120.0f;  // degrees per second
    float acceleration = 8.0f;    // units per second squared, up and down
    float stoppingDistance = 0.0f;
    int areaMask = NavMesh::AllAreas;

    // The point asked for last (as given, before it is put on the mesh).
    Vector3 destination() const { return destination_; }
    // Asks for a path to `target`, planned at the next step. Refused (false) while the agent
    // is off. The same target again while its path stands keeps that path.
    bool SetDestination(Vector3 target);
    bool hasPath() const { return hasPath_; }
    bool pathPending() const { return pathPending_; }
    NavMeshPathStatus pathStatus() const { return status_; }
    // What is left of the path from the agent; 0 without one.
    float remainingDistance() const;
    // A stopped agent keeps its path and stands still until it is let go.
    bool isStopped() const { return stopped_; }
    void SetIsStopped(bool stopped);
    Vector3 velocity() const { return velocity_; }
    // Whether the object stands on a mesh (within kOnMeshDistance).
    bool isOnNavMesh() const;
    // Puts the object on the mesh point nearest `position` (within kWarpDistance) and drops the
    // path; false, with nothing changed, when there is none.
    bool Warp(Vector3 position);
    void ResetPath();
    // The path's corners still ahead.
    const std::vector<Vector3>& corners() const { return corners_; }

    static constexpr float kOnMeshDistance = 0.5f;
    static constexpr float kWarpDistance = 5.0f;

    // One step of every enabled agent: plans the pending paths, then walks (the frame step).
    static void StepAll(float deltaTime);
    void Step(float deltaTime);

    void OnEnable() override;
    void OnDisable() override;

    template <class D>
    static void Describe(D& d) {
        using A = NavMeshAgent;
        d.template Base<Component>();
        d.Field("speed", &A::speed);
        d.Field("angularSpeed", &A::angularSpeed);
        d.Field("acceleration", &A::acceleration);
        d.Field("stoppingDistance", &A::stoppingDistance);
        d.Field("areaMask", &A::areaMask);
        d.ScriptProperty("destination", &A::destination,
                         [](A& a, Vector3 v) { a.SetDestination(v); });
        d.Method("SetDestination", &A::SetDestination);
        d.Property("hasPath", &A::hasPath);
        d.Property("pathPending", &A::pathPending);
        d.Property("remainingDistance", &A::remainingDistance);
        d.ScriptProperty("isStopped", &A::isStopped, &A::SetIsStopped);
        d.Property("velocity", &A::velocity);
        d.Property("isOnNavMesh", &A::isOnNavMesh);
        d.Method("Warp", &A::Warp);
        d.Method("ResetPath", &A::ResetPath);
    }

  private:
    void Plan();
    void Turn(Vector3 heading, float deltaTime);

    Vector3 destination_;
    bool hasPath_ = false;
    bool pathPending_ = false;
    bool stopped_ = false;
    NavMeshPathStatus status_ = NavMeshPathStatus::PathInvalid;
    std::vector<Vector3> corners_;  // ahead of the agent, the last is the path's end
    NavMeshPath scratch_;
    float currentSpeed_ = 0.0f;
    Vector3 velocity_;
};

class NavMeshObstacle : public Component {
  public:
    NavMeshObstacle() = default;
    NavMeshObstacle(const NavMeshObstacle&) : Component() {}
    static constexpr std::string_view kTypeName = "NavMeshObstacle";
    std::string_view TypeName() const override { return kTypeName; }

    template <class D>
    static void Describe(D& d) {
        d.template Base<Component>();
    }
};

// Registers the two types with ComponentTypes; called at start-up (bound in nav_bind.cpp).
void RegisterNavTypes();
// The agents' step after each update step; called by `corva`'s main() and the test fixture.
void RegisterNavFrameSystem();
// Forgets the enabled agents (state reset).
void ResetNavAgents();

}  // namespace engine
