/*
 * Keeps a shared list of the enabled canvases, fits root screen-space canvases to the screen or a
 * camera's view, and answers questions about nesting by walking up the parent transforms. OnEnable
 * and OnDisable maintain the list; ForceUpdateCanvases walks it to lay out the roots and only then
 * rebuilds dirty graphics, so rebuilds work from the new sizes. Cameras and overlay state are read
 * from the topmost enabled canvas, not from a nested one. The CanvasGroup queries share one upward
 * walk and cache nothing, so a changed group counts at the next query.
 */
#include "engine/ui/canvas.h"

#include <cmath>
#include <vector>

#include "engine/core/application.h"
#include "engine/math/mathf.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "engine/ui/graphic.h"

namespace engine {

namespace {

std::vector<Ref<Canvas>>& Canvases() {
    static std::vector<Ref<Canvas>> all;
    return all;
}

Canvas* EnabledCanvasOn(const GameObject* go) {
    for (Canvas* c : go->GetComponents<Canvas>())
        if (c->enabled()) return c;
    return nullptr;
}

}  // namespace

bool Canvas::isRootCanvas() const {
    for (Transform* t = transform()->parent(); t; t = t->parent())
        if (EnabledCanvasOn(t->gameObject())) return false;
    return true;
}

// Climbs on after a match, so the last hit, the topmost enabled canvas, wins; with none above, the
// result is this canvas and never null.
Canvas* Canvas::rootCanvas() {
    Canvas* root = this;
    for (Transform* t = transform()->parent(); t; t = t->parent())
        if (Canvas* c = EnabledCanvasOn(t->gameObject())) root = c;
    return root;
}

// Recurses through the nearest enabled canvas above until one overrides or is a root: under a root
// of order 5, two plain canvases nested in each other both give 5.
int Canvas::effectiveSortingOrder() {
    if (overrideSorting || isRootCanvas()) return sortingOrder;
    for (Transform* t = transform()->parent(); t; t = t->parent())
        if (Canvas* c = EnabledCanvasOn(t->gameObject())) return c->effectiveSortingOrder();
    return sortingOrder;
}

bool Canvas::isOverlay() {
    Canvas* root = rootCanvas();
    return root->renderMode == RenderMode::ScreenSpaceOverlay ||
           (root->renderMode == RenderMode::ScreenSpaceCamera && !root->worldCamera);
}

Camera* Canvas::eventCamera() {
    Canvas* root = rootCanvas();
    switch (root->renderMode) {
        case RenderMode::ScreenSpaceOverlay:
            return nullptr;
        case RenderMode::ScreenSpaceCamera:
            return root->worldCamera.get();
        case RenderMode::WorldSpace:
            return root->worldCamera ? root->worldCamera.get() : Camera::main();
    }
    return nullptr;
}

void Canvas::UpdateRootLayout() {
    if (renderMode == RenderMode::WorldSpace || !isRootCanvas()) return;
    auto* rt = dynamic_cast<RectTransform*>(transform());
    if (!rt) return;
    // A scale factor of zero or less would make the canvas infinite; it reads as 1.
    const float sf = scaleFactor > 0 ? scaleFactor : 1.0f;
    Camera* cam = renderMode == RenderMode::ScreenSpaceCamera ? worldCamera.get() : nullptr;
    // With both anchors on the same point the size delta is the size itself, independent of any
    // parent rectangle.
    rt->SetAnchorMin({0, 0});
    rt->SetAnchorMax({0, 0});
    rt->SetPivot({0.5f, 0.5f});
    if (!cam) {
        const float w = static_cast<float>(Screen::width);
        const float h = static_cast<float>(Screen::height);
        // A 1920x1080 screen at factor 2 gives a 960x540 rectangle, scaled by 2 and centred at
        // (960, 540), so it covers the screen exactly.
        rt->SetSizeDelta({w / sf, h / sf});
        rt->SetRotation(Quaternion::identity());
        rt->SetLocalScale({sf, sf, sf});
        rt->SetPosition({w * 0.5f, h * 0.5f, 0});
        return;
    }
    const Rect px = cam->pixelRect();
    rt->SetSizeDelta({px.width / sf, px.height / sf});
    // Height of the view in world units at the canvas plane. In perspective it grows with the
    // distance: 60 degrees at 100 units gives 2 * 100 * tan(30°), about 115.5.
    const float visible =
        cam->orthographic
            ? 2.0f * cam->orthographicSize
            : 2.0f * planeDistance * std::tan(cam->fieldOfView * 0.5f * Mathf::Deg2Rad);
    // World units per canvas unit. With 10 units visible, 1080 pixels and factor 2, the rectangle
    // is 540 high and s is 10 / 540, about 0.0185. A viewport without height gives scale 0 instead
    // of a division by zero.
    const float s = px.height > 0 ? visible / (px.height / sf) : 0.0f;
    rt->SetRotation(cam->transform()->rotation());
    rt->SetLocalScale({s, s, s});
    rt->SetPosition(cam->transform()->position() + cam->transform()->forward() * planeDistance);
}

void Canvas::ForceUpdateCanvases() {
    // Rebuilds may enable or disable canvases and graphics, so each pass walks a copy; the
    // copies reuse one buffer from frame to frame (a nested call takes a fresh one).
    static std::vector<Ref<Canvas>> canvasScratch;
    static std::vector<Ref<Graphic>> graphicScratch;
    std::vector<Ref<Canvas>> canvases = std::move(canvasScratch);
    canvases.assign(Canvases().begin(), Canvases().end());
    for (const Ref<Canvas>& c : canvases)
        if (c && c->isActiveAndEnabled()) c->UpdateRootLayout();
    // Clearing drops the references but keeps the capacity, which then goes back to the static
    // buffer for the next call.
    canvases.clear();
    canvasScratch = std::move(canvases);
    // Copied only after the layout pass, so graphics enabled or disabled by it are taken into
    // account.
    std::vector<Ref<Graphic>> graphics = std::move(graphicScratch);
    graphics.assign(Graphic::enabledGraphics().begin(), Graphic::enabledGraphics().end());
    for (const Ref<Graphic>& g : graphics)
        if (g && (g->verticesDirty() || g->materialDirty() || g->layoutDirty())) g->Rebuild();
    graphics.clear();
    graphicScratch = std::move(graphics);
}

Material& Canvas::GetDefaultCanvasMaterial() {
    static Material material("UI/Default", "Default UI Material");
    return material;
}

// A view of the live list: enabling or disabling a canvas can invalidate it, and entries may refer
// to destroyed canvases.
std::span<const Ref<Canvas>> Canvas::enabledCanvases() {
    return Canvases();
}

void Canvas::OnEnable() {
    Canvases().push_back(this);
    UpdateRootLayout();
}

void Canvas::OnDisable() {
    std::erase_if(Canvases(), [this](const Ref<Canvas>& c) { return !c || c.get() == this; });
}

namespace {

// Calls f on every enabled group from go upward, stopping after one that ignores its
// parents; f returns false to stop early.
template <class F>
void ForGroups(const GameObject* go, F f) {
    for (Transform* t = go ? go->transform() : nullptr; t; t = t->parent()) {
        bool stop = false;
        // The stop flag is acted on after this loop, so all enabled groups on the same object
        // count even if the first one ignores its parents.
        for (CanvasGroup* g : t->gameObject()->GetComponents<CanvasGroup>()) {
            if (!g->enabled()) continue;
            if (!f(*g)) return;
            if (g->ignoreParentGroups) stop = true;
        }
        if (stop) return;
    }
}

}  // namespace

float CanvasGroup::Alpha(const GameObject* go) {
    float a = 1;
    // The comma expression returns true, so the walk isn't cut short: two groups of 0.5 give 0.25.
    // A null object gives 1.
    ForGroups(go, [&](const CanvasGroup& g) { return a *= g.alpha, true; });
    return a;
}

bool CanvasGroup::AllowsInteraction(const GameObject* go) {
    bool ok = true;
    // The assigned value is also the return value, so the first group that forbids interaction
    // ends the walk with ok false.
    ForGroups(go, [&](const CanvasGroup& g) { return ok = g.interactable; });
    return ok;
}

bool CanvasGroup::AllowsRaycasts(const GameObject* go) {
    bool ok = true;
    ForGroups(go, [&](const CanvasGroup& g) { return ok = g.blocksRaycasts; });
    return ok;
}

}  // namespace engine
