// The device facade's outside services: the push set-up step by step, tokens from the
// SDK's threads, the IP look-up and the European-region decision, account binding.

#include <chrono>
#include <thread>

#include "http_stub.h"
#include "platform_fixture.h"

namespace corva::testing {
namespace {

using engine::device::DependencyStatus;
using GameUtil::Device;

// The SDK fakes in `phone` are settled by hand, often from a short thread that is joined before
// the next frame. This keeps each answer on a foreign thread while the order of steps stays fixed.
// The IP look-ups cannot be driven that way, so they wait in real time through FramesUntil.
class DeviceServicesTest : public PlatformTest {
  protected:
    // Frames until `done` or a generous real-time limit (the look-ups go through a real
    // loopback socket).
    bool FramesUntil(const std::function<bool()>& done) {
        // The steady clock does not follow changes of the system time. A look-up that never
        // answers ends the loop after ten seconds instead of hanging the run.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < limit) {
            Frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // The condition is asked once more, so an answer that came in the very last frame still
        // counts.
        return done();
    }
    // Runs CheckISEU to its end; the answers it gave.
    std::vector<bool> CheckRegion() {
        std::vector<bool> answers;
        StartPlatformRoutine(Device::CheckISEU([&](bool eu) { answers.push_back(eu); }));
        // The result may be dropped here: a time-out leaves the list empty, which no caller's
        // one-element expectation accepts.
        FramesUntil([&] { return !answers.empty(); });
        // Frames after the first answer give a second one the chance to arrive. It would make the
        // list longer and fail the comparison in the caller.
        Frames(2);
        return answers;
    }
};

TEST_F(DeviceServicesTest, PushSetUpPublishesInOrderAndRunsOnce) {
    auto& push = *phone->push;
    Device::Init();
    ASSERT_TRUE(push.dependencyTask);
    // The status is set on another thread, yet the event is expected only after the next frame.
    std::thread sdk([&] { push.dependencyTask->Complete(DependencyStatus::Available); });
    sdk.join();
    Frames(1);
    // The whole list is compared, so nothing else may have been published up to this step.
    EXPECT_EQ(events, std::vector<std::string>{"Device OnCheckFCMDependResult,true"});
    EXPECT_TRUE(Device::isFirebaseInitialized);
    EXPECT_TRUE(push.hasHandlers());
    EXPECT_TRUE(DataReportUtils::isFirebaseAnalyticsInitialized)
        << "the analytics start heard the status";

    ASSERT_TRUE(push.permissionTask);
    // A cancelled request still publishes the event with true. The cancellation shows only in the
    // log, and the set-up goes on to the token.
    push.permissionTask->Cancel();
    Frames(2);
    EXPECT_EQ(events.back(), "Device OnRequireFCMPermission,true,RequestPermissionAsync");
    EXPECT_TRUE(log.Contains("RequestPermissionAsync canceled."));

    ASSERT_TRUE(push.tokenTask) << "the token routine starts even after a cancelled request";
    std::thread token([&] { push.tokenTask->Complete("tok-123456"); });
    token.join();
    Frames(2);
    EXPECT_EQ(events.back(), "Device OnRecvPushToken,tok-123456");
    EXPECT_EQ(Device::GetPushToken(), "tok-123456");
    EXPECT_TRUE(phone->attribution->log.Contains("UpdateServerUninstallToken tok-123456"));

    // The same token from the SDK's event, on its own thread: published again.
    std::thread event([&] { push.EmitToken("tok-123456"); });
    event.join();
    Frames(1);
    // One is from the token task and one from the SDK's event, so a repeated token is not filtered
    // out.
    EXPECT_EQ(std::count(events.begin(), events.end(), "Device OnRecvPushToken,tok-123456"), 2);
    // The token is handed on in events and to the attribution service, but no log entry may hold
    // its text.
    for (const auto& e : log.entries())
        EXPECT_EQ(e.message.find("tok-123456"), std::string::npos) << e.message;

    // Emptied first, so the check below sees only what the next call asks of the push SDK.
    push.log.Clear();
    bool called = false;
    // Once the set-up has succeeded, another check neither calls back nor reaches the SDK.
    Device::CheckFCMDependAsync([&](bool) { called = true; });
    Frames(1);
    EXPECT_FALSE(called);
    EXPECT_TRUE(push.log.all().empty());

    Device::Shutdown();
    EXPECT_FALSE(push.hasHandlers());
}

TEST_F(DeviceServicesTest, MissingDependenciesLeaveEverythingOff) {
    std::vector<bool> answers;
    Device::CheckFCMDependAsync([&](bool a) { answers.push_back(a); });
    phone->push->dependencyTask->Complete(DependencyStatus::UnavailableUpdateRequired);
    Frames(1);
    EXPECT_EQ(answers, std::vector<bool>{false});
    EXPECT_FALSE(Device::isFirebaseInitialized);
    EXPECT_FALSE(DataReportUtils::isFirebaseAnalyticsInitialized);
    EXPECT_TRUE(
        log.Contains("Could not resolve all Firebase dependencies: UnavailableUpdateRequired"));
    // The permission request follows only an available status, so the chain ends here.
    EXPECT_FALSE(phone->push->permissionTask);
}

TEST_F(DeviceServicesTest, EuropeanCodesIgnoreLetterCase) {
    // The whole code has to match: "DEU" begins with a listed code and still fails. "EU" itself
    // counts, while empty and null do not.
    const std::pair<engine::device::JString, bool> cases[] = {
        {"DE", true},  {"EU", true}, {"de", true},          {"Gb", true},  {"VA", true},
        {"US", false}, {"", false},  {std::nullopt, false}, {"DEU", false}};
    for (const auto& [code, eu] : cases) EXPECT_EQ(Device::IsEU(code), eu) << code.value_or("null");
}

TEST_F(DeviceServicesTest, AnUnknownRegionCountsAsEuropeanAndAnswersOnce) {
    struct Case {
        int status;
        const char* body;
        bool eu;
    };
    // Only a readable answer with a non-European code gives false. The 500 case carries "US" in
    // its body and still counts as European, so the status outweighs the body. Broken JSON, a
    // missing location and an empty code end the same way.
    const Case cases[] = {
        {200, "{\"ip\":\"1.2.3.4\",\"location\":{\"country_code\":\"fr\"}}", true},
        {200, "{\"ip\":\"1.2.3.4\",\"location\":{\"country_code\":\"US\"}}", false},
        {500, "{\"location\":{\"country_code\":\"US\"}}", true},
        {200, "not json", true},
        {200, "{\"ip\":\"1.2.3.4\"}", true},
        {200, "{\"ip\":\"1.2.3.4\",\"location\":{\"country_code\":\"\"}}", true},
    };
    for (const Case& c : cases) {
        // Each case gets its own server and port, so the host setting must be renewed before the
        // look-up starts.
        HttpStub server(c.status, c.body);
        PlatformSettings::ipLocationHost = server.url();
        EXPECT_EQ(CheckRegion(), std::vector<bool>{c.eu}) << c.body;
        EXPECT_EQ(Device::isEU(), c.eu);
        EXPECT_EQ(server.lastPath(), "/en?json");
    }
    PlatformSettings::ipLocationHost.clear();
    EXPECT_EQ(CheckRegion(), std::vector<bool>{true}) << "no service configured";
}

TEST_F(DeviceServicesTest, IpLookUpsStoreTheAddress) {
    EXPECT_EQ(Device::GetIP(), "");
    HttpStub location(200, "{\"ip\":\"5.6.7.8\",\"location\":{\"country_code\":\"JP\"}}");
    PlatformSettings::ipLocationHost = location.url();
    std::vector<std::string> codes;
    StartPlatformRoutine(Device::GetIPInfo([&](std::string c) { codes.push_back(c); }));
    ASSERT_TRUE(FramesUntil([&] { return !codes.empty(); }));
    EXPECT_EQ(codes, std::vector<std::string>{"JP"});
    EXPECT_EQ(Device::GetIP(), "5.6.7.8");

    HttpStub failing(404, "");
    PlatformSettings::ipLocationHost = failing.url();
    // Without this the old "JP" would satisfy the wait below at once.
    codes.clear();
    StartPlatformRoutine(Device::GetIPInfo([&](std::string c) { codes.push_back(c); }));
    ASSERT_TRUE(FramesUntil([&] { return !codes.empty(); }));
    EXPECT_EQ(codes, std::vector<std::string>{""}) << "a failure is no country, not a made-up one";

    // The body ends in a line break and the stored address must not.
    HttpStub plain(200, "9.9.9.9\n");
    PlatformSettings::publicIpHost = plain.url();
    StartPlatformRoutine(Device::GetIPAddress());
    ASSERT_TRUE(FramesUntil([] { return Device::GetIP() == "9.9.9.9"; }));
}

TEST_F(DeviceServicesTest, GoogleBindingAnswersOnlyInTheLateStep) {
    std::vector<std::string> got;
    Device::BindGoogleAccount(
        "client-1", [&](std::string t) { got.push_back("ok " + t); },
        [&](std::string t) { got.push_back("no " + t); });
    EXPECT_TRUE(phone->googleSignIn->log.Contains(
        "SetConfiguration client-1 games=false idToken=true email=true"));
    std::thread component([&] {
        phone->googleSignIn->signInTask->Complete({"id-token-xyz", "a@b"});
    });
    component.join();
    // The task is complete by now, but neither callback may run before the frame.
    EXPECT_TRUE(got.empty());
    Frames(1);
    EXPECT_EQ(got, std::vector<std::string>{"ok id-token-xyz"});
    EXPECT_FALSE(log.Contains("task. id-token-xyz"));

    Device::BindGoogleAccount("client-1", nullptr,
                              [&](std::string t) { got.push_back("no " + t); });
    // Both failures are settled before a single frame runs, and that frame delivers them in order.
    // The callback gets the task's state as text, not the "network" message. No success callback
    // is needed on these paths.
    phone->googleSignIn->signInTask->Cancel();
    Device::BindGoogleAccount("client-1", nullptr,
                              [&](std::string t) { got.push_back("no " + t); });
    phone->googleSignIn->signInTask->Fail("network");
    Frames(1);
    EXPECT_EQ(got, (std::vector<std::string>{"ok id-token-xyz", "no Canceled", "no Faulted"}));
}

TEST_F(DeviceServicesTest, SocialBindingFaultsUnlessALoginCameBack) {
    using engine::device::SocialLoginResult;
    auto token = std::make_shared<engine::device::SocialAccessToken>(
        engine::device::SocialAccessToken{"fb-token", "42"});
    struct Case {
        SocialLoginResult result;
        const char* expected;
    };
    // The first row is the one that passes. Each other row changes a single field of it, which
    // shows that each field alone is enough to fault the login.
    const Case cases[] = {
        {{false, std::nullopt, "{raw}", token}, "ok fb-token"},
        {{true, std::nullopt, "{raw}", token}, "no Faulted"},
        {{false, "denied", "{raw}", token}, "no Faulted"},
        {{false, std::nullopt, std::nullopt, token}, "no Faulted"},
        {{false, std::nullopt, "{raw}", nullptr}, "no Faulted"},
    };
    for (const Case& c : cases) {
        // A fresh list for each case, so the comparison also proves that exactly one of the two
        // callbacks ran, and once.
        std::vector<std::string> got;
        Device::BindFBAccount([&](std::string t) { got.push_back("ok " + t); },
                              [&](std::string t) { got.push_back("no " + t); });
        EXPECT_TRUE(phone->social->log.Contains("LogInWithReadPermissions public_profile email"));
        phone->social->FinishLogin(std::make_shared<SocialLoginResult>(c.result));
        Frames(1);
        EXPECT_EQ(got, std::vector<std::string>{c.expected});
    }
}

}  // namespace
}  // namespace corva::testing
