#pragma once
// A 2D sprite unit inside a troop: a queue of moves in the troop's frame, walked straight or
// along a sideways bulge shaped by one shared curve, and a short jump tween. Main thread only.

#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "client/units/model_role_controllers.h"
#include "engine/math/animation_curve.h"
#include "engine/tween/tween.h"

namespace lua {
class Module;
}

namespace corva {

// Authored on a template: the soldiers' shared sideways curve. Stored: "curve" (keys
// [time, value] or [time, value, inTangent, outTangent]) and "xSpeed".
class CurveContainer : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "CurveContainer";
    std::string_view TypeName() const override { return kTypeName; }

    engine::AnimationCurve curve;
    float xSpeed = 0;

    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
        d.Stored("curve", &CurveContainer::curve);
        d.Field("xSpeed", &CurveContainer::xSpeed);
    }
};

class SoldierController : public RoleController {
  public:
    enum class MoveType : int32_t { Normal = 0, Curve = 1 };
    struct MoveTarget {
        engine::Vector3 position;
        std::string animation;
        int moveType = 0;
        float speed = 1;
    };

    ~SoldierController() override;

    engine::tween::Tween moveTweener;
    engine::Vector3 startPosition;
    float curveMovePencent = 0;
    std::unique_ptr<std::deque<MoveTarget>> moveTargets;
    std::optional<MoveTarget> curentTarget;
    engine::Quaternion yRotation = engine::Quaternion::Euler(0, -90, 0);
    static inline std::optional<engine::AnimationCurve> sCurve;

    static void LoadCurve(const std::string& path);
    static void SetCurve(engine::GameObject* obj);
    void PushTargetPosition(engine::Vector3 position, int moveType, const std::string& animation,
                            float speed);
    // Drops the queued move after the current one (the current one is still walked).
    void PopTargetPosition();
    // Empties the queue and ends the current move, clearing its animation flag.
    void ClearMoveTargets();
    bool IsShapeMoving() const { return moveTargets && !moveTargets->empty(); }
    bool UpdateShapeMove(engine::Transform* rotationNode) override;
    void MoveTo(engine::Vector3 point, bool lookAtTarget);
    void OnStart(int sortingOrder) override;
    void SetSortingOrder(int sortingOrder);
    void InstantMoveTo(engine::Vector3 position);
    // Kills the jump tween, then the base clean-up (the pending stop, the bound skill).
    void OnDestroy() override;

    static void Bind(lua::Module& m);

  private:
    bool MoveToNextTarget();
};

}  // namespace corva
