#include "engine/physics/physics.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"

namespace engine {

namespace {

std::vector<Collider*>& Colliders() {
    static std::vector<Collider*> all;
    return all;
}

bool Within(float t, float maxDistance) {
    return t >= 0.0f && t <= maxDistance;
}

}  // namespace

Transform* RaycastHit::transform() const {
    return collider ? collider->transform() : nullptr;
}

const std::vector<Collider*>& Collider::All() {
    return Colliders();
}

void Collider::OnEnable() {
    auto& all = Colliders();
    if (std::find(all.begin(), all.end(), this) == all.end()) all.push_back(this);
}

void Collider::OnDisable() {
    std::erase(Colliders(), this);
}

bool SphereCollider::Raycast(const Ray& ray, float maxDistance, RaycastHit& hit) const {
    const Transform* t = transform();
    const Vector3 c = t->TransformPoint(center);
    const Vector3 s = t->lossyScale();
    const float r = radius * std::max({std::abs(s.x), std::abs(s.y), std::abs(s.z)});
    const Vector3 o = ray.origin();
    const Vector3 d = ray.direction();
    const Vector3 oc = o - c;
    const float b = Vector3::Dot(oc, d);
    const float cc = Vector3::Dot(oc, oc) - r * r;
    const float disc = b * b - cc;
    if (disc < 0.0f) return false;
    const float root = std::sqrt(disc);
    // From inside the sphere the ray starts on it (distance 0), as the engine reports.
    float dist = -b - root;
    if (cc <= 0.0f) dist = 0.0f;
    if (!Within(dist, maxDistance)) return false;
    hit.distance = dist;
    hit.point = ray.GetPoint(dist);
    const Vector3 n = hit.point - c;
    hit.normal = n.sqrMagnitude() > 0.0f ? n.normalized() : -d;
    hit.collider = const_cast<SphereCollider*>(this);
    return true;
}

bool BoxCollider::Raycast(const Ray& ray, float maxDistance, RaycastHit& hit) const {
    const Transform* t = transform();
    // Points map affinely into local space, so the ray parameter stays in world units.
    const Vector3 o = t->InverseTransformPoint(ray.origin());
    const Vector3 d = t->InverseTransformPoint(ray.origin() + ray.direction()) - o;
    const Vector3 half = size * 0.5f;
    const Vector3 lo = center - half, hi = center + half;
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
    for (Collider* c : Collider::All()) {
        if (!c->alive() || !c->isActiveAndEnabled()) continue;
        if (!queryTriggers && c->isTrigger) continue;
        const int layer = c->gameObject()->layer();
        if (layer < 0 || layer > 31 || !(layerMask & (1 << layer))) continue;
        RaycastHit h;
        if (c->Raycast(ray, maxDistance, h)) hits.push_back(h);
    }
    std::stable_sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) {
        return a.distance < b.distance;
    });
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
    if (direction.sqrMagnitude() == 0.0f) return false;
    return Raycast(Ray(origin, direction), hit, maxDistance, layerMask, queryTriggers);
}

}  // namespace Physics

}  // namespace engine
