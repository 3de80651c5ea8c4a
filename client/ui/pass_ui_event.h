#pragma once
// Hands a pointer event a script received on one object on to the first other object under
// the pointer. Presses passed on are remembered (as handles: a destroyed object drops out)
// and released by a later pointer-up that lands elsewhere. One shared instance, main thread.

#include <functional>
#include <vector>

#include "engine/scene/object.h"
#include "engine/ui/event_data.h"

namespace lua {
class Module;
}

namespace corva::ui {

class PassUIEvent {
  public:
    static PassUIEvent* Instance();

    // Called with the trigger type after a passed event was handled by its receiver.
    std::function<void(int)> onFirstExecute;
    std::vector<engine::Ref<engine::GameObject>> pointerDownBtnList;

    bool PassPointerDownEvent(engine::PointerEventData* data);
    bool PassPointerUpEvent(engine::PointerEventData* data);
    bool PassClickEvent(engine::PointerEventData* data);
    // These report whether another object lies under the pointer and deliver nothing.
    bool PassBeginDragEvent(engine::PointerEventData* data);
    bool PassDragEvent(engine::PointerEventData* data);
    bool PassEndDragEvent(engine::PointerEventData* data);

    static void Bind(lua::Module& m);

  private:
    bool Pass(engine::PointerEventData* data, int type);
    engine::GameObject* Receiver(engine::PointerEventData& data);
    bool Remembered(const engine::GameObject* go);
    bool Deliver(engine::GameObject* receiver, engine::PointerEventData& data, int type);
    void Release(engine::PointerEventData& data, int type);
    void Prune();
};

}  // namespace corva::ui
