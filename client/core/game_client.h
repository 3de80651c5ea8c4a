#pragma once
// The facade through which the core reaches the running client without naming its
// component class. The entry component implements both interfaces and installs itself.

#include <any>
#include <string>
#include <string_view>

#include "engine/scene/game_object.h"
#include "engine/scene/routine.h"

namespace corva {

class IGameClient {
  public:
    virtual ~IGameClient() = default;
    virtual float FPS() const = 0;
    virtual void SetFPS(float v) = 0;
    virtual float LowFPS() const = 0;
    virtual void SetLowFPS(float v) = 0;
    virtual float RealTimeFrame() const = 0;
    virtual void SetRealTimeFrame(float v) = 0;
    virtual float DeviceScreenW() const = 0;
    virtual void SetDeviceScreenW(float v) = 0;
    virtual float DeviceScreenH() const = 0;
    virtual void SetDeviceScreenH(float v) = 0;
    virtual engine::GameObject* clientObject() const = 0;
    virtual void QuitGame() = 0;
    virtual engine::RoutineHandle StartRoutine(engine::Routine routine) = 0;
    virtual engine::RoutineHandle StartRoutine(std::string_view methodName) = 0;
    virtual engine::RoutineHandle StartRoutine(std::string_view methodName, std::any value) = 0;
    virtual engine::RoutineHandle StartRoutineAuto(engine::Routine routine) = 0;
    virtual void StopRoutine(engine::RoutineHandle handle) = 0;
    virtual void StopRoutine(std::string_view methodName) = 0;
    virtual void StopRoutine(const engine::Routine& routine) = 0;
};

class IGameSetting {
  public:
    virtual ~IGameSetting() = default;
    virtual bool SkipTutorial() const = 0;
    virtual void SetSkipTutorial(bool v) = 0;
    virtual bool CloseTutorial() const = 0;
    virtual void SetCloseTutorial(bool v) = 0;
    virtual bool DisableInllegalWordsCheck() const = 0;
    virtual void SetDisableInllegalWordsCheck(bool v) = 0;
    virtual bool DynamicSortOrder() const = 0;
    virtual void SetDynamicSortOrder(bool v) = 0;
    virtual bool UseReleaseResource() const = 0;
    virtual void SetUseReleaseResource(bool v) = 0;
};

class GameClient {
  public:
    // Replaces any earlier client. When the client is an engine object, the facade follows
    // its life: once it is destroyed Get() answers null, never a dangling pointer.
    static void Set(IGameClient* client);
    static IGameClient* Get();
    static IGameSetting* Setting();  // the installed client as settings, or null

  private:
    static inline IGameClient* _client = nullptr;
    static inline engine::Ref<engine::Object> sOwner;
    static inline bool sTracked = false;
};

}  // namespace corva
