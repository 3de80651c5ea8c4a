/*
 * Declares three scene components and, in each one's Describe, the names under which scripts reach
 * them. The unit body receives physics contacts through the ContactReceiver overrides and has a
 * delegate for each kind, which a script fills by assigning a function. An orb holds a reference
 * to its magnet, while the magnet keeps no list of orbs and is handed one only as the argument of
 * ArriveMe. Target, agent, obstacle and magnet are held through engine::Ref and cross to scripts
 * as plain pointers. Init has to run before the references it looks up can be relied on, and
 * OnEnable calls it.
 */
#pragma once
// The barrage shooter's unit bodies, which chase a target through a navigation agent, jump
// back near it when left far behind, get knocked back and hand their contacts to the
// scripts; and its experience orbs, which recoil from and then fly into a magnet that tells
// the scripts of each arrival. Main thread only.

#include <string>
#include <string_view>

#include "client/core/delegate.h"
#include "client/minigames/barrage_movers.h"
#include "engine/math/animation_curve.h"
#include "engine/math/vector.h"
#include "engine/nav/nav_agent.h"
#include "engine/physics/contacts.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "lua/value.h"

namespace corva {

// With the values written out, adding or moving an entry leaves the other numbers alone. That
// matters because colliderType is registered in Describe, so code outside C++ may depend on them.
enum class BarrageShotColliderType { TERRAIN = 0, ACTOR = 1, UNIT = 2, HURT = 3, PROP = 4 };

// The settings are public and writable from scripts at any time, so a value read in one frame may
// differ in the next. The collider and the init flag are private and stay out of Describe.
class BarrageShotColliderController : public engine::Component, public engine::ContactReceiver {
  public:
    using CollisionEvent = Delegate<void(const engine::Collision&)>;
    using TriggerEvent = Delegate<void(engine::Collider*)>;
    static constexpr std::string_view kTypeName = "BarrageShotColliderController";
    std::string_view TypeName() const override { return kTypeName; }

    BarrageShotColliderType colliderType = BarrageShotColliderType::ACTOR;
    std::string id;
    float value = 0;
    int camp = 0;
    bool autoMove = false;
    engine::Ref<engine::Transform> targetTrf;
    float speed = 0;
    engine::Ref<engine::NavMeshAgent> agent;
    engine::Ref<engine::NavMeshObstacle> obstacle;
    bool forbidMove = false;
    bool forbidRot = false;
    bool autoLocation = false;
    float autoLocationDistance = 30;
    float targetDistance = 0;
    engine::Vector3 repelled;
    float repelledTime = 0;
    // Each event starts empty. Collision handlers get a reference to the engine's contact record,
    // trigger handlers a pointer to the other collider.
    CollisionEvent onCollisionEnter, onCollisionStay, onCollisionExit;
    TriggerEvent onTriggerEnter, onTriggerStay, onTriggerExit;  // stay is never raised

    // The first call looks up what is not set yet; later calls do nothing.
    void Init();
    void SetColiderEnable(bool b);
    void SetAgentEnable(bool b);
    void SetObstacleEnable(bool b);
    float GetTargetDistance() const;
    // Gives null while myCollider_ is empty, as it is on a new object, so callers have to check.
    // It is not registered for scripts.
    engine::Collider* myCollider() const { return myCollider_.get(); }

    void OnCollisionEnter(const engine::Collision& c) override;
    void OnCollisionStay(const engine::Collision& c) override;
    void OnCollisionExit(const engine::Collision& c) override;
    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;

    // The quoted names are what scripts use, independent of the C++ names beside them. Renaming a
    // member is harmless as long as its string stays; changing a string, even to correct its
    // spelling, breaks the scripts that use it.
    template <class D>
    static void Describe(D& d) {
        using C = BarrageShotColliderController;
        using FC = lua::Function<void(engine::Collision)>;  // a copy the script may keep
        using FT = lua::Function<void(engine::Collider*)>;
        d.template Base<engine::Component>();
        d.Field("colliderType", &C::colliderType);
        d.Field("id", &C::id);
        d.Field("value", &C::value);
        d.Field("camp", &C::camp);
        d.Field("autoMove", &C::autoMove);
        barrage::TransformProperty(d, "targetTrf", &C::targetTrf);
        d.Field("speed", &C::speed);
        // The getter unwraps the Ref and the setter builds a new one, so scripts deal in plain
        // pointers while the member stays a Ref. The obstacle below works the same way.
        d.ScriptProperty(
            "agent", [](const C& c) { return c.agent.get(); },
            [](C& c, engine::NavMeshAgent* a) { c.agent = engine::Ref<engine::NavMeshAgent>(a); });
        d.ScriptProperty(
            "obstacle", [](const C& c) { return c.obstacle.get(); },
            [](C& c, engine::NavMeshObstacle* o) {
                c.obstacle = engine::Ref<engine::NavMeshObstacle>(o);
            });
        d.Field("forbidMove", &C::forbidMove);
        d.Field("forbidRot", &C::forbidRot);
        d.Field("autoLocation", &C::autoLocation);
        d.Field("autoLocationDistance", &C::autoLocationDistance);
        d.Field("targetDistance", &C::targetDistance);
        d.Field("repelled", &C::repelled);
        d.Field("repelledTime", &C::repelledTime);
        // The setter captures the member pointer by value because the binding may call it after
        // this lambda has returned. Reading gives 0 whatever is set, so a script cannot save a
        // handler and restore it. Assigning replaces the whole delegate: setting f and then g
        // leaves just g, and an empty function leaves an empty delegate.
        auto collision = [&](const char* name, CollisionEvent C::*e) {
            d.ScriptProperty(
                name, [](const C&) { return 0; },
                [e](C& c, const FC& f) { c.*e = f ? CollisionEvent(f) : CollisionEvent(); });
        };
        // Same scheme as for collisions; only the handler's argument differs, a collider pointer
        // in place of a copied record.
        auto trigger = [&](const char* name, TriggerEvent C::*e) {
            d.ScriptProperty(
                name, [](const C&) { return 0; },
                [e](C& c, const FT& f) { c.*e = f ? TriggerEvent(f) : TriggerEvent(); });
        };
        collision("onCollisionEnter", &C::onCollisionEnter);
        collision("onCollisionStay", &C::onCollisionStay);
        collision("onCollisionExit", &C::onCollisionExit);
        trigger("onTriggerEnter", &C::onTriggerEnter);
        trigger("onTriggerStay", &C::onTriggerStay);
        trigger("onTriggerExit", &C::onTriggerExit);
        d.Method("Init", &C::Init);
        // The string keeps the spelling of the C++ method, and scripts have to call it by exactly
        // that name.
        d.Method("SetColiderEnable", &C::SetColiderEnable);
        d.Method("SetAgentEnable", &C::SetAgentEnable);
        d.Method("SetObstacleEnable", &C::SetObstacleEnable);
        d.Method("GetTargetDistance", &C::GetTargetDistance);
    }

  protected:
    // Enabling can happen many times in a component's life, and a script can call Init as well, so
    // this relies on Init doing its work just once.
    void OnEnable() override { Init(); }
    void Update() override;
    void OnDestroy() override;

  private:
    engine::Ref<engine::Collider> myCollider_;
    bool isInit_ = false;
};

// Declared ahead because the magnet's event and ArriveMe name the orb, while the orb, defined
// later, holds a Ref to the magnet. Pointers are all the magnet needs here.
class BarrageShotExp;

class BarrageShotExpMagnet : public engine::Component {
  public:
    using ArriveEvent = Delegate<void(BarrageShotExp*)>;
    static constexpr std::string_view kTypeName = "BarrageShotExpMagnet";
    std::string_view TypeName() const override { return kTypeName; }

    float radius = 0;
    float minRadius = 0;
    ArriveEvent onArriveExp;

    float GetDistance(engine::Vector3 pos) const;
    engine::Vector3 GetForward(engine::Vector3 pos) const;
    void ArriveMe(BarrageShotExp* exp);

    template <class D>
    static void Describe(D& d) {
        using C = BarrageShotExpMagnet;
        d.template Base<engine::Component>();
        d.Field("radius", &C::radius);
        d.Field("minRadius", &C::minRadius);
        // Scripts can set this but not inspect it: a read yields 0 even when a handler is present.
        d.ScriptProperty(
            "onArriveExp", [](const C&) { return 0; },
            [](C& c, const lua::Function<void(BarrageShotExp*)>& f) {
                c.onArriveExp = FromLua(f);
            });
        d.Method("GetDistance", &C::GetDistance);
        d.Method("GetForward", &C::GetForward);
        d.Method("ArriveMe", &C::ArriveMe);
    }

  protected:
    // Drops the handler with the component, so the delegate no longer holds on to a script
    // function.
    void OnDestroy() override { onArriveExp = nullptr; }
};

class BarrageShotExp : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "BarrageShotExp";
    std::string_view TypeName() const override { return kTypeName; }

    std::string id;
    float expValue = 0;
    float minDis = 0.1f;
    // One-way link: the orb refers to the magnet, and the magnet has no member that refers back.
    engine::Ref<BarrageShotExpMagnet> targetMagnet;
    float scaleDis = 15;
    engine::AnimationCurve repelCurve, moveCurve, scaleCurve;
    bool lockDistance = false;

    // Read-only views of private flags. Neither is registered in Describe, so only C++ code can
    // ask them.
    bool isMagent() const { return isMagent_; }
    bool repelFinish() const { return repelFinish_; }

    template <class D>
    static void Describe(D& d) {
        using C = BarrageShotExp;
        d.template Base<engine::Component>();
        d.Field("id", &C::id);
        d.Field("expValue", &C::expValue);
        d.Field("minDis", &C::minDis);
        d.ScriptProperty(
            "targetMagnet", [](const C& c) { return c.targetMagnet.get(); },
            [](C& c, BarrageShotExpMagnet* m) {
                c.targetMagnet = engine::Ref<BarrageShotExpMagnet>(m);
            });
        d.Field("scaleDis", &C::scaleDis);
        d.Field("repelCurve", &C::repelCurve);
        d.Field("moveCurve", &C::moveCurve);
        d.Field("scaleCurve", &C::scaleCurve);
        d.Field("lockDistance", &C::lockDistance);
    }

  protected:
    void Start() override;
    void Update() override;

  private:
    void TakeStart();
    // Progress of this one orb. None of it is registered in Describe, so a script can neither read
    // nor reset it.
    float startDis_ = 0;
    engine::Vector3 startPos_;
    bool started_ = false;
    bool isMagent_ = false;
    bool startRepel_ = false;
    bool repelFinish_ = false;
    float repelTime_ = 0;
};

}  // namespace corva
