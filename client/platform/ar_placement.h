#pragma once
// Placing one model on a real surface seen by the phone's camera: availability check and
// install, placement by touch on a detected plane, plane display on and off, and a photo of
// the view saved to the picture cache. The AR scene (session, raycast service, plane
// manager, these components) is content; the scripts drive it only through ArCameraHelper.
// Main thread.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/device/ar_session.h"
#include "engine/math/color.h"
#include "engine/math/vector.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "engine/scene/routine.h"

namespace engine {
class GameObject;
class Sprite;
class Texture2D;
}  // namespace engine

namespace lua {
class Module;
}

namespace corva {

// The availability routines.
class ArSupportChecker {
  public:
    // The session's state after the last check.
    static inline int state = 0;
    static engine::Routine CheckSupport(std::function<void(int)> cb);
    static engine::Routine Install();
};

// On the object that carries the AR raycast service; the placement state is the client's
// one placement, shared by every user.
class PlaceObjectsOnPlane : public engine::Component {
  public:
    PlaceObjectsOnPlane() = default;
    PlaceObjectsOnPlane(const PlaceObjectsOnPlane& other)
        : engine::Component(),
          m_PlacedPrefab(other.m_PlacedPrefab),
          m_MaxNumberOfObjectsToPlace(other.m_MaxNumberOfObjectsToPlace),
          m_CanReposition(other.m_CanReposition) {}
    static constexpr std::string_view kTypeName = "PlaceObjectsOnPlane";
    std::string_view TypeName() const override { return kTypeName; }
    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
        d.Stored("m_PlacedPrefab", &PlaceObjectsOnPlane::m_PlacedPrefab);
        d.Stored("m_MaxNumberOfObjectsToPlace", &PlaceObjectsOnPlane::m_MaxNumberOfObjectsToPlace);
        d.Stored("m_CanReposition", &PlaceObjectsOnPlane::m_CanReposition);
    }

    // Editor set-up only: the placement does not read them.
    engine::Ref<engine::GameObject> m_PlacedPrefab;
    int m_MaxNumberOfObjectsToPlace = 1;
    bool m_CanReposition = true;

    static inline engine::Ref<engine::GameObject> showPlacePrefab;
    static inline engine::Ref<engine::GameObject> spawnedObject;
    static inline bool isShowPrefab = false;
    static inline int notTrackingState = 0;
    static inline std::vector<std::function<void()>> onPlacedObject;
    static inline engine::Ref<engine::device::ArRaycastManager> m_RaycastManager;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    // Places the template at the plane point under the screen point.
    static void OnTouchDown(engine::Vector2 position);
    // Every static back to its start (tests).
    static void Reset();

  private:
    int listener_ = 0;
};

// On the object that carries the plane manager.
class ArPlaneDetectionController : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "ArPlaneDetectionController";
    std::string_view TypeName() const override { return kTypeName; }
    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
    }
    engine::Ref<engine::device::ArPlaneManager> m_ARPlaneManager;

    void Awake() override;
    void TogglePlaneDetection(bool enabled);
    void SetAllPlanesActive(bool value);
};

// The scripts' facade, and the latest photo.
class ArCameraHelper {
  public:
    static void CheckArSupport(std::function<void(int)> cb);
    static int GetNotTrackingReason();
    // The first hit's pose; a miss is position zero with all four rotation components zero.
    static engine::device::Pose CheckCheckRaycastPoint(engine::device::ArRaycastManager* manager,
                                                       engine::Vector2 position);
    static void SetShowPrefab(engine::GameObject* prefab);
    static void DeleteSpawnedObject();
    static void onTouchDown(engine::device::ArRaycastManager* manager, engine::Vector2 position);
    // A picture name that could leave the cache folder is refused with an error line.
    static void TakePhoto(std::function<void(engine::Sprite*)> cb, const std::string& picName,
                          bool isLan);
    static engine::GameObject* GetSpawnedObject();
    static bool DidShowObject();
    static void SetPlaneCtrEnable(ArPlaneDetectionController* controller, bool enabled);
    static void SetPlaneDetection(engine::device::ArPlaneManager* planeManager, bool enabled);
    static bool SaveImageToAlbum(const std::string& path, bool rotate);

    // A W x H picture turned a quarter: H wide, W high; (x, y) goes to (y, W - 1 - x).
    static std::vector<engine::Color32> Rotate(const std::vector<engine::Color32>& pixels, int w,
                                               int h);

    static inline std::string photo_path;
    // Handles: an image still showing the last photo reads it as gone, never dangling.
    static inline engine::Ref<engine::Texture2D> screenShot;
    static inline engine::Ref<engine::Texture2D> screenShotRotation;
    static inline engine::Ref<engine::Sprite> sprite;
    static inline std::vector<engine::Color32> colorRotation;

    static void Reset();
    static void Bind(lua::Module& m);

  private:
    static engine::Routine _Capture(std::function<void(engine::Sprite*)> cb, std::string picName,
                                    bool isLan);
};

}  // namespace corva
