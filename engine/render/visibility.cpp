/*
 * Tells listening components when their object's renderer enters or leaves the view of the cameras
 * taken together. Each pass gathers the renderers, tests each visible one with IsInView until one
 * camera accepts it, and compares the answer with the flag kept on the renderer. That flag carries
 * the state between passes, so listeners hear about changes only.
 */
#include "engine/render/visibility.h"

#include <array>
#include <vector>

#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"

namespace engine {

bool IsInView(const Camera& camera, const Renderer& renderer) {
    const Bounds b = renderer.bounds();
    const Matrix4x4 vp = camera.projectionMatrix() * camera.worldToCameraMatrix();
    const Vector3 lo = b.min(), hi = b.max();
    // Outside when all eight corners lie beyond one clip plane.
    std::array<int, 6> outside{};
    for (int i = 0; i < 8; ++i) {
        // The bits of i pick the corner: i = 5 (binary 101) gives hi.x, lo.y, hi.z.
        const Vector3 p{(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z};
        const Vector4 c = vp * Vector4{p.x, p.y, p.z, 1.0f};
        outside[0] += c.x < -c.w;
        outside[1] += c.x > c.w;
        outside[2] += c.y < -c.w;
        outside[3] += c.y > c.w;
        outside[4] += c.z < -c.w;
        outside[5] += c.z > c.w;
    }
    // Corners failing different planes, say five left and three above, do not reject the box, so a
    // box just missing the view can still count as seen.
    for (int n : outside)
        if (n == 8) return false;
    return true;
}

void UpdateRendererVisibility() {
    const std::vector<Camera*> cameras = Camera::allCameras();
    // Held as handles because a listener called below may destroy renderers later in the list.
    std::vector<Ref<Renderer>> renderers;
    for (Component* c : detail::World::Get().components)
        if (auto* r = dynamic_cast<Renderer*>(c)) renderers.emplace_back(r);
    for (const Ref<Renderer>& ref : renderers) {
        Renderer* r = ref.get();
        if (!r) continue;
        bool seen = false;
        if (r->isVisible())
            for (const Camera* cam : cameras)
                if (IsInView(*cam, *r)) {
                    seen = true;
                    break;
                }
        if (seen == r->isVisibleToCamera()) continue;
        r->SetVisibleToCamera(seen);
        GameObject* go = r->gameObject();
        // Collected before any call, since a callback that adds a component could reallocate the
        // list being walked.
        std::vector<VisibilityListener*> listeners;
        for (const auto& comp : go->components())
            if (auto* l = dynamic_cast<VisibilityListener*>(comp.get())) listeners.push_back(l);
        for (VisibilityListener* l : listeners) {
            if (!ref) break;
            if (seen)
                l->OnBecameVisible();
            else
                l->OnBecameInvisible();
        }
    }
}

}  // namespace engine
