#pragma once
// The start-up manager's registration point for per-frame work: services built before (or
// beside) the start-up manager register their update, late-update and fixed-update actions
// here, and the actions go unchanged to SchedulerService's lists. Main thread only.

#include <memory>

#include "client/core/delegate.h"

namespace lua {
class Module;
}

namespace corva {

class GameManager {
  public:
    // The one instance, made at the first call; not part of the dispose-all.
    static GameManager* GetInstance();

    void AddUpdateDelegate(const Action& action);
    void RemoveUpdateDelegate(const Action& action);
    void AddLateUpdateDelegate(const Action& action);
    void RemoveLateUpdateDelegate(const Action& action);
    void AddFixedUpdateDelegate(const Action& action);
    void RemoveFixedUpdateDelegate(const Action& action);

    static void Bind(lua::Module& m);

  private:
    static inline std::unique_ptr<GameManager> instance;
};

}  // namespace corva
