/*
 * Turns an emit request into a burst of flying copies and steps them until they land. The request
 * is packed into a shared, read-only burst, which opens a sprite group and asks for the loads; an
 * answered load places its copy, may throw it outward, and schedules the final leg with a delayed
 * call. The fixed step then moves the copies, drops those whose object is gone, and after them
 * their group. Groups own the copies, while load and delay callbacks hold weak pointers and so
 * find nothing once the group has gone. A requested release takes effect in that same fixed step.
 */
#include "client/combat/move_sprite.h"

#include <cmath>

#include "client/content/resource_helper.h"
#include "client/core/service_slot.h"
#include "client/core/update_registration.h"
#include "client/scripting/game_helper.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/math/random.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/tween/tween.h"
#include "engine/ui/rect_transform_utility.h"

namespace corva {

namespace {
ServiceSlot<MoveSpriteEmitter> sInstance;

// Between a and b, both included, in either order.
float Between(float a, float b) {
    return a + (b - a) * engine::Random::value();
}

// Null both when no object has this path and when the object carries no canvas; callers keep the
// null and look again later.
engine::Canvas* CanvasAt(std::string_view path) {
    engine::GameObject* go = engine::GameObject::Find(path);
    return go ? go->GetComponent<engine::Canvas>() : nullptr;
}

engine::Camera* CameraOf(const engine::Ref<engine::Canvas>& c) {
    return c ? c->worldCamera.get() : nullptr;
}
}  // namespace

MoveSprite::MoveSprite(engine::GameObject* go)
    : _go(go), _transform(go ? go->transform() : nullptr) {
    if (go) _animator = go->GetComponentInChildren<engine::Animator>();
}

// After an arrival that destroys the copy this step still returns true; the next one sees the
// cleared _go and returns false, and that is when the emitter drops the copy. A copy that is not
// moving stays alive and waits for its next MoveTo.
bool MoveSprite::FixedUpdate() {
    if (!_go) return false;
    if (!moving) return true;
    movedTime += engine::Time::fixedDeltaTime;
    // A move time of zero or less counts as complete, which avoids the division and lands on the
    // first step. The last step may pass 1: with steps of 0.02 s and a move time of 0.05 s the
    // curve is read at 0.4, 0.8 and 1.2.
    const float w = curve.Evaluate(moveTime > 0 ? movedTime / moveTime : 1.0f);
    // Asked for on each moving step, because the world-space override can shift the end while the
    // flight is under way.
    const engine::Vector3 end = EndPoint();
    if (_transform) _transform->SetLocalPosition(engine::Vector3::Lerp(posSource, end, w));
    if (movedTime >= moveTime) {
        // Cleared before the optional Destroy, so a copy that survives its leg, such as one just
        // thrown outward, rests where it is.
        moving = false;
        if (destroyWhenArrived) Destroy();
    }
    return true;
}

void MoveSprite::MoveTo(engine::Transform* target, engine::Vector3 point,
                        const engine::AnimationCurve& c, float time, bool destroy) {
    if (!_transform) return;
    const engine::Vector3 here = _transform->localPosition();
    // Returning here leaves the fields of any earlier move as they were. With the default
    // stoppingDistance of 0.05, a throw of 0.03 is skipped and the copy simply waits at its
    // source.
    if (engine::Vector3::Distance(point, here) < stoppingDistance) {
        // Already there: the final leg has arrived rather than waiting forever.
        if (destroy) Destroy();
        return;
    }
    // The start is taken from where the copy is now, so a second leg continues from the end of the
    // first without a jump.
    posSource = here;
    posTarget = point;
    curve = c;
    moveTime = time;
    movedTime = 0;
    destroyWhenArrived = destroy;
    moveTarget = target;
    moving = true;
}

// Clearing _go makes a repeated call do nothing and is also the signal on which FixedUpdate
// reports the copy as finished.
void MoveSprite::Destroy() {
    if (!_go) return;
    engine::Destroy(_go.get());
    _go = nullptr;
}

// The result is written to `out` only at the very end, so a caller may pass in its current value
// and keep it on failure.
bool MoveSpriteWorld::GroundPointUnder(const engine::Transform& hud, engine::Vector3& out) const {
    engine::Camera* main = engine::Camera::main();
    if (!main) return false;
    const engine::Vector2 screen =
        engine::RectTransformUtility::WorldToScreenPoint(CameraOf(hudCanvas_), hud.position());
    // The HUD canvas and the map may be drawn by different cameras; the screen point is what links
    // the two.
    const engine::Ray ray = main->ScreenPointToRay(screen);
    const engine::Vector3 o = ray.origin(), d = ray.direction();
    // Only a ray that comes down to the ground in front of the camera meets it.
    if (std::abs(d.y) < 1e-6f) return false;
    // Solves o.y + t * d.y = 0 for the plane y = 0. A camera at height 10 looking along d.y = -0.5
    // gives t = 20; looking up with d.y = 0.5 gives -20, which the next check rejects.
    const float t = -o.y / d.y;
    // Written as !(t > 0) so that NaN is rejected together with zero and negative values.
    if (!(t > 0) || !std::isfinite(t)) return false;
    const engine::Vector3 ground = o + d * t;
    // Flights are run in local positions, so the world point has to be brought into the parent's
    // space; without a parent the two are the same.
    engine::Transform* parent = _transform ? _transform->parent() : nullptr;
    out = parent ? parent->InverseTransformPoint(ground) : ground;
    return true;
}

// Only the end moves: posSource stays fixed, so the interpolation bends towards the new point
// instead of restarting.
engine::Vector3 MoveSpriteWorld::EndPoint() {
    // Recomputed every step, so the flight follows the ground under its HUD target while
    // the camera pans; without a fresh point the last one holds.
    if (moveTarget) GroundPointUnder(*moveTarget, posTarget);
    return posTarget;
}

// The point is replaced before the base method runs, because that method compares it with
// stoppingDistance and could otherwise end the final leg too early. If no ground point is found,
// the given point is used.
void MoveSpriteWorld::MoveTo(engine::Transform* target, engine::Vector3 point,
                             const engine::AnimationCurve& c, float time, bool destroy) {
    // Near the point the flight really ends at, not near the origin it is given.
    if (target) GroundPointUnder(*target, point);
    MoveSprite::MoveTo(target, point, c, time, destroy);
}

// Init runs on every call, not just the first, so a canvas that was missing earlier is picked up
// once it exists.
MoveSpriteEmitter* MoveSpriteEmitter::GetInstance() {
    MoveSpriteEmitter* e = sInstance.Get();
    e->Init();
    return e;
}

MoveSpriteEmitter* MoveSpriteEmitter::instance() {
    return sInstance.Peek();
}

void MoveSpriteEmitter::ResetInstance() {
    sInstance.Reset();
}

// The registered delegate is bound to this object and must not outlive it. After a release through
// FixedUpdate registered_ is already false, so the delegate is not removed twice.
MoveSpriteEmitter::~MoveSpriteEmitter() {
    if (registered_)
        UpdateRegistration::RemoveFixedUpdateDelegate(
            Action::Bind<&MoveSpriteEmitter::FixedUpdate>(this));
}

// May be repeated freely: the flag keeps the fixed step from being registered twice, and only
// canvases still missing are searched for.
void MoveSpriteEmitter::Init() {
    if (!registered_) {
        UpdateRegistration::AddFixedUpdateDelegate(
            Action::Bind<&MoveSpriteEmitter::FixedUpdate>(this));
        registered_ = true;
    }
    if (!canvas) canvas = CanvasAt("UI/Canvas");
    if (!forwardCanvas) forwardCanvas = CanvasAt("UI/CanvasForward");
}

// Only sets a flag, which FixedUpdate reads after stepping the groups. A burst emitted in the
// meantime adds a group and so puts the release off until it has finished too.
void MoveSpriteEmitter::Release() {
    waitForRelease = true;
}

// Looked up on first need and kept; while the lookup finds nothing, it is tried again on the next
// call.
engine::Canvas* MoveSpriteEmitter::worldCanvas() {
    if (!_worldCanvas) _worldCanvas = CanvasAt("WorldSpaceCanvas");
    return _worldCanvas.get();
}

engine::Vector2 MoveSpriteEmitter::World2UI(engine::Transform* worldTrans) const {
    return worldTrans ? World2UI(worldTrans->position()) : engine::Vector2{};
}

// Goes from world to screen through the main camera, then from screen to the forward canvas
// through that canvas's own camera. Without a main camera or a forward canvas the result is (0,
// 0), which a caller cannot tell from a real point at the local origin.
engine::Vector2 MoveSpriteEmitter::World2UI(engine::Vector3 worldPos) const {
    engine::Camera* main = engine::Camera::main();
    auto* rect =
        forwardCanvas ? dynamic_cast<engine::RectTransform*>(forwardCanvas->transform()) : nullptr;
    if (!main || !rect) return {};
    const engine::Vector3 screen = main->WorldToScreenPoint(worldPos);
    engine::Vector2 local;
    engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(
        *rect, {screen.x, screen.y}, CameraOf(forwardCanvas), local);
    return local;
}

// Carries an element of the main canvas over to the forward canvas: to the screen, out to a world
// point before the main camera, and back through World2UI. That world point is only a stepping
// stone, since the same camera projects it to the screen again.
engine::Vector2 MoveSpriteEmitter::UIPoint(engine::Transform* element) const {
    engine::Camera* main = engine::Camera::main();
    if (!element || !main) return {};
    const engine::Vector3 at = element->position();
    const engine::Vector2 screen =
        engine::RectTransformUtility::WorldToScreenPoint(CameraOf(canvas), at);
    const float depth = std::abs(main->transform()->position().z - at.z);
    return World2UI(main->ScreenToWorldPoint({screen.x, screen.y, depth}));
}

// For randomType 1 the ranges are half extents of a rectangle around the source. Otherwise xRange
// is the inner and yRange the outer half size of a square frame, and one of its four sides is
// drawn at random. With 50 and 100, case 1 gives x from 50 to 100 and y from -100 to 100, so the
// copy stays out of the inner square. That needs xRange to be no larger than yRange.
engine::Vector3 MoveSpriteEmitter::ThrowOffset(int randomType, float xRange, float yRange) {
    if (randomType == 1) return {Between(-xRange, xRange), Between(-yRange, yRange), 0};
    switch (engine::Random::Range(1, 5)) {
        case 1:
            return {Between(xRange, yRange), Between(-yRange, yRange), 0};
        case 2:
            return {Between(-yRange, -xRange), Between(-yRange, yRange), 0};
        case 3:
            return {Between(-xRange, xRange), Between(xRange, yRange), 0};
        default:
            return {Between(-xRange, xRange), Between(-yRange, -xRange), 0};
    }
}

void MoveSpriteEmitter::EmitterW2UIInWorld(engine::Transform* sourceTrans, bool randomSource,
                                           engine::Transform* targetTrans, const std::string& path,
                                           int count, const std::string& stateName,
                                           const engine::AnimationCurve& curveOut,
                                           const engine::AnimationCurve& curveMove, float timeOut,
                                           float timeMove, float xRange, float yRange, float scale,
                                           bool isRandomRotate, int randomType, int sortingOrder) {
    const engine::Vector3 src = sourceTrans ? sourceTrans->position() : engine::Vector3{};
    // Burst is filled by position, so the values must keep the order of its fields. Several
    // neighbours are all floats, and swapping two of them would still compile. The target point
    // stays empty here because a world-space copy follows targetTrans instead.
    Emit(std::make_shared<Burst>(Burst{src,
                                       randomSource,
                                       true,
                                       targetTrans,
                                       {},
                                       path,
                                       count,
                                       stateName,
                                       curveOut,
                                       curveMove,
                                       timeOut,
                                       timeMove,
                                       xRange,
                                       yRange,
                                       scale,
                                       isRandomRotate,
                                       randomType,
                                       sortingOrder}));
}

void MoveSpriteEmitter::EmitterW2UIInUI(engine::Transform* sourceTrans, bool randomSource,
                                        engine::Transform* targetTrans, const std::string& path,
                                        int count, const std::string& stateName,
                                        const engine::AnimationCurve& curveOut,
                                        const engine::AnimationCurve& curveMove, float timeOut,
                                        float timeMove, float xRange, float yRange,
                                        bool isRandomRotate, int randomType, int sortingOrder) {
    // Both ends are converted once, at emit time, so these copies do not follow a source or target
    // that moves later.
    const engine::Vector2 src = World2UI(sourceTrans);
    const engine::Vector2 dst = UIPoint(targetTrans);
    // Without a scale the copies keep the one they were loaded with.
    Emit(std::make_shared<Burst>(Burst{{src.x, src.y, 0},
                                       randomSource,
                                       false,
                                       targetTrans,
                                       {dst.x, dst.y, 0},
                                       path,
                                       count,
                                       stateName,
                                       curveOut,
                                       curveMove,
                                       timeOut,
                                       timeMove,
                                       xRange,
                                       yRange,
                                       std::nullopt,
                                       isRandomRotate,
                                       randomType,
                                       sortingOrder}));
}

void MoveSpriteEmitter::EmitterUI2UI(engine::Transform* sourceTrans, bool randomSource,
                                     engine::Transform* targetTrans, const std::string& path,
                                     int count, const std::string& stateName,
                                     const engine::AnimationCurve& curveOut,
                                     const engine::AnimationCurve& curveMove, float timeOut,
                                     float timeMove, float xRange, float yRange, float scale,
                                     bool isRandomRotate, int randomType, int sortingOrder) {
    // Differs from the world-to-UI variant in that the source is itself a UI element, so both ends
    // take the same route through UIPoint.
    const engine::Vector2 src = UIPoint(sourceTrans);
    const engine::Vector2 dst = UIPoint(targetTrans);
    Emit(std::make_shared<Burst>(Burst{{src.x, src.y, 0},
                                       randomSource,
                                       false,
                                       targetTrans,
                                       {dst.x, dst.y, 0},
                                       path,
                                       count,
                                       stateName,
                                       curveOut,
                                       curveMove,
                                       timeOut,
                                       timeMove,
                                       xRange,
                                       yRange,
                                       scale,
                                       isRandomRotate,
                                       randomType,
                                       sortingOrder}));
}

void MoveSpriteEmitter::Emit(std::shared_ptr<const Burst> burst) {
    if (burst->count <= 0 || burst->path.empty()) return;
    auto group = std::make_shared<SpriteGroup>();
    group->group = static_cast<int>(spriteGroup.size());
    // The full count is set and the group listed before the first request, so an answer that comes
    // back inside the loop finds its group and cannot bring the counter to zero early.
    group->pendingLoads = burst->count;
    spriteGroup.push_back(group);
    std::weak_ptr<SpriteGroup> weak = group;
    for (int i = 0; i < burst->count; ++i)
        ResourceHelper::Instance()->LoadGameObjectAsync(
            burst->path, true, [burst, weak](engine::GameObject* go) {
                // Counted down for failed loads as well, otherwise a group with no copies would
                // wait forever.
                if (auto g = weak.lock()) --g->pendingLoads;
                // Looked up again instead of capturing this, because the emitter may have gone
                // while the load was running. If a new one has taken its place, the old group's
                // weak pointer is what stops the copy from joining it.
                MoveSpriteEmitter* e = MoveSpriteEmitter::instance();
                if (!e) {
                    if (go) engine::Destroy(go);
                    return;
                }
                e->OnLoaded(burst, weak, go);
            });
}

void MoveSpriteEmitter::OnLoaded(const std::shared_ptr<const Burst>& burst,
                                 const std::weak_ptr<SpriteGroup>& weak, engine::GameObject* go) {
    if (!go) return;  // a failed load: the burst shows one copy fewer
    // Multiplies the copy's own scale: 0.5 on an object loaded at 2 gives 1.
    if (burst->scale) go->transform()->SetLocalScale(go->transform()->localScale() * *burst->scale);
    std::shared_ptr<SpriteGroup> group = weak.lock();
    if (!group) {
        engine::Destroy(go);
        return;
    }
    engine::Canvas* parent = burst->world ? worldCanvas() : forwardCanvas.get();
    if (parent) go->transform()->SetParent(parent->transform(), false);
    // Set after parenting, since the source is applied as a local position.
    go->transform()->SetLocalPosition(burst->source);
    std::shared_ptr<MoveSprite> sprite;
    if (burst->world)
        sprite = std::make_shared<MoveSpriteWorld>(go, canvas.get());
    else
        sprite = std::make_shared<MoveSpriteUI>(go);
    if (engine::Animator* a = sprite->_animator.get()) {
        const int hash = engine::StringToHash(burst->stateName);
        // The first layer that knows the state plays it and the search ends; if none does, the
        // animator is left as it was.
        for (int layer = 0; layer < a->layerCount(); ++layer) {
            if (!a->HasState(layer, hash)) continue;
            a->Play(hash, layer, 0);
            // Started at a fixed time into the state: 0 s, or up to 1 s at random.
            const float at = burst->isRandomRotate ? engine::Random::Range(0.0f, 1.0f) : 0.0f;
            if (at > 0) a->Update(at);
            break;
        }
    }
    // Zero or a negative order keeps the renderer's own setting.
    if (burst->sortingOrder > 0)
        if (auto* r = go->GetComponentInChildren<engine::SpriteRenderer>())
            r->SetSortingOrder(burst->sortingOrder);
    group->sprites.push_back(sprite);

    const engine::Vector3 offset = ThrowOffset(burst->randomType, burst->xRange, burst->yRange);
    float wait = 0;
    if (burst->randomSource) {
        sprite->MoveTo(nullptr, burst->source + offset, burst->curveOut, burst->timeOut, false);
        // The extra 0.1 s lets the throw finish in the fixed step before the final leg takes over:
        // a throw of 0.3 s is followed at 0.4 s. Without a throw the final leg is scheduled with
        // no delay.
        wait = burst->timeOut + 0.1f;
    }
    std::weak_ptr<MoveSprite> flyer = sprite;
    if (burst->world) {
        engine::tween::Tweens::DelayedCall(
            wait,
            [flyer, burst] {
                std::shared_ptr<MoveSprite> s = flyer.lock();
                if (!s || !s->_go) return;
                // With its HUD target gone there is nowhere to land.
                if (!burst->targetTrans) {
                    s->Destroy();
                    return;
                }
                s->MoveTo(burst->targetTrans.get(), {}, burst->curveMove, burst->timeMove, true);
            },
            true);
    } else {
        // Flies to the point worked out at emit time, so unlike the world-space branch it does not
        // need the target to be alive still.
        GameHelper::DelayedCall(wait, [flyer, burst] {
            std::shared_ptr<MoveSprite> s = flyer.lock();
            if (!s || !s->_go) return;
            s->MoveTo(nullptr, burst->targetPoint, burst->curveMove, burst->timeMove, true);
        });
    }
}

void MoveSpriteEmitter::FixedUpdate() {
    // Both loops run backwards, so erasing an entry does not shift those still to be visited.
    for (size_t gi = spriteGroup.size(); gi-- > 0;) {
        std::shared_ptr<SpriteGroup> g = spriteGroup[gi];
        bool removedOne = false;
        for (size_t si = g->sprites.size(); si-- > 0;)
            if (!g->sprites[si]->FixedUpdate()) {
                g->sprites.erase(g->sprites.begin() + static_cast<std::ptrdiff_t>(si));
                removedOne = true;
            }
        // An empty group goes either when its last copy has just left or when no load is
        // outstanding. If three of five copies have landed while two are still loading, the group
        // goes, and the two are destroyed when they arrive.
        if (g->sprites.empty() && (removedOne || g->pendingLoads == 0)) g->needRemove = true;
        if (g->needRemove) spriteGroup.erase(spriteGroup.begin() + static_cast<std::ptrdiff_t>(gi));
    }
    if (spriteGroup.empty() && waitForRelease) {
        // The delegate is removed and the flag cleared before the reset, because the reset ends
        // this object and no member may be touched afterwards.
        UpdateRegistration::RemoveFixedUpdateDelegate(
            Action::Bind<&MoveSpriteEmitter::FixedUpdate>(this));
        registered_ = false;
        // Last: the emitter goes here.
        sInstance.Reset();
    }
}

}  // namespace corva
