// AR placement through a scripted session: the availability check and install, placement
// by touch on a plane, the shared placement state, plane display, state changes, and the
// photo of the view (rotation, file, sprite, overwrite, refused names, album save).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "client/platform/ar_placement.h"
#include "engine/device/ar_fake.h"
#include "engine/render/image_codec.h"
#include "engine/render/screen_pixels.h"
#include "engine/render/sprite.h"
#include "engine/render/texture2d.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "platform_fixture.h"

namespace corva::testing {
namespace {

namespace fs = std::filesystem;
using engine::device::ArNotTrackingReason;
using engine::device::ArSessionState;
using engine::device::FakeArSession;

// ArCameraHelper keeps its state in statics, which outlive the fixture object, so it is reset both
// before and after a test. Otherwise a template, placed object or photo path from one test would
// still be there in the next.
class ArPlacementTest : public PlatformTest {
  protected:
    void SetUp() override {
        PlatformTest::SetUp();
        ArCameraHelper::Reset();
        session = std::make_shared<FakeArSession>();
        // The code under test reaches the fake through the shared session pointer, while the
        // fixture keeps its own reference so that a test can drive it with Finish, ChangeState and
        // planes.
        engine::device::ArSession::Set(session);
        // The process id keeps test processes that run side by side out of each other's folder. A
        // folder left by an aborted run with the same id is removed first.
        root = fs::temp_directory_path() / ("corva-ar-" + std::to_string(::getpid()));
        fs::remove_all(root);
        // Photos are expected below this root as ImageBuffer/<name>.png. The root is not created
        // here, so TakePhoto has to make the folders itself.
        engine::Application::persistentDataPath = root.string();
    }
    void TearDown() override {
        ArCameraHelper::Reset();
        engine::device::ArSession::Set(nullptr);
        fs::remove_all(root);
        PlatformTest::TearDown();
    }
    // The AR scene: the raycast service with the placement component, the plane manager
    // with its controller.
    engine::device::ArRaycastManager* Scene() {
        // All four components sit on one object, so destroying "AR Session Origin" takes the
        // placement component and its session listener away together.
        auto* origin = engine::GameObject::Create("AR Session Origin");
        auto* raycasts = origin->AddComponent<engine::device::ArRaycastManager>();
        origin->AddComponent<PlaceObjectsOnPlane>();
        planeManager = origin->AddComponent<engine::device::ArPlaneManager>();
        controller = origin->AddComponent<ArPlaneDetectionController>();
        return raycasts;
    }
    engine::GameObject* Template(const std::string& name) {
        auto* go = engine::GameObject::Create(name);
        // The template itself stays inactive in the scene. What a touch places is a separate
        // instance, whose name begins with the template's name.
        go->SetActive(false);
        return go;
    }
    FakeArSession::Plane Floor(engine::Vector3 at) {
        // The parts are the plane's id, the screen rectangle in which a touch hits it, and the
        // pose handed back for a hit. Touches such as (10, 10) or (200, 100) lie inside 640 x 360;
        // (900, 600) lies outside and is the miss used below.
        return {1, {0, 0, 640, 360}, {at, engine::Quaternion::Euler(0, 90, 0)}};
    }
    std::shared_ptr<FakeArSession> session;
    // This and the controller are null until Scene() runs. The scene object owns both components,
    // so the pointers are stale once it is destroyed, until Scene() assigns them again.
    engine::device::ArPlaneManager* planeManager = nullptr;
    ArPlaneDetectionController* controller = nullptr;
    fs::path root;
};

TEST_F(ArPlacementTest, TheSupportCheckWaitsForTheSessionAndReportsItsState) {
    std::vector<int> answers;
    ArCameraHelper::CheckArSupport([&](int s) { answers.push_back(s); });
    EXPECT_TRUE(log.Contains("Checking for AR support..."));
    // The check has been started within the call itself, before any frame ran; only the answer is
    // left to later frames.
    EXPECT_EQ(session->checks, 1);
    Frames(3);
    EXPECT_TRUE(answers.empty()) << "still checking";
    // The routine notices the final state on the next frame. It reaches the callback as the plain
    // number 3 and is also kept in ArSupportChecker::state.
    session->Finish(ArSessionState::NeedsInstall);
    Frames(1);
    EXPECT_EQ(answers, std::vector<int>{3});
    EXPECT_EQ(ArSupportChecker::state, 3);

    // The desktop has no AR: "unsupported" without waiting on anything.
    engine::device::ArSession::Set(nullptr);
    ArCameraHelper::CheckArSupport([&](int s) { answers.push_back(s); });
    Frames(1);
    // The earlier answer was 3, so a last entry of 1 can't be a leftover from the first check.
    EXPECT_EQ(answers.back(), 1);
}

TEST_F(ArPlacementTest, InstallLogsItsOutcomeOnlyWhenTheSessionNeedsIt) {
    struct Case {
        ArSessionState before, after;
        const char* line;  // empty: nothing after "Attempting install..."
    };
    // The state after the attempt selects the message: still NeedsInstall means it failed or was
    // declined, Ready means success, and Unsupported adds no line.
    const std::vector<Case> cases = {
        {ArSessionState::NeedsInstall, ArSessionState::Ready, "Success! Starting AR session..."},
        {ArSessionState::NeedsInstall, ArSessionState::NeedsInstall,
         "The software update failed, or you declined the update."},
        {ArSessionState::NeedsInstall, ArSessionState::Unsupported, ""},
    };
    for (const Case& c : cases) {
        log.Clear();
        session->sessionState = c.before;
        // The routine runs up to its first wait inside StartRoutine. That is why the "Attempting
        // install..." line can be checked before Finish supplies the outcome.
        CorvaMain::Instance()->StartRoutine(ArSupportChecker::Install());
        EXPECT_TRUE(log.Contains("Attempting install..."));
        session->Finish(c.after);
        Frames(1);
        if (*c.line) {
            EXPECT_TRUE(log.Contains(c.line)) << c.line;
        }
        // The exact count catches extra lines too: the attempt plus an outcome makes 2, and the
        // attempt alone, for Unsupported, makes 1.
        EXPECT_EQ(log.entries().size(), *c.line ? 2u : 1u);
    }
    log.Clear();
    session->sessionState = ArSessionState::Ready;
    CorvaMain::Instance()->StartRoutine(ArSupportChecker::Install());
    // The counter runs on across the whole test: each of the three cases above asked for one
    // install, and this Ready session must not add a fourth.
    EXPECT_EQ(session->installs, 3) << "no install asked when not needed";
    EXPECT_TRUE(log.Contains("does not require install"));
}

TEST_F(ArPlacementTest, ATouchOnAPlaneReplacesTheOnePlacedInstance) {
    auto* raycasts = Scene();
    auto* prefab = Template("Chair");
    ArCameraHelper::SetShowPrefab(prefab);
    EXPECT_TRUE(log.Contains("SetShowPrefab"));
    int placed = 0;
    PlaceObjectsOnPlane::onPlacedObject.push_back([&] { ++placed; });

    session->planes = {Floor({1, 0, 2})};
    // With a null manager the touch goes through the placement component's own raycast service.
    // The later touches pass the manager explicitly and must place in the same way.
    ArCameraHelper::onTouchDown(nullptr, {100, 100});
    engine::GameObject* first = ArCameraHelper::GetSpawnedObject();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->transform()->position(), (engine::Vector3{1, 0, 2}));
    EXPECT_TRUE(ArCameraHelper::DidShowObject());
    EXPECT_EQ(placed, 1);
    EXPECT_TRUE(log.Contains("onPlacedObject"));

    // The new plane has the same id and screen rectangle as the first and differs in its pose, so
    // the position checked below shows that the second touch was raycast afresh.
    session->planes = {Floor({3, 0, 4})};
    ArCameraHelper::onTouchDown(raycasts, {200, 100});
    // Destruction waits for the frame, so the raw pointer is still good for building a Ref here.
    // After Frames(1) the Ref can be tested, but the raw pointer must not be used.
    engine::Ref<engine::GameObject> firstRef(first);
    Frames(1);
    EXPECT_FALSE(firstRef) << "the first instance is destroyed";
    engine::GameObject* second = ArCameraHelper::GetSpawnedObject();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->transform()->position(), (engine::Vector3{3, 0, 4}));
    // The flag belongs to the placement as a whole: the end of the replaced instance must not
    // clear it while the second one stands.
    EXPECT_TRUE(ArCameraHelper::DidShowObject());

    // A miss leaves it where it is, and the raycast answers the all-zero pose.
    ArCameraHelper::onTouchDown(raycasts, {900, 600});
    EXPECT_EQ(ArCameraHelper::GetSpawnedObject(), second);
    const auto miss = ArCameraHelper::CheckCheckRaycastPoint(raycasts, {900, 600});
    EXPECT_EQ(miss.position, (engine::Vector3{0, 0, 0}));
    // An all-zero rotation has w = 0, whereas the identity rotation has w = 1. A miss can
    // therefore be told from a real hit at the origin.
    EXPECT_EQ(miss.rotation.w, 0.0f);
    const auto hit = ArCameraHelper::CheckCheckRaycastPoint(raycasts, {10, 10});
    EXPECT_EQ(hit.position, (engine::Vector3{3, 0, 4}));

    // A new template: the instance and the old template go, nothing is shown.
    engine::Ref<engine::GameObject> secondRef(second), prefabRef(prefab);
    ArCameraHelper::SetShowPrefab(Template("Table"));
    Frames(1);
    EXPECT_FALSE(secondRef);
    EXPECT_FALSE(prefabRef);
    EXPECT_FALSE(ArCameraHelper::DidShowObject());
    EXPECT_EQ(ArCameraHelper::GetSpawnedObject(), nullptr);
    // The session still holds the plane at (3, 0, 4), so this touch hits again and shows that the
    // new template is the one in use. The name is compared by its start, so a suffix on the
    // instance's name does no harm.
    ArCameraHelper::onTouchDown(raycasts, {10, 10});
    EXPECT_TRUE(ArCameraHelper::GetSpawnedObject()->name().starts_with("Table"));
    ArCameraHelper::DeleteSpawnedObject();
    // No frame runs in between: the flag has to fall during DeleteSpawnedObject, even if the
    // object itself goes later.
    EXPECT_FALSE(ArCameraHelper::DidShowObject());
}

TEST_F(ArPlacementTest, NothingIsPlacedWithoutARaycastServiceOrATemplate) {
    session->planes = {Floor({1, 0, 2})};
    ArCameraHelper::SetShowPrefab(Template("Chair"));
    ArCameraHelper::onTouchDown(nullptr, {10, 10});
    EXPECT_EQ(ArCameraHelper::GetSpawnedObject(), nullptr) << "no placement component yet";
    Scene();
    ArCameraHelper::SetShowPrefab(nullptr);
    ArCameraHelper::onTouchDown(nullptr, {10, 10});
    EXPECT_EQ(ArCameraHelper::GetSpawnedObject(), nullptr) << "no template";
    // The plane covers (10, 10), so a raycast would have hit. Zero raycasts shows that both
    // refusals come before the session is asked.
    EXPECT_EQ(session->raycasts, 0);
}

TEST_F(ArPlacementTest, SessionStateChangesStoreTheNotTrackingReason) {
    Scene();
    // The listener comes from the placement component. The count must go back to 0 when that
    // component is destroyed, or the session would call into a dead object.
    EXPECT_EQ(session->listenerCount(), 1);
    session->ChangeState(ArSessionState::SessionInitializing,
                         ArNotTrackingReason::InsufficientLight);
    // The enum value crosses the interface as a number, here 3 for InsufficientLight, and the same
    // number stands in the log line.
    EXPECT_EQ(ArCameraHelper::GetNotTrackingReason(), 3);
    EXPECT_TRUE(log.Contains("OnStateChanged:3"));
    // A new placement component clears what was placed before it.
    ArCameraHelper::SetShowPrefab(Template("Chair"));
    session->planes = {Floor({1, 0, 2})};
    ArCameraHelper::onTouchDown(nullptr, {10, 10});
    ASSERT_TRUE(ArCameraHelper::DidShowObject());
    // Immediate destruction lets the listener count be checked on the next line without a frame.
    // The fixture's component pointers are stale from here until Scene() runs again.
    engine::DestroyImmediate(engine::GameObject::Find("AR Session Origin"));
    EXPECT_EQ(session->listenerCount(), 0);
    Scene();
    EXPECT_FALSE(ArCameraHelper::DidShowObject());
    // The flag is already down once the new component exists. The frame gives the old instance
    // time to be destroyed before the getter is expected to return null.
    Frames(1);
    EXPECT_EQ(ArCameraHelper::GetSpawnedObject(), nullptr);
}

TEST_F(ArPlacementTest, PlaneDisplayFollowsTheManagerSwitch) {
    Scene();
    // The second plane has an empty rectangle and pose, which is enough here: what counts is that
    // it is listed, not that it can be touched.
    session->planes = {Floor({1, 0, 2}), {2, {}, {}}};
    Frames(1);
    // This has to be an ASSERT: with an empty list the loops below would check nothing and still
    // pass.
    ASSERT_EQ(planeManager->trackables().size(), 2u);
    ArCameraHelper::SetPlaneDetection(planeManager, false);
    EXPECT_FALSE(planeManager->enabled());
    for (auto* plane : planeManager->trackables()) EXPECT_FALSE(plane->activeSelf());
    // Enabling through the controller reverses what SetPlaneDetection did through the manager:
    // both set the manager's switch and the active flag of the planes it already tracks.
    ArCameraHelper::SetPlaneCtrEnable(controller, true);
    EXPECT_TRUE(planeManager->enabled());
    for (auto* plane : planeManager->trackables()) EXPECT_TRUE(plane->activeSelf());
    controller->SetAllPlanesActive(false);
    for (auto* plane : planeManager->trackables()) EXPECT_FALSE(plane->activeSelf());
    ArCameraHelper::SetPlaneCtrEnable(nullptr, false);  // no controller: nothing
    // Still enabled after both steps: hiding the planes with SetAllPlanesActive leaves the
    // manager's switch alone, and so does the call with a null controller.
    EXPECT_TRUE(planeManager->enabled());
}

TEST_F(ArPlacementTest, RotationTurnsAPictureAQuarter) {
    // 3 wide, 2 high, rows from the bottom: a b c / d e f.
    auto px = [](uint8_t v) { return engine::Color32{v, 0, 0, 255}; };
    const std::vector<engine::Color32> source = {px(1), px(2), px(3), px(4), px(5), px(6)};
    const auto turned = ArCameraHelper::Rotate(source, 3, 2);
    // 2 wide, 3 high: (x, y) -> (y, 2 - x).
    const std::vector<uint8_t> expected = {3, 6, 2, 5, 1, 4};
    // The target index is y * 2 + x. Value 3 at (2, 0) moves to (0, 0), index 0; value 6 at (2, 1)
    // moves to (1, 0), index 1; value 1 at (0, 0) moves to (0, 2), index 4.
    ASSERT_EQ(turned.size(), 6u);
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(turned[i].r, expected[i]) << i;
}

TEST_F(ArPlacementTest, APhotoIsTurnedSavedAsPngAndHandedOverAsASprite) {
    // The sides differ, so a turned photo is recognisable by its size alone: 2400 x 1080 becomes
    // 1080 x 2400.
    engine::Screen::SetResolution(2400, 1080, true);
    std::vector<engine::Sprite*> got;
    // The last argument says whether to keep the picture upright; false asks for the quarter turn.
    ArCameraHelper::TakePhoto([&](engine::Sprite* s) { got.push_back(s); }, "ar_shot", false);
    EXPECT_TRUE(got.empty()) << "taken once the frame is drawn";
    Frames(1);
    ASSERT_EQ(got.size(), 1u);
    const fs::path file = root / "ImageBuffer" / "ar_shot.png";
    EXPECT_EQ(ArCameraHelper::photo_path, file.string());
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    engine::Texture2D decoded;
    ASSERT_TRUE(decoded.LoadImage(bytes));
    EXPECT_EQ(decoded.width(), 1080);
    EXPECT_EQ(decoded.height(), 2400);
    // The screen's pixel (x, y) now stands at (y, W - 1 - x).
    for (auto [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {2399, 0}, {7, 1079}, {300, 41}}) {
        // For example (2399, 0) is read back at (0, 0), (0, 0) at (0, 2399) and (300, 41) at (41,
        // 2099). Points in three corners and one inside tell a turn from a mirrored or wrongly
        // directed one.
        const auto want = engine::ScreenPixels::At(x, y);
        const auto have = decoded.GetPixel(y, 2400 - 1 - x);
        EXPECT_EQ(have.r, want.r) << x << "," << y;
        EXPECT_EQ(have.g, want.g) << x << "," << y;
    }
    engine::Sprite* sprite = got[0];
    // The sprite draws from the very texture that screenShot holds, not from a copy, so its
    // picture lasts as long as that texture does.
    EXPECT_EQ(sprite->texture(), ArCameraHelper::screenShot.get());
    EXPECT_EQ(sprite->rect().width, 1080);
    // The pivot is in pixels, not as a fraction: half of 1080 is 540.
    EXPECT_EQ(sprite->pivot().x, 540) << "pivot at the centre";
    EXPECT_EQ(ArCameraHelper::screenShotRotation.get(), ArCameraHelper::screenShot.get());

    // The same name again, upright this time: the file is replaced; the old photo is gone
    // at once and reads as gone, not dangling.
    engine::Ref<engine::Texture2D> old = ArCameraHelper::screenShot;
    ArCameraHelper::TakePhoto([&](engine::Sprite* s) { got.push_back(s); }, "ar_shot", true);
    // No frame has run yet, so the old texture is released by the call itself and not when the new
    // photo arrives. The sprite in got[0] must not be drawn after this.
    EXPECT_FALSE(old);
    Frames(1);
    ASSERT_EQ(got.size(), 2u);
    std::ifstream again(file, std::ios::binary);
    std::vector<uint8_t> bytes2((std::istreambuf_iterator<char>(again)), {});
    ASSERT_TRUE(decoded.LoadImage(bytes2));
    // A width of 2400 proves two things at once: the file holds the new picture, and upright skips
    // the turn.
    EXPECT_EQ(decoded.width(), 2400);

    // The album save takes the last photo for an empty path.
    phone->java->AnswerUnknownWithDefaults(true);
    ArCameraHelper::SaveImageToAlbum("", false);
    EXPECT_TRUE(log.Contains("ServerImgPhoto:" + file.string()));
}

TEST_F(ArPlacementTest, PictureNamesThatLeaveTheCacheFolderAreRefused) {
    // The names stand for a parent folder, a subfolder, no name, and a drive path. The last must
    // be refused on every system, including those where a colon and a backslash are ordinary
    // characters in a file name.
    for (const char* name : {"../escape", "a/b", "", "c:\\x"}) {
        log.Clear();
        bool called = false;
        ArCameraHelper::TakePhoto([&](engine::Sprite*) { called = true; }, name, true);
        // A photo is taken once a frame is drawn, so without this frame the callback could not
        // have come in any case and the check would prove nothing.
        Frames(1);
        EXPECT_FALSE(called) << name;
        EXPECT_TRUE(log.Contains("TakePhoto: refused picture name")) << name;
    }
    // ImageBuffer/../escape.png would come out directly below the root, which is where this looks.
    EXPECT_FALSE(fs::exists(root / "escape.png"));
    // Before any photo an empty path is the empty last path, answered as the plug-in does.
    EXPECT_FALSE(ArCameraHelper::SaveImageToAlbum("", false));
}

TEST_F(ArPlacementTest, AWriteFailureEndsThePhotoWithoutTheCallback) {
    fs::create_directories(root);
    // A plain file at the folder's path blocks the write even when the tests run as root, which
    // permission bits would not. The temporary stream closes at the end of the statement, so the
    // file is there before the photo.
    std::ofstream(root / "ImageBuffer") << "a file where the folder should be";
    bool called = false;
    ArCameraHelper::TakePhoto([&](engine::Sprite*) { called = true; }, "shot", true);
    Frames(1);
    EXPECT_FALSE(called);
    EXPECT_TRUE(log.Contains("TakePhoto: cannot write"));
    // The path is set after a successful write, so an album save with an empty path can't pick up
    // a photo that was not stored.
    EXPECT_TRUE(ArCameraHelper::photo_path.empty());
}

}  // namespace
}  // namespace corva::testing
