#pragma once
// A client that is only a record of settings, for code that reads the installed client's
// facade (release resources, sort order, screen size) without running the entry component.

#include "client/core/game_client.h"
#include "engine/scene/component.h"

namespace corva::testing {

// Implements both the client and the settings interface on one object, so code reading either sees
// the same fields.
class FakeGameClient : public IGameClient, public IGameSetting {
  public:
    float FPS() const override { return fps; }
    void SetFPS(float v) override { fps = v; }
    float LowFPS() const override { return lowFps; }
    void SetLowFPS(float v) override { lowFps = v; }
    // Real frame time is not recorded: the setter drops its value and the getter stays at 0.
    float RealTimeFrame() const override { return 0; }
    void SetRealTimeFrame(float) override {}
    float DeviceScreenW() const override { return screenW; }
    void SetDeviceScreenW(float v) override { screenW = v; }
    float DeviceScreenH() const override { return screenH; }
    void SetDeviceScreenH(float v) override { screenH = v; }
    // There is no scene object behind this client, so callers must cope with null.
    engine::GameObject* clientObject() const override { return nullptr; }
    void QuitGame() override {}
    // Routines passed to any of these overloads are dropped, and the caller gets a
    // default-constructed handle. Code that waits for a routine's effects needs
    // FakeClientComponent instead.
    engine::RoutineHandle StartRoutine(engine::Routine) override { return {}; }
    engine::RoutineHandle StartRoutine(std::string_view) override { return {}; }
    engine::RoutineHandle StartRoutine(std::string_view, std::any) override { return {}; }
    engine::RoutineHandle StartRoutineAuto(engine::Routine) override { return {}; }
    void StopRoutine(engine::RoutineHandle) override {}
    void StopRoutine(std::string_view) override {}
    void StopRoutine(const engine::Routine&) override {}

    bool SkipTutorial() const override { return skipTutorial; }
    void SetSkipTutorial(bool v) override { skipTutorial = v; }
    bool CloseTutorial() const override { return closeTutorial; }
    void SetCloseTutorial(bool v) override { closeTutorial = v; }
    bool DisableInllegalWordsCheck() const override { return disableIllegalWords; }
    void SetDisableInllegalWordsCheck(bool v) override { disableIllegalWords = v; }
    bool DynamicSortOrder() const override { return dynamicSortOrder; }
    void SetDynamicSortOrder(bool v) override { dynamicSortOrder = v; }
    bool UseReleaseResource() const override { return release; }
    void SetUseReleaseResource(bool v) override { release = v; }

    // Everything starts at zero or false, including the screen size, so a test that divides by the
    // width or height must set them first.
    float fps = 0;
    bool skipTutorial = false;
    bool closeTutorial = false;
    bool disableIllegalWords = false;
    float lowFps = 0;
    float screenW = 0;
    float screenH = 0;
    bool release = false;
    bool dynamicSortOrder = false;
};

// A client that is a component of the scene: routines run on it, quits are counted. A
// 1280x720 screen at 60 frames a second.
class FakeClientComponent : public engine::Component, public IGameClient {
  public:
    float FPS() const override { return 60; }
    // Setters here discard their argument, so the values stay fixed even when the code under test
    // tries to change them.
    void SetFPS(float) override {}
    float LowFPS() const override { return 30; }
    void SetLowFPS(float) override {}
    float RealTimeFrame() const override { return 0; }
    void SetRealTimeFrame(float) override {}
    float DeviceScreenW() const override { return 1280; }
    void SetDeviceScreenW(float) override {}
    float DeviceScreenH() const override { return 720; }
    void SetDeviceScreenH(float) override {}
    engine::GameObject* clientObject() const override { return gameObject(); }
    void QuitGame() override { ++quits; }
    engine::RoutineHandle StartRoutine(engine::Routine routine) override {
        // The Component qualifier is essential: an unqualified call would pick this override again
        // and recurse without end. The same holds for the other forwarding methods below.
        return Component::StartRoutine(std::move(routine));
    }
    engine::RoutineHandle StartRoutine(std::string_view m) override {
        return Component::StartRoutine(m);
    }
    engine::RoutineHandle StartRoutine(std::string_view m, std::any v) override {
        return Component::StartRoutine(m, std::move(v));
    }
    engine::RoutineHandle StartRoutineAuto(engine::Routine routine) override {
        // Takes the same path as plain StartRoutine, so a routine started either way behaves alike
        // in tests.
        return Component::StartRoutine(std::move(routine));
    }
    void StopRoutine(engine::RoutineHandle h) override { Component::StopRoutine(h); }
    void StopRoutine(std::string_view m) override { Component::StopRoutine(m); }
    void StopRoutine(const engine::Routine& r) override { Component::StopRoutine(r); }

    // Quitting only raises this count, so a test can check both that a quit was requested and how
    // often.
    int quits = 0;
};

}  // namespace corva::testing
