#pragma once
// The registry of unit controllers by string id, ticked once per frame. The scripts create
// the controllers and register them; the registry only ticks. Main thread only.

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace lua {
class Module;
}

namespace corva {

// Root of the controller hierarchy.
class BaseController {
  public:
    virtual ~BaseController() = default;
    virtual void Update() {}

    static void Bind(lua::Module& m);
};

class ControllerManager {
  public:
    // The registry, created on first call and kept for the process.
    static ControllerManager* GetInstance();

    // Hooks the tick into the per-frame update list, then InitValues.
    void Init();
    // Caches the registered controllers' collection for the tick; until then the tick does
    // nothing. A host that ticks the registry itself calls only this.
    void InitValues();
    // Calls every registered controller's Update in registration order. A controller
    // removed or replaced during the tick is skipped; one added is ticked from the next.
    void Update();

    // Registers under id; an id already present is replaced in place, with a warning.
    void Add(const std::string& id, std::shared_ptr<BaseController> controller);
    std::shared_ptr<BaseController> Find(const std::string& id, bool includeAgent = false) const;
    void Remove(const std::string& id);
    size_t count() const { return roleDict_.size(); }

    float modelFixDistance = 0.5f;

    static void Bind(lua::Module& m);
    // A fresh registry (tests).
    static void ResetInstance();

  private:
    // One registration; marked dead when removed or replaced, so a tick's snapshot sees it.
    struct Slot {
        std::string id;
        std::shared_ptr<BaseController> controller;
        bool live = true;
    };

    std::vector<std::shared_ptr<Slot>> roleDict_;  // registration order
    std::unordered_map<std::string, size_t> index_;
    const std::vector<std::shared_ptr<Slot>>* values_ = nullptr;
    std::vector<std::shared_ptr<Slot>> valuesArray_;  // reused snapshot; never shrunk
};

}  // namespace corva
