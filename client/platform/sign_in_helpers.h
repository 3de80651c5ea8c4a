#pragma once
// Sign-in bridges to the maker's Java classes. Both components sit on the receiver object
// "_PluginsMsgReceiver", whose name the Java side addresses its answers to; the answer
// messages "OnSuccessCallback" and "OnFailedCallback" reach both. Each calls its stored
// callback, which stays for later answers, unless the other provider made the latest
// request and has a callback for the answer: then the answer is that provider's alone.

#include <functional>
#include <string>
#include <string_view>

#include "engine/scene/component.h"
#include "engine/scene/object.h"

namespace lua {
class Module;
}

namespace corva {

inline constexpr std::string_view kPluginsMsgReceiver = "_PluginsMsgReceiver";

// What the two sign-in components share.
class SignInReceiver : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "SignInReceiver";
    std::string_view TypeName() const override { return kTypeName; }

    using Callback = std::function<void(std::string)>;
    Callback onLoginSuccessed;
    Callback onLoginFailed;

    template <class D>
    static void Describe(D& d) {
        d.template Base<engine::Component>();
        d.ScriptField("onLoginSuccessed", &SignInReceiver::onLoginSuccessed);
        d.ScriptField("onLoginFailed", &SignInReceiver::onLoginFailed);
    }
    static void Bind(lua::Module& m);

    void OnSuccessCallback(const std::string& payload);
    void OnFailedCallback(const std::string& payload);
    bool signInPending() const;

  protected:
    SignInReceiver();
    // Stores the request's callbacks and makes this provider the latest asked.
    void _BeginSignIn(Callback success, Callback failed);
    // "Instance" of the Java class, then the method on it; both handles released after.
    static void _CallJava(std::string_view javaClass, std::string_view method,
                          const std::string* arg);

  private:
    void _Answer(bool success, const std::string& payload);
    static inline engine::Ref<SignInReceiver> sLatest;
};

class GoogleSignInHelper final : public SignInReceiver {
  public:
    static inline const std::string kJavaClass = "com.quillbay.sdk.GoogleSignInHelper";
    static inline engine::Ref<GoogleSignInHelper> instance;

    static constexpr std::string_view kTypeName = "GoogleSignInHelper";
    std::string_view TypeName() const override { return kTypeName; }

    GoogleSignInHelper();
    static GoogleSignInHelper* GetInstance() { return instance.get(); }
    void Awake() override { instance = this; }
    void Start() override { SetCorvaObject(); }

    void SetCorvaObject();
    void SetClientId(const std::string& cliendId);
    void SignIn(Callback loginSuccess, Callback loginFailed);
    void SwitchPlayer(Callback loginSuccess, Callback loginFailed);
    void SignInNew(Callback loginSuccess, Callback loginFailed);
    void SwitchPlayerNew(Callback loginSuccess, Callback loginFailed);
    // The store-review answers, republished as the device event "OnShowEvaluation".
    void OnShowEvaluationSuccess(const std::string& text);
    void OnShowEvaluationFailed(const std::string& text);

    template <class D>
    static void Describe(D& d) {
        using G = GoogleSignInHelper;
        d.template Base<SignInReceiver>();
        d.Static("GetInstance", &G::GetInstance);
        d.Method("SetClientId", &G::SetClientId);
        d.Method("SignIn", &G::SignIn);
        d.Method("SwitchPlayer", &G::SwitchPlayer);
        d.Method("SignInNew", &G::SignInNew);
        d.Method("SwitchPlayerNew", &G::SwitchPlayerNew);
    }
    static void Bind(lua::Module& m);
};

class WechatHelper final : public SignInReceiver {
  public:
    static inline const std::string kJavaClass = "com.quillbay.sdk.WechatManager";
    static inline engine::Ref<WechatHelper> instance;

    static constexpr std::string_view kTypeName = "WechatHelper";
    std::string_view TypeName() const override { return kTypeName; }

    WechatHelper() = default;
    static WechatHelper* GetInstance() { return instance.get(); }
    void Awake() override { instance = this; }

    void InitWxApi(const std::string& appId);
    void Login(Callback loginSuccess, Callback loginFailed);

    template <class D>
    static void Describe(D& d) {
        d.template Base<SignInReceiver>();
        d.Static("GetInstance", &WechatHelper::GetInstance);
        d.Method("InitWxApi", &WechatHelper::InitWxApi);
        d.Method("Login", &WechatHelper::Login);
    }
    static void Bind(lua::Module& m);

  private:
    void SetCorvaObject();
};

}  // namespace corva
