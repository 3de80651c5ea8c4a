/*
 * Declares one plain class that scripts own and step, and three engine components that run by
 * themselves. The components keep authored settings apart from runtime state: Describe stores the
 * settings and the copy constructors carry them over, while component references, buffers and
 * flags start fresh in a copy. A new authored field therefore has to be added in both places.
 */
#pragma once
// What makes the map and city scenes look alive: a walker for city people that the scripts
// drive (CityPeopleController), clouds that fade out once they drift off screen, birds that
// take off once when they reach the middle of the screen, and animals that walk and turn.
// Main thread only.

#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/anim/legacy_animation.h"
#include "engine/math/color.h"
#include "engine/math/rect.h"
#include "engine/math/vector.h"
#include "engine/render/renderer.h"
#include "engine/scene/component.h"
#include "engine/scene/game_object.h"
#include "engine/scene/object.h"

namespace lua {
class Module;
}

namespace corva {

// Not a component, so no engine callback reaches it. The references below are filled by
// SetGameObject, and an empty one turns the calls that need it into no-ops.
class CityPeopleController {
  public:
    engine::Ref<engine::GameObject> _go;
    engine::Ref<engine::Transform> _transform;
    engine::Ref<engine::Animator> _animator;
    engine::Ref<engine::SpriteRenderer> _sprite;
    engine::Ref<engine::Transform> _spriteTrans;
    engine::Ref<engine::MeshRenderer> _shadow;
    bool isMoving = false;
    bool isSimpleMove = false;
    // -1 means no type has been set since binding.
    int moveType = -1;
    // Arrival distance, shared by MoveTo and UpdateMove so that both agree on when the walker is
    // there.
    float stopDistance = 0;
    // Distance per second. SetProperty gives a first value, and each MoveTo that starts a walk
    // replaces it.
    float moveSpeed = 0;
    engine::Vector3 moveTarget;

    void SetGameObject(engine::GameObject* go);
    void SetProperty(bool simpleMove, float speed, float stop);
    void SetSpriteRenderQueue(int queue);
    void SetShadowRenderQueue(int queue);
    bool MoveTo(engine::Vector3 point, int type, float speed);
    void LookAt(engine::Vector3 lookAtPoint);
    void SetMoveState(bool moving, int type);
    // One step of this frame's time toward the target; never past it.
    bool UpdateMove();
    void Destroy();
    void SetColor(engine::Color color);
    void PlayAnimation(const std::string& animation);
    void StopAnimation(const std::string& animation);

    static void Bind(lua::Module& m);
};

class CloudController : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "CloudController";
    std::string_view TypeName() const override { return kTypeName; }
    CloudController() = default;
    CloudController(const CloudController& o) : Component(), fadeTime(o.fadeTime) {}

    // In seconds, and used twice: as the limit above which a cloud may be cut short, and as the
    // lifetime it is cut to.
    float fadeTime = 2;
    engine::Rect screenRect;

    void Awake() override;
    void Start() override;
    void Update() override;

    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
        d.Stored("fadeTime", &CloudController::fadeTime);
    }

  private:
    engine::Ref<engine::ParticleSystem> system_;
    // Scratch space kept between frames to avoid allocating each time. It grows to maxParticles
    // and does not shrink.
    std::vector<engine::ParticleSystem::Particle> buffer_;
};

class BirdController : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "BirdController";
    std::string_view TypeName() const override { return kTypeName; }
    BirdController() = default;
    // A copy has isHasPlay false, so it can play even if its source already has.
    BirdController(const BirdController&) : Component() {}

    engine::Rect _screenRect;
    bool isHasPlay = false;

    void Awake() override;
    void Start() override;
    void Update() override;

    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
    }

  private:
    engine::Ref<engine::ParticleSystem> system_;
};

class AnimalMove : public engine::Component, public engine::AnimatorListener {
  public:
    static constexpr std::string_view kTypeName = "AnimalMove";
    std::string_view TypeName() const override { return kTypeName; }
    AnimalMove() = default;
    // isRotating is not copied: a copy taken in mid-turn walks straight on, holding the angle that
    // was left until Turn is called.
    AnimalMove(const AnimalMove& o) : Component(), moveSpeed(o.moveSpeed), angle(o.angle) {}

    engine::Ref<engine::Animator> animator;
    float moveSpeed = 2;
    // Degrees to turn on the next Turn call, and the remainder while isRotating is set.
    float angle = 0;
    bool isRotating = false;

    // Called by the animal's animation (an animation event).
    void Turn();
    void OnAnimationEvent(const engine::AnimationEvent& e) override {
        // Events with other function names are ignored, so the animation's event must be spelled
        // exactly like this.
        if (e.functionName == "Turn") Turn();
    }

    void Start() override;
    void FixedUpdate() override;

    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
        d.Stored("moveSpeed", &AnimalMove::moveSpeed);
        d.Stored("angle", &AnimalMove::angle);
    }
};

}  // namespace corva
