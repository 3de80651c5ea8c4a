// The device facade's members that talk to outside services: push set-up and token, the
// IP look-ups and the European-region test, Google and social account binding.

#include <rapidjson/document.h>

#include <algorithm>
#include <array>
#include <cctype>

#include "client/core/main_thread_action_queue.h"
#include "client/platform/data_report_utils.h"
#include "client/platform/device.h"
#include "client/platform/platform_events.h"
#include "client/platform/platform_settings.h"
#include "engine/core/log.h"
#include "engine/device/attribution.h"
#include "engine/device/google_sign_in.h"
#include "engine/device/social.h"
#include "engine/web/web_request.h"

namespace corva::GameUtil {

using engine::device::DependencyStatus;
using engine::device::Task;
using engine::device::TaskStatus;

namespace {

// Upper-case codes that IsEU compares whole. The list is wider than the European Union: it also
// has CH, TR, RU and the code "EU" itself. The array size must follow the list, since an extra
// entry does not compile and a missing one leaves an empty view at the end.
constexpr std::array<std::string_view, 51> kEuropeanCodes = {
    "EU", "AL", "AD", "AT", "AZ", "BY", "BE", "BA", "BG", "HR", "CY", "CZ", "DK",
    "EE", "FI", "FR", "GE", "DE", "GR", "HU", "IS", "IE", "IT", "KZ", "XK", "LV",
    "LI", "LT", "LU", "MK", "MT", "MD", "MC", "ME", "NL", "NO", "PL", "PT", "RO",
    "RU", "SM", "RS", "SK", "SI", "ES", "SE", "CH", "TR", "UA", "GB", "VA"};

constexpr int kLookUpTimeoutS = 10;

// Logs a finished SDK request; answers whether it completed.
template <class T>
bool ReportOutcome(const Task<T>& task, std::string_view operation) {
    const std::string op(operation);
    switch (task.status()) {
        case TaskStatus::Canceled:
            engine::Log::Error(op + " canceled.");
            return false;
        case TaskStatus::Faulted:
            engine::Log::Error(op + " encounted an error.");
            // A failure of the SDK's own kind gets its code as a prefix, so code "X" with message
            // "m" is logged as "Error.X: m"; other failures log the message alone.
            for (const engine::device::TaskFailure& f : task.failures())
                engine::Log::Error((f.ownKind ? "Error." + f.code + ": " : std::string()) +
                                   f.message);
            return false;
        case TaskStatus::Completed:
            engine::Log::Info(op + " completed");
            return true;
        // A task that has not finished counts as not completed and logs nothing.
        default:
            return false;
    }
}

// Passes value to cb on the main thread. The lambda owns copies of both, so the caller's frame may
// be gone when it runs; an empty cb queues nothing.
void Queue(const std::function<void(std::string)>& cb, std::string value) {
    if (!cb) return;
    MainThreadActionQueue::Add([cb, value = std::move(value)] { cb(value); });
}

}  // namespace

// ---- push ----

void Device::Init() {
    CheckFCMDependAsync(&Device::OnCheckFCMDependResult);
}

void Device::Shutdown() {
    // The flag is set only after both handlers are installed, so without it there is nothing to
    // detach. Clearing it lets CheckFCMDependAsync set everything up again.
    if (!isFirebaseInitialized) return;
    isFirebaseInitialized = false;
    auto& push = engine::device::PushService::Get();
    push.SetMessageHandler(nullptr);
    push.SetTokenHandler(nullptr);
}

void Device::CheckFCMDependAsync(std::function<void(bool)> cb) {
    // Once set-up has succeeded, a further call returns here and cb is not called. After an
    // unavailable result the flag stays false, so the check can be repeated.
    if (isFirebaseInitialized) return;
    auto task = engine::device::PushService::Get().CheckAndFixDependencies();
    task->ContinueOnMainThread([cb](Task<DependencyStatus>& t) {
        // A canceled or faulted check has no result to read and is treated as UnavailableOther.
        const DependencyStatus status =
            t.IsCompletedSuccessfully() ? t.result() : DependencyStatus::UnavailableOther;
        // The analytics start hears the status whatever happens below.
        struct Tell {
            DependencyStatus status;
            // Runs as the lambda's scope ends, which is after cb has been called on both the
            // available and the unavailable branch.
            ~Tell() { DataReportUtils::OnCheckFirebaseAnalyticsDependend(status); }
        } tell{status};
        dependencyStatus = status;
        const bool available = status == DependencyStatus::Available;
        if (!available) {
            engine::Log::Warning("Could not resolve all Firebase dependencies: " +
                                 std::string(engine::device::DependencyStatusName(status)));
        } else {
            auto& push = engine::device::PushService::Get();
            push.SetTokenRegistrationOnInitEnabled(true);
            // The handler only queues work. The message is captured by copy because the reference
            // need not outlive this call.
            push.SetMessageHandler([](const engine::device::PushMessage& message) {
                MainThreadActionQueue::Add([message] { _OnMessageReceived(message); });
            });
            // Tokens pushed by the service come this way, while _GetTokenRoutine fetches one on
            // request. Both end in _OnTokenReceivedImpl, so the same token can be handled twice.
            push.SetTokenHandler([](const std::string& token) {
                MainThreadActionQueue::Add([token] {
                    engine::Log::Info("Received Registration Token:\n" + RedactSecret(token));
                    _OnTokenReceivedImpl(token);
                });
            });
            engine::Log::Info("Firebase Messaging Initialized");
            // Asked for after the handlers are in place, because the end of the request starts the
            // token fetch.
            RequireFCMPermissionAsync(&Device::OnRequireFCMPermission);
            isFirebaseInitialized = true;
        }
        if (cb) cb(available);
    });
}

void Device::RequireFCMPermissionAsync(std::function<void(bool, std::string)> cb) {
    auto task = engine::device::PushService::Get().RequestPermission();
    task->ContinueOnMainThread([cb](Task<engine::device::Unit>& t) {
        // The flag says that the request ended, whatever its outcome.
        if (cb) cb(true, "RequestPermissionAsync");
        // The token is fetched even when the request was canceled or faulted. ReportOutcome below
        // is called for its log lines only, and its answer is dropped.
        StartPlatformRoutine(_GetTokenRoutine());
        ReportOutcome(t, "RequestPermissionAsync");
    });
}

engine::Routine Device::_GetTokenRoutine() {
    engine::Log::Info("GetTokenAsync begin");
    auto task = engine::device::PushService::Get().GetToken();
    // Named, not a temporary: the compiler mishandles temporaries holding lambdas that
    // live across a suspension.
    engine::WaitUntil until{[task] { return task->isDone(); }};
    // Resumes once the task is done in any way, so success still has to be tested before the
    // result is read. The lambda's copy of task shares the same request.
    co_await until;
    if (!task->IsCompletedSuccessfully()) {
        engine::Log::Info("GetTokenAsync failed " +
                          std::string(engine::device::TaskStatusName(task->status())) + "  " +
                          task->FailureText());
        co_return;
    }
    const std::string token = task->result();
    engine::Log::Info("GetTokenAsync finished " + RedactSecret(token));
    _OnTokenReceivedImpl(token);
}

// Where both token paths meet: the token is stored and published first, then given to the
// attribution service. Log lines carry only the redacted form.
void Device::_OnTokenReceivedImpl(const std::string& token) {
    engine::Log::Info("_OnFirebaseTokenReceivedImpl Token:\n" + RedactSecret(token));
    OnRecvPushToken(token);
    engine::device::AttributionService::Get().UpdateServerUninstallToken(token);
}

void Device::_OnMessageReceived(const engine::device::PushMessage& message) {
    engine::Log::Info("Received a new message");
    if (message.notification) {
        engine::Log::Info("title: " + message.notification->title);
        engine::Log::Info("body: " + message.notification->body);
        // The Android part is optional inside an optional notification, so each level is tested
        // before it is read.
        if (const auto& android = message.notification->android) {
            engine::Log::Info(android->icon);
            engine::Log::Info("android channel_id: " + android->channelId);
        }
    }
    if (!message.from.empty()) engine::Log::Info("from: " + message.from);
    if (!message.link.empty()) engine::Log::Info("link: " + message.link);
    if (!message.data.empty()) {
        engine::Log::Info("data:");
        for (const auto& [key, value] : message.data) engine::Log::Info("  " + key + ": " + value);
    }
}

void Device::OnRecvPushToken(const std::string& token) {
    // Stored before the event goes out, so a listener that reads PushToken already finds the new
    // value.
    PushToken = token;
    PlatformEvents::PublishDeviceEvent({std::string("OnRecvPushToken"), token});
}

void Device::OnRequireFCMPermission(bool complete, const std::string& msg) {
    // Listeners get the event name first and then its values in this order; changing the order
    // changes what they receive.
    PlatformEvents::PublishDeviceEvent({std::string("OnRequireFCMPermission"), complete, msg});
}

void Device::OnCheckFCMDependResult(bool available) {
    PlatformEvents::PublishDeviceEvent({std::string("OnCheckFCMDependResult"), available});
}

// ---- IP and region ----

engine::Routine Device::_LookUpIPInfo(std::function<void(std::optional<std::string>)> done) {
    // Each path through this routine calls done once, with a country code or with null on failure.
    // done is not tested for being empty, so callers must pass a real function, as GetIPInfo and
    // CheckISEU do.
    const std::string url = PlatformSettings::ipLocationHost + "/en?json";
    if (PlatformSettings::ipLocationHost.empty()) {
        engine::Log::Error("Load " + url + " error:no IP-location host is set");
        done(std::nullopt);
        co_return;
    }
    auto request = engine::web::WebRequest::Get(url);
    request->SetTimeout(kLookUpTimeoutS);
    auto sent = request->SendWebRequest();
    co_await sent;
    if (request->result() != engine::web::Result::Success) {
        engine::Log::Error("Load " + url + " error:" + request->error());
        done(std::nullopt);
        co_return;
    }
    rapidjson::Document doc;
    const std::string body = request->text();
    doc.Parse(body.c_str(), body.size());
    // The object test must come before FindMember, which rapidjson allows on objects only.
    if (doc.HasParseError() || !doc.IsObject()) {
        engine::Log::Error("Load " + url + " error:the answer is not a JSON object");
        done(std::nullopt);
        co_return;
    }
    // Stored independently of the country: an answer without a usable country still updates the
    // address, and one without a text "ip" leaves the old address.
    if (auto ip = doc.FindMember("ip"); ip != doc.MemberEnd() && ip->value.IsString())
        _ipAddress = ip->value.GetString();
    std::optional<std::string> code;
    // {"location":{"country_code":"DE"}} gives "DE". A missing location, a country_code that is
    // not text, or an empty one leaves code null, which is logged below.
    if (auto loc = doc.FindMember("location"); loc != doc.MemberEnd() && loc->value.IsObject()) {
        auto cc = loc->value.FindMember("country_code");
        if (cc != loc->value.MemberEnd() && cc->value.IsString() && cc->value.GetStringLength() > 0)
            code = cc->value.GetString();
    }
    if (!code) engine::Log::Error("Load " + url + " error:the answer names no country");
    done(code);
}

engine::Routine Device::GetIPInfo(std::function<void(std::string)> cb) {
    // Scripts and other callers see a failed look-up as "", since the null is flattened here.
    // Keeping the routine in a named variable ends the temporary that holds the lambda before the
    // suspension below.
    engine::Routine lookUp = _LookUpIPInfo([cb](std::optional<std::string> code) {
        if (cb) cb(code.value_or(""));
    });
    co_await lookUp;
}

engine::Routine Device::GetIPAddress() {
    const std::string url = PlatformSettings::publicIpHost + "/";
    // With no host set, or after a failed request below, the routine ends without a log line and
    // the earlier _ipAddress stays.
    if (PlatformSettings::publicIpHost.empty()) co_return;
    auto request = engine::web::WebRequest::Get(url);
    // Bounded like the location look-up: a silent service must not hold the routine forever.
    request->SetTimeout(kLookUpTimeoutS);
    auto sent = request->SendWebRequest();
    co_await sent;
    if (request->result() != engine::web::Result::Success) co_return;
    std::string text = request->text();
    // The answer is taken as plain text. Line feeds are removed, so a closing newline does not
    // become part of the stored address.
    std::erase(text, '\n');
    _ipAddress = text;
}

// Null and empty codes are not European. Case does not matter: "de" becomes "DE" and is found,
// while "us" becomes "US" and is not.
bool Device::IsEU(const JString& regionCode) {
    if (!regionCode || regionCode->empty()) return false;
    std::string code = *regionCode;
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char may hold.
    for (char& c : code) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return std::find(kEuropeanCodes.begin(), kEuropeanCodes.end(), code) != kEuropeanCodes.end();
}

engine::Routine Device::CheckISEU(std::function<void(bool)> cb) {
    engine::Routine lookUp = _LookUpIPInfo([cb](std::optional<std::string> code) {
        // An unknown country counts as European: a failed look-up sets _isEU to true, "FR" also
        // gives true, and "US" gives false. _isEU is written before cb, so both agree.
        _isEU = !code || IsEU(code);
        if (cb) cb(_isEU);
    });
    co_await lookUp;
}

// ---- account binding ----

void Device::BindGoogleAccount(const std::string& clientId,
                               std::function<void(std::string)> successCallback,
                               std::function<void(std::string)> failedCallback) {
    // Starts from the configuration already set, if there is one, so that fields not assigned
    // below keep their values.
    auto& google = engine::device::GoogleSignInService::Get();
    engine::device::GoogleSignInConfiguration config =
        google.configuration().value_or(engine::device::GoogleSignInConfiguration{});
    config.webClientId = clientId;
    config.useGameSignIn = false;
    // The success branch hands out idToken, so it has to be requested here, before SignIn starts.
    config.requestIdToken = true;
    config.requestEmail = true;
    google.SetConfiguration(config);
    auto task = google.SignIn();
    // Reported on whatever thread the component uses: only logging and the queue here.
    task->ContinueWith(
        [successCallback, failedCallback](Task<engine::device::GoogleSignInUser>& t) {
            // Both unsuccessful outcomes are ruled out before result() is read. The failure
            // callback receives the fixed text "Canceled" or "Faulted", not the SDK's message.
            if (t.IsCanceled()) {
                engine::Log::Info("task.IsCanceled");
                Queue(failedCallback, "Canceled");
            } else if (t.IsFaulted()) {
                engine::Log::Info("task.IsFaulted");
                Queue(failedCallback, "Faulted");
            } else {
                const std::string token = t.result().idToken;
                engine::Log::Info("task. " + RedactSecret(token));
                Queue(successCallback, token);
            }
        });
}

void Device::BindFBAccount(std::function<void(std::string)> successCallback,
                           std::function<void(std::string)> failedCallback) {
    auto& social = engine::device::SocialService::Get();
    social.ActivateApp();
    social.LogInWithReadPermissions(
        {"public_profile", "email"},
        [successCallback,
         failedCallback](std::shared_ptr<const engine::device::SocialLoginResult> result) {
            // The null test comes first because the later terms dereference result. An empty error
            // text is no failure, but a missing or empty raw result is. Cancelling is reported as
            // "Faulted" too, unlike in BindGoogleAccount.
            const bool failed = !result || result->cancelled ||
                                (result->error && !result->error->empty()) || !result->rawResult ||
                                result->rawResult->empty() || !result->accessToken;
            if (failed)
                Queue(failedCallback, "Faulted");
            else
                Queue(successCallback, result->accessToken->tokenString);
        });
}

}  // namespace corva::GameUtil
