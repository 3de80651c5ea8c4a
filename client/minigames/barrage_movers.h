#pragma once
// The barrage shooter's movers: components on projectile and effect objects that move their
// object every frame by a fixed law and tell the scripts, by the mover's id, in every frame
// in which the motion has ended. Settings are read when the mover starts (its first frame).
// Main thread only.

#include <string>
#include <string_view>

#include "client/core/delegate.h"
#include "client/units/script_callback.h"
#include "engine/math/animation_curve.h"
#include "engine/math/vector.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "lua/value.h"

namespace engine {
class Transform;
}

namespace corva {

// An end-of-motion event: the mover's id.
using MoverEvent = Delegate<void(const std::string&)>;

namespace barrage {
// A script-set event member: set from a function (nil clears), read as 0.
template <class C, class D>
void EventProperty(D& d, const char* name, MoverEvent C::*event) {
    d.ScriptProperty(
        name, [](const C&) { return 0; },
        [event](C& c, const lua::Function<void(const std::string&)>& f) { c.*event = FromLua(f); });
}
template <class C, class D>
void TransformProperty(D& d, const char* name, engine::Ref<engine::Transform> C::*field) {
    d.ScriptProperty(
        name, [field](const C& c) { return (c.*field).get(); },
        [field](C& c, engine::Transform* t) { c.*field = engine::Ref<engine::Transform>(t); });
}
// The time of a curve's last key; 0 for a curve without keys, whose motion thus ends at once.
float LastKeyTime(const engine::AnimationCurve& curve);
// A uniform draw between range.x and range.y, both ends included, in either order.
float RandomIn(engine::Vector2 range);
// A whole number from a to b, both included.
int RandomWhole(int a, int b);
}  // namespace barrage

// A straight shot whose local height follows a curve over the share of its distance done.
class BarrageShotBullet : public engine::Component {
  public:
    BarrageShotBullet() = default;
    static constexpr std::string_view kTypeName = "BarrageShotBullet";
    std::string_view TypeName() const override { return kTypeName; }

    std::string id;
    bool isTargetPosition = false;
    bool isCanRotate = false;
    engine::Ref<engine::Transform> rotateTarget;
    float forwardAngle = 0;
    engine::Vector3 startPos;
    float targetDistance = 30;
    engine::Vector3 targetPosition;
    float speed = 10;
    float rotateSpeed = 10;
    MoverEvent onAutoDestroyEvent, onArriveTargetEvent;
    engine::AnimationCurve moveCurve;
    float totalDistance = 0;
    float moveDistance = 0;

    template <class D>
    static void Describe(D& d) {
        using C = BarrageShotBullet;
        d.template Base<engine::Component>();
        d.Field("id", &C::id);
        d.Field("isTargetPosition", &C::isTargetPosition);
        d.Field("isCanRotate", &C::isCanRotate);
        barrage::TransformProperty(d, "rotateTarget", &C::rotateTarget);
        d.Field("forwardAngle", &C::forwardAngle);
        d.Field("startPos", &C::startPos);
        d.Field("targetDistance", &C::targetDistance);
        d.Field("targetPosition", &C::targetPosition);
        d.Field("speed", &C::speed);
        d.Field("rotateSpeed", &C::rotateSpeed);
        barrage::EventProperty(d, "onAutoDestroyEvent", &C::onAutoDestroyEvent);
        barrage::EventProperty(d, "onArriveTargetEvent", &C::onArriveTargetEvent);
        d.Field("moveCurve", &C::moveCurve);
        d.ScriptField("totalDistance", &C::totalDistance);
        d.ScriptField("moveDistance", &C::moveDistance);
    }

  protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override { onAutoDestroyEvent = onArriveTargetEvent = nullptr; }
};

// Bounces inside a circle around a moving centre, counting its bounces.
class BarrageShotCircleEject : public engine::Component {
  public:
    BarrageShotCircleEject() = default;
    static constexpr std::string_view kTypeName = "BarrageShotCircleEject";
    std::string_view TypeName() const override { return kTypeName; }

    std::string id;
    engine::Ref<engine::Transform> followTrf;
    float radius = 10;
    int jumpCount = 8;
    float speed = 20;
    MoverEvent onJumpFinishEvent;
    int useJumpCount = 0;
    engine::Vector3 moveDir;

    template <class D>
    static void Describe(D& d) {
        using C = BarrageShotCircleEject;
        d.template Base<engine::Component>();
        d.Field("id", &C::id);
        barrage::TransformProperty(d, "followTrf", &C::followTrf);
        d.Field("radius", &C::radius);
        d.Field("jumpCount", &C::jumpCount);
        d.Field("speed", &C::speed);
        barrage::EventProperty(d, "onJumpFinishEvent", &C::onJumpFinishEvent);
        d.Field("useJumpCount", &C::useJumpCount);
        d.Field("moveDir", &C::moveDir);
    }

  protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override { onJumpFinishEvent = nullptr; }
};

// Rises, circles its leader while spinning, holds, and falls when told.
class BarrageShotFlurryBoost : public engine::Component {
  public:
    BarrageShotFlurryBoost() = default;
    static constexpr std::string_view kTypeName = "BarrageShotFlurryBoost";
    std::string_view TypeName() const override { return kTypeName; }

    std::string id;
    engine::Ref<engine::Transform> followTrf;
    float comRotateSpeed = 300;
    float selfRotateSpeed = 500;
    float maxHigh = 6;
    MoverEvent onDownFinishEvent;
    engine::AnimationCurve upCurve, downCurve;  // made at the start when they have no keys
    engine::Vector3 posOffset;
    float curTime = 0;
    int stage = 0;  // 0 rising, 1 holding, 2 falling
    float flyHigh = 0;

    void StartDown() {
        curTime = 0;
        stage = 2;
    }

    template <class D>
    static void Describe(D& d) {
        using C = BarrageShotFlurryBoost;
        d.template Base<engine::Component>();
        d.Field("id", &C::id);
        barrage::TransformProperty(d, "followTrf", &C::followTrf);
        d.Field("comRotateSpeed", &C::comRotateSpeed);
        d.Field("selfRotateSpeed", &C::selfRotateSpeed);
        d.Field("maxHigh", &C::maxHigh);
        barrage::EventProperty(d, "onDownFinishEvent", &C::onDownFinishEvent);
        d.Field("upCurve", &C::upCurve);
        d.Field("downCurve", &C::downCurve);
        d.ScriptField("posOffset", &C::posOffset);
        d.ScriptField("curTime", &C::curTime);
        d.ScriptField("stage", &C::stage);
        d.ScriptField("flyHigh", &C::flyHigh);
        d.Method("StartDown", &C::StartDown);
    }

  protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override { onDownFinishEvent = nullptr; }
};

// Flies along its own forward axis by a distance curve over time.
class BarrageShotFly : public engine::Component {
  public:
    BarrageShotFly() = default;
    static constexpr std::string_view kTypeName = "BarrageShotFly";
    std::string_view TypeName() const override { return kTypeName; }

    std::string id;
    MoverEvent onFlyFinishEvent;
    engine::AnimationCurve moveCure;
    engine::Vector3 startPos;
    float curTime = 0;

    template <class D>
    static void Describe(D& d) {
        using C = BarrageShotFly;
        d.template Base<engine::Component>();
        d.Field("id", &C::id);
        barrage::EventProperty(d, "onFlyFinishEvent", &C::onFlyFinishEvent);
        d.Field("moveCure", &C::moveCure);
        d.Field("startPos", &C::startPos);
        d.ScriptField("curTime", &C::curTime);
    }

  protected:
    void Update() override;
    void OnDestroy() override { onFlyFinishEvent = nullptr; }
};

// Flies to a point at a constant ground speed, its world height from a curve.
class BarrageShotFlyToTarget : public engine::Component {
  public:
    BarrageShotFlyToTarget() = default;
    static constexpr std::string_view kTypeName = "BarrageShotFlyToTarget";
    std::string_view TypeName() const override { return kTypeName; }

    std::string id;
    MoverEvent onFlyFinishEvent;
    engine::AnimationCurve highCure;
    engine::Vector3 startPos, targetPos;
    float speed = 20;
    float curTime = 0, distance = 0, needTime = 0;
    engine::Vector3 curDir = engine::Vector3::forward();

    template <class D>
    static void Describe(D& d) {
        using C = BarrageShotFlyToTarget;
        d.template Base<engine::Component>();
        d.Field("id", &C::id);
        barrage::EventProperty(d, "onFlyFinishEvent", &C::onFlyFinishEvent);
        d.Field("highCure", &C::highCure);
        d.Field("startPos", &C::startPos);
        d.Field("targetPos", &C::targetPos);
        d.Field("speed", &C::speed);
        d.ScriptField("curTime", &C::curTime);
        d.ScriptField("distance", &C::distance);
        d.ScriptField("needTime", &C::needTime);
        d.ScriptField("curDir", &C::curDir);
    }

  protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override { onFlyFinishEvent = nullptr; }
};

// A homing shot whose turn per frame is capped.
class BarrageShotFollowBullet : public engine::Component {
  public:
    BarrageShotFollowBullet() = default;
    static constexpr std::string_view kTypeName = "BarrageShotFollowBullet";
    std::string_view TypeName() const override { return kTypeName; }

    std::string id;
    engine::Ref<engine::Transform> targetTrf;
    engine::Vector3 startPos;
    float speed = 10;
    float rotateSpeed = 60;  // degrees per frame
    MoverEvent onAutoDestroyEvent, onArriveTargetEvent;

    template <class D>
    static void Describe(D& d) {
        using C = BarrageShotFollowBullet;
        d.template Base<engine::Component>();
        d.Field("id", &C::id);
        barrage::TransformProperty(d, "targetTrf", &C::targetTrf);
        d.Field("startPos", &C::startPos);
        d.Field("speed", &C::speed);
        d.Field("rotateSpeed", &C::rotateSpeed);
        barrage::EventProperty(d, "onAutoDestroyEvent", &C::onAutoDestroyEvent);
        barrage::EventProperty(d, "onArriveTargetEvent", &C::onArriveTargetEvent);
    }

  protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override { onAutoDestroyEvent = onArriveTargetEvent = nullptr; }
};

// A thrown stone on a height curve of three keys drawn at random when it starts.
class BarrageShotParabolaStone : public engine::Component {
  public:
    BarrageShotParabolaStone() = default;
    static constexpr std::string_view kTypeName = "BarrageShotParabolaStone";
    std::string_view TypeName() const override { return kTypeName; }

    std::string id;
    engine::Vector3 startPos;
    MoverEvent onArriveTargetEvent;
    float startOffsetY = 0;
    engine::Vector2 moveDistanceRange, midOffsetTime, midOffsetY, endOffsetTime;
    float endOffsetY = 0;
    engine::AnimationCurve moveCurve;
    float curTime = 0, moveDis = 0, moveTime = 0;
    engine::Vector3 moveForward;

    template <class D>
    static void Describe(D& d) {
        using C = BarrageShotParabolaStone;
        d.template Base<engine::Component>();
        d.Field("id", &C::id);
        d.Field("startPos", &C::startPos);
        barrage::EventProperty(d, "onArriveTargetEvent", &C::onArriveTargetEvent);
        d.Field("startOffsetY", &C::startOffsetY);
        d.Field("moveDistanceRange", &C::moveDistanceRange);
        d.Field("midOffsetTime", &C::midOffsetTime);
        d.Field("midOffsetY", &C::midOffsetY);
        d.Field("endOffsetTime", &C::endOffsetTime);
        d.Field("endOffsetY", &C::endOffsetY);
        d.ScriptField("moveCurve", &C::moveCurve);
        d.ScriptField("curTime", &C::curTime);
        d.ScriptField("moveDis", &C::moveDis);
        d.ScriptField("moveTime", &C::moveTime);
        d.ScriptField("moveForward", &C::moveForward);
    }

  protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override { onArriveTargetEvent = nullptr; }
};

// Keeps the offset from its target that it had when it started.
class BarrageShotTargetFollow : public engine::Component {
  public:
    BarrageShotTargetFollow() = default;
    static constexpr std::string_view kTypeName = "BarrageShotTargetFollow";
    std::string_view TypeName() const override { return kTypeName; }

    engine::Ref<engine::Transform> target;
    engine::Vector3 offset;

    template <class D>
    static void Describe(D& d) {
        using C = BarrageShotTargetFollow;
        d.template Base<engine::Component>();
        barrage::TransformProperty(d, "target", &C::target);
    }

  protected:
    void Start() override;
    void Update() override;
};

}  // namespace corva
