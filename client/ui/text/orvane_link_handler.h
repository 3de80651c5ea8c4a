#pragma once
// Clicks on a mesh text's links go to the scripts with the link's id: a click on a link's
// characters, or, for links with no text (placed before a character), a click on a character
// at or after the link. Other clicks go to a drag button above, so a list item still reacts.

#include <functional>
#include <string>
#include <string_view>

#include "client/ui/gesture_buttons.h"
#include "engine/scene/component.h"
#include "engine/ui/execute_events.h"
#include "engine/ui/text.h"

namespace corva::ui {

class OrvaneLinkHandler : public engine::Component, public engine::IPointerClickHandler {
  public:
    static constexpr std::string_view kTypeName = "OrvaneLinkHandler";
    std::string_view TypeName() const override { return kTypeName; }

    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
        d.Stored("dragParent", &OrvaneLinkHandler::dragParent);
        d.ScriptField("onHrefClick", &OrvaneLinkHandler::onHrefClick);
        d.Method("OnPointerClick", [](OrvaneLinkHandler& h, engine::PointerEventData* e) {
            if (e) h.OnPointerClick(*e);
        });
    }

    std::function<void(const std::string&)> onHrefClick;
    engine::Ref<engine::MeshText> text;
    engine::Ref<DragButtonEx> dragParent;

    void Awake() override;
    void OnDestroy() override { onHrefClick = nullptr; }
    void OnPointerClick(engine::PointerEventData& e) override;
};

}  // namespace corva::ui
