#pragma once
// What the event system hands to handlers: the base event data, the pointer event with every
// field the pointer processing fills, the navigation event, and raycast results.

#include <vector>

#include "engine/math/vector.h"
#include "engine/scene/game_object.h"
#include "engine/scene/object.h"

namespace engine {

class BaseRaycaster;
class Camera;
class EventSystem;

struct RaycastResult {
    Ref<GameObject> gameObject;
    BaseRaycaster* module = nullptr;
    float distance = 0;
    float index = 0;
    int depth = 0;
    int sortingLayer = 0;
    int sortingOrder = 0;
    Vector3 worldPosition;
    Vector3 worldNormal;
    Vector2 screenPosition;
    int displayIndex = 0;

    bool isValid() const { return module != nullptr && gameObject; }
    void Clear() { *this = RaycastResult{}; }
};

class BaseEventData {
  public:
    explicit BaseEventData(EventSystem* eventSystem = nullptr) : eventSystem_(eventSystem) {}
    virtual ~BaseEventData() = default;

    EventSystem* eventSystem() const { return eventSystem_; }
    GameObject* selectedObject() const;
    void SetSelectedObject(GameObject* go);

    // A handler marks the event used so later processing can skip it.
    bool used() const { return used_; }
    void Use() { used_ = true; }
    void Reset() { used_ = false; }

  private:
    EventSystem* eventSystem_;
    bool used_ = false;
};

enum class MoveDirection { Left = 0, Up = 1, Right = 2, Down = 3, None = 4 };

class AxisEventData : public BaseEventData {
  public:
    using BaseEventData::BaseEventData;
    Vector2 moveVector;
    MoveDirection moveDir = MoveDirection::None;
};

class PointerEventData : public BaseEventData {
  public:
    enum class InputButton { Left = 0, Right = 1, Middle = 2 };
    enum class FramePressState {
        Pressed = 0,
        Released = 1,
        PressedAndReleased = 2,
        NotChanged = 3
    };

    using BaseEventData::BaseEventData;

    Ref<GameObject> pointerEnter;
    // Setting the press keeps the previous one in lastPress.
    GameObject* pointerPress() const { return pointerPress_.get(); }
    void SetPointerPress(GameObject* go);
    GameObject* lastPress() const { return lastPress_.get(); }
    Ref<GameObject> rawPointerPress;
    Ref<GameObject> pointerDrag;
    Ref<GameObject> pointerClick;
    RaycastResult pointerCurrentRaycast;
    RaycastResult pointerPressRaycast;
    std::vector<Ref<GameObject>> hovered;
    bool eligibleForClick = false;
    int pointerId = -1;
    Vector2 position;
    Vector2 delta;
    Vector2 pressPosition;
    float clickTime = 0;  // unscaled time of the last click
    int clickCount = 0;
    Vector2 scrollDelta;
    bool useDragThreshold = true;
    bool dragging = false;
    InputButton button = InputButton::Left;

    Camera* enterEventCamera() const;
    Camera* pressEventCamera() const;
    bool IsPointerMoving() const { return delta.sqrMagnitude() > 0; }
    bool IsScrolling() const { return scrollDelta.sqrMagnitude() > 0; }

  private:
    Ref<GameObject> pointerPress_;
    Ref<GameObject> lastPress_;
};

}  // namespace engine
