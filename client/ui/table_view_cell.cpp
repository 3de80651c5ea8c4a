/*
 * Gives a table cell its size, position and visibility helpers on top of its rect and canvas
 * group. Awake caches both components, and the getters and setters then work through them, doing
 * nothing or returning zero when there is no rect.
 */
#include "client/ui/table_view_cell.h"

#include "client/core/corva_extends.h"
#include "engine/scene/game_object.h"

namespace corva::ui {

// Only the settings are copied; taking the cached components too would tie the copy to the
// source's object.
TableViewCell::TableViewCell(const TableViewCell& o)
    : engine::Component(), useAlpha(o.useAlpha), index(o.index) {}

void TableViewCell::Awake() {
    InitRect();
    canvasGroup();
}

void TableViewCell::InitRect() {
    _rectTransform =
        engine::Ref<engine::RectTransform>(dynamic_cast<engine::RectTransform*>(transform()));
}

engine::CanvasGroup* TableViewCell::canvasGroup() {
    if (!_canvasGroup)
        _canvasGroup = engine::Ref<engine::CanvasGroup>(
            CorvaExtends::RequireComponent<engine::CanvasGroup>(this));
    return _canvasGroup.get();
}

engine::Vector2 TableViewCell::GetCellSize() const {
    const engine::RectTransform* r = rect();
    if (!r) return {};
    const engine::Rect box = r->rect();
    const engine::Vector3 scale = r->localScale();
    return {box.width * scale.x, box.height * scale.y};
}

void TableViewCell::SetVisible(bool visible) {
    // Alpha mode keeps the object active, so raycasts must be switched off too or an invisible
    // cell would still take input.
    if (useAlpha) {
        if (engine::CanvasGroup* g = canvasGroup()) {
            g->alpha = visible ? 1.0f : 0.0f;
            g->blocksRaycasts = visible;
        }
    } else if (gameObject()) {
        gameObject()->SetActive(visible);
    }
}

float TableViewCell::GetHeight() const {
    return rect() ? rect()->sizeDelta().y : 0.0f;
}

void TableViewCell::SetHeight(float height) {
    if (engine::RectTransform* r = rect()) r->SetSizeDelta({r->sizeDelta().x, height});
}

void TableViewCell::SetOffsetY(float offset) {
    if (engine::RectTransform* r = rect()) {
        engine::Vector2 p = r->anchoredPosition();
        p.y += offset;
        r->SetAnchoredPosition(p);
    }
}

}  // namespace corva::ui
