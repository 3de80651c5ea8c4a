#pragma once
// The phone's augmented-reality session: availability check and install that finish later,
// the session state and why it is not tracking, a state-changed notice, raycasts from a
// screen point against the detected planes (inside their outline only) and the list of
// tracked planes. Main thread. The desktop version has no camera: the check reports
// "unsupported", nothing is tracked and every raycast misses.
//
// The AR scene's own components stand on it: ArRaycastManager (the raycast service) and
// ArPlaneManager (one scene object per tracked plane, shown or hidden with the manager).

#include <functional>
#include <memory>
#include <vector>

#include "engine/device/service.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"

namespace engine {
class GameObject;
}

namespace engine::device {

// The AR package's values, as the scripts receive them.
enum class ArSessionState {
    None = 0,
    Unsupported = 1,
    CheckingAvailability = 2,
    NeedsInstall = 3,
    Installing = 4,
    Ready = 5,
    SessionInitializing = 6,
    SessionTracking = 7
};
enum class ArNotTrackingReason {
    None = 0,
    Initializing = 1,
    Relocalizing = 2,
    InsufficientLight = 3,
    InsufficientFeatures = 4,
    ExcessiveMotion = 5,
    Unsupported = 6
};

struct Pose {
    Vector3 position;
    Quaternion rotation;
};

class ArSession : public Service<ArSession> {
  public:
    virtual ~ArSession() = default;
    virtual ArSessionState state() const = 0;
    virtual ArNotTrackingReason notTrackingReason() const = 0;
    // `done` runs once the check (or the install) has finished, on the main thread; the
    // state then holds its answer.
    virtual void CheckAvailability(std::function<void()> done) = 0;
    virtual void Install(std::function<void()> done) = 0;
    // Listeners of state changes; the id removes one.
    virtual int AddStateChanged(std::function<void()> listener) = 0;
    virtual void RemoveStateChanged(int id) = 0;
    // Hits of a ray from the screen point (origin bottom left) on detected planes, inside
    // their outline, nearest first.
    virtual std::vector<Pose> Raycast(Vector2 screenPoint) const = 0;
    // Ids of the planes tracked now.
    virtual std::vector<int> Planes() const = 0;

    static std::shared_ptr<ArSession> MakeDesktop();
};

// The raycast service of the AR scene.
class ArRaycastManager : public Component {
  public:
    static constexpr std::string_view kTypeName = "ARRaycastManager";
    std::string_view TypeName() const override { return kTypeName; }
    template <class D>
    static void Describe(D& d) {
        d.template Base<Component>();
    }
    // Fills `hits` (cleared first); true when there is one.
    bool Raycast(Vector2 screenPoint, std::vector<Pose>& hits) const;
};

// The plane manager of the AR scene: one child object per tracked plane, kept in step with
// the session every frame; while the manager is disabled no plane is added.
class ArPlaneManager : public Component {
  public:
    ArPlaneManager() = default;
    // A copy tracks its own planes.
    ArPlaneManager(const ArPlaneManager&) : Component() {}
    static constexpr std::string_view kTypeName = "ARPlaneManager";
    std::string_view TypeName() const override { return kTypeName; }
    template <class D>
    static void Describe(D& d) {
        d.template Base<Component>();
    }
    // The planes' objects, in the order they were first tracked.
    std::vector<GameObject*> trackables() const;
    // Catches up with the session now (also done every frame).
    void Refresh();
    void Update() override { Refresh(); }

  private:
    struct Plane {
        int id;
        Ref<GameObject> object;
    };
    std::vector<Plane> planes_;
};

}  // namespace engine::device
