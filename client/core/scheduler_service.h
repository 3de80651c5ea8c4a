#pragma once
// The three ordered per-frame action lists that the hub component runs. Plain services
// register here instead of keeping per-frame callbacks of their own. Main thread only.

#include <vector>

#include "client/core/delegate.h"
#include "engine/core/main_thread.h"

namespace corva {

// One list: registration order, each action at most once. A pass runs the actions that
// were registered when it began and still are, once each; actions added during a pass
// (also one removed and added again) first run in the next pass. A failure ends the pass.
class ActionList {
  public:
    ActionList() { entries_.reserve(64); }
    void Add(const Action& action);
    void Remove(const Action& action);
    void Clear();
    void Invoke();
    size_t size() const;
    bool Contains(const Action& action) const;

  private:
    struct Entry {
        Action action;
        bool removed = false;
    };
    void Sweep();
    std::vector<Entry> entries_;
    int depth_ = 0;
    bool dirty_ = false;
};

struct SchedulerService {
    static void AddUpdate(const Action& cb) {
        engine::MainThread::Assert();
        UpdateActions.Add(cb);
    }
    static void AddLateUpdate(const Action& cb) {
        engine::MainThread::Assert();
        LateUpdateActions.Add(cb);
    }
    static void AddFixedUpdate(const Action& cb) {
        engine::MainThread::Assert();
        FixedUpdateActions.Add(cb);
    }
    static void RemoveUpdate(const Action& cb) { UpdateActions.Remove(cb); }
    static void RemoveLateUpdate(const Action& cb) { LateUpdateActions.Remove(cb); }
    static void RemoveFixedUpdate(const Action& cb) { FixedUpdateActions.Remove(cb); }
    static void Clear() {
        UpdateActions.Clear();
        LateUpdateActions.Clear();
        FixedUpdateActions.Clear();
    }
    static void OnUpdate() { InvokeList(UpdateActions); }
    static void OnLateUpdate() { InvokeList(LateUpdateActions); }
    static void OnFixedUpdate() { InvokeList(FixedUpdateActions); }
    static void InvokeList(ActionList& list) { list.Invoke(); }

    static inline ActionList UpdateActions;
    static inline ActionList LateUpdateActions;
    static inline ActionList FixedUpdateActions;
};

}  // namespace corva
