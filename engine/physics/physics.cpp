/*
 * Answers ray and sphere queries against the enabled colliders of the loaded scenes. A collider
 * joins its scene's PhysicsWorld in OnEnable and leaves in OnDisable; when its object changes
 * scene it stays in the old list until Settle moves it, so queries settle the worlds before they
 * walk a list. The functions in Physics gather hits from each world through Collect or
 * CollectSphere and sort the total with SortHits. Versions that return one hit take the first of
 * that sorted list, so they cost as much as those that return them all.
 */
#include "engine/physics/physics.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/shapes.h"
#include "engine/scene/game_object.h"
#include "engine/scene/registry.h"
#include "engine/scene/scene.h"
#include "engine/scene/transform.h"

namespace engine {

namespace {

// Numbers the enables across all worlds. The number a collider takes orders the lists and breaks
// ties between equal distances; disabling and enabling it again gives it a new, later one.
uint64_t sEnableCount = 0;

// A NaN in either argument fails a comparison and so counts as a miss.
bool Within(float t, float maxDistance) {
    return t >= 0.0f && t <= maxDistance;
}

bool Queryable(const Collider* c, int layerMask, bool queryTriggers) {
    if (!c->alive() || !c->isActiveAndEnabled()) return false;
    if (!queryTriggers && c->isTrigger) return false;
    const int layer = c->gameObject()->layer();
    // layerMask has one bit per layer: mask 5, binary 101, lets layers 0 and 2 through. The range
    // test comes first because shifting by a negative count or by 32 and more is undefined.
    return layer >= 0 && layer <= 31 && (layerMask & (1 << layer));
}

// A ray against a collider's world shape; from inside it, a hit at distance 0.
bool RayShape(const Collider& c, const Ray& ray, float maxDistance, RaycastHit& hit) {
    shapes::Shape s;
    if (!shapes::ShapeOf(c, s)) return false;
    if (!(maxDistance >= 0.0f)) return false;
    // Handled before the sweep: inside the shape the hit lies at the origin itself, with a normal
    // facing back along the ray.
    if (shapes::Overlaps(s, ray.origin(), 0.0f)) {
        hit.distance = 0.0f;
        hit.point = ray.origin();
        hit.normal = -ray.direction();
    } else {
        shapes::Sweep sw;
        if (!shapes::SphereSweep(s, ray.origin(), 0.0f, ray.direction(), maxDistance, sw))
            return false;
        hit.distance = sw.distance;
        hit.point = ray.GetPoint(sw.distance);
        hit.normal = sw.normal;
    }
    hit.collider = const_cast<Collider*>(&c);
    return true;
}

}  // namespace

Transform* RaycastHit::transform() const {
    return collider ? collider->transform() : nullptr;
}

void Collider::OnEnable() {
    // Already listed; going on would enter it twice and change its place in the order.
    if (world_) return;
    enabledSeq_ = ++sEnableCount;
    PhysicsWorld::Of(*gameObject()->scene()).Add(this);
}

void Collider::OnDisable() {
    // world_ is the world that lists the collider, which may still be the old scene's when the
    // object has just moved.
    if (world_) world_->Remove(this);
}

PhysicsWorld::~PhysicsWorld() {
    // Colliders still listed here (moved away, not yet settled) must not point at it.
    for (Collider* c : colliders_) c->world_ = nullptr;
}

void PhysicsWorld::Add(Collider* c) {
    c->world_ = this;
    colliders_.push_back(c);
}

void PhysicsWorld::Remove(Collider* c) {
    // Erasing keeps the order of the rest, which Settle depends on.
    std::erase(colliders_, c);
    c->world_ = nullptr;
}

// Hands colliders whose object has moved to another scene over to that scene's world. They are
// first all taken out of this list and then inserted one by one. A collider without an object or a
// scene stays where it is.
void PhysicsWorld::Settle() {
    std::vector<Collider*> moved;
    std::erase_if(colliders_, [&](Collider* c) {
        Scene* now = c->gameObject() ? c->gameObject()->scene() : nullptr;
        if (!now || now == scene_) return false;
        moved.push_back(c);
        return true;
    });
    for (Collider* c : moved) {
        Scene* to = c->gameObject()->scene();
        c->world_ = nullptr;
        // The field is used because colliders() would start SettleAll again in the middle of this
        // one.
        auto& list = PhysicsWorld::Of(*to).colliders_;
        // Kept in the order they became enabled.
        auto at = std::upper_bound(list.begin(), list.end(), c, [](Collider* a, Collider* b) {
            return a->enabledSeq_ < b->enabledSeq_;
        });
        list.insert(at, c);
        c->world_ = &PhysicsWorld::Of(*to);
    }
}

// One pass is enough, as Settle puts a moved collider straight into the world of its present
// scene.
void PhysicsWorld::SettleAll() {
    for (auto& scene : detail::World::Get().scenes) Of(*scene).Settle();
}

// The result is the live list, not a copy: enabling, disabling or moving a collider while walking
// it can invalidate the iterators.
const std::vector<Collider*>& PhysicsWorld::colliders() {
    // Colliders that moved here still sit in another scene's world.
    SettleAll();
    return colliders_;
}

// Appends to hits without clearing or sorting, so a caller can add up several worlds and sort
// once.
void PhysicsWorld::Collect(const Ray& ray, float maxDistance, int layerMask, bool queryTriggers,
                           std::vector<RaycastHit>& hits) {
    SettleAll();
    CollectSettled(ray, maxDistance, layerMask, queryTriggers, hits);
}

// Does not settle, so the caller has to have done it; otherwise colliders that moved here are
// missed.
void PhysicsWorld::CollectSettled(const Ray& ray, float maxDistance, int layerMask,
                                  bool queryTriggers, std::vector<RaycastHit>& hits) const {
    for (Collider* c : colliders_) {
        if (!Queryable(c, layerMask, queryTriggers)) continue;
        RaycastHit h;
        if (c->Raycast(ray, maxDistance, h)) hits.push_back(h);
    }
}

// Nearest first. Hits at equal distance go by enable order, since std::sort alone would leave
// their order open: of two at 3.0, numbered 4 and 7, the 4 comes first. Each hit needs a collider,
// which is read on a tie.
void PhysicsWorld::SortHits(std::vector<RaycastHit>& hits) {
    std::sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) {
        if (a.distance != b.distance) return a.distance < b.distance;
        return a.collider->enabledSeq_ < b.collider->enabledSeq_;
    });
}

// Covers this world's scene only; the function of the same name in Physics covers all loaded
// scenes.
std::vector<RaycastHit> PhysicsWorld::RaycastAll(const Ray& ray, float maxDistance, int layerMask,
                                                 bool queryTriggers) {
    std::vector<RaycastHit> hits;
    if (!(maxDistance >= 0.0f)) return hits;
    Collect(ray, maxDistance, layerMask, queryTriggers, hits);
    PhysicsWorld::SortHits(hits);
    return hits;
}

bool PhysicsWorld::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask,
                           bool queryTriggers) {
    auto hits = RaycastAll(ray, maxDistance, layerMask, queryTriggers);
    if (hits.empty()) return false;
    // hit is written only when something was found.
    hit = hits.front();
    return true;
}

// Serves both sphere casts and overlap tests. A zero direction or distance switches the sweep off
// and leaves the test at the origin. Like Collect it only appends, unsorted.
void PhysicsWorld::CollectSphere(Vector3 origin, float radius, Vector3 direction, float maxDistance,
                                 int layerMask, bool queryTriggers, std::vector<RaycastHit>& hits) {
    SettleAll();
    const bool sweeps = direction.sqrMagnitude() > 0.0f && maxDistance > 0.0f;
    // The normal for shapes the sphere overlaps from the start, where no surface was struck on the
    // way: back along the sweep, or up when there is none.
    const Vector3 away = sweeps ? -direction : Vector3::up();
    for (Collider* c : colliders_) {
        if (!Queryable(c, layerMask, queryTriggers)) continue;
        shapes::Shape s;
        if (!shapes::ShapeOf(*c, s)) continue;
        RaycastHit h;
        h.collider = c;
        // Overlaps at the start get distance 0 and so sort ahead of what the sweep meets later.
        if (shapes::Overlaps(s, origin, radius)) {
            h.distance = 0.0f;
            h.point = shapes::ClosestPoint(s, origin);
            h.normal = away;
            hits.push_back(h);
            continue;
        }
        if (!sweeps) continue;
        shapes::Sweep sw;
        if (!shapes::SphereSweep(s, origin, radius, direction, maxDistance, sw)) continue;
        h.distance = sw.distance;
        h.point = sw.point;
        h.normal = sw.normal;
        hits.push_back(h);
    }
}

bool CapsuleCollider::Raycast(const Ray& ray, float maxDistance, RaycastHit& hit) const {
    return RayShape(*this, ray, maxDistance, hit);
}

bool PlaneCollider::Raycast(const Ray& ray, float maxDistance, RaycastHit& hit) const {
    return RayShape(*this, ray, maxDistance, hit);
}

bool SphereCollider::Raycast(const Ray& ray, float maxDistance, RaycastHit& hit) const {
    const Transform* t = transform();
    const Vector3 c = t->TransformPoint(center);
    const Vector3 s = t->lossyScale();
    // The largest scale keeps the sphere round under uneven scaling: radius 0.5 with scale (1, 3,
    // 2) becomes 1.5. Mirrored objects have negative scales, hence the absolute values.
    const float r = radius * std::max({std::abs(s.x), std::abs(s.y), std::abs(s.z)});
    const Vector3 o = ray.origin();
    const Vector3 d = ray.direction();
    const Vector3 oc = o - c;
    // Solves t * t + 2 * b * t + cc = 0 for the distance t along d, taken as unit length. For a
    // sphere of radius 1 centred 5 ahead b is -5, cc 24 and disc 1, so the near root is 5 - 1 = 4.
    // A negative disc means the line passes by.
    const float b = Vector3::Dot(oc, d);
    const float cc = Vector3::Dot(oc, oc) - r * r;
    const float disc = b * b - cc;
    if (disc < 0.0f) return false;
    const float root = std::sqrt(disc);
    // From inside the sphere the ray starts on it (distance 0), as the engine reports.
    float dist = -b - root;
    if (cc <= 0.0f) dist = 0.0f;
    // A sphere wholly behind the origin has a negative near root and is dropped here.
    if (!Within(dist, maxDistance)) return false;
    hit.distance = dist;
    hit.point = ray.GetPoint(dist);
    const Vector3 n = hit.point - c;
    // A ray starting exactly at the centre has no outward direction, so the normal faces back
    // along the ray.
    hit.normal = n.sqrMagnitude() > 0.0f ? n.normalized() : -d;
    hit.collider = const_cast<SphereCollider*>(this);
    return true;
}

bool BoxCollider::Raycast(const Ray& ray, float maxDistance, RaycastHit& hit) const {
    const Transform* t = transform();
    // Points map affinely into local space, so the ray parameter stays in world units.
    const Vector3 o = t->InverseTransformPoint(ray.origin());
    // d must not be normalized: at scale 2 it has length 0.5 while local distances are halved too,
    // so t still counts world units.
    const Vector3 d = t->InverseTransformPoint(ray.origin() + ray.direction()) - o;
    const Vector3 half = size * 0.5f;
    const Vector3 lo = center - half, hi = center + half;
    // Starting at minus infinity lets the sign of tNear tell the cases apart. For a box 2 wide at
    // the origin, a ray from x = -5 along +x gets 4 to 6 and hits at 4 with normal -x; one from
    // the centre gets -1 to 1, so it starts inside and hits at 0.
    float tNear = -std::numeric_limits<float>::infinity();
    float tFar = std::numeric_limits<float>::infinity();
    int axis = -1;
    float sign = 0.0f;
    for (int i = 0; i < 3; ++i) {
        const float oi = o[i], di = d[i];
        if (std::abs(di) < 1e-12f) {
            if (oi < lo[i] || oi > hi[i]) return false;
            continue;
        }
        float t1 = (lo[i] - oi) / di, t2 = (hi[i] - oi) / di;
        // A ray going up the axis enters through the low face, whose normal is -1; after a swap it
        // enters through the high face, whose normal is +1.
        float s = -1.0f;
        if (t1 > t2) {
            std::swap(t1, t2);
            s = 1.0f;
        }
        if (t1 > tNear) {
            tNear = t1;
            axis = i;
            sign = s;
        }
        tFar = std::min(tFar, t2);
        if (tNear > tFar) return false;
    }
    // The whole box lies behind the origin.
    if (tFar < 0.0f) return false;
    const float dist = std::max(tNear, 0.0f);
    if (!Within(dist, maxDistance)) return false;
    Vector3 local;
    if (axis >= 0 && tNear >= 0.0f) local[axis] = sign;
    hit.distance = dist;
    hit.point = ray.GetPoint(dist);
    hit.normal =
        axis >= 0 && tNear >= 0.0f ? t->TransformDirection(local).normalized() : -ray.direction();
    hit.collider = const_cast<BoxCollider*>(this);
    return true;
}

namespace Physics {

std::vector<RaycastHit> RaycastAll(const Ray& ray, float maxDistance, int layerMask,
                                   bool queryTriggers) {
    std::vector<RaycastHit> hits;
    if (!(maxDistance >= 0.0f)) return hits;
    for (auto& scene : detail::World::Get().scenes)
        PhysicsWorld::Of(*scene).Collect(ray, maxDistance, layerMask, queryTriggers, hits);
    // Each world only appended its hits, so this sort is what gives one order across the scenes.
    PhysicsWorld::SortHits(hits);
    return hits;
}

bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask,
             bool queryTriggers) {
    auto hits = RaycastAll(ray, maxDistance, layerMask, queryTriggers);
    if (hits.empty()) return false;
    hit = hits.front();
    return true;
}

bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance, int layerMask,
             bool queryTriggers) {
    // Without a direction there is no ray, so this is a miss and hit stays unwritten.
    if (direction.sqrMagnitude() == 0.0f) return false;
    return Raycast(Ray(origin, direction), hit, maxDistance, layerMask, queryTriggers);
}

int SphereCastNonAlloc(Vector3 origin, float radius, Vector3 direction,
                       std::vector<RaycastHit>& results, float maxDistance, int layerMask,
                       bool queryTriggers) {
    // Cleared before the arguments are checked, so a rejected call leaves no old hits behind. The
    // vector may still grow.
    results.clear();
    if (!(radius >= 0.0f) || !(maxDistance >= 0.0f)) return 0;
    const Vector3 dir = direction.normalized();
    for (auto& scene : detail::World::Get().scenes)
        PhysicsWorld::Of(*scene).CollectSphere(origin, radius, dir, maxDistance, layerMask,
                                               queryTriggers, results);
    PhysicsWorld::SortHits(results);
    return static_cast<int>(results.size());
}

std::vector<RaycastHit> SphereCastAll(Vector3 origin, float radius, Vector3 direction,
                                      float maxDistance, int layerMask, bool queryTriggers) {
    std::vector<RaycastHit> hits;
    SphereCastNonAlloc(origin, radius, direction, hits, maxDistance, layerMask, queryTriggers);
    return hits;
}

bool SphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit& hit, float maxDistance,
                int layerMask, bool queryTriggers) {
    auto hits = SphereCastAll(origin, radius, direction, maxDistance, layerMask, queryTriggers);
    if (hits.empty()) return false;
    hit = hits.front();
    return true;
}

// A sphere cast without direction or distance, so CollectSphere reports only overlaps. Their
// distances are all 0, which leaves the result in the order the colliders were enabled.
std::vector<Collider*> OverlapSphere(Vector3 position, float radius, int layerMask,
                                     bool queryTriggers) {
    std::vector<Collider*> found;
    if (!(radius >= 0.0f)) return found;
    std::vector<RaycastHit> hits;
    for (auto& scene : detail::World::Get().scenes)
        PhysicsWorld::Of(*scene).CollectSphere(position, radius, Vector3::zero(), 0.0f, layerMask,
                                               queryTriggers, hits);
    PhysicsWorld::SortHits(hits);
    for (const RaycastHit& h : hits) found.push_back(h.collider);
    return found;
}

// A negative or NaN radius finds nothing and gives false.
bool CheckSphere(Vector3 position, float radius, int layerMask, bool queryTriggers) {
    return !OverlapSphere(position, radius, layerMask, queryTriggers).empty();
}

}  // namespace Physics

}  // namespace engine
