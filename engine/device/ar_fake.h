#pragma once
// A scripted AR session for tests: its state and not-tracking reason are set by the test,
// checks and installs wait until the test finishes them, raycasts answer from a list of
// planes with rectangular outlines in screen space, and state changes are raised on demand.

#include <vector>

#include "engine/device/ar_session.h"
#include "engine/math/rect.h"

namespace engine::device {

class FakeArSession final : public ArSession {
  public:
    struct Plane {
        int id = 0;
        Rect screenArea;  // where the plane's outline covers the screen
        Pose pose;        // the hit pose anywhere inside
    };

    ArSessionState state() const override { return sessionState; }
    ArNotTrackingReason notTrackingReason() const override { return reason; }
    void CheckAvailability(std::function<void()> done) override;
    void Install(std::function<void()> done) override;
    int AddStateChanged(std::function<void()> listener) override;
    void RemoveStateChanged(int id) override;
    std::vector<Pose> Raycast(Vector2 screenPoint) const override;
    std::vector<int> Planes() const override;

    // Ends the pending check or install with that state.
    void Finish(ArSessionState state);
    // Sets the reason and the state, then tells the listeners.
    void ChangeState(ArSessionState state, ArNotTrackingReason why);
    int listenerCount() const { return static_cast<int>(listeners_.size()); }

    ArSessionState sessionState = ArSessionState::None;
    ArNotTrackingReason reason = ArNotTrackingReason::None;
    std::vector<Plane> planes;
    int checks = 0;
    int installs = 0;
    mutable int raycasts = 0;

  private:
    std::vector<std::function<void()>> pending_;
    std::vector<std::pair<int, std::function<void()>>> listeners_;
    int nextId_ = 1;
};

}  // namespace engine::device
