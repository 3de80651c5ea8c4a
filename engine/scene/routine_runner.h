#pragma once
// Steps the running routines of every component; the frame loop calls Step twice a frame.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/component.h"

namespace engine::detail {

class Routines {
  public:
    static Routines& Get();

    RoutineHandle Start(Component* owner, Routine routine, std::string method);
    void Stop(Component* owner, RoutineHandle handle);
    void Stop(Component* owner, std::string_view method);
    void StopSerial(Component* owner, uint64_t serial);
    void StopAll(Component* owner);
    // endOfFrame: resume only routines waiting for the end of the frame.
    void Step(bool endOfFrame);
    size_t running() const;
    void Clear();

  private:
    struct Entry {
        uint64_t id;
        Ref<Component> owner;
        std::string method;
        uint64_t serial = 0;                 // of the routine object it was started from
        std::vector<Routine::Handle> stack;  // nested routines, innermost last
        bool stopped = false;
        bool running = false;  // being resumed: a stop only marks it
    };
    // Runs an entry until it waits for something not yet due. False when it ended.
    bool Advance(Entry& e, bool endOfFrame);
    void Destroy(Entry& e);

    std::vector<std::unique_ptr<Entry>> entries_;
    uint64_t nextId_ = 1;
    int depth_ = 0;
};

}  // namespace engine::detail
