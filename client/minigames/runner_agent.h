/*
 * Declares the components of the runner's course and the tables that show them to the scripts.
 * Scripts steer the agent by setting its wanted direction and speeds, and read back what its frame
 * step worked out. The agent in turn feeds the barrier components with the two transforms they
 * need, and finds them and the hide markers by looking at the objects it hits. Several other
 * components hold plain data, and their Describe is what makes it reachable. Callbacks are
 * delegates that a script function is assigned to, and the classes that own them empty them when
 * destroyed.
 */
#pragma once
// The runner's course: the character mover on a character controller (ground-following
// facing, a rate-limited turn, gravity and jumps, its contacts to the scripts, and the scenery
// in front of the follow camera it hands over for fading), the scenery that fades or
// disappears, the data holders the scripts read, the effect trigger and the small transform
// components. Main thread only.

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "client/core/delegate.h"
#include "client/minigames/barrage_movers.h"
#include "client/units/script_callback.h"
#include "engine/anim/animator.h"
#include "engine/assets/clips.h"
#include "engine/math/animation_curve.h"
#include "engine/math/color.h"
#include "engine/math/vector.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/contacts.h"
#include "engine/physics/physics.h"
#include "engine/render/renderer.h"
#include "engine/scene/component.h"
#include "engine/scene/game_object.h"
#include "engine/scene/object.h"
#include "lua/value.h"

namespace corva {

namespace ui {
class MaterialChanger;
}
class ParkourGameCameraFollow;
// Needed ahead of its definition because the agent's HitObject holds references to it.
class ParkourGameBarrierAlpha;

// The numbers are written out, so a name can be inserted without shifting the values of the
// others.
enum class ParkourColliderType {
    None = 0,
    Enemy = 1,
    AddFriend = 2,
    AirWall = 3,
    Door = 4,
    Barrier = 5,
    Wall = 6,
    Ground = 7,
    Trigger = 8,
    Decorations = 9,
    Weather = 10,
    Other = 11
};
// Starts at 1, so a zero value names neither side.
enum class DampingWallType { left = 1, right = 2 };
// Zero matches none of these, and the effect trigger's switches then leave both effects alone on
// start and on entry.
enum class ParkourGameEffectTriggerType { ActiveTarget = 1, SwitchTarget = 2, HideTarget = 3 };

// The ground of the runner's course lies on this layer.
inline constexpr int kRunnerGroundMask = 0x100000;

namespace runner {
using ColliderEvent = Delegate<void(engine::Collider*)>;
using CollisionEvent = Delegate<void(const engine::Collision&)>;
using HitEvent = Delegate<void(const engine::ControllerColliderHit&)>;

// Lets a script assign its function to a delegate member. Assigning replaces the callback set
// before, an empty function clears it, and reading the property gives 0 instead of the function,
// so a script cannot fetch a callback to chain it.
template <class C, class D>
void ColliderEventProperty(D& d, const char* name, ColliderEvent C::*e) {
    d.ScriptProperty(
        name, [](const C&) { return 0; },
        [e](C& c, const lua::Function<void(engine::Collider*)>& f) {
            c.*e = f ? ColliderEvent(f) : ColliderEvent();
        });
}
// Shows a reference member to scripts as a bare pointer and wraps what they assign in a Ref again.
// One helper serves members of differing target types because T is deduced from the member
// pointer.
template <class C, class D, class T>
void RefProperty(D& d, const char* name, engine::Ref<T> C::*field) {
    d.ScriptProperty(
        name, [field](const C& c) { return (c.*field).get(); },
        [field](C& c, T* v) { c.*field = engine::Ref<T>(v); });
}
// The curve from (0, 0) to (1, 1) along a straight line.
engine::AnimationCurve LinearCurve();
}  // namespace runner

// Steered by the scripts through the expect and max values, which take effect at the next Update.
// It needs a model transform before it does anything per frame; the controller and the follow
// camera are optional. The two receiver bases bring in the trigger and collision contacts and the
// controller's own hits.
class ParkourGameActorAgent : public engine::Component,
                              public engine::ContactReceiver,
                              public engine::ControllerHitReceiver {
  public:
    static constexpr std::string_view kTypeName = "ParkourGameActorAgent";
    std::string_view TypeName() const override { return kTypeName; }

    engine::Ref<engine::GameObject> modelRoot;
    engine::Ref<engine::Animator> animationCtrl;
    engine::Ref<engine::Rigidbody> currentRigibdy;
    // Without one the agent counts as airborne: the model still turns and the fall speed keeps
    // growing, but nothing is moved.
    engine::Ref<engine::CharacterController> controller;
    engine::AnimationCurve moveCurve;
    engine::Ref<engine::AudioClip> footAudio, roarAudio;
    engine::Ref<engine::GameObject> footEffect;
    // Setting it switches on the barrier detection at the end of each Update, and its transform
    // becomes the barriers' lookTrf.
    engine::Ref<ParkourGameCameraFollow> cameraFollow;

    // Added to the upward speed as value times frame time, so it must be negative to pull down.
    float gravityValue = -9.8f;
    // Governs the pitch alone. At 0.2 and a 0.02 s frame the model closes a tenth of the remaining
    // gap; zero or less closes it at once.
    float smoothTime = 0.2f;
    float maxSpeed = 1;
    // Yaw limit in degrees per second. Zero or less means no limit and not a standstill.
    float maxAngleSpeed = 0;
    // Scales the yaw limit while that is above zero. A multiplier of 0 then holds the yaw where it
    // is, the opposite of what a zero maxAngleSpeed does.
    float maxAngleSpeedMulti = 1;
    // Degrees the facing is swung away from expectForward, added to collisonOffsetAngle: 10 and -4
    // together give 6. As the model moves along its facing, this bends the path too.
    float offsetMaxAngle = 0;
    float collisonOffsetMaxAngle = 10;
    float collisonOffsetAngle = 0;
    // Radius of the sphere swept straight down from the agent's position to find scenery, so a
    // larger value reaches objects farther out to the sides.
    float detectRadius = 8;
    // Sideways speed along the axis S in Update, independent of the model's facing. With
    // expectForward along +z on flat ground, a positive value moves toward -x.
    float horSpeed = 0;
    // Set above zero to jump. While positive it takes the place of the fall speed and shrinks by
    // gravity in the air; once at or below zero, Update adds it in one last time and resets it.
    float UpSpeed = 0;
    engine::AnimationCurve curve = runner::LinearCurve();

    // Its length does not matter, since Update lays it on the ground plane and normalises it.
    engine::Vector3 expectForward = engine::Vector3::forward();
    // Of expectSpeed just the length counts: (0, 0, 5) and (5, 0, 0) move the agent alike, because
    // the direction comes from the model's forward turned by moveRotation.
    engine::Vector3 expectSpeed, expectAngleSpeed, moveRotation;
    // The y of currentVelocity carries the fall speed from one frame to the next, while x and z
    // are rebuilt by each full Update. speed is written for readers and not used in the next step.
    engine::Vector3 currentVelocity, speed;
    // Number of collisions now open, raised on enter and lowered on exit. Scripts can write it
    // too, and a wrong value would stay wrong, since later contacts just add to or subtract from
    // it.
    int isBlock = 0;

    // These delegates share their names with the overrides below apart from the first letter's
    // case: the engine calls the override, which raises the delegate if one is set.
    runner::ColliderEvent onTriggerEnter, onTriggerExit;
    runner::CollisionEvent onCollisionEnter, onCollisionExit;
    runner::HitEvent onColliderEnter, onColliderExit;  // exit is never raised

    void SetExpectForward(engine::Vector3 v) { expectForward = v; }
    void SetMoveRotation(engine::Vector3 v) { moveRotation = v; }
    void SetExpectSpeed(engine::Vector3 v) { expectSpeed = v; }
    void SetExpectAngleSpeed(engine::Vector3 v) { expectAngleSpeed = v; }
    void SetMaxAngleSpeed(float a) { maxAngleSpeed = a; }
    void SetMaxAngleSpeedMulti(float m) { maxAngleSpeedMulti = m; }
    void SetMaxOffsetAngle(float a) { offsetMaxAngle = a; }
    // Until this is called, Update returns at once: no turning, no gravity, no movement and no
    // barrier detection. Passing null stops the agent in the same way.
    void SetModelTransform(engine::Transform* t) {
        modelTransform_ = engine::Ref<engine::Transform>(t);
    }
    engine::Transform* modelTransform() const { return modelTransform_.get(); }
    void DisableController();
    void EnableController();
    // True while at least one collision is open; trigger contacts and controller hits do not
    // count.
    bool getIsBlock() const { return isBlock > 0; }

    // The scenery that must fade or go in front of the camera: run by the frame step when
    // the follow camera is set.
    void DetectBarriers();

    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;
    void OnCollisionEnter(const engine::Collision& c) override;
    void OnCollisionExit(const engine::Collision& c) override;
    // Raises onColliderEnter, so scripts get the controller's hits under a name that differs from
    // the engine's.
    void OnControllerColliderHit(const engine::ControllerColliderHit& hit) override;

    template <class D>
    static void Describe(D& d);

  protected:
    void Update() override;
    void OnDestroy() override;

  private:
    // What a hit object carries, looked up once per object.
    struct HitObject {
        // Includes barriers found on child objects. The references can go empty when a barrier is
        // destroyed, so they are tested before use.
        std::vector<engine::Ref<ParkourGameBarrierAlpha>> barriers;
        // Set when the hit object itself carries a ParkourGameHide; children are not searched for
        // it.
        bool hide = false;
    };
    // The transform that is turned, kept apart from the agent's own, which is moved. On a
    // reference gone empty the frame step does nothing.
    engine::Ref<engine::Transform> modelTransform_;
    // A member so that its storage is reused by the sweep made each frame.
    std::vector<engine::RaycastHit> hits_;
    // Keyed by the hit object's instance ID, so the component search runs once per object and not
    // once per frame.
    std::unordered_map<int, HitObject> seen_;
};

// Scenery that fades out as the character comes between it and the camera.
class ParkourGameBarrierAlpha : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "ParkourGameBarrierAlpha";
    std::string_view TypeName() const override { return kTypeName; }

    // The character and the camera, handed over by the agent whenever its sweep hits the object.
    // Update does nothing until both are there, and afterwards keeps using them even when the
    // sweep no longer reaches the object.
    engine::Ref<engine::Transform> targetTrf, lookTrf;
    // Maps the distance ratio, from 0 at the camera up to just below 1 at the character, to the
    // alpha. A ratio of 1 bypasses it.
    engine::AnimationCurve curve = runner::LinearCurve();
    // Looked up in Start on the same object and not offered to scripts. Without it the barrier
    // does not fade.
    engine::Ref<ui::MaterialChanger> matChanegr;
    engine::Ref<engine::Renderer> meshRender;
    // Gives the red, green and blue; its alpha is replaced by the computed one.
    engine::Color startColor{1, 1, 1, 1};

    template <class D>
    static void Describe(D& d) {
        using C = ParkourGameBarrierAlpha;
        d.template Base<engine::Component>();
        runner::RefProperty(d, "targetTrf", &C::targetTrf);
        runner::RefProperty(d, "lookTrf", &C::lookTrf);
        d.Field("curve", &C::curve);
        runner::RefProperty(d, "meshRender", &C::meshRender);
        d.Field("startColor", &C::startColor);
    }

  protected:
    void Start() override;
    void Update() override;
};

// A marker without data: its presence on a hit object makes the agent switch that object off.
// Nothing in the agent switches it on again.
class ParkourGameHide : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "ParkourGameHide";
    std::string_view TypeName() const override { return kTypeName; }
    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
    }
};

// A course object's data for the scripts, with its trigger contacts.
class ParkourGameColliderController : public engine::Component, public engine::ContactReceiver {
  public:
    static constexpr std::string_view kTypeName = "ParkourGameColliderController";
    std::string_view TypeName() const override { return kTypeName; }

    // Plain data from here to previewPrefab: the class's own methods neither read nor change it.
    ParkourColliderType colliderType = ParkourColliderType::None;
    int id = 0;
    std::string calcuValue;
    // matchId is a float like its neighbours, so whole numbers in it are exact up to 16777216.
    float hp = 0, speed = 0, matchId = 0, distance = 0, pounceRadius = 0, attackRadius = 0;
    engine::Ref<engine::GameObject> warnGo;
    engine::AnimationCurve animCure;
    engine::Ref<engine::GameObject> previewPrefab;
    // Offered to scripts for assignment through ColliderEventProperty; an unset one is skipped
    // when the contact comes.
    runner::ColliderEvent onTriggerEnter, onTriggerStay, onTriggerExit;

    // Kept for the scripts that call them; they change nothing.
    void SetAgentEnable(bool) {}
    void SetObstacleEnable(bool) {}

    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerStay(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;

    template <class D>
    static void Describe(D& d) {
        using C = ParkourGameColliderController;
        d.template Base<engine::Component>();
        d.Field("colliderType", &C::colliderType);
        d.Field("id", &C::id);
        d.Field("calcuValue", &C::calcuValue);
        d.Field("hp", &C::hp);
        d.Field("speed", &C::speed);
        d.Field("matchId", &C::matchId);
        d.Field("distance", &C::distance);
        d.Field("pounceRadius", &C::pounceRadius);
        d.Field("attackRadius", &C::attackRadius);
        runner::RefProperty(d, "warnGo", &C::warnGo);
        d.Field("animCure", &C::animCure);
        runner::RefProperty(d, "previewPrefab", &C::previewPrefab);
        runner::ColliderEventProperty(d, "onTriggerEnter", &C::onTriggerEnter);
        runner::ColliderEventProperty(d, "onTriggerStay", &C::onTriggerStay);
        runner::ColliderEventProperty(d, "onTriggerExit", &C::onTriggerExit);
        d.Method("SetAgentEnable", &C::SetAgentEnable);
        d.Method("SetObstacleEnable", &C::SetObstacleEnable);
    }

  protected:
    // Assigned from right to left, so the three end up empty and the script functions are let go.
    void OnDestroy() override { onTriggerEnter = onTriggerStay = onTriggerExit = nullptr; }
};

// Data alone: unlike ParkourGameColliderController it is no contact receiver, so touching it
// raises nothing from here.
class ParkourGameColliderTag : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "ParkourGameColliderTag";
    std::string_view TypeName() const override { return kTypeName; }

    ParkourColliderType colliderType = ParkourColliderType::None;
    engine::Ref<engine::GameObject> brokenObject;
    // One slot per kind of value, so whoever reads the tag has to know from context what a slot
    // holds.
    int intParam = 0;
    float floatParam = 0;
    std::string stringParam;
    engine::Ref<engine::AudioClip> musicClip;
    engine::Ref<engine::GameObject> objParam;

    template <class D>
    static void Describe(D& d) {
        using C = ParkourGameColliderTag;
        d.template Base<engine::Component>();
        d.Field("colliderType", &C::colliderType);
        runner::RefProperty(d, "brokenObject", &C::brokenObject);
        d.Field("intParam", &C::intParam);
        d.Field("floatParam", &C::floatParam);
        d.Field("stringParam", &C::stringParam);
        runner::RefProperty(d, "musicClip", &C::musicClip);
        runner::RefProperty(d, "objParam", &C::objParam);
    }
};

// The same contact forwarding as ParkourGameColliderController without the course data, for
// objects where the callbacks are enough.
class ParkourGameTrigger : public engine::Component, public engine::ContactReceiver {
  public:
    static constexpr std::string_view kTypeName = "ParkourGameTrigger";
    std::string_view TypeName() const override { return kTypeName; }

    runner::ColliderEvent onTriggerEnter, onTriggerStay, onTriggerExit;

    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerStay(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;

    template <class D>
    static void Describe(D& d) {
        using C = ParkourGameTrigger;
        d.template Base<engine::Component>();
        runner::ColliderEventProperty(d, "onTriggerEnter", &C::onTriggerEnter);
        runner::ColliderEventProperty(d, "onTriggerStay", &C::onTriggerStay);
        runner::ColliderEventProperty(d, "onTriggerExit", &C::onTriggerExit);
    }

  protected:
    void OnDestroy() override { onTriggerEnter = onTriggerStay = onTriggerExit = nullptr; }
};

// Holds a side and does nothing with it. ParkourGameGimosCube looks for this component on its own
// object.
class ParkourGameDampingWall : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "ParkourGameDampingWall";
    std::string_view TypeName() const override { return kTypeName; }
    DampingWallType dampingType = DampingWallType::left;
    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
        d.Field("dampingType", &ParkourGameDampingWall::dampingType);
    }
};

// Settings without behaviour: the class has no frame step, so the values matter to whoever reads
// them.
class ParkourGameBirthRule : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "ParkourGameBirthRule";
    std::string_view TypeName() const override { return kTypeName; }
    int count = 0;
    float intervalTime = 0, randomRadius = 0;
    // Starts as a default-built curve, unlike the barrier's, which starts as the straight line.
    engine::AnimationCurve curve;
    template <class D>
    static void Describe(D& d) {
        using C = ParkourGameBirthRule;
        d.template Base<engine::Component>();
        d.Field("count", &C::count);
        d.Field("intervalTime", &C::intervalTime);
        d.Field("randomRadius", &C::randomRadius);
        d.Field("curve", &C::curve);
    }
};

// Also settings without behaviour; nothing is created by this class.
class ParkourGameMonsterGenerate : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "ParkourGameMonsterGenerate";
    std::string_view TypeName() const override { return kTypeName; }
    // Refers to the component and not to its object, so an object without a
    // ParkourGameColliderController cannot be assigned.
    engine::Ref<ParkourGameColliderController> generateModel;
    int count = 0, minValue = 0, maxValue = 0, sizeX = 0, sizeZ = 0;
    engine::Ref<engine::GameObject> generateRange;
    template <class D>
    static void Describe(D& d) {
        using C = ParkourGameMonsterGenerate;
        d.template Base<engine::Component>();
        runner::RefProperty(d, "generateModel", &C::generateModel);
        d.Field("count", &C::count);
        d.Field("minValue", &C::minValue);
        d.Field("maxValue", &C::maxValue);
        d.Field("sizeX", &C::sizeX);
        d.Field("sizeZ", &C::sizeZ);
        runner::RefProperty(d, "generateRange", &C::generateRange);
    }
};

// Shows, switches or hides an effect when the character enters it.
class ParkourGameEffectTrigger : public engine::Component, public engine::ContactReceiver {
  public:
    static constexpr std::string_view kTypeName = "ParkourGameEffectTrigger";
    std::string_view TypeName() const override { return kTypeName; }

    // With SwitchTarget the two trade places on entry. HideTarget leaves switchEffect untouched
    // until the life runs out, when both are switched off.
    engine::Ref<engine::GameObject> targetEffect, switchEffect;
    ParkourGameEffectTriggerType triggerType = ParkourGameEffectTriggerType::ActiveTarget;
    // Seconds from the first accepted entry to the switch-off. Zero or less leaves the result of
    // the entry standing for good.
    float timeLife = 2;
    // Set by the first accepted entry and not cleared by the trigger, nor is curTime, so one
    // trigger runs through its life once unless a script resets them.
    bool isActive = false;
    float curTime = 0;

    void OnTriggerEnter(engine::Collider& other) override;

    template <class D>
    static void Describe(D& d) {
        using C = ParkourGameEffectTrigger;
        d.template Base<engine::Component>();
        runner::RefProperty(d, "targetEffect", &C::targetEffect);
        runner::RefProperty(d, "switchEffect", &C::switchEffect);
        d.Field("triggerType", &C::triggerType);
        d.Field("timeLife", &C::timeLife);
        d.Field("isActive", &C::isActive);
        d.Field("curTime", &C::curTime);
    }

  protected:
    void Start() override;
    void Update() override;
};

// Holds chosen axes at their starting angle, or with isSmooth merely damps their changes. Axes
// without a flag pass through as they are.
class ParkourGameFreezeRotate : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "ParkourGameFreezeRotate";
    std::string_view TypeName() const override { return kTypeName; }
    bool freezeX = false, freezeY = false, freezeZ = false, isSmooth = false;
    // Multiplies the frame time, so larger is quicker, the reverse of the agent's smoothTime. At 1
    // and a 0.02 s frame the step is 0.02 of the gap; from 50 up it is the whole gap.
    float smoothTime = 1;
    // Filled in Start for the flagged axes and used when isSmooth is off. An axis flagged after
    // Start is held at whatever its value is then, 0 by default.
    float freezeXValue = 0, freezeYValue = 0, freezeZValue = 0;
    // The angles read in the previous smooth LateUpdate, or in Start before the first one.
    engine::Vector3 lastEurle;
    template <class D>
    static void Describe(D& d) {
        using C = ParkourGameFreezeRotate;
        d.template Base<engine::Component>();
        d.Field("freezeX", &C::freezeX);
        d.Field("freezeY", &C::freezeY);
        d.Field("freezeZ", &C::freezeZ);
        d.Field("isSmooth", &C::isSmooth);
        d.Field("smoothTime", &C::smoothTime);
        d.Field("freezeXValue", &C::freezeXValue);
        d.Field("freezeYValue", &C::freezeYValue);
        d.Field("freezeZValue", &C::freezeZValue);
        d.Field("lastEurle", &C::lastEurle);
    }

  protected:
    void Start() override;
    void LateUpdate() override;
};

class ParkourGameLockY : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "ParkourGameLockY";
    std::string_view TypeName() const override { return kTypeName; }
    // Both are taken from the position in Start, which replaces values set earlier. Changing them
    // later moves the object there on its next Update.
    float OffsetY = 0, OffsetX = 0;
    // The position last written by Update; a value set from outside is overwritten.
    engine::Vector3 pos;
    template <class D>
    static void Describe(D& d) {
        using C = ParkourGameLockY;
        d.template Base<engine::Component>();
        d.Field("OffsetY", &C::OffsetY);
        d.Field("OffsetX", &C::OffsetX);
        d.Field("pos", &C::pos);
    }

  protected:
    void Start() override;
    void Update() override;
};

class ParkourGameLookAtCamera : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "ParkourGameLookAtCamera";
    std::string_view TypeName() const override { return kTypeName; }
    // While empty, the object keeps its rotation.
    engine::Ref<engine::Transform> lookAt;
    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
        runner::RefProperty(d, "lookAt", &ParkourGameLookAtCamera::lookAt);
    }

  protected:
    void Update() override;
};

// A course-editing aid: labels the damping range's width on the screen.
class ParkourGameGimosCube : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "ParkourGameGimosCube";
    std::string_view TypeName() const override { return kTypeName; }
    // Set once in Start, to the object's x less 2.
    float oldX = 0;
    std::string curLX, curRX;
    // Replaced in Start by the wall on the same object, and empty if there is none.
    engine::Ref<ParkourGameDampingWall> info;
    template <class D>
    static void Describe(D& d) {
        using C = ParkourGameGimosCube;
        d.template Base<engine::Component>();
        d.Field("oldX", &C::oldX);
        d.Field("curLX", &C::curLX);
        d.Field("curRX", &C::curRX);
        runner::RefProperty(d, "info", &C::info);
    }
    // Called through the drawer that OnEnable adds and OnDisable removes, so the label shows just
    // while the component is enabled.
    void OnGUI();

  protected:
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
};

// The names are what scripts use, so renaming one, odd spelling included, breaks its callers. The
// model transform has no property here and is reached by SetModelTransform.
template <class D>
void ParkourGameActorAgent::Describe(D& d) {
    using C = ParkourGameActorAgent;
    d.template Base<engine::Component>();
    runner::RefProperty(d, "modelRoot", &C::modelRoot);
    runner::RefProperty(d, "animationCtrl", &C::animationCtrl);
    runner::RefProperty(d, "currentRigibdy", &C::currentRigibdy);
    runner::RefProperty(d, "controller", &C::controller);
    d.Field("moveCurve", &C::moveCurve);
    runner::RefProperty(d, "footAudio", &C::footAudio);
    runner::RefProperty(d, "roarAudio", &C::roarAudio);
    runner::RefProperty(d, "footEffect", &C::footEffect);
    runner::RefProperty(d, "cameraFollow", &C::cameraFollow);
    d.Field("gravityValue", &C::gravityValue);
    d.Stored(
        "smoothTime", [](const C& c) { return c.smoothTime; },
        [](C& c, float v) { c.smoothTime = v; });
    d.Field("maxSpeed", &C::maxSpeed);
    d.Field("maxAngleSpeed", &C::maxAngleSpeed);
    d.ScriptField("maxAngleSpeedMulti", &C::maxAngleSpeedMulti);
    d.Field("offsetMaxAngle", &C::offsetMaxAngle);
    d.Field("collisonOffsetMaxAngle", &C::collisonOffsetMaxAngle);
    d.Field("collisonOffsetAngle", &C::collisonOffsetAngle);
    d.Field("detectRadius", &C::detectRadius);
    d.Field("horSpeed", &C::horSpeed);
    d.Field("UpSpeed", &C::UpSpeed);
    d.Field("curve", &C::curve);
    d.ScriptField("expectForward", &C::expectForward);
    d.ScriptField("expectSpeed", &C::expectSpeed);
    d.ScriptField("expectAngleSpeed", &C::expectAngleSpeed);
    d.ScriptField("moveRotation", &C::moveRotation);
    d.ScriptField("currentVelocity", &C::currentVelocity);
    d.ScriptField("speed", &C::speed);
    d.ScriptField("isBlock", &C::isBlock);
    runner::ColliderEventProperty(d, "onTriggerEnter", &C::onTriggerEnter);
    runner::ColliderEventProperty(d, "onTriggerExit", &C::onTriggerExit);
    // Does for collisions what ColliderEventProperty does for colliders: set or clear, with 0 on
    // reading. The script function takes the Collision by value although the delegate passes a
    // reference.
    auto collision = [&](const char* name, runner::CollisionEvent C::*e) {
        d.ScriptProperty(
            name, [](const C&) { return 0; },
            [e](C& c, const lua::Function<void(engine::Collision)>& f) {
                c.*e = f ? runner::CollisionEvent(f) : runner::CollisionEvent();
            });
    };
    // The same again for controller hits, whose argument type differs.
    auto hit = [&](const char* name, runner::HitEvent C::*e) {
        d.ScriptProperty(
            name, [](const C&) { return 0; },
            [e](C& c, const lua::Function<void(engine::ControllerColliderHit)>& f) {
                c.*e = f ? runner::HitEvent(f) : runner::HitEvent();
            });
    };
    collision("onCollisionEnter", &C::onCollisionEnter);
    collision("onCollisionExit", &C::onCollisionExit);
    hit("onColliderEnter", &C::onColliderEnter);
    hit("onColliderExit", &C::onColliderExit);
    d.Method("SetExpectForward", &C::SetExpectForward);
    d.Method("SetMoveRotation", &C::SetMoveRotation);
    d.Method("SetExpectSpeed", &C::SetExpectSpeed);
    d.Method("SetExpectAngleSpeed", &C::SetExpectAngleSpeed);
    d.Method("SetMaxAngleSpeed", &C::SetMaxAngleSpeed);
    d.Method("SetMaxAngleSpeedMulti", &C::SetMaxAngleSpeedMulti);
    d.Method("SetMaxOffsetAngle", &C::SetMaxOffsetAngle);
    d.Method("SetModelTransform", &C::SetModelTransform);
    d.Method("DisableController", &C::DisableController);
    d.Method("EnableController", &C::EnableController);
    d.Method("getIsBlock", &C::getIsBlock);
}

}  // namespace corva
