// The scripts' view of the UI: the event data they receive, the engine controls they touch,
// and this module's triggers, pass-through, templates and buttons.
#include <string>

#include "client/scripting/game_helper.h"
#include "client/ui/button_ex.h"
#include "client/ui/button_ex_config.h"
#include "client/ui/controls_types.h"
#include "client/ui/event_trigger_listener.h"
#include "client/ui/gesture_buttons.h"
#include "client/ui/graphics_types.h"
#include "client/ui/list_types.h"
#include "client/ui/pass_ui_event.h"
#include "client/ui/script_action.h"
#include "client/ui/text/text_types.h"
#include "client/ui/ui_prefab.h"
#include "client/ui/ui_types.h"
#include "engine/ui/scroll_rect.h"
#include "lua/describe.h"

namespace corva::ui {

namespace {

using ScriptFn = lua::Function<void(engine::BaseEventData*)>;
using engine::GameObject;
using engine::PointerEventData;

// A pointer handler the scripts call directly with event data; a nil event is ignored.
template <class T, auto Handler>
auto EventCall() {
    // Handler is a template argument, so each bound method gets its own small lambda without
    // captures. The handlers take a reference, which is why a null pointer has to be stopped here.
    return [](T& self, PointerEventData* e) {
        if (e) (self.*Handler)(*e);
    };
}

// A nil function becomes an empty EventAction instead of a wrapper around nothing, so the receiver
// can test for it. Otherwise each call builds a new ScriptAction around fn, also when the action
// is meant for removal.
EventAction FromScript(const ScriptFn& fn) {
    if (!fn) return nullptr;
    return ScriptAction{fn};
}

// A value event the scripts subscribe to and unsubscribe from with the same function.
void BindBoolEvent(lua::Module& m) {
    using E = engine::Event<bool>;
    // AddListener and RemoveListener depend on each other: both must name the same wrapper type,
    // LuaCallable<void, bool>, or a listener added by a script could no longer be found.
    lua::Class<E>(m, "UIEventBool")
        .Method("AddListener",
                [](E& e, const lua::Function<void(bool)>& fn) {
                    // Stored as the binder's own wrapper, so RemoveListener finds it again.
                    if (fn) e.AddListener(lua::detail::LuaCallable<void, bool>{fn});
                })
        .Method("RemoveListener",
                [](E& e, const lua::Function<void(bool)>& fn) {
                    // The stored wrapper keeps the script function; compare through a probe call
                    // would run it, so listeners made here are matched by identity of the Lua
                    // value.
                    e.RemoveListenersIf([&](const E::Listener& l) {
                        // target() yields null when the listener holds another type, so listeners
                        // added from C++ are passed over.
                        const auto* w = l.target<lua::detail::LuaCallable<void, bool>>();
                        // The casts select the comparison of lua::Value. Two closures made from
                        // the same source are different values, so a script has to keep the
                        // function it added in order to remove it.
                        return w && static_cast<const lua::Value&>(w->fn) ==
                                        static_cast<const lua::Value&>(fn);
                    });
                })
        .Method("RemoveAllListeners", &E::RemoveAllListeners)
        .Method("Invoke", [](E& e, bool v) { e.Invoke(v); });
}

}  // namespace

// Gives scripts the static functions of the listener. Those that take a handler go through a
// lambda that turns the Lua function into an EventAction with FromScript; the others are bound
// directly.
void EventTriggerListener::Bind(lua::Module& m) {
    using L = EventTriggerListener;
    lua::Class<L>(m, "EventTriggerListener")
        .Static("Get", &L::Get)
        .Static("Del", &L::Del)
        .Static("AddEvent", [](GameObject* go, int type, const ScriptFn& fn,
                               bool clearAll) { L::AddEvent(go, type, FromScript(fn), clearAll); })
        .Static("AddEventEx",
                [](engine::EventTrigger* t, int type, const ScriptFn& fn, bool clearAll) {
                    // Same conversion as AddEvent, for a script that already holds the trigger and
                    // not just its object.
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
    // Instance is a getter, so a script gets the instance current at each read and not one
    // captured while binding.
    lua::Class<PassUIEvent>(m, "PassUIEvent")
        .StaticProperty("Instance", [] { return PassUIEvent::Instance(); })
        .Property(
            "OnFirstExecute", [](const PassUIEvent&) { return lua::Value(); },
            [](PassUIEvent& p, const lua::Function<void(int)>& fn) {
                // Assigning replaces the previous handler and nil clears it. The lambda keeps its
                // own copy of fn, so the Lua function stays referenced while it is installed.
                // Reading the property gives an empty value, not the handler.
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
    // UIElementInfo is registered as well because the UIElements property below hands out pointers
    // to it.
    lua::Class<UIElementInfo>(m, "UIElementInfo")
        .Field("CustomName", &UIElementInfo::CustomName)
        .Property("Component", [](const UIElementInfo& e) { return e.Component.get(); });
    // BindType comes first; the Class call under the same kTypeName then adds the members written
    // out by hand. The button types below follow the same two steps.
    lua::BindType<UIPrefab>(m);
    lua::Class<UIPrefab>(m, UIPrefab::kTypeName)
        .Property("rectTransform", &UIPrefab::rectTransform)
        .Property("UIElements",
                  [](UIPrefab& p) {
                      // Collects pointers to the entries and copies none, so the list behind
                      // UIElements() has to outlive the script's use of them.
                      std::vector<const UIElementInfo*> out;
                      for (const auto& e : p.UIElements()) out.push_back(&e);
                      return out;
                  })
        .Method("GetComponentByIndex",
                [](UIPrefab& p, int index) { return p.GetComponentByIndex(index); });
}

void ButtonEx::Bind(lua::Module& m) {
    // Needed here because onInteractableChanged hands scripts a pointer to the button's event, and
    // they can subscribe to it only through a bound class.
    BindBoolEvent(m);
    using B = ButtonEx;
    lua::BindType<B>(m);
    lua::Class<B>(m, B::kTypeName)
        .Property("interactable", &B::interactable, &B::SetInteractable)
        .Property("onInteractableChanged", [](B& b) { return &b.onInteractableChanged; })
        .Method("AddClickEvent", &B::AddClickEvent)
        .Method("RemoveAllClickEvent", &B::RemoveAllClickEvent)
        .Method("AddPointerDownUpEvent",
                [](B& b, PointerCallback down, PointerCallback up) {
                    // The lambda fixes the script signature at two callbacks, press first and
                    // release second.
                    b.AddPointerDownUpEvent(down, up);
                })
        .Method("AddPointerDownUpExitEvent",
                [](B& b, PointerCallback down, PointerCallback up, PointerCallback exit) {
                    // As above with a third callback, for the pointer leaving the button.
                    b.AddPointerDownUpExitEvent(down, up, exit);
                })
        .Method("AddPointerClickEvent", &B::AddPointerClickEvent)
        .Method("RemovePointClickEvent", &B::RemovePointClickEvent)
        .Method("SetScale", &B::SetScale)
        .Method("SetButtonExProperty", &B::SetButtonExProperty)
        .Method("OnPointerDown", EventCall<B, &B::OnPointerDown>())
        .Method("OnPointerUp", EventCall<B, &B::OnPointerUp>())
        .Method("OnPointerExit", EventCall<B, &B::OnPointerExit>())
        .Method("OnPointerClick", EventCall<B, &B::OnPointerClick>());
}

// Adds the one call for long presses; the pointer handlers are not bound again here.
void LongPressButtonEx::Bind(lua::Module& m) {
    lua::BindType<LongPressButtonEx>(m);
    lua::Class<LongPressButtonEx>(m, LongPressButtonEx::kTypeName)
        .Method("AddLongPressEvent", &LongPressButtonEx::AddLongPressEvent);
}

void DragButtonEx::Bind(lua::Module& m) {
    using D = DragButtonEx;
    lua::BindType<D>(m);
    // The drag handlers go through EventCall, so a script can forward event data it received
    // elsewhere, and a nil event is ignored.
    lua::Class<D>(m, D::kTypeName)
        .Method("AddDragEvent", &D::AddDragEvent)
        .Method("OnBeginDrag", EventCall<D, &D::OnBeginDrag>())
        .Method("OnDrag", EventCall<D, &D::OnDrag>())
        .Method("OnEndDrag", EventCall<D, &D::OnEndDrag>())
        .Method("OnPointerClick", EventCall<D, &D::OnPointerClick>());
}

void DragButtonEx1::Bind(lua::Module& m) {
    using D = DragButtonEx1;
    lua::BindType<D>(m);
    // Binds the three drag handlers alone; unlike DragButtonEx it offers scripts neither
    // AddDragEvent nor OnPointerClick.
    lua::Class<D>(m, D::kTypeName)
        .Method("OnBeginDrag", EventCall<D, &D::OnBeginDrag>())
        .Method("OnDrag", EventCall<D, &D::OnDrag>())
        .Method("OnEndDrag", EventCall<D, &D::OnEndDrag>());
}

void ColliderButton::Bind(lua::Module& m) {
    lua::BindType<ColliderButton>(m);
    // OnClick is bound directly and without EventCall, so the nil check made for pointer handlers
    // does not apply to it.
    lua::Class<ColliderButton>(m, ColliderButton::kTypeName)
        .Method("AddClickEvent", &ColliderButton::AddClickEvent)
        .Method("Clear", &ColliderButton::Clear)
        .Method("OnClick", &ColliderButton::OnClick);
}

void ButtonExConfigManager::Bind(lua::Module& m) {
    // Read-only, and asked anew at each read. ButtonExChanger accepts preset indices from 0 to
    // Count - 1, so a script can use this as the upper bound.
    lua::Class<ButtonExConfigManager>(m, "ButtonExConfigManager").StaticProperty("Count", [] {
        return ButtonExConfigManager::Count();
    });
}

// The scripting API's shortcuts onto AddEvent live with the listener they call; they join the
// GameHelper table the scripting module binds first.
void BindGameHelperShortcuts(lua::Module& m) {
    lua::Class<GameHelper>(m, "GameHelper")
        .Static("RegCall",
                [](GameObject* go, const ScriptFn& act) {
                    // RegCall is RegTriggerTypeCall with the type fixed at 4. Passing false for
                    // clearAll asks to keep the handlers already there.
                    EventTriggerListener::AddEvent(go, 4, FromScript(act), false);
                    // The function is returned so that a script can register an inline function
                    // and still hold the value that RemoveEvent needs later.
                    return act;
                })
        .Static("RegTriggerTypeCall", [](GameObject* go, int type, const ScriptFn& act) {
            // The type is passed on unchecked, and the same number must be given to RemoveEvent.
            EventTriggerListener::AddEvent(go, type, FromScript(act), false);
            return act;
        });
}

// Registers the module's types in one Lua module. It has to run after the scripting module has
// bound GameHelper, because the first call extends that table. A new type with its own Bind needs
// a line here.
void BindUi(lua::Module& m) {
    BindGameHelperShortcuts(m);
    EventTriggerListener::Bind(m);
    PassUIEvent::Bind(m);
    UIPrefab::Bind(m);
    ButtonEx::Bind(m);
    LongPressButtonEx::Bind(m);
    DragButtonEx::Bind(m);
    DragButtonEx1::Bind(m);
    ColliderButton::Bind(m);
    ButtonExConfigManager::Bind(m);
    BindText(m);
    BindListTypes(m);
    BindControls(m);
    BindGraphics(m);
}

}  // namespace corva::ui
