#pragma once
// The art-test capture: placed in a test scene, it captures the screen four ways on the keys
// Q, W, E and R (on release, tested once a frame in that order) into new files under the
// project data folder's "ArtTest/Capture". Not part of the game's screens; not visible to the
// scripts. Main thread.

#include <string>
#include <string_view>

#include "engine/render/camera.h"
#include "engine/scene/component.h"
#include "engine/scene/game_object.h"

namespace corva {

class ScreenShotTest : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "ScreenShotTest";
    std::string_view TypeName() const override { return kTypeName; }
    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
        d.Stored("renderCamera", &ScreenShotTest::renderCamera);
        d.Stored("renderCamera2", &ScreenShotTest::renderCamera2);
        d.Stored("renderCamera3", &ScreenShotTest::renderCamera3);
        d.Stored("uiCanvas", &ScreenShotTest::uiCanvas);
    }

    // The camera capture's cameras: the first is required for R.
    engine::Ref<engine::Camera> renderCamera;
    engine::Ref<engine::Camera> renderCamera2;
    engine::Ref<engine::Camera> renderCamera3;
    engine::Ref<engine::GameObject> uiCanvas;  // not used by the captures

    // Q: the engine's screenshot file; W: the screen routine; E: the area (0, 0, 1920, 1080)
    // of the screen; R: the camera capture of that area.
    void Update() override;
    // The area (0, 0, w, h) of the screen; with w or h zero, the whole screen as on W.
    void Capture(int w, int h);

    // The data folder + "/ArtTest/Capture/Capture_" + a number from 0 to 9999 + ".png": the
    // folder is made, and a number whose file exists or was handed out before is drawn again
    // while a free one is left.
    static std::string GetFilePath();
    // Forgets the names handed out (tests).
    static void Reset();
};

}  // namespace corva
