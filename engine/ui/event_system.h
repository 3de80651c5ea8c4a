#pragma once
// The UI's event system: the current selection, the raycasters and the input module. Each
// frame its Update lets the active input module turn input into events. Main thread only.

#include <span>
#include <string_view>
#include <vector>

#include "engine/scene/component.h"
#include "engine/scene/game_object.h"
#include "engine/scene/object.h"
#include "engine/ui/event_data.h"

namespace engine {

class BaseInputModule;

// What a mesh-text input field tells about itself: whether typed characters go into it now.
class IMeshTextInput {
  public:
    virtual ~IMeshTextInput() = default;
    virtual bool isFocused() const = 0;
};

// Finds what lies under a pointer. Enabled raycasters are asked in turn by RaycastAll.
class BaseRaycaster : public Component {
  public:
    virtual void Raycast(PointerEventData& eventData, std::vector<RaycastResult>& results) = 0;
    virtual Camera* eventCamera() = 0;
    // Higher runs in front: overlay canvases sit above everything a camera draws.
    virtual int sortOrderPriority() { return 0; }
    virtual int renderOrderPriority() { return 0; }

    void OnEnable() override;
    void OnDisable() override;
    static std::span<const Ref<BaseRaycaster>> enabledRaycasters();
};

class EventSystem : public Component {
  public:
    static constexpr std::string_view kTypeName = "EventSystem";
    std::string_view TypeName() const override { return kTypeName; }

    template <class D>
    static void Describe(D& d) {
        d.template Base<Component>();
        d.Field("sendNavigationEvents", &EventSystem::sendNavigationEvents);
        d.Field("pixelDragThreshold", &EventSystem::pixelDragThreshold);
    }

    // The event system enabled last and still enabled, or null.
    static EventSystem* current() { return sCurrent.get(); }

    // Null when nothing is selected or the selected object was destroyed.
    GameObject* currentSelectedGameObject() const { return selected_.get(); }
    // Sends deselect to the old selection and select to the new one. A call made while a
    // selection change is under way is refused with an error line.
    void SetSelectedGameObject(GameObject* selected);
    void SetSelectedGameObject(GameObject* selected, BaseEventData& data);
    bool alreadySelecting() const { return selecting_; }

    Ref<GameObject> firstSelectedGameObject;
    bool sendNavigationEvents = true;
    int pixelDragThreshold = 10;

    // Every enabled raycaster's hits, front-most first: camera depth, raycaster priorities,
    // sorting order, draw depth, then distance.
    void RaycastAll(PointerEventData& eventData, std::vector<RaycastResult>& results);
    // A pointer (by id; mouse -1) is over an object the event system hit.
    bool IsPointerOverGameObject(int pointerId = -1) const;

    BaseInputModule* currentInputModule() const;
    bool isFocused() const { return focused_; }

    // The current selection carries a mesh-text input field that is taking typed input.
    static bool IsTypingIntoSelection();

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void OnApplicationFocus(bool focused) override { focused_ = focused; }

  private:
    static inline Ref<EventSystem> sCurrent;
    Ref<GameObject> selected_;
    Ref<BaseInputModule> module_;
    bool selecting_ = false;
    bool focused_ = true;
};

}  // namespace engine
