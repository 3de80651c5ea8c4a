#pragma once
// The one road to the app's native SDK: a method name and one text argument (as a rule the
// scripts' JSON; some calls send a null or empty text), answers of the asked kind returned
// at once. The variant is chosen by platform; the native side's own later messages come
// back through SDKListener. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "client/core/service_slot.h"
#include "engine/device/java_bridge.h"

namespace lua {
class Module;
}

namespace corva {

using engine::device::JString;

class SDKInterface {
  public:
    virtual ~SDKInterface() = default;

    // The shared bridge: Android, iPhone or the other variant by the running platform,
    // created on first use and kept.
    static SDKInterface* GetInstance();
    // Drops the shared bridge (and its cached activity), so the next GetInstance chooses
    // again; for tests and platform switches.
    static void Reset();
    // Whether no shared bridge exists yet.
    bool Running() const;

    static inline std::string packageName;
    int newFeature = 1;

    // 1. Send without an answer.
    virtual void SDKCall(std::string_view funcName, const JString& json);
    // 2 and 3. Ask with no argument / one text argument for an answer of the given kind.
    virtual engine::device::JValue SDKAsk(std::string_view funcName, engine::device::JType answer);
    virtual engine::device::JValue SDKAsk(std::string_view funcName, const JString& json,
                                          engine::device::JType answer);
    // T: bool, int32_t, int64_t, float or JString.
    template <class T>
    T SDKCallT(std::string_view funcName) {
        return engine::device::JavaAnswer<T>(SDKAsk(funcName, engine::device::JTypeOf<T>()));
    }
    template <class T>
    T SDKCallT(std::string_view funcName, const JString& json) {
        return engine::device::JavaAnswer<T>(SDKAsk(funcName, json, engine::device::JTypeOf<T>()));
    }

    virtual void Init();
    virtual void Login(const JString& jsonStr);
    virtual void Logout(const JString& jsonStr);
    virtual bool IsInitSuccess();
    virtual bool Exit(bool force);
    virtual void CreateRole(const JString& jsonStr);
    virtual void Report(const JString& jsonStr);
    virtual void EnterGame(const JString& jsonStr);
    virtual std::string GetChannelInfo();
    virtual void OpenHelp();
    virtual void SwitchAccount(const JString& jsonStr);
    virtual void OnFbInit(const JString& jsonStr);
    virtual void SendGameEvent(const JString& jsonStr);
    virtual void SetIsDebug(const JString& jsonStr);
    virtual JString GetSDKInfo(const JString& jsonStr);
    virtual JString GetIMEI(const JString& jsonStr);
    // The vendor's permission class.
    virtual std::string GetMantrel(std::string_view funcName, const JString& json);
    virtual int64_t GetDiskFreeSpace(const JString& path);

    bool SDKCall_Bool(std::string_view funcName, const JString& json);
    float SDKCall_Float(std::string_view funcName, const JString& json);
    int32_t SDKCall_Int(std::string_view funcName, const JString& json);
    JString SDKCall_String(std::string_view funcName, const JString& json);

    // Starts the social SDK; cb("success") or cb("failed") runs on the main thread in the
    // late step.
    static void InitFBSDK(std::function<void(std::string)> cb);
    // {"permission":"<name>"} to the permission class; "0" means not granted.
    std::string GetPermission(std::string_view permission);
    // The folder of the expansion file; null where there is no native side.
    JString GetObbPath();

    static void Bind(lua::Module& m);

  protected:
    SDKInterface() = default;

  private:
    static inline ServiceSlot<SDKInterface> instance;
};

// Android: every call goes to the current activity's method of that name.
class SDKInterfaceAndriod final : public SDKInterface {
  public:
    SDKInterfaceAndriod() = default;
    ~SDKInterfaceAndriod() override;
    void SDKCall(std::string_view funcName, const JString& json) override;
    engine::device::JValue SDKAsk(std::string_view funcName, engine::device::JType answer) override;
    engine::device::JValue SDKAsk(std::string_view funcName, const JString& json,
                                  engine::device::JType answer) override;
    void Init() override;
    std::string GetMantrel(std::string_view funcName, const JString& json) override;
    int64_t GetDiskFreeSpace(const JString& path) override;

  private:
    // The current activity, read once and kept; empty while there is none.
    engine::device::JObject GetActitivity();
    engine::device::JObject _activity;
};

// iOS: the native plug-in is not part of this build; calls are logged.
class SDKInterfaceIOS final : public SDKInterface {
  public:
    SDKInterfaceIOS() = default;
    void SDKCall(std::string_view funcName, const JString& json) override;
    engine::device::JValue SDKAsk(std::string_view funcName, const JString& json,
                                  engine::device::JType answer) override;
    void Init() override;
};

// Editor, desktop and every other platform: no native side.
class SDKInterfacePC final : public SDKInterface {
  public:
    SDKInterfacePC() = default;
    engine::device::JValue SDKAsk(std::string_view funcName, const JString& json,
                                  engine::device::JType answer) override;
};

// One static call into a named Android class; the class handle is released afterwards,
// also when the call fails (the failure then goes on to the caller).
class AndroidBehaviour {
  public:
    virtual ~AndroidBehaviour() = default;
    static AndroidBehaviour& instance();

    void CallStatic(std::string_view javaClassName, std::string_view methodName,
                    std::vector<engine::device::JValue> args);
    template <class T>
    T CallStaticT(std::string_view javaClassName, std::string_view methodName,
                  std::vector<engine::device::JValue> args) {
        engine::device::JavaRef cls = engine::device::JavaRef::Class(javaClassName);
        return engine::device::CallStatic<T>(cls.get(), methodName, std::move(args));
    }
    template <class T>
    T GetStatic(std::string_view javaClassName, std::string_view fieldName) {
        engine::device::JavaRef cls = engine::device::JavaRef::Class(javaClassName);
        return engine::device::JavaAnswer<T>(engine::device::JavaBridge::Get().GetStatic(
            cls.get(), fieldName, engine::device::JTypeOf<T>()));
    }
};

// The maker's tools class.
class AndroidSanalyze : public AndroidBehaviour {
  public:
    static inline const std::string javaClassName = "com.quillbay.sdk.CorvaPrivateTools";
    static std::string GetDeviceInfoByKey(std::string_view key);
    static bool ServerImgPhoto(std::string_view path);
    static int32_t GetNotchWidth();
};

struct IosSanalyze {
    static std::string GetDeviceInfoByKey(std::string_view key) { return {}; }
    static bool checkNotch() { return false; }
    static int getNotchHeight() { return 44; }
};

}  // namespace corva
