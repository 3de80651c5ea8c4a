#pragma once
// Handlers by interface. Execute calls every active and enabled component on an object that
// implements the handler; the Hierarchy form goes up from the object to the first one that
// has such a component. Each handler runs guarded: a throw is logged and the others still run.

#include <exception>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "engine/ui/event_data.h"

namespace engine {

class IEventSystemHandler {
  public:
    virtual ~IEventSystemHandler() = default;
};

#define CORVA_UI_HANDLER(Interface, Method, Data)                                             \
    class Interface : public virtual IEventSystemHandler {                                    \
      public:                                                                                 \
        virtual void Method(Data& eventData) = 0;                                             \
        static void Call(Interface& h, BaseEventData& d) { h.Method(static_cast<Data&>(d)); } \
        static constexpr const char* kName = #Method;                                         \
    };

CORVA_UI_HANDLER(IPointerEnterHandler, OnPointerEnter, PointerEventData)
CORVA_UI_HANDLER(IPointerExitHandler, OnPointerExit, PointerEventData)
CORVA_UI_HANDLER(IPointerDownHandler, OnPointerDown, PointerEventData)
CORVA_UI_HANDLER(IPointerUpHandler, OnPointerUp, PointerEventData)
CORVA_UI_HANDLER(IPointerClickHandler, OnPointerClick, PointerEventData)
CORVA_UI_HANDLER(IInitializePotentialDragHandler, OnInitializePotentialDrag, PointerEventData)
CORVA_UI_HANDLER(IBeginDragHandler, OnBeginDrag, PointerEventData)
CORVA_UI_HANDLER(IDragHandler, OnDrag, PointerEventData)
CORVA_UI_HANDLER(IEndDragHandler, OnEndDrag, PointerEventData)
CORVA_UI_HANDLER(IDropHandler, OnDrop, PointerEventData)
CORVA_UI_HANDLER(IScrollHandler, OnScroll, PointerEventData)
CORVA_UI_HANDLER(IUpdateSelectedHandler, OnUpdateSelected, BaseEventData)
CORVA_UI_HANDLER(ISelectHandler, OnSelect, BaseEventData)
CORVA_UI_HANDLER(IDeselectHandler, OnDeselect, BaseEventData)
CORVA_UI_HANDLER(IMoveHandler, OnMove, AxisEventData)
CORVA_UI_HANDLER(ISubmitHandler, OnSubmit, BaseEventData)
CORVA_UI_HANDLER(ICancelHandler, OnCancel, BaseEventData)

#undef CORVA_UI_HANDLER

struct ExecuteEvents {
    // The handlers of kind H on the object: its active and enabled components implementing H.
    template <class H>
    static void GetHandlers(const GameObject* go, std::vector<H*>& out) {
        out.clear();
        if (!go || !go->alive() || !go->activeInHierarchy()) return;
        for (const auto& c : go->components()) {
            if (!c->alive() || !c->enabled()) continue;
            if (auto* h = dynamic_cast<H*>(c.get())) out.push_back(h);
        }
    }

    template <class H>
    static bool CanHandle(const GameObject* go) {
        if (!go || !go->alive() || !go->activeInHierarchy()) return false;
        for (const auto& c : go->components())
            if (c->alive() && c->enabled() && dynamic_cast<H*>(c.get())) return true;
        return false;
    }

    // True when the object had a handler of that kind (whether it threw or not).
    template <class H>
    static bool Execute(GameObject* target, BaseEventData& data) {
        std::vector<H*> handlers;
        GetHandlers<H>(target, handlers);
        for (H* h : handlers) {
            // An earlier handler may have destroyed or disabled this one.
            auto* c = dynamic_cast<Component*>(h);
            if (!c || !c->alive()) continue;
            try {
                H::Call(*h, data);
            } catch (const std::exception& e) {
                Log::Exception(std::string(H::kName) + ": " + e.what());
            } catch (...) {
                Log::Exception(std::string(H::kName) + ": unknown exception");
            }
        }
        return !handlers.empty();
    }

    // The object (itself or the nearest parent) that handles H; null if none.
    template <class H>
    static GameObject* GetEventHandler(GameObject* go) {
        for (Transform* t = go ? go->transform() : nullptr; t; t = t->parent())
            if (CanHandle<H>(t->gameObject())) return t->gameObject();
        return nullptr;
    }

    // Executes on the first object up from `root` that handles H; returns it, or null.
    template <class H>
    static GameObject* ExecuteHierarchy(GameObject* root, BaseEventData& data) {
        for (Transform* t = root ? root->transform() : nullptr; t; t = t->parent())
            if (Execute<H>(t->gameObject(), data)) return t->gameObject();
        return nullptr;
    }
};

}  // namespace engine
