/*
 * Turns overlapping colliders into Enter, Stay and Exit events. Simulate tests the colliders of
 * each scene pair by pair and records the overlaps in the map behind Pairs(), which lives on from
 * step to step. Pairs not seen again are erased and may get an Exit; the rest get an Enter or a
 * Stay. Events go out through DeliverBoth and Deliver only after the map is up to date, because
 * handlers may change the colliders. MeshCollider's bounds and ray test, which work on a box, are
 * here too.
 */
#include "engine/physics/contacts.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <utility>

#include "engine/core/guard.h"
#include "engine/core/log.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/shapes.h"
#include "engine/scene/game_object.h"
#include "engine/scene/registry.h"
#include "engine/scene/scene.h"
#include "engine/scene/transform.h"

namespace engine {

namespace {

// Tested when pairs are found and again at delivery, since a handler that ran in between may have
// disabled a side.
bool Reports(const Collider& c) {
    return c.alive() && c.isActiveAndEnabled();
}

// What is kept about two colliders from one step to the next. An entry whose a is still null has
// just been created.
struct Pair {
    Ref<Collider> a, b;
    bool trigger = false;
    bool seen = false;     // overlapping at this step
    bool entered = false;  // its Enter went out
    Vector3 point;
};

// Keyed by the two instance ids, the smaller first, so that 7 with 3 and 3 with 7 share one entry.
std::map<std::pair<int, int>, Pair>& Pairs() {
    static std::map<std::pair<int, int>, Pair> pairs;
    return pairs;
}

// Tells one side about the other; a pair needs two calls, one in each direction.
void Deliver(ContactEvent event, Collider& self, Collider& other, Vector3 point) {
    if (!Reports(self) || !Reports(other)) return;
    GameObject* go = self.gameObject();
    Collision collision;
    const bool trigger = event == ContactEvent::TriggerEnter ||
                         event == ContactEvent::TriggerStay || event == ContactEvent::TriggerExit;
    if (!trigger) {
        collision.gameObject = other.gameObject();
        collision.collider = &other;
        // The normal comes from the two objects' positions, not from their surfaces: self at (0,
        // 2, 0) and other at the origin give (0, 1, 0).
        Vector3 normal = self.transform()->position() - other.transform()->position();
        collision.contacts.push_back({point, normal.normalized()});
    }
    // Receivers added or removed by a handler wait for the next event.
    std::vector<Ref<Component>> receivers;
    for (const auto& c : go->components())
        if (dynamic_cast<ContactReceiver*>(c.get())) receivers.emplace_back(c.get());
    Ref<Collider> otherRef(&other);
    for (const Ref<Component>& r : receivers) {
        // The previous handler may have destroyed a receiver or the other collider, or disabled
        // self; each of these ends the delivery.
        if (!r || !otherRef || !Reports(self)) return;
        // ContactReceiver is a base beside Component, not derived from it, so only a dynamic_cast
        // can get from one to the other.
        auto* rec = dynamic_cast<ContactReceiver*>(r.get());
        Guarded(LogType::Exception, std::string(r->TypeName()) + ": ", [&] {
            switch (event) {
                case ContactEvent::TriggerEnter:
                    rec->OnTriggerEnter(other);
                    break;
                case ContactEvent::TriggerStay:
                    rec->OnTriggerStay(other);
                    break;
                case ContactEvent::TriggerExit:
                    rec->OnTriggerExit(other);
                    break;
                case ContactEvent::CollisionEnter:
                    rec->OnCollisionEnter(collision);
                    break;
                case ContactEvent::CollisionStay:
                    rec->OnCollisionStay(collision);
                    break;
                case ContactEvent::CollisionExit:
                    rec->OnCollisionExit(collision);
                    break;
            }
        });
    }
}

void DeliverBoth(ContactEvent event, const Pair& p) {
    if (p.a && p.b) Deliver(event, *p.a, *p.b, p.point);
    // Checked again because a handler of the first direction may have destroyed a collider.
    if (p.a && p.b) Deliver(event, *p.b, *p.a, p.point);
}

}  // namespace

// Boxes the vertices in local space, then boxes the eight transformed corners. The result holds
// the mesh but can be loose: a ball 1 wide, turned 45 degrees about y, gets a box about 1.41 wide.
// On false lo and hi stay unwritten.
bool MeshCollider::WorldBounds(Vector3& lo, Vector3& hi) const {
    const Mesh* mesh = sharedMesh();
    if (!mesh || mesh->vertices().empty()) return false;
    Vector3 l = mesh->vertices().front(), h = l;
    for (const Vector3& v : mesh->vertices()) {
        l = Vector3::Min(l, v);
        h = Vector3::Max(h, v);
    }
    const Transform* t = transform();
    lo = Vector3::positiveInfinity();
    hi = Vector3::negativeInfinity();
    for (int i = 0; i < 8; ++i) {
        // The bits of i choose the low or high side on each axis: 5 is high x, low y, high z.
        const Vector3 local{(i & 1) ? h.x : l.x, (i & 2) ? h.y : l.y, (i & 4) ? h.z : l.z};
        const Vector3 w = t->TransformPoint(local);
        lo = Vector3::Min(lo, w);
        hi = Vector3::Max(hi, w);
    }
    return true;
}

bool MeshCollider::Raycast(const Ray& ray, float maxDistance, RaycastHit& hit) const {
    Vector3 lo, hi;
    if (!WorldBounds(lo, hi)) return false;
    const Vector3 o = ray.origin(), d = ray.direction();
    // tNear to tFar is the stretch of the ray inside the box on the axes handled so far; once it
    // is empty the ray misses. A box from 2 to 4 on x, met from the origin along +x, gives
    // distance 2 and normal -x. From inside, tNear stays 0 and axis -1, so the normal is -d.
    float tNear = 0.0f, tFar = maxDistance;
    int axis = -1;
    for (int i = 0; i < 3; ++i) {
        // A ray parallel to these two faces never crosses them: it misses from outside, and
        // otherwise this axis sets no limit. It also avoids dividing by almost zero.
        if (std::abs(d[i]) < 1e-12f) {
            if (o[i] < lo[i] || o[i] > hi[i]) return false;
            continue;
        }
        float t1 = (lo[i] - o[i]) / d[i], t2 = (hi[i] - o[i]) / d[i];
        if (t1 > t2) std::swap(t1, t2);
        if (t1 > tNear) {
            tNear = t1;
            axis = i;
        }
        tFar = std::min(tFar, t2);
        if (tNear > tFar) return false;
    }
    hit.distance = tNear;
    hit.point = ray.GetPoint(tNear);
    Vector3 n;
    if (axis >= 0) n[axis] = d[axis] > 0 ? -1.0f : 1.0f;
    hit.normal = axis >= 0 ? n : -d;
    hit.collider = const_cast<MeshCollider*>(this);
    return true;
}

namespace Physics {

Rigidbody* AttachedRigidbody(const Collider& c) {
    for (const Transform* t = c.transform(); t; t = t->parent())
        if (auto* body = t->gameObject()->GetComponent<Rigidbody>()) return body;
    return nullptr;
}

// Finds the overlaps, drops the pairs that ended, then sends the events. No handler runs during
// the search, so the raw pointers in live stay good while they are used.
void Simulate() {
    auto& pairs = Pairs();
    for (auto& [key, p] : pairs) p.seen = false;
    std::vector<std::pair<int, int>> order;  // pairs overlapping now, in discovery order
    std::vector<shapes::Shape> shapes;
    std::vector<Collider*> live;
    for (auto& scene : detail::World::Get().scenes) {
        live.clear();
        shapes.clear();
        for (Collider* c : PhysicsWorld::Of(*scene).colliders()) {
            shapes::Shape s;
            if (Reports(*c) && shapes::ShapeOf(*c, s)) {
                // Both lists grow together, so one index serves a collider and its shape, which is
                // computed once and not per pair.
                live.push_back(c);
                shapes.push_back(s);
            }
        }
        for (size_t i = 0; i < live.size(); ++i) {
            // Starting at i + 1 tests each pair once: 100 colliders in a scene make 4950 pairs.
            // Colliders of different scenes are never paired.
            for (size_t j = i + 1; j < live.size(); ++j) {
                Collider* a = live[i];
                Collider* b = live[j];
                if (a->gameObject() == b->gameObject()) continue;
                const bool trigger = a->isTrigger || b->isTrigger;
                Rigidbody* ra = AttachedRigidbody(*a);
                Rigidbody* rb = AttachedRigidbody(*b);
                if (ra && rb && ra == rb) continue;  // parts of one body
                const bool moving = (ra && !ra->isKinematic) || (rb && !rb->isKinematic);
                // A character controller moves like a kinematic body: it sets off triggers.
                const bool body = ra || rb || dynamic_cast<CharacterController*>(a) ||
                                  dynamic_cast<CharacterController*>(b);
                // A kinematic door reports against a trigger zone but not against a static wall. A
                // controller without a rigidbody likewise sets off triggers and gets no collision
                // from a static wall here.
                if (trigger ? !body : !moving) continue;
                Vector3 point;
                if (!shapes::ShapesOverlap(shapes[i], shapes[j], point)) continue;
                std::pair<int, int> key(a->GetInstanceID(), b->GetInstanceID());
                if (key.first > key.second) std::swap(key.first, key.second);
                Pair& p = pairs[key];
                if (!p.a) {
                    p.a = Ref<Collider>(a);
                    p.b = Ref<Collider>(b);
                }
                p.trigger = trigger;
                p.seen = true;
                p.point = point;
                order.push_back(key);
            }
        }
    }
    // Pairs that stopped touching: Exit while both sides still report; pairs with a side
    // that no longer reports end silently.
    std::vector<Pair> ended;
    for (auto it = pairs.begin(); it != pairs.end();) {
        if (it->second.seen) {
            ++it;
            continue;
        }
        const Pair& p = it->second;
        // ended holds copies, since the entry is erased at once and the handlers run only after
        // the walk through the map.
        if (p.a && p.b && Reports(*p.a) && Reports(*p.b)) ended.push_back(p);
        it = pairs.erase(it);
    }
    for (const Pair& p : ended)
        DeliverBoth(p.trigger ? ContactEvent::TriggerExit : ContactEvent::CollisionExit, p);
    // Enter for a pair's first step, Stay after.
    for (const auto& key : order) {
        // Looked up again because a handler may have cleared the map through ResetPhysicsState.
        auto it = pairs.find(key);
        if (it == pairs.end()) continue;
        const bool first = !it->second.entered;
        // Set before the copy and the delivery, so the next step sends a Stay whatever the
        // handlers do.
        it->second.entered = true;
        const Pair p = it->second;  // handlers may end other pairs
        if (p.trigger)
            DeliverBoth(first ? ContactEvent::TriggerEnter : ContactEvent::TriggerStay, p);
        else
            DeliverBoth(first ? ContactEvent::CollisionEnter : ContactEvent::CollisionStay, p);
    }
}

void DispatchContact(ContactEvent event, Collider& self, Collider& other) {
    // No overlap was computed here, so the midpoint of the two objects serves as the contact
    // point. The pair map is not touched, so the next step's events are unaffected.
    Vector3 point = (self.transform()->position() + other.transform()->position()) * 0.5f;
    Deliver(event, self, other, point);
}

}  // namespace Physics

// No Exit goes out for the dropped pairs; those still overlapping at the next step start with a
// new Enter.
void ResetPhysicsState() {
    Pairs().clear();
}

}  // namespace engine
