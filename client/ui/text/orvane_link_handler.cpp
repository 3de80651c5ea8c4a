/*
 * Routes a click to a link callback or, failing that, to dragParent. Awake caches the label, then
 * each click tries links with text first, empty links second and the parent last, stopping at the
 * first that applies. A click that belongs to a drag is dropped before any of this.
 */
#include "client/ui/text/orvane_link_handler.h"

#include "engine/render/camera.h"
#include "engine/scene/game_object.h"
#include "engine/ui/canvas.h"

namespace corva::ui {

void OrvaneLinkHandler::Awake() {
    text = gameObject()->GetComponent<engine::MeshText>();
}

void OrvaneLinkHandler::OnPointerClick(engine::PointerEventData& e) {
    if (e.dragging) return;
    engine::MeshText* label = text.get();
    if (label) {
        const engine::Vector3 point{e.position.x, e.position.y, 0};
        engine::Canvas* canvas = label->canvas();
        const engine::Camera* camera = canvas ? canvas->worldCamera.get() : nullptr;
        const int link = engine::MeshTextUtilities::FindIntersectingLink(*label, point, camera);
        engine::MeshTextInfo& info = label->textInfo();
        // A hit link uses up the click even when no callback is set.
        if (link >= 0) {
            if (onHrefClick) onHrefClick(info.linkInfo[link].GetLinkID());
            return;
        }
        if (info.linkCount() > 0) {
            const int c =
                engine::MeshTextUtilities::FindNearestCharacter(*label, point, camera, true);
            bool handled = false;
            // Empty links at or before the nearest character all report: with such links at 3 and
            // 8, character 10 sends both ids and character 5 just the first.
            for (const auto& l : info.linkInfo) {
                if (l.linkTextLength == 0 && c >= 0 && l.linkTextfirstCharacterIndex <= c) {
                    if (onHrefClick) onHrefClick(l.GetLinkID());
                    handled = true;
                }
            }
            if (handled) return;
        }
    }
    if (auto* parent = dragParent.get()) parent->OnPointerClick(e);
}

}  // namespace corva::ui
