#pragma once
// A navigation agent and a navigation obstacle as the components that carry their settings:
// the agent holds its speed, stopping distance and destination, the obstacle only whether it
// is on. Walking the mesh is left to whoever reads them. Main thread only.

#include <string_view>

#include "engine/math/vector.h"
#include "engine/scene/component.h"

namespace engine {

class NavMeshAgent : public Component {
  public:
    NavMeshAgent() = default;
    NavMeshAgent(const NavMeshAgent& other)
        : Component(), speed(other.speed), stoppingDistance(other.stoppingDistance) {}
    static constexpr std::string_view kTypeName = "NavMeshAgent";
    std::string_view TypeName() const override { return kTypeName; }

    float speed = 3.5f;
    float stoppingDistance = 0.0f;

    Vector3 destination() const { return destination_; }
    // Refused (false) while the agent is off.
    bool SetDestination(Vector3 target);
    bool hasPath() const { return hasPath_; }

    template <class D>
    static void Describe(D& d) {
        d.template Base<Component>();
        d.Field("speed", &NavMeshAgent::speed);
        d.Field("stoppingDistance", &NavMeshAgent::stoppingDistance);
        d.ScriptProperty("destination", &NavMeshAgent::destination,
                         [](NavMeshAgent& a, Vector3 v) { a.SetDestination(v); });
        d.Method("SetDestination", &NavMeshAgent::SetDestination);
        d.Property("hasPath", &NavMeshAgent::hasPath);
    }

  private:
    Vector3 destination_;
    bool hasPath_ = false;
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

}  // namespace engine
