#pragma once
// Runs frames. Order within a frame:
//   time -> pending log notices -> frame-start systems -> Start of new components ->
//   fixed steps (FixedUpdate, then after-fixed systems) -> Update -> after-update systems ->
//   routines -> LateUpdate -> after-late systems -> end-of-frame routines -> deferred destroys.
// Components are called in creation order. An exception in one component's step is
// logged and the others still run.

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/core/time.h"

namespace engine {

class Component;

class Player {
  public:
    // A null clock means the real one; tests pass a ManualClock and step frames.
    explicit Player(std::shared_ptr<Clock> clock = nullptr);
    ~Player();

    // One frame at the clock's current time.
    void Step();
    // Advances a manual clock by `seconds`, then one frame.
    void StepFrame(float seconds);
    // Frames in real time until quit, `maxFrames` (0: no limit) or `maxSeconds` (0: no limit).
    // Runs the quit sequence at the end. Returns the number of frames run.
    int64_t Run(int64_t maxFrames, double maxSeconds);
    // OnApplicationQuit on every active component, once.
    void Quit();
    // OnApplicationFocus on every active component.
    static void SendApplicationFocus(bool focused);
    bool quitDone() const { return quitDone_; }

    enum class Phase { FrameStart, AfterFixedUpdate, AfterUpdate, AfterLateUpdate };
    using System = std::function<void()>;
    // Services stepped by the frame (web completions, tweens); each module registers its
    // own, so the frame loop knows none of them.
    static void AddSystem(Phase phase, System system);

  private:
    void RunPass(void (Component::*step)(), bool startPass = false);

    std::shared_ptr<Clock> clock_;
    ManualClock* manual_ = nullptr;
    double lastNow_ = -1;
    double fixedAccumulator_ = 0;
    bool quitDone_ = false;
};

}  // namespace engine
