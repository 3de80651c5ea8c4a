/*
 * Projects world points onto the HUD canvas and keeps the widgets sorted for drawing. A widget's
 * Start hands it to the manager, which files it in the group for its sorting order, and OnDestroy
 * takes it out again. Each LateUpdate measures the canvas and calls UpdatePositionScale on the
 * enabled widgets. A widget that has lost its target disables itself, and BindTargetWithOffset
 * enables it again. Order within a group is decided in AddHudBind from the layer and position at
 * that moment.
 */
#include "client/map/hud_bind.h"

#include <algorithm>
#include <string>

#include "engine/math/mathf.h"
#include "engine/scene/game_object.h"
#include "engine/scene/layer_mask.h"
#include "engine/ui/graphic_raycaster.h"

namespace corva {

// The offset applies only to a live transform. A transform binding without a target falls back to
// bindPosition, which is why the placement methods test for a lost target before they call this.
engine::Vector3 HudBind::TargetPosition() const {
    if (bindType == TargetType::Position || !bindTarget) return bindPosition;
    return bindTarget->position() + offsetInWorld;
}

void HudBind::BindTargetWithOffset(engine::Transform* target, engine::Vector3 offset, int layer) {
    bindTarget = target;
    bindType = TargetType::Transform;
    Layer = layer;
    offsetInWorld = offset;
    SetEnabled(true);
}

// Leaves bindTarget and offsetInWorld stored; the Position type makes TargetPosition ignore both.
void HudBind::BindPosition(engine::Vector3 pos, int layer) {
    bindPosition = pos;
    bindType = TargetType::Position;
    Layer = layer;
}

// Either reference may stay null, for an object with a plain transform or without a canvas group,
// so each use tests it.
void HudBind::Awake() {
    rectTransform = dynamic_cast<engine::RectTransform*>(transform());
    canvasGroup = gameObject()->GetComponent<engine::CanvasGroup>();
}

void HudBind::Start() {
    // Placement writes the screen point straight into the anchored position, so that position has
    // to be measured from the parent's (0, 0) corner.
    if (rectTransform) {
        rectTransform->SetAnchorMin({0, 0});
        rectTransform->SetAnchorMax({0, 0});
    }
    HudBindMgr::Instance()->AddHudBind(this);
}

void HudBind::OnDestroy() {
    // Asks IsCreated first, so Instance is called only while a manager exists.
    if (HudBindMgr::IsCreated()) HudBindMgr::Instance()->RemoveHudBind(this);
}

namespace {

// The low edges count as inside and the high edges as outside: with a width of 1334, x = 0 passes
// and x = 1334 does not. A rectangle of zero size contains nothing.
bool InRect(engine::Vector3 s, engine::Rect r) {
    return s.x >= r.xMin() && s.x < r.xMax() && s.y >= r.yMin() && s.y < r.yMax();
}

}  // namespace

void HudBind::UpdatePositionScale(engine::Camera* camera, engine::Rect rect, float planeDistance,
                                  float uniformDis, const engine::AnimationCurve& curve,
                                  float scale) {
    if (!gameObject()->activeInHierarchy()) return;
    // Without this exit TargetPosition would fall back to bindPosition and the widget would jump
    // there.
    if (bindType == TargetType::Transform && !bindTarget) {
        SetEnabled(false);
        return;
    }
    if (!camera) return;
    const engine::Vector3 p = TargetPosition();
    const engine::Vector3 s = camera->WorldToScreenPoint(p);
    const engine::Vector3 camPos = camera->transform()->position();
    // Depth along the view direction, not straight-line distance, so widgets on one plane facing
    // the camera get the same depth wherever they are on the screen.
    const float d = engine::Vector3::Dot(camera->transform()->forward(), p - camPos);
    // The depth test is needed because a point behind the camera can still project into the
    // rectangle.
    const bool shown = forceShow || (d > 0 && InRect(s, rect));
    if (shown) {
        if (rectTransform) rectTransform->SetAnchoredPosition({s.x, s.y});
        // A depth of 0 would divide by zero below, and a negative one would flip the widget.
        if (!keepScale && d > 0) {
            // Camera height over the target, mapped to 0 to 1 for the curve: 250 above with
            // uniformDis 500 reads it at 0.5, and a camera below the target reads it at 0.
            const float dy = camPos.y - p.y;
            // A zero range reads the curve at its end as soon as the camera is above.
            const float t =
                uniformDis > 0 ? engine::Mathf::Clamp01(dy / uniformDis) : (dy > 0 ? 1.0f : 0.0f);
            const float m = curve.length() > 0 ? curve.Evaluate(t) : 1.0f;
            // With planeDistance 100, m 1 and scale 1, a depth of 50 gives 2 and a depth of 200
            // gives 0.5.
            const float k = m * planeDistance / d * scale;
            transform()->SetLocalScale({k, k, k});
        }
        // Only an alpha of exactly 0 is raised, and only exactly 1 is lowered below, so a group
        // partway through a fade is left alone. Raycasts follow alpha, so a hidden widget does not
        // catch input.
        if (canvasGroup && canvasGroup->alpha == 0) {
            canvasGroup->alpha = 1;
            canvasGroup->blocksRaycasts = true;
        }
    } else if (canvasGroup && canvasGroup->alpha == 1) {
        canvasGroup->alpha = 0;
        canvasGroup->blocksRaycasts = false;
    }
}

void HudBind::UpdatePosition(engine::Camera* camera, engine::Rect rect, float planeDistance,
                             float scale) {
    if (!gameObject()->activeInHierarchy()) return;
    if (bindType == TargetType::Transform && !bindTarget) {
        SetEnabled(false);
        return;
    }
    if (!camera) return;
    const engine::Vector3 p = TargetPosition();
    const engine::Vector3 s = camera->WorldToScreenPoint(p);
    const float d =
        engine::Vector3::Dot(camera->transform()->forward(), p - camera->transform()->position());
    // Comes before forceShow is read, so a forced widget is disabled here too, and the division
    // below sees only a positive depth.
    if (d <= 0) {
        SetEnabled(false);
        return;
    }
    const bool shown = forceShow || InRect(s, rect);
    if (shown) {
        if (rectTransform) rectTransform->SetAnchoredPosition({s.x, s.y});
        const float k = planeDistance / d * scale;
        transform()->SetLocalScale({k, k, k});
        if (canvasGroup && canvasGroup->alpha == 0) {
            canvasGroup->alpha = 1;
            canvasGroup->blocksRaycasts = true;
        }
    } else if (canvasGroup && canvasGroup->alpha == 1) {
        canvasGroup->alpha = 0;
        canvasGroup->blocksRaycasts = false;
    }
}

engine::Camera* HudBindMgr::HudCamera() {
    if (!hudCamera) hudCamera = engine::Camera::main();
    return hudCamera.get();
}

// Until the canvas exists each call repeats the search by name, including the one in every
// LateUpdate.
engine::Canvas* HudBindMgr::HudCanvas() {
    if (!hudCanvas)
        if (auto* go = engine::GameObject::Find("HUDCanvas"))
            hudCanvas = go->GetComponent<engine::Canvas>();
    return hudCanvas.get();
}

// Group 0 is made even without a canvas, so GetLinkedList finds it and does not build a child
// canvas for it.
void HudBindMgr::OnCreate() {
    layer = engine::LayerMask::NameToLayer("Hud");
    HudBindListNode root;
    if (engine::Canvas* c = HudCanvas()) root.root = c->transform();
    hudbingMap.emplace_back(0, std::move(root));
}

void HudBindMgr::OnDispose() {
    for (auto& [key, g] : hudbingMap) {
        // The child canvases are the manager's; the HUD canvas itself is not.
        if (g.madeHere && g.root) engine::Destroy(g.root->gameObject());
        g.root.Reset();
        g.hudBindList.clear();
    }
    hudbingMap.clear();
}

// Groups live in a deque and are only appended, so the returned pointer stays valid when more are
// added, until OnDispose clears them.
HudBindMgr::HudBindListNode* HudBindMgr::FindGroup(int key) {
    for (auto& [k, g] : hudbingMap)
        if (k == key) return &g;
    return nullptr;
}

// A widget that does not override sorting gets key 0 whatever its sortingOrder; one that overrides
// with 5 gets key 5 and the child canvas HudGroup_5.
HudBindMgr::HudBindListNode* HudBindMgr::GetLinkedList(HudBind* bind) {
    const int key = bind->overrideSorting ? bind->sortingOrder : 0;
    if (HudBindListNode* g = FindGroup(key)) {
        // Group 0 waits for the HUD canvas when the manager came before it.
        if (key == 0 && !g->root)
            if (engine::Canvas* c = HudCanvas()) g->root = c->transform();
        return g;
    }
    HudBindListNode g;
    g.order = key;
    if (engine::Canvas* hud = HudCanvas()) {
        auto* go = engine::GameObject::CreateUI("HudGroup_" + std::to_string(key));
        go->transform()->SetParent(hud->transform(), false);
        go->SetLayer(layer);
        auto* canvas = go->GetOrAddComponent<engine::Canvas>();
        // Without this flag a nested canvas takes its parent's sorting and the order below has no
        // effect.
        canvas->overrideSorting = true;
        canvas->sortingOrder = bind->sortingOrder;
        go->AddComponent<engine::GraphicRaycaster>();
        // Pins the child canvas to the HUD canvas's (0, 0) corner, so an anchored position means
        // the same point in each group.
        if (auto* rt = dynamic_cast<engine::RectTransform*>(go->transform())) {
            rt->SetAnchorMin({0, 0});
            rt->SetAnchorMax({0, 0});
            rt->SetOffsetMin({0, 0});
            rt->SetOffsetMax({0, 0});
        }
        g.root = go->transform();
        g.madeHere = true;
    }
    hudbingMap.emplace_back(key, std::move(g));
    return &hudbingMap.back().second;
}

void HudBindMgr::AddHudBind(HudBind* bind) {
    if (!bind) return;
    // Filing again first removes the old entry, so a widget is listed once and moves to the place
    // its current fields call for.
    if (bind->filed_) RemoveHudBind(bind);
    HudBindListNode* g = GetLinkedList(bind);
    bind->groupKey_ = bind->overrideSorting ? bind->sortingOrder : 0;
    bind->filed_ = true;
    if (g->root) bind->transform()->SetParent(g->root.get(), false);
    auto& list = g->hudBindList;
    // The loop below dereferences entries without a test, so emptied references go first.
    std::erase_if(list, [](const engine::Ref<HudBind>& e) { return !e; });
    // Inserts before the first entry that should draw later. Among equal layers at z 30 and 10, a
    // widget at z 20 goes between them; one at z 10 goes after both, because ties keep arrival
    // order.
    const float z = bind->TargetPosition().z;
    for (auto it = list.begin(); it != list.end(); ++it) {
        HudBind* e = it->get();
        if (bind->Layer < e->Layer || (bind->Layer == e->Layer && z > e->TargetPosition().z)) {
            // The root may hold other children (the other groups' canvases, authored ones):
            // take the entry's own place among them.
            if (g->root && e->transform()->parent() == g->root.get())
                bind->transform()->SetSiblingIndex(e->transform()->GetSiblingIndex());
            list.insert(it, engine::Ref<HudBind>(bind));
            return;
        }
    }
    list.emplace_back(bind);
}

// Uses the key stored at filing, not the current sorting fields. A second call returns at once,
// and the sweep also drops emptied references.
void HudBindMgr::RemoveHudBind(HudBind* bind) {
    if (!bind || !bind->filed_) return;
    bind->filed_ = false;
    if (HudBindListNode* g = FindGroup(bind->groupKey_))
        std::erase_if(g->hudBindList,
                      [bind](const engine::Ref<HudBind>& e) { return !e || e.get() == bind; });
}

void HudBindMgr::LateUpdate() {
    engine::Canvas* canvas = HudCanvas();
    float planeDistance = 0;
    if (canvas) {
        if (auto* rt = dynamic_cast<engine::RectTransform*>(canvas->transform())) {
            const engine::Rect r = rt->rect();
            canvasRect.width = r.width;
            canvasRect.height = r.height;
        }
        planeDistance = canvas->planeDistance;
    }
    // The larger ratio to a 1334 by 750 layout wins: a canvas of 2668 by 750 gives max(2, 1) = 2.
    scale = std::max(canvasRect.width / 1334.0f, canvasRect.height / 750.0f);
    engine::Camera* camera = HudCamera();
    for (auto& [key, g] : hudbingMap) {
        // A placement only ever disables its widget, so the list stays as it is.
        for (const auto& w : g.hudBindList)
            if (w && w->enabled())
                w->UpdatePositionScale(camera, canvasRect, planeDistance, uniformDis, curve, scale);
    }
}

}  // namespace corva
