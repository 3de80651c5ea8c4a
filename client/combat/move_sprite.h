#pragma once
// Copies of an icon that burst out around a point of the map or of the UI and fly to a HUD
// element: loaded asynchronously, parented to the forward UI canvas ("UI/CanvasForward") or
// to the world-space canvas over the map ("WorldSpaceCanvas"), optionally thrown to a random
// point around the source first, then flown along a curve and destroyed on arrival. The
// emitter advances every copy in the fixed step while it lives. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/math/animation_curve.h"
#include "engine/math/vector.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "engine/ui/canvas.h"

namespace lua {
class Module;
}

namespace corva {

// One flying copy; plain object, stepped by the emitter.
class MoveSprite {
  public:
    explicit MoveSprite(engine::GameObject* go);
    virtual ~MoveSprite() = default;

    // One fixed step; false once the copy no longer exists.
    virtual bool FixedUpdate();
    // Flies from the current local position to `posTarget` (or, for a world-space copy with
    // a target, to the ground under it) in `time` seconds along `curve`. A move that would
    // not go further than stoppingDistance is not started; when it was the final leg the
    // copy has arrived and is destroyed.
    virtual void MoveTo(engine::Transform* target, engine::Vector3 posTarget,
                        const engine::AnimationCurve& curve, float time, bool destroyWhenArrived);
    void SetMoveState(bool b) { moving = b; }
    // Destroys the copy's object once and forgets it.
    void Destroy();

    engine::Ref<engine::GameObject> _go;
    engine::Ref<engine::Transform> _transform;
    engine::Ref<engine::Animator> _animator;
    engine::Vector3 posSource, posTarget;
    engine::AnimationCurve curve;
    engine::Ref<engine::Transform> moveTarget;
    float stoppingDistance = 0.05f;
    float moveTime = 0;
    float movedTime = 0;
    bool moving = false;
    bool destroyWhenArrived = false;

  protected:
    // Where the flight ends this step, in the copy's parent space.
    virtual engine::Vector3 EndPoint() { return posTarget; }
};

class MoveSpriteUI : public MoveSprite {
  public:
    using MoveSprite::MoveSprite;
};

class MoveSpriteWorld : public MoveSprite {
  public:
    MoveSpriteWorld(engine::GameObject* go, engine::Canvas* hudCanvas)
        : MoveSprite(go), hudCanvas_(hudCanvas) {}
    void MoveTo(engine::Transform* target, engine::Vector3 posTarget,
                const engine::AnimationCurve& curve, float time, bool destroyWhenArrived) override;
    // The ground point (y = 0) under a HUD element, in the copy's parent space: the
    // element's screen point through the HUD canvas's camera, the main camera's ray through
    // it. False (and `out` unchanged) for a ray that never comes down to the ground.
    bool GroundPointUnder(const engine::Transform& hudElement, engine::Vector3& out) const;

  protected:
    engine::Vector3 EndPoint() override;

  private:
    engine::Ref<engine::Canvas> hudCanvas_;
};

struct SpriteGroup {
    int group = 0;
    bool needRemove = false;
    std::vector<std::shared_ptr<MoveSprite>> sprites;
    // Loads asked for and not answered yet: a burst whose loads all failed goes away.
    int pendingLoads = 0;
};

class MoveSpriteEmitter {
  public:
    // Made on first use and after a completed release: registers the fixed step, finds the
    // canvases.
    static MoveSpriteEmitter* GetInstance();
    // The emitter when one exists, null otherwise.
    static MoveSpriteEmitter* instance();
    static void ResetInstance();
    MoveSpriteEmitter() = default;
    MoveSpriteEmitter(const MoveSpriteEmitter&) = delete;
    MoveSpriteEmitter& operator=(const MoveSpriteEmitter&) = delete;
    ~MoveSpriteEmitter();

    // The emitter goes once every copy is gone.
    void Release();
    // A world point in the forward canvas's local coordinates.
    engine::Vector2 World2UI(engine::Transform* worldTrans) const;
    engine::Vector2 World2UI(engine::Vector3 worldPos) const;

    void EmitterW2UIInWorld(engine::Transform* sourceTrans, bool randomSource,
                            engine::Transform* targetTrans, const std::string& path, int count,
                            const std::string& stateName, const engine::AnimationCurve& curveOut,
                            const engine::AnimationCurve& curveMove, float timeOut, float timeMove,
                            float xRange, float yRange, float scale, bool isRandomRotate,
                            int randomType, int sortingOrder);
    void EmitterW2UIInUI(engine::Transform* sourceTrans, bool randomSource,
                         engine::Transform* targetTrans, const std::string& path, int count,
                         const std::string& stateName, const engine::AnimationCurve& curveOut,
                         const engine::AnimationCurve& curveMove, float timeOut, float timeMove,
                         float xRange, float yRange, bool isRandomRotate, int randomType,
                         int sortingOrder);
    void EmitterUI2UI(engine::Transform* sourceTrans, bool randomSource,
                      engine::Transform* targetTrans, const std::string& path, int count,
                      const std::string& stateName, const engine::AnimationCurve& curveOut,
                      const engine::AnimationCurve& curveMove, float timeOut, float timeMove,
                      float xRange, float yRange, float scale, bool isRandomRotate, int randomType,
                      int sortingOrder);
    // World to world and world to screen: no effect.
    void EmitterW2W() {}
    void EmitterW2S() {}

    // One fixed step of every copy; the emitter leaves here after a release.
    void FixedUpdate();

    // The throw offset of a copy around its source.
    static engine::Vector3 ThrowOffset(int randomType, float xRange, float yRange);

    engine::Canvas* worldCanvas();
    engine::Ref<engine::Canvas> canvas;
    engine::Ref<engine::Canvas> forwardCanvas;
    std::vector<std::shared_ptr<SpriteGroup>> spriteGroup;
    bool waitForRelease = false;

    static void Bind(lua::Module& m);

  private:
    struct Burst {
        engine::Vector3 source;
        bool randomSource = false;
        bool world = false;
        engine::Ref<engine::Transform> targetTrans;
        engine::Vector3 targetPoint;
        std::string path;
        int count = 0;
        std::string stateName;
        engine::AnimationCurve curveOut, curveMove;
        float timeOut = 0, timeMove = 0, xRange = 0, yRange = 0;
        std::optional<float> scale;
        bool isRandomRotate = false;
        int randomType = 0;
        int sortingOrder = 0;
    };
    void Init();
    void Emit(std::shared_ptr<const Burst> burst);
    void OnLoaded(const std::shared_ptr<const Burst>& burst, const std::weak_ptr<SpriteGroup>& g,
                  engine::GameObject* go);
    // A UI element's point in the forward canvas's local coordinates.
    engine::Vector2 UIPoint(engine::Transform* element) const;

    engine::Ref<engine::Canvas> _worldCanvas;
    bool registered_ = false;
};

}  // namespace corva
