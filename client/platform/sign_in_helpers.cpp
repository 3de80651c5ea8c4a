#include "client/platform/sign_in_helpers.h"

#include "client/platform/platform_events.h"
#include "engine/core/log.h"
#include "engine/device/java_bridge.h"
#include "engine/scene/game_object.h"
#include "lua/describe.h"

namespace corva {

using engine::device::JavaRef;
using engine::device::JObject;

SignInReceiver::SignInReceiver() {
    RegisterMessage("OnSuccessCallback", [this](const std::string& s) { OnSuccessCallback(s); });
    RegisterMessage("OnFailedCallback", [this](const std::string& s) { OnFailedCallback(s); });
}

bool SignInReceiver::signInPending() const {
    return sPending.get() == this;
}

void SignInReceiver::_BeginSignIn(Callback success, Callback failed) {
    if (SignInReceiver* other = sPending.get(); other && other != this) {
        engine::Log::Warning(
            "a sign-in of another provider was still waiting; its answer is dropped");
        other->onLoginSuccessed = nullptr;
        other->onLoginFailed = nullptr;
    }
    onLoginSuccessed = std::move(success);
    onLoginFailed = std::move(failed);
    sPending = this;
}

void SignInReceiver::OnSuccessCallback(const std::string& payload) {
    _Answer(true, payload);
}
void SignInReceiver::OnFailedCallback(const std::string& payload) {
    _Answer(false, payload);
}

void SignInReceiver::_Answer(bool success, const std::string& payload) {
    if (!signInPending()) return;
    // One answer per request: the callbacks are taken before they run.
    Callback ok = std::move(onLoginSuccessed);
    Callback fail = std::move(onLoginFailed);
    onLoginSuccessed = nullptr;
    onLoginFailed = nullptr;
    sPending = nullptr;
    const Callback& cb = success ? ok : fail;
    if (cb) cb(payload);
}

void SignInReceiver::_CallJava(std::string_view javaClass, std::string_view method,
                               const std::string* arg) {
    JavaRef cls = JavaRef::Class(javaClass);
    JavaRef single(engine::device::CallStatic<JObject>(cls.get(), "Instance"));
    std::vector<engine::device::JValue> args;
    if (arg) args.emplace_back(*arg);
    engine::device::CallObject<void>(single.get(), method, std::move(args));
}

// ---- Google ----

GoogleSignInHelper::GoogleSignInHelper() {
    RegisterMessage("OnShowEvaluationSuccess",
                    [this](const std::string& s) { OnShowEvaluationSuccess(s); });
    RegisterMessage("OnShowEvaluationFailed",
                    [this](const std::string& s) { OnShowEvaluationFailed(s); });
}

void GoogleSignInHelper::SetCorvaObject() {
    const std::string name = gameObject() ? gameObject()->name() : std::string();
    _CallJava(kJavaClass, "SetCorvaObject", &name);
}

void GoogleSignInHelper::SetClientId(const std::string& cliendId) {
    _CallJava(kJavaClass, "SetClientId", &cliendId);
}

void GoogleSignInHelper::SignIn(Callback loginSuccess, Callback loginFailed) {
    _BeginSignIn(std::move(loginSuccess), std::move(loginFailed));
    _CallJava(kJavaClass, "SignIn", nullptr);
}
void GoogleSignInHelper::SwitchPlayer(Callback loginSuccess, Callback loginFailed) {
    _BeginSignIn(std::move(loginSuccess), std::move(loginFailed));
    _CallJava(kJavaClass, "SwitchPlayer", nullptr);
}
void GoogleSignInHelper::SignInNew(Callback loginSuccess, Callback loginFailed) {
    _BeginSignIn(std::move(loginSuccess), std::move(loginFailed));
    _CallJava(kJavaClass, "SignInNew", nullptr);
}
void GoogleSignInHelper::SwitchPlayerNew(Callback loginSuccess, Callback loginFailed) {
    _BeginSignIn(std::move(loginSuccess), std::move(loginFailed));
    _CallJava(kJavaClass, "SwitchPlayerNew", nullptr);
}

void GoogleSignInHelper::OnShowEvaluationSuccess(const std::string& text) {
    PlatformEvents::PublishDeviceEvent({std::string("OnShowEvaluation"), true, text});
}
void GoogleSignInHelper::OnShowEvaluationFailed(const std::string& text) {
    PlatformEvents::PublishDeviceEvent({std::string("OnShowEvaluation"), false, text});
}

// ---- WeChat ----

void WechatHelper::SetCorvaObject() {
    const std::string name = gameObject() ? gameObject()->name() : std::string();
    _CallJava(kJavaClass, "SetCorvaObject", &name);
}

void WechatHelper::InitWxApi(const std::string& appId) {
    SetCorvaObject();
    _CallJava(kJavaClass, "InitWxApi", &appId);
}

void WechatHelper::Login(Callback loginSuccess, Callback loginFailed) {
    engine::Log::Info("WechatHelper-Login");
    _BeginSignIn(std::move(loginSuccess), std::move(loginFailed));
    _CallJava(kJavaClass, "Login", nullptr);
}

// ---- scripts ----

void SignInReceiver::Bind(lua::Module& m) {
    lua::BindType<SignInReceiver>(m);
}

void GoogleSignInHelper::Bind(lua::Module& m) {
    lua::BindType<GoogleSignInHelper>(m);
}

void WechatHelper::Bind(lua::Module& m) {
    lua::BindType<WechatHelper>(m);
}

}  // namespace corva
