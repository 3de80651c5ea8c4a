/*
 * Runs sign-in requests through Java singletons and hands the answers, which arrive later as named
 * messages, to the stored callbacks. A request first goes through _BeginSignIn, which keeps the
 * callbacks and marks the component in the shared sLatest, then through _CallJava; the answer
 * message ends in _Answer, which uses sLatest to decide whose callback runs. The Java side must
 * know the receiver object's name before it can answer, so SetCorvaObject has to come before a
 * request.
 */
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

// Tells whether this component made the latest request. An answer does not change that; only
// another component's request does.
bool SignInReceiver::signInPending() const {
    return sLatest.get() == this;
}

// A second request on the same component replaces the callbacks of the first, which then no longer
// run even if its answer is still to come.
void SignInReceiver::_BeginSignIn(Callback success, Callback failed) {
    onLoginSuccessed = std::move(success);
    onLoginFailed = std::move(failed);
    sLatest = this;
}

void SignInReceiver::OnSuccessCallback(const std::string& payload) {
    _Answer(true, payload);
}
void SignInReceiver::OnFailedCallback(const std::string& payload) {
    _Answer(false, payload);
}

void SignInReceiver::_Answer(bool success, const std::string& payload) {
    Callback cb = success ? onLoginSuccessed : onLoginFailed;  // it may replace itself
    // Without a callback for this outcome the answer is dropped here.
    if (!cb) return;
    // Both providers hear every answer; while the other provider's request is the latest
    // and it can take this answer, the answer is its own (no WeChat code to Google).
    if (SignInReceiver* latest = sLatest.get();
        latest && latest != this && (success ? latest->onLoginSuccessed : latest->onLoginFailed))
        return;
    // Example: Google asks, then WeChat asks with both callbacks, and a success arrives. Google's
    // component sees WeChat as the latest and returns above; WeChat's finds itself the latest and
    // gets here. Had WeChat given no success callback, Google's stored one would run instead.
    cb(payload);
}

void SignInReceiver::_CallJava(std::string_view javaClass, std::string_view method,
                               const std::string* arg) {
    JavaRef cls = JavaRef::Class(javaClass);
    JavaRef single(engine::device::CallStatic<JObject>(cls.get(), "Instance"));
    std::vector<engine::device::JValue> args;
    // A null arg calls the Java method without parameters, whereas a pointer to an empty string
    // still passes one argument.
    if (arg) args.emplace_back(*arg);
    engine::device::CallObject<void>(single.get(), method, std::move(args));
}

// ---- Google ----

GoogleSignInHelper::GoogleSignInHelper() {
    // The base constructor has already registered the two sign-in answers; these two are added for
    // Google alone.
    RegisterMessage("OnShowEvaluationSuccess",
                    [this](const std::string& s) { OnShowEvaluationSuccess(s); });
    RegisterMessage("OnShowEvaluationFailed",
                    [this](const std::string& s) { OnShowEvaluationFailed(s); });
}

// Start calls this once, so a later renaming of the object reaches Java only if it is called
// again. Without a game object the name sent is empty.
void GoogleSignInHelper::SetCorvaObject() {
    const std::string name = gameObject() ? gameObject()->name() : std::string();
    _CallJava(kJavaClass, "SetCorvaObject", &name);
}

void GoogleSignInHelper::SetClientId(const std::string& cliendId) {
    _CallJava(kJavaClass, "SetClientId", &cliendId);
}

// The callbacks are stored before Java is called, so even an answer that arrives during the call
// finds them. The three requests below keep the same order and differ only in the Java method.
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

// Success and failure share one event name; the flag in the middle tells them apart.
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

// The receiver's name goes first so that it is known before the API starts. This component has no
// Start of its own to send it, so InitWxApi must run before Login.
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
