#pragma once
// Small components that tie one object's position to another's and reveal objects after a
// delay:
// - TransformRectFollow moves followTarget smoothly after target, keeping the offset they had
//   when it was set up, within per-axis world limits (late step);
// - MoveFollow (parallax) moves its own element by a multiple of another element's movement;
// - PositionFollow puts its object at the target's world position every frame;
// - Delay hides its object when it starts and shows it again after some game time (the
//   show belongs to the component: it fires while the object is inactive, waits while the
//   time scale is 0, and is cancelled only by destroying the component);
// - DelayShow shows its first child after some real time.
// Main thread only.

#include <string_view>

#include "engine/math/vector.h"
#include "engine/scene/component.h"
#include "engine/scene/transform.h"
#include "engine/tween/tween.h"

namespace corva::ui {

class TransformRectFollow : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "TransformRectFollow";
    std::string_view TypeName() const override { return kTypeName; }

    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
        d.Field("target", &TransformRectFollow::target);
        d.Field("followTarget", &TransformRectFollow::followTarget);
        d.Field("soomthTime", &TransformRectFollow::soomthTime);
        d.Field("maxX", &TransformRectFollow::maxX);
        d.Field("minX", &TransformRectFollow::minX);
        d.Field("maxY", &TransformRectFollow::maxY);
        d.Field("minY", &TransformRectFollow::minY);
        d.Field("maxZ", &TransformRectFollow::maxZ);
        d.Field("minZ", &TransformRectFollow::minZ);
        d.ScriptField("targetLogicPos", &TransformRectFollow::targetLogicPos);
        d.ScriptField("startOffset", &TransformRectFollow::startOffset);
        d.ScriptField("isInit", &TransformRectFollow::isInit);
        d.Method("SetTarget", &TransformRectFollow::SetTarget);
        d.Method("SetFollowTarget", &TransformRectFollow::SetFollowTarget);
    }

    engine::Ref<engine::Transform> target;
    engine::Ref<engine::Transform> followTarget;
    // The share of the remaining distance covered per second (at most all of it per frame).
    float soomthTime = 5;
    float maxX = 1000, minX = -1000;
    float maxY = 1000, minY = -1000;
    float maxZ = 1000, minZ = -1000;
    engine::Vector3 targetLogicPos;
    engine::Vector3 startOffset;
    bool isInit = false;

    // Each takes the offset again at once, so the moved object does not jump.
    void SetTarget(engine::Transform* t);
    void SetFollowTarget(engine::Transform* t);

    void Start() override { Init(); }
    void LateUpdate() override;

  private:
    void Init();
};

class MoveFollow : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "MoveFollow";
    std::string_view TypeName() const override { return kTypeName; }

    template <class D>
    static void Describe(D& d) {
        d.ScriptName("UIExpand.MoveFollow");
        d.template Base<engine::Component>();
        d.Stored("followScale", &MoveFollow::followScale);
        d.Stored("hold", &MoveFollow::hold);
    }

    float followScale = 1;
    engine::Ref<engine::RectTransform> hold;
    engine::Ref<engine::RectTransform> _trans;
    engine::Vector2 prePosition;
    engine::Vector2 offset;

    void Start() override;
    void Update() override;
};

class PositionFollow : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "PositionFollow";
    std::string_view TypeName() const override { return kTypeName; }

    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
        d.Field("targetTrf", &PositionFollow::targetTrf);
    }

    engine::Ref<engine::Transform> targetTrf;

    void Start() override { Follow(); }
    void Update() override { Follow(); }

  private:
    void Follow();
};

class Delay : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "Delay";
    std::string_view TypeName() const override { return kTypeName; }

    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
        d.Stored("delayTime", &Delay::delayTime);
    }

    float delayTime = 0;

    void Start() override;
    // Shows the object again.
    void DelayFunction();
    void OnDestroy() override;

  private:
    engine::tween::Tween pending_;
};

class DelayShow : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "DelayShow";
    std::string_view TypeName() const override { return kTypeName; }

    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
        d.Stored("delayTime", &DelayShow::delayTime);
    }

    float delayTime = 0;
    // The pending call; empty when nothing is pending.
    engine::tween::Tween tween;

    void Start() override;
    // Kills the pending call without running it.
    void OnDestroy() override;
};

}  // namespace corva::ui
