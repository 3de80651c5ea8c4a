/*
 * Turns a pointer position into a list of hit UI graphics for one canvas. Raycast takes the canvas
 * and its event camera, has RaycastGraphics collect candidates by walking the hierarchy from the
 * root canvas, then drops graphics that face away or lie behind the camera and appends the rest as
 * results. The private hits_ buffer carries candidates between the two steps and is cleared on
 * each pass.
 */
#include "engine/ui/graphic_raycaster.h"

#include <algorithm>

#include "engine/render/camera.h"
#include "engine/scene/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform_utility.h"

namespace engine {

Canvas* GraphicRaycaster::canvas() const {
    return gameObject()->GetComponent<Canvas>();
}

Camera* GraphicRaycaster::eventCamera() {
    Canvas* c = canvas();
    return c ? c->eventCamera() : nullptr;
}

int GraphicRaycaster::sortOrderPriority() {
    Canvas* c = canvas();
    return c && c->isOverlay() ? c->effectiveSortingOrder() : 0;
}

int GraphicRaycaster::renderOrderPriority() {
    Canvas* c = canvas();
    // Overlay canvases draw after every camera.
    return c && c->isOverlay() ? 1 : 0;
}

namespace {

// A disabled canvas is passed over, so its graphics count as belonging to the next enabled canvas
// above.
Canvas* EnabledCanvas(const GameObject* go) {
    for (const auto& c : go->components())
        if (c->alive() && c->enabled())
            if (auto* canvas = dynamic_cast<Canvas*>(c.get())) return canvas;
    return nullptr;
}

// Depth-first in drawing order; graphics belong to the nearest canvas above them.
void Walk(Transform* t, Canvas* owner, Canvas* target, const Camera* cam, Vector2 point, int& depth,
          std::vector<GraphicRaycaster::Hit>& hits) {
    // An inactive object ends the walk for its whole subtree, and nothing below it takes a depth
    // number.
    GameObject* go = t->gameObject();
    if (!go->activeSelf()) return;
    // Runs before the graphics loop so that graphics on the canvas's own object belong to it.
    // owner is a by-value parameter, so siblings keep the parent's owner.
    if (Canvas* c = EnabledCanvas(go)) owner = c;
    for (const auto& comp : go->components()) {
        if (!comp->alive()) continue;
        auto* g = dynamic_cast<Graphic*>(comp.get());
        if (!g) continue;
        // The number is taken before the filters, so disabled graphics and those of other canvases
        // count too and a depth stays a position in the whole root tree.
        const int d = depth++;
        if (owner != target || !g->enabled() || !g->raycastTarget()) continue;
        RectTransform* rt = g->rectTransform();
        if (!rt || !RectTransformUtility::RectangleContainsScreenPoint(*rt, point, cam)) continue;
        if (!g->Raycast(point, cam)) continue;
        hits.push_back({g, d});
    }
    for (Transform* child : t->children()) Walk(child, owner, target, cam, point, depth, hits);
}

}  // namespace

void GraphicRaycaster::RaycastGraphics(Canvas* canvas, const Camera* eventCamera, Vector2 point,
                                       std::vector<Hit>& hits) {
    hits.clear();
    if (!canvas) return;
    Canvas* root = canvas->rootCanvas();
    int depth = 0;
    // Starting at the root, not at canvas, makes depths comparable between nested canvases.
    Walk(root->transform(), root, canvas, eventCamera, point, depth, hits);
    std::stable_sort(hits.begin(), hits.end(),
                     [](const Hit& a, const Hit& b) { return a.depth > b.depth; });
}

void GraphicRaycaster::Raycast(PointerEventData& eventData, std::vector<RaycastResult>& results) {
    Canvas* c = canvas();
    if (!c || !c->isActiveAndEnabled()) return;
    Camera* cam = c->eventCamera();
    const Vector2 point = eventData.position;
    if (cam) {
        // Points outside the camera's viewport see nothing of its canvas.
        const Rect px = cam->pixelRect();
        if (!px.Contains(point)) return;
    }
    RaycastGraphics(c, cam, point, hits_);
    const Ray ray = RectTransformUtility::ScreenPointToRay(cam, point);
    const int order = c->effectiveSortingOrder();
    for (const Hit& h : hits_) {
        Transform* gt = h.graphic->transform();
        const Vector3 forward = gt->forward();
        if (ignoreReversedGraphics) {
            const Vector3 view = cam ? cam->transform()->forward() : Vector3::forward();
            // Zero is rejected as well: a graphic seen exactly edge-on shows no face.
            if (Vector3::Dot(view, forward) <= 0) continue;
        }
        float distance = 0;
        if (cam) {
            // Ray and plane intersection: with the origin at z = -10 looking along +z and a
            // graphic at z = 0 facing +z, distance is 10 / 1 = 10. A ray parallel to the plane
            // gets 0 instead of a division by zero.
            const float denom = Vector3::Dot(forward, ray.direction());
            distance =
                denom != 0 ? Vector3::Dot(forward, gt->position() - ray.origin()) / denom : 0;
            if (distance < 0) continue;  // behind the camera
        }
        RaycastResult r;
        r.gameObject = h.graphic->gameObject();
        r.module = this;
        r.distance = distance;
        // results is appended to and may already hold other entries, so the index continues from
        // its current size.
        r.index = static_cast<float>(results.size());
        r.depth = h.depth;
        r.sortingLayer = c->sortingLayerID;
        r.sortingOrder = order;
        r.screenPosition = point;
        r.worldPosition = ray.GetPoint(distance);
        r.worldNormal = -forward;
        results.push_back(r);
    }
}

}  // namespace engine
