#pragma once
// Input modules turn input into UI events. The base keeps the raycast cache and the enter/exit
// walk; the pointer module keeps one event record per pointer (touch finger id, mouse -1, -2,
// -3) with move, enter/exit and drag processing. The module that handles presses and
// releases derives from it.

#include <map>
#include <memory>
#include <vector>

#include "engine/input/input.h"
#include "engine/scene/component.h"
#include "engine/ui/event_data.h"

namespace engine {

class EventSystem;

class BaseInputModule : public Component {
  public:
    EventSystem* eventSystem() const;

    virtual void Process() = 0;
    virtual bool IsModuleSupported() { return true; }
    virtual bool ShouldActivateModule() { return isActiveAndEnabled(); }
    virtual void ActivateModule() {}
    virtual void DeactivateModule() {}
    virtual void UpdateModule() {}
    virtual bool IsPointerOverGameObject(int pointerId) { return false; }

    // The first valid result.
    static RaycastResult FindFirstRaycast(const std::vector<RaycastResult>& candidates);
    static MoveDirection DetermineMoveDirection(float x, float y, float deadZone = 0.6f);
    // Exit from what the pointer leaves and enter into what it reaches, sparing the
    // objects both share up the hierarchy.
    void HandlePointerExitAndEnter(PointerEventData& eventData, GameObject* newEnter);

  protected:
    std::vector<RaycastResult> m_RaycastResultCache;
};

class PointerInputModule : public BaseInputModule {
  public:
    static constexpr int kMouseLeftId = -1;
    static constexpr int kMouseRightId = -2;
    static constexpr int kMouseMiddleId = -3;
    static constexpr int kFakeTouchesId = -4;

    bool IsPointerOverGameObject(int pointerId) override;
    // The record of a pointer, or null.
    PointerEventData* GetLastPointerEventData(int id);

  protected:
    // The record for `id`; made when `create` and absent. `created` tells.
    PointerEventData* GetPointerData(int id, bool create, bool& created);
    void RemovePointerData(int id);
    // Refreshes the record of a touch: position, delta, current raycast; whether it went
    // down or up this frame.
    PointerEventData* GetTouchPointerEventData(const Touch& touch, bool& pressed, bool& released);

    struct ButtonState {
        PointerEventData* data = nullptr;
        PointerEventData::FramePressState state = PointerEventData::FramePressState::NotChanged;
        bool PressedThisFrame() const {
            return state == PointerEventData::FramePressState::Pressed ||
                   state == PointerEventData::FramePressState::PressedAndReleased;
        }
        bool ReleasedThisFrame() const {
            return state == PointerEventData::FramePressState::Released ||
                   state == PointerEventData::FramePressState::PressedAndReleased;
        }
    };
    struct MouseState {
        ButtonState left, right, middle;
    };
    // The three mouse buttons' records, all sharing the left button's raycast.
    MouseState& GetMousePointerEventData();

    void ProcessMove(PointerEventData& pointerEvent);
    void ProcessDrag(PointerEventData& pointerEvent);
    static bool ShouldStartDrag(Vector2 pressPos, Vector2 currentPos, float threshold,
                                bool useDragThreshold);
    // Deselects when the press lands on something other than the selection's handler.
    void DeselectIfSelectionChanged(GameObject* currentOverGo, BaseEventData& pointerEvent);
    void ClearSelection();

    std::map<int, std::unique_ptr<PointerEventData>> m_PointerData;
    MouseState m_MouseState;
};

}  // namespace engine
