#pragma once
// Relays of the physics contacts to the scripts and the native controllers, and the tag on
// authored nodes. Main thread only.

#include <string>
#include <string_view>

#include "client/core/delegate.h"
#include "engine/physics/contacts.h"
#include "engine/render/mesh.h"
#include "engine/render/renderer.h"
#include "engine/scene/component.h"
#include "lua/value.h"

namespace corva {

// The six contact events to one callback, as an event key and the other object.
class CollisionListener : public engine::Component, public engine::ContactReceiver {
  public:
    using Callback = Delegate<void(const std::string&, engine::GameObject*)>;

    CollisionListener() = default;
    CollisionListener(const CollisionListener& other)
        : Component(),
          collisionType(other.collisionType),
          id(other.id),
          enableCollision(other.enableCollision) {}
    static constexpr std::string_view kTypeName = "CollisionListener";
    std::string_view TypeName() const override { return kTypeName; }

    std::string collisionType = "Default";  // a label for the scripts
    std::string id;
    bool enableCollision = true;
    Callback callback;

    void RegCollisionEvent(Callback cb) { callback = std::move(cb); }
    // Also sets the whole object active or inactive: an inactive object reports nothing.
    void SetEnabledCollision(bool b);

    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerStay(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;
    void OnCollisionEnter(const engine::Collision& c) override;
    void OnCollisionStay(const engine::Collision& c) override;
    void OnCollisionExit(const engine::Collision& c) override;

    template <class D>
    static void Describe(D& d) {
        using C = CollisionListener;
        d.template Base<engine::Component>();
        d.Field("collisionType", &C::collisionType);
        d.Field("id", &C::id);
        d.Field("enableCollision", &C::enableCollision);
        d.Method("RegCollisionEvent",
                 [](C& c, const lua::Function<void(const std::string&, engine::GameObject*)>& f) {
                     c.RegCollisionEvent(f ? Callback(f) : Callback());
                 });
        d.Method("SetEnabledCollision", &C::SetEnabledCollision);
    }

  protected:
    void OnDestroy() override { callback = nullptr; }

  private:
    void Relay(const char* key, engine::GameObject* other);
};

// The six contact events to six script handlers, each given this connector and the other
// collider (triggers) or the collision record.
class PhysicEventConnector : public engine::Component, public engine::ContactReceiver {
  public:
    using TriggerHandler = Delegate<void(PhysicEventConnector*, engine::Collider*)>;
    using CollisionHandler = Delegate<void(PhysicEventConnector*, const engine::Collision&)>;

    PhysicEventConnector() = default;
    PhysicEventConnector(const PhysicEventConnector&) : Component() {}
    static constexpr std::string_view kTypeName = "PhysicEventConnector";
    std::string_view TypeName() const override { return kTypeName; }

    TriggerHandler OnTriggerEnterHandler, OnTriggerStayHandler, OnTriggerExitHandler;
    CollisionHandler OnCollisionEnterHandler, OnCollisionStayHandler, OnCollisionExitHandler;

    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerStay(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;
    void OnCollisionEnter(const engine::Collision& c) override;
    void OnCollisionStay(const engine::Collision& c) override;
    void OnCollisionExit(const engine::Collision& c) override;

    // The handlers are set from the scripts and read as 0.
    template <class D>
    static void Describe(D& d) {
        using C = PhysicEventConnector;
        using FT = lua::Function<void(C*, engine::Collider*)>;
        using FC = lua::Function<void(C*, engine::Collision)>;  // a copy the script may keep
        d.template Base<engine::Component>();
        auto trigger = [&](const char* name, TriggerHandler C::*h) {
            d.ScriptProperty(
                name, [](const C&) { return 0; },
                [h](C& c, const FT& f) { c.*h = f ? TriggerHandler(f) : TriggerHandler(); });
        };
        auto collision = [&](const char* name, CollisionHandler C::*h) {
            d.ScriptProperty(
                name, [](const C&) { return 0; },
                [h](C& c, const FC& f) { c.*h = f ? CollisionHandler(f) : CollisionHandler(); });
        };
        trigger("OnTriggerEnterHandler", &C::OnTriggerEnterHandler);
        trigger("OnTriggerStayHandler", &C::OnTriggerStayHandler);
        trigger("OnTriggerExitHandler", &C::OnTriggerExitHandler);
        collision("OnCollisionEnterHandler", &C::OnCollisionEnterHandler);
        collision("OnCollisionStayHandler", &C::OnCollisionStayHandler);
        collision("OnCollisionExitHandler", &C::OnCollisionExitHandler);
    }

  protected:
    // Events the engine still delivers before the object is gone find no handler.
    void OnDestroy() override;
};

// Keeps the object's mesh collider in step with its animated skinned mesh: the pose is baked
// into a private, hidden mesh every frame and handed to the collider.
class SkinnedMeshCollider : public engine::Component {
  public:
    SkinnedMeshCollider() = default;
    // A copy makes its own mesh when it wakes.
    SkinnedMeshCollider(const SkinnedMeshCollider&) : Component() {}
    static constexpr std::string_view kTypeName = "SkinnedMeshCollider";
    std::string_view TypeName() const override { return kTypeName; }

    engine::Ref<engine::Mesh> mesh;
    engine::Ref<engine::SkinnedMeshRenderer> meshRenderer;
    engine::Ref<engine::MeshCollider> meshCollider;

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
        d.ScriptProperty("mesh", [](const SkinnedMeshCollider& c) { return c.mesh.get(); });
    }
};

// An id and a type on an authored node.
class NodeTag : public engine::Component {
  public:
    NodeTag() = default;
    NodeTag(const NodeTag& other) : Component(), id(other.id), type(other.type) {}
    static constexpr std::string_view kTypeName = "NodeTag";
    std::string_view TypeName() const override { return kTypeName; }

    std::string id;
    int type = 0;

    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
        d.Field("id", &NodeTag::id);
        // A template's "type" key names the component, so the tag's type is stored apart.
        d.ScriptField("type", &NodeTag::type);
        d.Stored(
            "nodeType", [](const NodeTag& t) { return t.type; },
            [](NodeTag& t, int v) { t.type = v; });
    }
};

}  // namespace corva
