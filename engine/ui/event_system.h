#pragma once
// The UI's event system, so far only its current selection: the selected object, and on it
// perhaps a mesh-text input field that is taking typed input. Main thread only.

#include "engine/scene/component.h"
#include "engine/scene/game_object.h"
#include "engine/scene/object.h"

namespace engine {

// What a mesh-text input field tells about itself: whether typed characters go into it now.
class IMeshTextInput {
  public:
    virtual ~IMeshTextInput() = default;
    virtual bool isFocused() const = 0;
};

class EventSystem : public Component {
  public:
    static constexpr std::string_view kTypeName = "EventSystem";
    std::string_view TypeName() const override { return kTypeName; }
    // Not visible to the scripts; nothing stored.
    template <class D>
    static void Describe(D& d) {
        d.template Base<Component>();
    }
    // The event system enabled last and still enabled, or null.
    static EventSystem* current() { return sCurrent.get(); }

    // Null when nothing is selected or the selected object was destroyed.
    GameObject* currentSelectedGameObject() const { return selected_.get(); }
    void SetSelectedGameObject(GameObject* selected) { selected_ = selected; }

    // The current selection carries a mesh-text input field that is taking typed input.
    static bool IsTypingIntoSelection();

    void OnEnable() override;
    void OnDisable() override;

  private:
    static inline Ref<EventSystem> sCurrent;
    Ref<GameObject> selected_;
};

}  // namespace engine
