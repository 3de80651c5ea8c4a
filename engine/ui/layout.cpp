/*
 * Combines the layout elements on one object into a single size, and rebuilds the graphics under a
 * rectangle at once. The size queries choose a getter by axis and pass it to GetLayoutProperty,
 * which does the merging.
 */
#include "engine/ui/layout.h"

#include <algorithm>

#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "engine/ui/graphic.h"

namespace engine {

namespace {
void RebuildUnder(Transform* t) {
    for (const auto& c : t->gameObject()->components())
        if (auto* g = dynamic_cast<Graphic*>(c.get()); g && c->alive()) {
            // Marked dirty first, so Rebuild has work to do even on a graphic that was up to date.
            g->SetLayoutDirty();
            g->Rebuild();
        }
    for (Transform* child : t->children()) RebuildUnder(child);
}
}  // namespace

void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform* rect) {
    if (rect) RebuildUnder(rect);
}

float LayoutUtility::GetLayoutProperty(const RectTransform& rect,
                                       float (ILayoutElement::*prop)() const, float fallback) {
    float value = fallback;
    int priority = std::numeric_limits<int>::min();
    for (const auto& c : rect.gameObject()->components()) {
        if (!c->alive() || !c->enabled()) continue;
        auto* e = dynamic_cast<ILayoutElement*>(c.get());
        if (!e) continue;
        if (auto* le = dynamic_cast<LayoutElement*>(e); le && le->ignoreLayout) continue;
        const float v = (e->*prop)();
        // Skipped before its priority is looked at, so an unset element can't hide a
        // lower-priority one that has a value.
        if (v < 0) continue;
        const int p = e->layoutPriority();
        // Values 50 and 80 at priority 1, then 30 at priority 2, go 50, 80, 30: priority beats
        // size.
        if (p > priority) {
            priority = p;
            value = v;
        } else if (p == priority && v > value) {
            value = v;
        }
    }
    return value;
}

float LayoutUtility::GetMinSize(const RectTransform& rect, int axis) {
    return GetLayoutProperty(rect,
                             axis == 0 ? &ILayoutElement::minWidth : &ILayoutElement::minHeight, 0);
}

float LayoutUtility::GetPreferredSize(const RectTransform& rect, int axis) {
    const float pref = GetLayoutProperty(
        rect, axis == 0 ? &ILayoutElement::preferredWidth : &ILayoutElement::preferredHeight, 0);
    // A min of 120 with a preferred 100 gives 120.
    return std::max(GetMinSize(rect, axis), pref);
}

float LayoutUtility::GetFlexibleSize(const RectTransform& rect, int axis) {
    return GetLayoutProperty(
        rect, axis == 0 ? &ILayoutElement::flexibleWidth : &ILayoutElement::flexibleHeight, 0);
}

}  // namespace engine
