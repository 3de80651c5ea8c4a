#pragma once
// A troop: units of several kinds (kind 0 and below heroes, above 0 soldiers) walking around
// a moving pivot in formation. Formation slots are kept per kind in the heading node's
// frame; a move order that turns the troop by 60 to 300 degrees hands the slots out again,
// front slots first, each to the nearest free unit, with staggered starts. The troop marches
// along way-points, ticks its units' rotation, walk and shape moves once per frame, takes
// battle shapes in facing groups and tints, fades and scales its units. The scripts create
// and own the troop and its units; main thread only.

#include <cfloat>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "client/core/delegate.h"
#include "client/units/controller_manager.h"
#include "client/units/obj_controller.h"
#include "engine/math/matrix.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "engine/tween/tween.h"

namespace lua {
class Module;
}

namespace corva {

class TroopShapeConfig;

struct SoldierLocal {
    engine::Vector3 localPos;  // in the heading frame
    float distance = 0;        // to the formation's front point
};

class TroopController : public BaseController {
  public:
    using Vector3 = engine::Vector3;
    using Quaternion = engine::Quaternion;
    using Unit = std::shared_ptr<ObjController>;
    // Per kind, in the order the kinds were first added.
    template <class V>
    using ByKind = std::vector<std::pair<int, V>>;

    struct MovePosition {
        Vector3 position;
        float speed = 0;
    };

    TroopController();
    ~TroopController() override;
    TroopController(const TroopController&) = delete;
    TroopController& operator=(const TroopController&) = delete;

    std::string troopId;
    int shapeMask = 0;
    engine::tween::Tween fadeTweener;
    ByKind<std::vector<Unit>> soldiers;
    std::vector<MovePosition> movePath;
    int movePathIndex = 0;
    Action onRotationCallback;  // never invoked
    Action onMoveEndCallback;
    Delegate<void(float)> onChangeSpeedCallback;
    Delegate<void(bool)> onMoveStateChange;
    engine::Ref<engine::GameObject> _go;
    engine::Ref<engine::Transform> _transform, _rotationNode, _positionNode, _lastRotationNode,
        _calcNode;
    Quaternion targetRotation{0, 0, 0, 0};
    float moveSpeed = 2;
    float soldierMoveSpeedScale = 1;
    float soldierMoveSpeed = 2;
    bool soldierMoving = false;
    bool soldierRotating = false;
    bool shapeMove = false;
    bool moving = false;
    bool notDelay = false;
    bool isLocalPosDrty = false;
    ByKind<std::vector<SoldierLocal>> soldierLocalPosList;
    ByKind<std::vector<Vector3>> battleLocalPosList;
    Vector3 moveTarget;
    float _offsetY = FLT_MAX;  // unset

    static constexpr float ignoreAngle = 60;
    static constexpr float offsetAngle = 30;
    static constexpr float _StepY = 0.003f;
    static constexpr Vector3 forward{0, 0, 10};
    static inline std::vector<int> battleRotationList{0, 135, 225};
    static inline float stoppingDistance = 0.01f;
    static inline float angularSpeed = 180;
    static inline int sortingOrder = 0;
    static inline int s_offsetYCount = 0;
    static inline std::vector<float> _offsetPool;

    // ---- formation ----
    void SetGameObject(engine::GameObject* go);
    void AddSoldierLocalPos(int type, Vector3 localPosition);
    void AddSoldierLocalPosFix(int type, Vector3 localPosition);
    void AddSoldier(const Unit& soldier, Vector3 localPosition, int type, float spaceSizeX,
                    float spaceSizeY);
    void RemoveSoldier(const Unit& soldier);
    void ClearSoldierLocalPos();
    void ClearSoldier();
    void MoveTo(Vector3 point, bool keepRotation = false, bool reset = false);

    // ---- march ----
    void PushMovePosition(Vector3 position, float speed, bool keepRotation = false,
                          Action callback = nullptr);
    void PushMovePositionList(const std::vector<Vector3>& positions, float speed,
                              bool keepRotation = false, Action callback = nullptr);
    void ClearMovePoint();
    void Update() override;
    void UpdateMove();
    void SetMoveState(bool isMoving);
    void SetMoveSpeed(float speed);
    void SetAnimationSpeed(float speed);
    void LookAt(Vector3 point, bool bSoldiers = true);
    void LookAtMoveTarget();
    void SetRotation(Quaternion rotation, bool resetSoldier);
    void SetPosition(Vector3 position, bool resetSoldier = false, bool immediately = false);
    void ResetSoldiersPosition();
    void OnSpawn();
    void OnDeSpawn();
    void Destroy();

    // ---- battle shapes and appearance ----
    void AddBattleLocalPos(int key, int index, Vector3 localPos);
    void ClearSoldierBattleLocalPos();
    void MoveToBattleShape(int mask, bool immediately);
    // The soldier slots of a shape config become battle group `key` (1 and up), replacing
    // what the group held: a slot is taken while the troop has at least its visibleCount
    // soldiers. The config's heroes keep their formation slots (battle shapes move soldiers).
    void ApplyShapeConfig(TroopShapeConfig* config, int key);
    void MoveToSoldierLocalPos(const Unit& soldier, Vector3 localPos, int battlePosMask,
                               bool immediately);
    std::string GetDebugInfo() const;
    void SetColor(engine::Color color);
    void SetSoldiersColor(engine::Color color);
    void SetAlpha(float a);
    void ScaleSoldiers(float scale);
    void Fade(float time, bool isFadeIn);

    // Units of every kind, kinds in the order first added.
    template <class F>
    void ForEachUnit(F&& f) const {
        for (const auto& [kind, list] : soldiers)
            for (const Unit& u : list) f(kind, u);
    }
    static void Bind(lua::Module& m);
    // The shared counters and lists back to their start (state reset).
    static void ResetShared();

  private:
    void RandomSoldier(ObjController& unit);
    void CheckKeepLocalPosition(float turn, bool keepRotation);
    void CheckLocalPosition(float turn);
    void NextWayPoint();
    bool HasOffsetY() const { return _offsetY != FLT_MAX; }
    // The destination frame (the pivot's target with the heading) and the first-leg frame.
    engine::Matrix4x4 Frame(Vector3 at) const;
    // Walks u to q (with a first leg through mid when given).
    void Send(ObjController& u, Vector3 local, const engine::Matrix4x4& next,
              const engine::Matrix4x4* mid, bool lookAtTarget, float delay);

    // Units hold a weak copy: a unit that outlives its troop writes to nothing.
    std::shared_ptr<TroopController*> self_;
    float fadeValue_ = 1;
    // Scratch of the slot hand-out, kept to allocate nothing once warm.
    std::vector<Vector3> currentScratch_, slotScratch_;
    std::vector<char> usedScratch_;
    std::vector<int> mapIndex2Index_;
    std::vector<Unit> candidatesScratch_;
};

}  // namespace corva
