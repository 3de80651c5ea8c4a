/*
 * Declares components that the engine runs through their protected overrides, while other code
 * steers them through public fields and the names listed in Describe. The follow camera is the one
 * with a call order: its target, curCamera and lookTarget must be set before StartFollow, and
 * SwitchCameraOffset then toggles between its presets. It hands its results to the body and aim
 * through their public offset fields, which those two read each frame. The fog and sun components
 * need no call, only their fields.
 */
#pragma once
// The runner's view: the follow camera that drives a virtual camera through a look target kept
// on the ground near the character (two offset presets with a yaw each, a lateral lead, and
// "StoneAlpha" scenery faded near it in the second preset); the two stages of the virtual
// camera it writes (the body keeps the follow offset, the aim the tracked-object offset); the
// fog override; and the sun glare. Main thread only.

#include <string_view>
#include <unordered_map>
#include <vector>

#include "client/combat/skill_markers.h"
#include "client/minigames/runner_agent.h"
#include "engine/math/color.h"
#include "engine/math/vector.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/lighting.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"

namespace corva {

// The virtual camera's body: keeps the camera at the followed object plus followOffset.
class VirtualCameraBody : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "VirtualCameraBody";
    std::string_view TypeName() const override { return kTypeName; }
    // Added in world axes and not turned with the followed object, so the default keeps the camera
    // 10 units toward negative z whichever way that object faces.
    engine::Vector3 followOffset{0, 0, -10};
    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
        d.Field("followOffset", &VirtualCameraBody::followOffset);
    }

  protected:
    void LateUpdate() override;
};

// The virtual camera's aim: turns the camera to the looked-at object plus trackedObjectOffset.
class VirtualCameraAim : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "VirtualCameraAim";
    std::string_view TypeName() const override { return kTypeName; }
    // Shifts only the point looked at. The camera's position comes from the body, so changing this
    // turns the view without moving it.
    engine::Vector3 trackedObjectOffset;
    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
        d.Field("trackedObjectOffset", &VirtualCameraAim::trackedObjectOffset);
    }

  protected:
    void LateUpdate() override;
};

// Steers the camera indirectly: it never sets the camera's own transform, but moves lookTarget and
// writes offsets for the body and aim to use. It does nothing in LateUpdate until StartFollow has
// succeeded.
class ParkourGameCameraFollow : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "ParkourGameCameraFollow";
    std::string_view TypeName() const override { return kTypeName; }

    engine::Ref<engine::Transform> target;
    engine::Ref<engine::Camera> curCamera;
    engine::Ref<engine::Transform> lookTarget;
    // The direction of the track. Its length does not matter, since it is normalized before use,
    // but it must not be zero or vertical, or the sideways axis vanishes.
    engine::Vector3 expectForward = engine::Vector3::forward();
    // Limits only how fast the look target slides back to the character's line once the lead ends;
    // following along the track is immediate.
    float targetMaxSpeed = 4;
    float maxXOffset = 2;
    // The lead as a signed share of maxXOffset, where the sign picks the side. A product of 0.1 or
    // less counts as no lead: with maxXOffset 2, a value of 0.04 gives 0.08 and lets the look
    // target return.
    float xOffset = 0;
    float maxAngleOffset = 10;
    // This speed applies while turning to a yaw other than zero, and angleOffsetBackSpeed while
    // turning to the plain track direction. Both are multiplied by the frame time, so 10 allows a
    // step of 0.2 in a frame of 0.02 s.
    float angleOffsetSpeed = 10;
    float angleOffsetBackSpeed = 10;
    // The first preset, filled by StartFollow from the body and aim.
    engine::Vector3 followOffset, trackedOffset;
    float lookTargetEurle = 0;
    // The second preset. StartFollow does not touch it, so its values have to come from whoever
    // sets up the component.
    engine::Vector3 followOffset2, trackedOffset2;
    float lookTargetEurle2 = 0;
    float cameraTransition = 1;
    // Seconds of the blend still to run; 0 means that no blend is under way.
    float curCameraTransition = 0;
    // Holds 0 for the first preset or 1 for the second. During a blend it already names the preset
    // being approached.
    int followOffsetIndex = 0;
    float angleOffsetDir = 0;
    // Set by StartFollow and not cleared by this class, so later frames keep following as long as
    // the references hold.
    bool isStart = false;
    // Tested before each write, so losing the body or the aim stops that offset's updates without
    // stopping the rest of the follow.
    engine::Ref<VirtualCameraBody> transposer;
    engine::Ref<VirtualCameraAim> composer;

    void StartFollow();
    void SwitchCameraOffset();
    int GetCameraFollowOffsetIndex() const { return followOffsetIndex; }
    void SetAngleOffsetDir(float d) {
        if (d != angleOffsetDir) angleOffsetDir = d;
    }
    // The faded scenery, by instance id.
    const std::unordered_map<int, engine::Ref<engine::Transform>>& stones() const {
        return stones_;
    }

    template <class D>
    static void Describe(D& d) {
        using C = ParkourGameCameraFollow;
        d.template Base<engine::Component>();
        runner::RefProperty(d, "target", &C::target);
        runner::RefProperty(d, "curCamera", &C::curCamera);
        runner::RefProperty(d, "lookTarget", &C::lookTarget);
        d.Field("expectForward", &C::expectForward);
        d.Field("targetMaxSpeed", &C::targetMaxSpeed);
        d.Field("maxXOffset", &C::maxXOffset);
        d.Field("xOffset", &C::xOffset);
        d.Field("maxAngleOffset", &C::maxAngleOffset);
        d.Field("angleOffsetSpeed", &C::angleOffsetSpeed);
        d.Field("angleOffsetBackSpeed", &C::angleOffsetBackSpeed);
        d.Stored(
            "followOffset", [](const C& c) { return c.followOffset; },
            [](C& c, engine::Vector3 v) { c.followOffset = v; });
        d.Stored(
            "trackedOffset", [](const C& c) { return c.trackedOffset; },
            [](C& c, engine::Vector3 v) { c.trackedOffset = v; });
        d.Field("lookTargetEurle", &C::lookTargetEurle);
        d.Field("followOffset2", &C::followOffset2);
        d.Field("trackedOffset2", &C::trackedOffset2);
        d.Field("lookTargetEurle2", &C::lookTargetEurle2);
        d.Field("cameraTransition", &C::cameraTransition);
        // The blend timer, the preset index and the started flag are not described above; of
        // these, only the index can be read by name, through its getter.
        d.Method("StartFollow", &C::StartFollow);
        d.Method("SwitchCameraOffset", &C::SwitchCameraOffset);
        d.Method("GetCameraFollowOffsetIndex", &C::GetCameraFollowOffsetIndex);
        d.Method("SetAngleOffsetDir", &C::SetAngleOffsetDir);
    }

  protected:
    void Update() override;
    void LateUpdate() override;

  private:
    // Filled while the second preset is active and emptied by Update after the first one returns,
    // when the materials are put back. The references are checked there because a stone can go
    // away sooner.
    std::unordered_map<int, engine::Ref<engine::Transform>> stones_;
    // A member, so that the cast in Update can reuse the same storage from frame to frame.
    std::vector<engine::RaycastHit> hits_;
};

// Overrides the scene's fog while it exists.
class ParkourGameFogController : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "ParkourGameFogController";
    std::string_view TypeName() const override { return kTypeName; }
    bool open = true;
    engine::FogMode fogMode = engine::FogMode::Linear;
    engine::Color fogColor{1, 1, 1, 1};
    float fogDensity = 0.04f;
    float startDistance = 5;
    float endDistance = 20;
    // The scene's settings as Start found them, held for OnDestroy. They are kept out of Describe,
    // unlike the settings to apply.
    bool oldOpen = false;
    engine::FogMode oldMode = engine::FogMode::Linear;
    engine::Color oldFogColor;
    float oldFogDensity = 0, oldStartDistance = 0, oldEndDistance = 0;
    template <class D>
    static void Describe(D& d) {
        using C = ParkourGameFogController;
        d.template Base<engine::Component>();
        d.Field("open", &C::open);
        d.Field("fogMode", &C::fogMode);
        d.Field("fogColor", &C::fogColor);
        d.Field("fogDensity", &C::fogDensity);
        d.Field("startDistance", &C::startDistance);
        d.Field("endDistance", &C::endDistance);
    }

  protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override;

  private:
    void Apply() const;
    // Tells real saved values from the defaults above, which would otherwise overwrite the scene's
    // fog if the controller went away before Start.
    bool saved_ = false;
};

// A lens glare toward the sun, brighter the nearer the sun stands to the middle of the view.
class ParkourGameSunEffect : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "ParkourGameSunEffect";
    std::string_view TypeName() const override { return kTypeName; }
    engine::Ref<engine::Transform> sunTrf;
    engine::Ref<engine::Camera> mainCamera;
    engine::Ref<engine::Transform> effectParticle;
    // The factor scales the rise above intensityMin and is not clamped: with the range 0 to 1, a
    // factor of 2 aims for 2 when the sun is centred.
    float intensityMin = 0, intensityMax = 1, factor = 1;
    // Only half the difference of the two offsets is used, as the distance from the view's centre
    // at which the glare fades to the minimum: (1.3 + 0.3) / 2 = 0.8.
    float maxViewOffset = 1.3f, minViewOffset = -0.3f, followStrength = 1;
    // Taken from the scene on the first update while it is still zero. Setting it back to zero
    // makes the next update measure it again.
    engine::Vector3 sunOffset;
    // The smoothed brightness carried between frames. It starts at 0, so the glare fades in when
    // the sun is first seen.
    float lastIntensity = 0;
    template <class D>
    static void Describe(D& d) {
        using C = ParkourGameSunEffect;
        d.template Base<engine::Component>();
        runner::RefProperty(d, "sunTrf", &C::sunTrf);
        runner::RefProperty(d, "mainCamera", &C::mainCamera);
        runner::RefProperty(d, "effectParticle", &C::effectParticle);
        d.Field("intensityMin", &C::intensityMin);
        d.Field("intensityMax", &C::intensityMax);
        d.Field("factor", &C::factor);
        d.Field("maxViewOffset", &C::maxViewOffset);
        d.Field("minViewOffset", &C::minViewOffset);
        d.Field("followStrength", &C::followStrength);
    }

  protected:
    void Update() override;
};

}  // namespace corva
