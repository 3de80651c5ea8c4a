/*
 * Lets Lua check for AR support, place one object on a detected plane, switch plane detection and
 * take photos. ArCameraHelper is the entry point and passes work to the other classes, whose state
 * is largely static and so outlives any scene component. Slow work runs as routines started
 * through Host, with results delivered to callbacks. Placement needs a ray-cast manager, found in
 * Awake, and a prefab set through SetShowPrefab; without either, touches do nothing. A photo's
 * textures and sprite stay alive until the next TakePhoto destroys them.
 */
#include "client/platform/ar_placement.h"

#include <filesystem>
#include <fstream>

#include "client/core/corva_main.h"
#include "client/core/game_client.h"
#include "client/platform/private_tools.h"
#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/render/screen_pixels.h"
#include "engine/render/sprite.h"
#include "engine/render/texture2d.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "lua/binder.h"
#include "lua/describe.h"

namespace corva {

namespace fs = std::filesystem;
using engine::device::ArSession;
using engine::device::ArSessionState;
using engine::device::Pose;

namespace {

// The client's routine host: the entry component once it is installed, else the hub.
void Host(engine::Routine routine) {
    if (IGameClient* client = GameClient::Get()) {
        client->StartRoutine(std::move(routine));
        return;
    }
    CorvaMain::Instance()->StartRoutine(std::move(routine));
}

// Takes the reference itself, so it ends up empty whether or not there was an object left to
// destroy.
void DestroyIfAlive(engine::Ref<engine::GameObject>& object) {
    if (engine::GameObject* go = object.get()) engine::Destroy(go);
    object.Reset();
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace

// ---- availability ----

engine::Routine ArSupportChecker::CheckSupport(std::function<void(int)> cb) {
    engine::Log::Info("Checking for AR support...");
    // Shared between the routine and the session's callback, so the flag still exists if the
    // callback fires after the routine is gone.
    auto done = std::make_shared<bool>(false);
    ArSession::Get().CheckAvailability([done] { *done = true; });
    // Named, not a temporary: the compiler mishandles temporaries holding lambdas that
    // live across a suspension.
    engine::WaitUntil until{[done] { return *done; }};
    co_await until;
    // Read only after the wait, when the check has finished, and stored before the callback so
    // that the callback can rely on it.
    state = static_cast<int>(ArSession::Get().state());
    if (cb) cb(state);
}

// Reports its outcome only to the log, and leaves ArSupportChecker::state as CheckSupport last set
// it.
engine::Routine ArSupportChecker::Install() {
    ArSession& session = ArSession::Get();
    if (session.state() != ArSessionState::NeedsInstall) {
        engine::Log::Error("The AR session does not require install.");
        co_return;
    }
    engine::Log::Info("Attempting install...");
    auto done = std::make_shared<bool>(false);
    session.Install([done] { *done = true; });
    // Named, not a temporary: the compiler mishandles temporaries holding lambdas that
    // live across a suspension.
    engine::WaitUntil until{[done] { return *done; }};
    co_await until;
    // Read again, as the install may have changed it; states other than these two end the routine
    // without a message.
    const ArSessionState now = ArSession::Get().state();
    if (now == ArSessionState::Ready)
        engine::Log::Info("Success! Starting AR session...");
    else if (now == ArSessionState::NeedsInstall)
        engine::Log::Info("The software update failed, or you declined the update.");
}

// ---- placement ----

void PlaceObjectsOnPlane::Awake() {
    // The members set here are static and may still hold an object from an earlier scene, so that
    // one is removed and the flag cleared.
    m_RaycastManager = gameObject()->GetComponent<engine::device::ArRaycastManager>();
    isShowPrefab = false;
    DestroyIfAlive(spawnedObject);
}

void PlaceObjectsOnPlane::OnEnable() {
    // The id must be kept, as OnDisable needs it to remove exactly this listener. The listener
    // captures nothing and writes only static state.
    listener_ = ArSession::Get().AddStateChanged([] {
        notTrackingState = static_cast<int>(ArSession::Get().notTrackingReason());
        engine::Log::Info("OnStateChanged:" + std::to_string(notTrackingState));
    });
}

void PlaceObjectsOnPlane::OnDisable() {
    ArSession::Get().RemoveStateChanged(listener_);
    listener_ = 0;
}

// Moves the placed object by replacing it with a fresh copy of the prefab. A touch that hits no
// plane returns early and leaves the present object standing.
void PlaceObjectsOnPlane::OnTouchDown(engine::Vector2 position) {
    engine::device::ArRaycastManager* manager = m_RaycastManager.get();
    engine::GameObject* prefab = showPlacePrefab.get();
    if (!manager || !prefab) return;
    std::vector<Pose> hits;
    if (!manager->Raycast(position, hits)) return;
    const Pose& hit = hits.front();
    // Destroyed only once a hit is certain, which keeps at most one placed object at a time.
    DestroyIfAlive(spawnedObject);
    engine::GameObject* placed = engine::GameObject::Instantiate(prefab);
    placed->transform()->SetPositionAndRotation(hit.position, hit.rotation);
    spawnedObject = placed;
    // Set before the listeners run, so DidShowObject already answers true inside them.
    isShowPrefab = true;
    if (!onPlacedObject.empty()) {
        engine::Log::Info("onPlacedObject");
        // A copy is walked, because a listener may add or remove entries and would otherwise
        // invalidate the loop.
        auto listeners = onPlacedObject;
        for (auto& f : listeners)
            if (f) f();
    }
}

// Only lets go of the references; unlike DeleteSpawnedObject it destroys nothing.
void PlaceObjectsOnPlane::Reset() {
    showPlacePrefab.Reset();
    spawnedObject.Reset();
    isShowPrefab = false;
    notTrackingState = 0;
    onPlacedObject.clear();
    m_RaycastManager.Reset();
}

// ---- planes ----

void ArPlaneDetectionController::Awake() {
    m_ARPlaneManager = gameObject()->GetComponent<engine::device::ArPlaneManager>();
}

void ArPlaneDetectionController::TogglePlaneDetection(bool enabled) {
    engine::device::ArPlaneManager* manager = m_ARPlaneManager.get();
    if (!manager) return;
    manager->SetEnabled(enabled);
    // Uses the state read back from the manager, not the requested one, so the planes match what
    // detection really does.
    SetAllPlanesActive(manager->enabled());
}

// Covers the planes known at this moment; ones found later are not touched here.
void ArPlaneDetectionController::SetAllPlanesActive(bool value) {
    engine::device::ArPlaneManager* manager = m_ARPlaneManager.get();
    if (!manager) return;
    for (engine::GameObject* plane : manager->trackables()) plane->SetActive(value);
}

// ---- facade ----

void ArCameraHelper::CheckArSupport(std::function<void(int)> cb) {
    Host(ArSupportChecker::CheckSupport(std::move(cb)));
}

int ArCameraHelper::GetNotTrackingReason() {
    return PlaceObjectsOnPlane::notTrackingState;
}

// A miss or a null manager gives an all-zero rotation. That differs from a real hit at the origin,
// whose rotation has length 1, for example (0, 0, 0, 1).
Pose ArCameraHelper::CheckCheckRaycastPoint(engine::device::ArRaycastManager* manager,
                                            engine::Vector2 position) {
    std::vector<Pose> hits;
    if (manager && manager->Raycast(position, hits)) return hits.front();
    return Pose{engine::Vector3{0, 0, 0}, engine::Quaternion{0, 0, 0, 0}};
}

void ArCameraHelper::SetShowPrefab(engine::GameObject* prefab) {
    engine::Log::Info("SetShowPrefab");
    // The previous prefab is destroyed when it is replaced, so this class acts as its owner. The
    // comparison matters when the same prefab is set again: without it, the object about to be
    // stored would be destroyed. A null prefab just clears the slot.
    if (PlaceObjectsOnPlane::showPlacePrefab.get() != prefab)
        DestroyIfAlive(PlaceObjectsOnPlane::showPlacePrefab);
    DestroyIfAlive(PlaceObjectsOnPlane::spawnedObject);
    PlaceObjectsOnPlane::isShowPrefab = false;
    PlaceObjectsOnPlane::showPlacePrefab = prefab;
}

void ArCameraHelper::DeleteSpawnedObject() {
    DestroyIfAlive(PlaceObjectsOnPlane::spawnedObject);
    PlaceObjectsOnPlane::isShowPrefab = false;
}

// The manager argument is ignored; the one found in Awake is used.
void ArCameraHelper::onTouchDown(engine::device::ArRaycastManager*, engine::Vector2 position) {
    PlaceObjectsOnPlane::OnTouchDown(position);
}

// Quarter turn of a row-by-row image that must hold w * h pixels. With w = 3 and h = 2 the result
// is 2 wide and 3 high: pixel (0, 0) at index 0 moves to (0, 2) at index 4, and pixel (2, 1) at
// index 5 moves to (1, 0) at index 1.
std::vector<engine::Color32> ArCameraHelper::Rotate(const std::vector<engine::Color32>& pixels,
                                                    int w, int h) {
    std::vector<engine::Color32> out(pixels.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int nx = y, ny = w - 1 - x;  // the result is h wide
            out[static_cast<size_t>(ny * h + nx)] = pixels[static_cast<size_t>(y * w + x)];
        }
    return out;
}

void ArCameraHelper::TakePhoto(std::function<void(engine::Sprite*)> cb, const std::string& picName,
                               bool isLan) {
    // The last photo goes first, even if the new name is then refused. A sprite handed to an
    // earlier callback must not be used after this call.
    if (engine::Texture2D* t = screenShot.get()) engine::DestroyAsset(t);
    if (engine::Texture2D* t = screenShotRotation.get()) engine::DestroyAsset(t);
    if (engine::Sprite* s = sprite.get()) engine::DestroyAsset(s);
    screenShot.Reset();
    screenShotRotation.Reset();
    sprite.Reset();
    colorRotation.clear();
    colorRotation.shrink_to_fit();
    // The name becomes part of a file path in _Capture, so it is checked before any work starts.
    // The callback is not called on refusal.
    if (!PrivateTools::IsSafeFileName(picName)) {
        engine::Log::Error("TakePhoto: refused picture name \"" + picName + "\"");
        return;
    }
    Host(_Capture(std::move(cb), picName, isLan));
}

// The callback and name are taken by value because the routine outlives TakePhoto's arguments
// across its suspension.
engine::Routine ArCameraHelper::_Capture(std::function<void(engine::Sprite*)> cb,
                                         std::string picName, bool isLan) {
    // Pixels are read only after the frame is fully drawn; earlier the picture could be
    // incomplete.
    co_await engine::WaitEndOfFrame{};
    const int w = engine::Screen::width, h = engine::Screen::height;
    auto* shot = engine::NewAsset<engine::Texture2D>(w, h, engine::TextureFormat::RGB24, false);
    engine::ScreenPixels::Read(*shot, {0, 0, static_cast<float>(w), static_cast<float>(h)}, 0, 0);
    shot->Apply();
    screenShot = shot;
    engine::Texture2D* photo = shot;
    // Turns the picture, which swaps its sides: a 1920 by 1080 screen gives a texture 1080 wide
    // and 1920 high.
    if (!isLan) {
        std::vector<engine::Color32> source(static_cast<size_t>(w) * static_cast<size_t>(h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                source[static_cast<size_t>(y * w + x)] = shot->GetPixel(x, y);
        colorRotation = Rotate(source, w, h);
        auto* turned =
            engine::NewAsset<engine::Texture2D>(h, w, engine::TextureFormat::RGB24, false);
        turned->SetPixels32(colorRotation);
        turned->Apply();
        screenShotRotation = turned;
        // The unturned texture is no longer needed once its pixels are copied; from here both
        // references name the turned one.
        engine::DestroyAsset(shot);
        screenShot = turned;
        photo = turned;
    }
    const std::string folder = PrivateTools::ImageBufferFolder();
    std::error_code ec;
    // The error-code form does not throw. If the folder could not be made, opening the file below
    // fails and is logged there.
    fs::create_directories(folder, ec);
    // Joined without a separator, so the folder text has to end with one.
    const std::string path = folder + picName + ".png";
    // On failure the callback is not called and photo_path keeps the previous photo. The textures
    // stay referenced, and the next TakePhoto destroys them.
    if (!WriteFile(path, photo->EncodeToPNG())) {
        engine::Log::Error("TakePhoto: cannot write " + path);
        co_return;
    }
    // Remembered so that SaveImageToAlbum can be called with an empty path.
    photo_path = path;
    engine::Sprite* made = engine::Sprite::Create(
        photo, {0, 0, static_cast<float>(photo->width()), static_cast<float>(photo->height())},
        {0.5f, 0.5f});
    sprite = made;
    if (cb) cb(made);
}

engine::GameObject* ArCameraHelper::GetSpawnedObject() {
    return PlaceObjectsOnPlane::spawnedObject.get();
}

bool ArCameraHelper::DidShowObject() {
    return PlaceObjectsOnPlane::isShowPrefab;
}

void ArCameraHelper::SetPlaneCtrEnable(ArPlaneDetectionController* controller, bool enabled) {
    if (controller) controller->TogglePlaneDetection(enabled);
}

// Does the same as TogglePlaneDetection, but for a manager the caller supplies, without needing a
// controller.
void ArCameraHelper::SetPlaneDetection(engine::device::ArPlaneManager* planeManager, bool enabled) {
    if (!planeManager) return;
    planeManager->SetEnabled(enabled);
    for (engine::GameObject* plane : planeManager->trackables())
        plane->SetActive(planeManager->enabled());
}

bool ArCameraHelper::SaveImageToAlbum(const std::string& path, bool rotate) {
    const std::string file = path.empty() ? photo_path : path;
    return PrivateTools::GetInstance()->ServerImgPhoto(file, rotate);
}

// Forgets the photo and placement state without destroying assets or scene objects; TakePhoto and
// DeleteSpawnedObject are the calls that destroy them.
void ArCameraHelper::Reset() {
    photo_path.clear();
    screenShot.Reset();
    screenShotRotation.Reset();
    sprite.Reset();
    colorRotation.clear();
    ArSupportChecker::state = 0;
    PlaceObjectsOnPlane::Reset();
}

void ArCameraHelper::Bind(lua::Module& m) {
    lua::Class<Pose>(m, "Pose")
        .Ctor([] { return Pose{}; })
        .Field("position", &Pose::position)
        .Field("rotation", &Pose::rotation);
    lua::BindType<engine::device::ArRaycastManager>(m);
    lua::BindType<engine::device::ArPlaneManager>(m);
    lua::BindType<PlaceObjectsOnPlane>(m);
    lua::BindType<ArPlaneDetectionController>(m);
    // Lua sees only the functions listed here; Rotate, _Capture and Reset are left to C++ callers.
    lua::Class<ArCameraHelper>(m, "ArCameraHelper")
        .Static("CheckArSupport", &ArCameraHelper::CheckArSupport)
        .Static("GetNotTrackingReason", &ArCameraHelper::GetNotTrackingReason)
        .Static("CheckCheckRaycastPoint", &ArCameraHelper::CheckCheckRaycastPoint)
        .Static("SetShowPrefab", &ArCameraHelper::SetShowPrefab)
        .Static("DeleteSpawnedObject", &ArCameraHelper::DeleteSpawnedObject)
        .Static("onTouchDown", &ArCameraHelper::onTouchDown)
        .Static("TakePhoto", &ArCameraHelper::TakePhoto)
        .Static("GetSpawnedObject", &ArCameraHelper::GetSpawnedObject)
        .Static("DidShowObject", &ArCameraHelper::DidShowObject)
        .Static("SetPlaneCtrEnable", &ArCameraHelper::SetPlaneCtrEnable)
        .Static("SetPlaneDetection", &ArCameraHelper::SetPlaneDetection)
        .Static("SaveImageToAlbum", &ArCameraHelper::SaveImageToAlbum);
}

}  // namespace corva
