#pragma once
// The UI's input module: touches, then (without touches) the mouse, then navigation, turned
// into pointer and navigation events each frame. It follows the standard module step for
// step with one change: a touch released while two or more touches are reported gets no
// click (its release, drag end, drop and exit still happen), so a two-finger gesture never
// fires the button under a finger.

#include <string>
#include <string_view>

#include "engine/ui/input_module.h"

namespace lua {
class Module;
}

namespace corva::ui {

class CustomInputModule : public engine::PointerInputModule {
  public:
    static constexpr std::string_view kTypeName = "CustomInputModule";
    std::string_view TypeName() const override { return kTypeName; }

    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
        d.Field("m_HorizontalAxis", &CustomInputModule::m_HorizontalAxis);
        d.Field("m_VerticalAxis", &CustomInputModule::m_VerticalAxis);
        d.Field("m_SubmitButton", &CustomInputModule::m_SubmitButton);
        d.Field("m_CancelButton", &CustomInputModule::m_CancelButton);
        d.Field("m_InputActionsPerSecond", &CustomInputModule::m_InputActionsPerSecond);
        d.Field("m_RepeatDelay", &CustomInputModule::m_RepeatDelay);
        d.Field("m_ForceModuleActive", &CustomInputModule::m_ForceModuleActive);
    }
    enum class InputMode { Mouse = 0, Buttons = 1 };

    float m_PrevActionTime = 0;
    engine::Vector2 m_LastMoveVector;
    int m_ConsecutiveMoveCount = 0;
    engine::Vector2 m_LastMousePosition;
    engine::Vector2 m_MousePosition;
    engine::Ref<engine::GameObject> m_CurrentFocusedGameObject;
    engine::PointerEventData* m_InputPointerEvent = nullptr;
    std::string m_HorizontalAxis = "Horizontal";
    std::string m_VerticalAxis = "Vertical";
    std::string m_SubmitButton = "Submit";
    std::string m_CancelButton = "Cancel";
    float m_InputActionsPerSecond = 10;
    float m_RepeatDelay = 0.5f;
    bool m_ForceModuleActive = false;

    bool forceModuleActive() const { return m_ForceModuleActive; }
    void SetForceModuleActive(bool on) { m_ForceModuleActive = on; }
    bool allowActivationOnMobileDevice() const { return m_ForceModuleActive; }
    void SetAllowActivationOnMobileDevice(bool on) { m_ForceModuleActive = on; }
    InputMode inputMode() const { return InputMode::Mouse; }
    engine::GameObject* currentFocusedGameObject() const {
        return m_CurrentFocusedGameObject.get();
    }

    bool IsModuleSupported() override;
    bool ShouldActivateModule() override;
    void ActivateModule() override;
    void DeactivateModule() override;
    void UpdateModule() override;
    void Process() override;

    static void Bind(lua::Module& m);

  protected:
    bool ProcessTouchEvents();
    void ProcessTouchPress(engine::PointerEventData& e, bool pressed, bool released);
    void ProcessMouseEvent();
    void ProcessMousePress(ButtonState& button);
    bool SendUpdateEventToSelectedObject();
    bool SendMoveEventToSelectedObject();
    bool SendSubmitEventToSelectedObject();
    engine::Vector2 GetRawMoveVector() const;
    bool ShouldIgnoreEventsOnNoFocus() const;
    void Press(engine::PointerEventData& e, engine::GameObject* currentOverGo);
};

}  // namespace corva::ui
