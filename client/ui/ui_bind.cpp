// The scripts' view of the UI: the event data they receive, the engine controls they touch,
// and this module's triggers, pass-through, templates and buttons.
#include <stdexcept>
#include <string>

#include "client/ui/button_ex.h"
#include "client/ui/button_ex_config.h"
#include "client/ui/event_trigger_listener.h"
#include "client/ui/gesture_buttons.h"
#include "client/ui/pass_ui_event.h"
#include "client/ui/script_action.h"
#include "client/ui/ui_prefab.h"
#include "client/ui/ui_types.h"
#include "engine/input/input.h"
#include "engine/scene/transform.h"
#include "engine/ui/event_trigger.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "lua/binder.h"

namespace corva::ui {

namespace {

using ScriptFn = lua::Function<void(engine::BaseEventData*)>;
using engine::GameObject;
using engine::PointerEventData;

EventAction FromScript(const ScriptFn& fn) {
    if (!fn) return nullptr;
    return ScriptAction{fn};
}

// A value event the scripts subscribe to and unsubscribe from with the same function.
void BindBoolEvent(lua::Module& m) {
    using E = engine::Event<bool>;
    lua::Class<E>(m, "UIEventBool")
        .Method("AddListener",
                [](E& e, const lua::Function<void(bool)>& fn) {
                    if (fn) e.AddListener([fn](bool v) { fn(v); });
                })
        .Method("RemoveListener",
                [](E& e, const lua::Function<void(bool)>& fn) {
                    // The stored wrapper keeps the script function; compare through a probe call
                    // would run it, so listeners made here are matched by identity of the Lua
                    // value.
                    e.RemoveListenersIf([&](const E::Listener& l) {
                        const auto* w = l.target<lua::detail::LuaCallable<void, bool>>();
                        return w && static_cast<const lua::Value&>(w->fn) ==
                                        static_cast<const lua::Value&>(fn);
                    });
                })
        .Method("RemoveAllListeners", &E::RemoveAllListeners)
        .Method("Invoke", [](E& e, bool v) { e.Invoke(v); });
}

void BindEngineUi(lua::Module& m) {
    lua::Class<engine::BaseEventData>(m, "BaseEventData")
        .Property("used", &engine::BaseEventData::used)
        .Method("Use", &engine::BaseEventData::Use)
        .Property("selectedObject", &engine::BaseEventData::selectedObject);
    lua::Class<PointerEventData>(m, "PointerEventData")
        .Base<engine::BaseEventData>()
        .Field("position", &PointerEventData::position)
        .Field("delta", &PointerEventData::delta)
        .Field("pressPosition", &PointerEventData::pressPosition)
        .Field("scrollDelta", &PointerEventData::scrollDelta)
        .Field("pointerId", &PointerEventData::pointerId)
        .Field("clickCount", &PointerEventData::clickCount)
        .Field("clickTime", &PointerEventData::clickTime)
        .Field("dragging", &PointerEventData::dragging)
        .Field("eligibleForClick", &PointerEventData::eligibleForClick)
        .Field("useDragThreshold", &PointerEventData::useDragThreshold)
        .Property("button", [](const PointerEventData& e) { return static_cast<int>(e.button); })
        .Property("pointerPress", &PointerEventData::pointerPress)
        .Property("lastPress", &PointerEventData::lastPress)
        .Property("pointerEnter", [](const PointerEventData& e) { return e.pointerEnter.get(); })
        .Property("pointerDrag", [](const PointerEventData& e) { return e.pointerDrag.get(); })
        .Property("pointerCurrentRaycastObject", [](const PointerEventData& e) {
            return e.pointerCurrentRaycast.gameObject.get();
        });
    lua::Class<engine::EventTrigger>(m, "EventTrigger")
        .BaseIfBound<engine::Component>()
        .Property("entryCount", [](const engine::EventTrigger& t) {
            return static_cast<int>(t.triggers.size());
        });
    lua::Class<engine::Selectable>(m, "Selectable")
        .BaseIfBound<engine::Component>()
        .Property("interactable", &engine::Selectable::interactable,
                  &engine::Selectable::SetInteractable)
        .Method("IsInteractable", &engine::Selectable::IsInteractable)
        .Method("Select", &engine::Selectable::Select);
    lua::Class<engine::Button>(m, "Button")
        .Base<engine::Selectable>()
        .Method("AddClickListener",
                [](engine::Button& b, const lua::Function<void()>& fn) {
                    if (fn) b.onClick.AddListener([fn] { fn(); });
                })
        .Method("RemoveAllClickListeners",
                [](engine::Button& b) { b.onClick.RemoveAllListeners(); });
    lua::Class<engine::ScrollRect>(m, "ScrollRect")
        .BaseIfBound<engine::Component>()
        .Field("horizontal", &engine::ScrollRect::horizontal)
        .Field("vertical", &engine::ScrollRect::vertical)
        .Field("velocity", &engine::ScrollRect::velocity)
        .Property("normalizedPosition", &engine::ScrollRect::normalizedPosition,
                  [](engine::ScrollRect& s, engine::Vector2 v) { s.SetNormalizedPosition(v); })
        .Method("StopMovement", &engine::ScrollRect::StopMovement);
    lua::Class<engine::MeshText>(m, "MeshText")
        .BaseIfBound<engine::Graphic>()
        .Property("text", &engine::MeshText::text, &engine::MeshText::SetText)
        .Field("outlineColor", &engine::MeshText::outlineColor)
        .Property(
            "fontStyle", [](const engine::MeshText& t) { return static_cast<int>(t.fontStyle); },
            [](engine::MeshText& t, int s) { t.fontStyle = static_cast<engine::FontStyles>(s); })
        .Property("underlayColor", &engine::MeshText::underlayColor,
                  &engine::MeshText::SetUnderlayColor);
}

// What the frame's input holds, and scripted taps for the headless demo.
void BindInput(lua::Module& m) {
    using engine::Input;
    lua::Class<Input>(m, "Input")
        .StaticProperty("touchCount", [] { return Input::touchCount(); })
        .StaticProperty("mousePosition", [] { return Input::mousePosition(); })
        .Static("GetMouseButton", &Input::GetMouseButton)
        .Static("GetMouseButtonDown", &Input::GetMouseButtonDown)
        .Static("GetMouseButtonUp", &Input::GetMouseButtonUp)
        .Static("GetAxis", [](const std::string& n) { return Input::GetAxis(n); })
        .Static("GetAxisRaw", [](const std::string& n) { return Input::GetAxisRaw(n); })
        .Static("GetButton", [](const std::string& n) { return Input::GetButton(n); })
        .Static("GetButtonDown", [](const std::string& n) { return Input::GetButtonDown(n); })
        .Static("GetButtonUp", [](const std::string& n) { return Input::GetButtonUp(n); })
        // Phases: 0 began, 1 moved, 2 stationary, 3 ended, 4 canceled.
        .Static("ScriptTouchNextFrame", [](int fingerId, float x, float y, int phase) {
            if (phase < 0 || phase > 4) throw std::invalid_argument("touch phase must be 0..4");
            engine::Touch t;
            t.fingerId = fingerId;
            t.position = {x, y};
            t.phase = static_cast<engine::TouchPhase>(phase);
            Input::AddTouch(Input::CurrentFrameNumber() + 1, t);
        });
}

}  // namespace

void EventTriggerListener::Bind(lua::Module& m) {
    using L = EventTriggerListener;
    lua::Class<L>(m, "EventTriggerListener")
        .Static("Get", &L::Get)
        .Static("Del", &L::Del)
        .Static("AddEvent", [](GameObject* go, int type, const ScriptFn& fn,
                               bool clearAll) { L::AddEvent(go, type, FromScript(fn), clearAll); })
        .Static("AddEventEx",
                [](engine::EventTrigger* t, int type, const ScriptFn& fn, bool clearAll) {
                    L::AddEventEx(t, type, FromScript(fn), clearAll);
                })
        .Static("RemoveEvent", [](GameObject* go, int type,
                                  const ScriptFn& fn) { L::RemoveEvent(go, type, FromScript(fn)); })
        .Static("RemoveAllEvent", &L::RemoveAllEvent)
        .Static("AddClickEvent",
                [](GameObject* go, const ScriptFn& fn) { L::AddClickEvent(go, FromScript(fn)); })
        .Static(
            "AddDoubleClickEvent",
            [](GameObject* go, const ScriptFn& fn) { L::AddDoubleClickEvent(go, FromScript(fn)); })
        .Static("lastTime", &L::lastTime)
        .Static("lastPos", &L::lastPos);
}

void PassUIEvent::Bind(lua::Module& m) {
    lua::Class<PassUIEvent>(m, "PassUIEvent")
        .StaticProperty("Instance", [] { return PassUIEvent::Instance(); })
        .Property(
            "OnFirstExecute", [](const PassUIEvent&) { return lua::Value(); },
            [](PassUIEvent& p, const lua::Function<void(int)>& fn) {
                p.onFirstExecute = fn ? std::function<void(int)>([fn](int t) { fn(t); }) : nullptr;
            })
        .Method("PassPointerDownEvent", &PassUIEvent::PassPointerDownEvent)
        .Method("PassPointerUpEvent", &PassUIEvent::PassPointerUpEvent)
        .Method("PassClickEvent", &PassUIEvent::PassClickEvent)
        .Method("PassBeginDragEvent", &PassUIEvent::PassBeginDragEvent)
        .Method("PassDragEvent", &PassUIEvent::PassDragEvent)
        .Method("PassEndDragEvent", &PassUIEvent::PassEndDragEvent);
}

void UIPrefab::Bind(lua::Module& m) {
    lua::Class<UIElementInfo>(m, "UIElementInfo")
        .Field("CustomName", &UIElementInfo::CustomName)
        .Property("Component", [](const UIElementInfo& e) { return e.Component.get(); });
    lua::Class<UIPrefab>(m, "UIPrefab")
        .BaseIfBound<engine::Component>()
        .Property("rectTransform", &UIPrefab::rectTransform)
        .Property("UIElements",
                  [](UIPrefab& p) {
                      std::vector<const UIElementInfo*> out;
                      for (const auto& e : p.UIElements()) out.push_back(&e);
                      return out;
                  })
        .Method("GetComponentByIndex",
                [](UIPrefab& p, int index) { return p.GetComponentByIndex(index); });
}

void ButtonEx::Bind(lua::Module& m) {
    BindBoolEvent(m);
    using B = ButtonEx;
    lua::Class<B>(m, "ButtonEx")
        .Base<engine::Button>()
        .Property("interactable", &B::interactable, &B::SetInteractable)
        .Property("onInteractableChanged", [](B& b) { return &b.onInteractableChanged; })
        .Method("AddClickEvent", &B::AddClickEvent)
        .Method("RemoveAllClickEvent", &B::RemoveAllClickEvent)
        .Method("AddPointerDownUpEvent",
                [](B& b, PointerCallback down, PointerCallback up) {
                    b.AddPointerDownUpEvent(down, up);
                })
        .Method("AddPointerDownUpExitEvent",
                [](B& b, PointerCallback down, PointerCallback up, PointerCallback exit) {
                    b.AddPointerDownUpExitEvent(down, up, exit);
                })
        .Method("AddPointerClickEvent", &B::AddPointerClickEvent)
        .Method("RemovePointClickEvent", &B::RemovePointClickEvent)
        .Method("SetScale", &B::SetScale)
        .Method("SetButtonExProperty", &B::SetButtonExProperty)
        .Method("OnPointerDown",
                [](B& b, PointerEventData* e) {
                    if (e) b.OnPointerDown(*e);
                })
        .Method("OnPointerUp",
                [](B& b, PointerEventData* e) {
                    if (e) b.OnPointerUp(*e);
                })
        .Method("OnPointerExit",
                [](B& b, PointerEventData* e) {
                    if (e) b.OnPointerExit(*e);
                })
        .Method("OnPointerClick",
                [](B& b, PointerEventData* e) {
                    if (e) b.OnPointerClick(*e);
                })
        .Field("bounceWhenEnable", &B::bounceWhenEnable)
        .Field("clickInterval", &B::clickInterval)
        .Field("clickSound", &B::clickSound)
        .Field("clickSoundVolume", &B::clickSoundVolume)
        .Property(
            "controlText", [](const B& b) { return b.controlText.get(); },
            [](B& b, engine::MeshText* t) { b.controlText = t; })
        .Field("disableClickSound", &B::disableClickSound)
        .Field("setTextColor", &B::setTextColor)
        .Field("state", &B::state)
        .Field("textDisableColor", &B::textDisableColor)
        .Field("textNormalColor", &B::textNormalColor)
        .Field("textShadowDisableColor", &B::textShadowDisableColor)
        .Field("textShadowNormalColor", &B::textShadowNormalColor)
        .Field("tweenWhenClick", &B::tweenWhenClick);
}

void LongPressButtonEx::Bind(lua::Module& m) {
    lua::Class<LongPressButtonEx>(m, "LongPressButtonEx")
        .Base<ButtonEx>()
        .Method("AddLongPressEvent", &LongPressButtonEx::AddLongPressEvent);
}

void DragButtonEx::Bind(lua::Module& m) {
    using D = DragButtonEx;
    lua::Class<D>(m, "DragButtonEx")
        .Base<ButtonEx>()
        .Method("AddDragEvent", &D::AddDragEvent)
        .Property(
            "parentScrollRect", [](const D& d) { return d.parentScrollRect.get(); },
            [](D& d, engine::ScrollRect* s) { d.parentScrollRect = s; })
        .Method("OnBeginDrag",
                [](D& d, PointerEventData* e) {
                    if (e) d.OnBeginDrag(*e);
                })
        .Method("OnDrag",
                [](D& d, PointerEventData* e) {
                    if (e) d.OnDrag(*e);
                })
        .Method("OnEndDrag",
                [](D& d, PointerEventData* e) {
                    if (e) d.OnEndDrag(*e);
                })
        .Method("OnPointerClick", [](D& d, PointerEventData* e) {
            if (e) d.OnPointerClick(*e);
        });
}

void DragButtonEx1::Bind(lua::Module& m) {
    using D = DragButtonEx1;
    lua::Class<D>(m, "DragButtonEx1")
        .BaseIfBound<engine::Component>()
        .Method("OnBeginDrag",
                [](D& d, PointerEventData* e) {
                    if (e) d.OnBeginDrag(*e);
                })
        .Method("OnDrag",
                [](D& d, PointerEventData* e) {
                    if (e) d.OnDrag(*e);
                })
        .Method("OnEndDrag", [](D& d, PointerEventData* e) {
            if (e) d.OnEndDrag(*e);
        });
}

void ColliderButton::Bind(lua::Module& m) {
    lua::Class<ColliderButton>(m, "ColliderButton")
        .BaseIfBound<engine::Component>()
        .Method("AddClickEvent", &ColliderButton::AddClickEvent)
        .Method("Clear", &ColliderButton::Clear)
        .Method("OnClick", &ColliderButton::OnClick);
}

void ButtonExConfigManager::Bind(lua::Module& m) {
    lua::Class<ButtonExConfigManager>(m, "ButtonExConfigManager").StaticProperty("Count", [] {
        return ButtonExConfigManager::Count();
    });
}

void BindUi(lua::Module& m) {
    BindEngineUi(m);
    BindInput(m);
    EventTriggerListener::Bind(m);
    PassUIEvent::Bind(m);
    UIPrefab::Bind(m);
    ButtonEx::Bind(m);
    LongPressButtonEx::Bind(m);
    DragButtonEx::Bind(m);
    DragButtonEx1::Bind(m);
    ColliderButton::Bind(m);
    ButtonExConfigManager::Bind(m);
}

}  // namespace corva::ui
