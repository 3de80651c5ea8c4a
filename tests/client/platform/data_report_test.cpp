// Analytics and attribution: event parameters, consent decisions, the analytics start,
// additional data and the tracking authorisation.

#include <thread>

#include "client/platform/app_tracking_auth.h"
#include "platform_fixture.h"

namespace corva::testing {
namespace {

using engine::device::DependencyStatus;

// The device facts are fixed because the user id sent to analytics is built from them; the tests
// below expect the ending Pixel_P6_Android 13.
class DataReportTest : public PlatformTest {
  protected:
    void SetUp() override {
        PlatformTest::SetUp();
        auto& f = engine::DeviceInfo::facts;
        f.deviceName = "Pixel";
        f.deviceModel = "P6";
        f.operatingSystem = "Android 13";
    }
    void TearDown() override {
        // The callback is static and refers to a local of the test that set it, so it must not
        // outlast that test.
        AppTrackingAuthHelper::luaCallback = nullptr;
        PlatformTest::TearDown();
    }
};

TEST_F(DataReportTest, ReportReadsPairsAndExpandsTheAmount) {
    // A report before the start is dropped rather than kept for later: the list checked below has
    // no "before" event.
    DataReportUtils::Report("before", std::vector<std::string>{"k", "v"});
    EXPECT_TRUE(phone->analytics->events().empty()) << "nothing before the analytics start";

    DataReportUtils::isFirebaseAnalyticsInitialized = true;
    // The list is read in pairs. "lonely" has no value and is left out, so one parameter remains.
    DataReportUtils::Report("open", std::vector<std::string>{"screen", "shop", "lonely"});
    DataReportUtils::Report("buy", std::vector<std::string>{"sumToValue", "4.99"});
    DataReportUtils::Report("plain", std::nullopt);
    // A comma isn't accepted as the decimal sign, and the whole event is dropped, not just the
    // amount.
    DataReportUtils::Report("bad", std::vector<std::string>{"sumToValue", "4,99"});
    DataReportUtils::Report(std::nullopt, std::nullopt);
    const auto events = phone->analytics->events();
    // Five reports give three events: open, buy and plain. The bad amount and the missing key each
    // leave a log line instead.
    ASSERT_EQ(events.size(), 3u);
    ASSERT_EQ(events[0].parameters.size(), 1u);
    EXPECT_EQ(std::get<std::string>(events[0].parameters[0].value), "shop");
    ASSERT_EQ(events[1].parameters.size(), 3u);
    EXPECT_EQ(events[1].parameters[0].name, "value");
    // The amount has to be stored as a number; std::get would throw if it were still text.
    EXPECT_DOUBLE_EQ(std::get<double>(events[1].parameters[0].value), 4.99);
    EXPECT_EQ(events[1].parameters[1].name, "price");
    EXPECT_EQ(std::get<std::string>(events[1].parameters[2].value), "USD");
    EXPECT_TRUE(events[2].parameters.empty());
    EXPECT_TRUE(log.Contains("_Report Param sumToValue  4.99"));
    EXPECT_TRUE(log.Contains("_Report: eventKey is null"));
    EXPECT_TRUE(log.Contains("_Report: not a number: \"4,99\""));
}

TEST_F(DataReportTest, ConsentDecisions) {
    struct Case {
        const char* name;
        std::function<void()> run;
        std::vector<std::string> analytics;
        std::vector<std::string> attribution;
    };
    // One code is read differently by the two services: 5 grants analytics but gives the
    // attribution service usage=false, while 6 denies analytics and gives it usage=true. Before
    // the analytics start the attribution service alone is told.
    const Case cases[] = {
        {"SetConsent(0) before the start",
         [] { DataReportUtils::FirebaseAnalytics_SetConsent(0); },
         {},
         {"SetConsentData gdpr usage=false ads=false", "Start"}},
        {"SetConsent(7) before the start",
         [] { DataReportUtils::FirebaseAnalytics_SetConsent(7); },
         {},
         {"SetConsentData gdpr usage=true ads=true", "Start"}},
        {"SetConsent(5) after the start",
         [] {
             // The flag is set by hand because a real start would add its own lines to the log,
             // which is compared as a whole.
             DataReportUtils::isFirebaseAnalyticsInitialized = true;
             DataReportUtils::FirebaseAnalytics_SetConsent(5);
         },
         {"SetConsent analytics=granted ad=granted"},
         {"SetConsentData gdpr usage=false ads=true", "Start"}},
        {"SetConsent(6) after the start",
         [] {
             DataReportUtils::isFirebaseAnalyticsInitialized = true;
             DataReportUtils::FirebaseAnalytics_SetConsent(6);
         },
         {"SetConsent analytics=denied ad=denied"},
         {"SetConsentData gdpr usage=true ads=true", "Start"}},
    };
    for (const Case& c : cases) {
        // The reset also takes back the started flag, so the order of the cases doesn't matter.
        DataReportUtils::Reset();
        phone->analytics->log.Clear();
        phone->attribution->log.Clear();
        c.run();
        EXPECT_EQ(phone->analytics->log.all(), c.analytics) << c.name;
        EXPECT_EQ(phone->attribution->log.all(), c.attribution) << c.name;
    }
}

TEST_F(DataReportTest, AnalyticsStartAppliesConsentByRegion) {
    struct Case {
        bool eu;
        int stored;
        std::vector<std::string> consent;
    };
    // Inside Europe the stored decision counts: 5 grants, 4 denies, and 0 sends no consent at all.
    // Elsewhere consent is granted whatever is stored, as 0 and 2 show.
    const Case cases[] = {
        {true, 0, {}},
        {true, 5, {"SetConsent analytics=granted ad=granted"}},
        {true, 4, {"SetConsent analytics=denied ad=denied"}},
        {false, 0, {"SetConsent analytics=granted ad=granted"}},
        {false, 2, {"SetConsent analytics=granted ad=granted"}},
    };
    for (const Case& c : cases) {
        // Without this the European region of one case would carry over into the cases that expect
        // the other one.
        GameUtil::Device::Reset();
        DataReportUtils::Reset();
        phone->analytics->log.Clear();
        engine::Prefs::SetInt("FirebaseAnalytics_SetConsent", c.stored);
        if (c.eu) {
            // A failed look-up: the region is unknown and counts as European.
            StartPlatformRoutine(GameUtil::Device::CheckISEU(nullptr));
            Frames(2);
            ASSERT_TRUE(GameUtil::Device::isEU());
        }
        DataReportUtils::OnCheckFirebaseAnalyticsDependend(DependencyStatus::Available);
        // The order is part of the check: consent comes first, so collection is not switched on
        // before the service knows the decision.
        std::vector<std::string> expected = c.consent;
        expected.push_back("SetAnalyticsCollectionEnabled true");
        // The identifier and the device name are joined without a separator; the underscores stand
        // between name, model and system.
        expected.push_back("SetUserId " + engine::DeviceInfo::facts.deviceUniqueIdentifier +
                           "Pixel_P6_Android 13");
        expected.push_back("LogEvent LaunchStart CheckAndFixDependenciesAsync=true");
        EXPECT_EQ(phone->analytics->log.all(), expected) << "eu " << c.eu << " stored " << c.stored;
    }
    phone->analytics->log.Clear();
    // There is no reset before this call, so the flag from the last case is still set and the
    // second start must do nothing.
    DataReportUtils::OnCheckFirebaseAnalyticsDependend(DependencyStatus::Available);
    EXPECT_TRUE(phone->analytics->log.all().empty()) << "starts once";
}

TEST_F(DataReportTest, UserIdGoesToBothServices) {
    DataReportUtils::SetUserId("42");
    // Before the start the id goes to crash reporting alone, as the plain 42. Analytics gets it
    // from a later call, with the device facts appended.
    EXPECT_TRUE(phone->analytics->log.all().empty());
    EXPECT_TRUE(phone->crashReport->log.Contains("SetUserId 42"));
    DataReportUtils::isFirebaseAnalyticsInitialized = true;
    DataReportUtils::SetUserId("42");
    EXPECT_TRUE(phone->analytics->log.Contains("SetUserId 42Pixel_P6_Android 13"));
}

TEST_F(DataReportTest, EventMapsKeepTheLastValueOfAKey) {
    DataReportUtils::TrackRichEvent("level", std::vector<std::string>{"n", "1", "n", "2", "x"});
    // For the repeated key n the later value 2 wins, and x is dropped because it has no value.
    EXPECT_TRUE(phone->attribution->log.Contains("SendEvent level {n=2}"));
    DataReportUtils::LogAppEvent("pay", std::vector<std::string>{"a", "1", "a", "3"}, "1.5");
    EXPECT_TRUE(phone->social->log.Contains("LogAppEvent pay 1.500000 {a=3}"));
    DataReportUtils::LogAppEvent("pay", std::nullopt, "abc");
    EXPECT_EQ(phone->social->log.CountPrefix("LogAppEvent"), 1u) << "a bad amount sends nothing";

    DataReportUtils::AFAdditionalData("ta_distinct_id", "d1");
    DataReportUtils::AFAdditionalData("ta_distinct_id", "d2");
    DataReportUtils::TrackAdditionalData(std::vector<std::string>{"level", "9"});
    // The data builds up over the calls and is sent whole each time: d2 has replaced d1, and level
    // joins it. Three calls make three sends.
    EXPECT_EQ(phone->attribution->log.all().back(),
              "SetAdditionalData {level=9,ta_distinct_id=d2}");
    EXPECT_EQ(phone->attribution->log.CountPrefix("SetAdditionalData"), 3u);

    phone->attribution->failGetId = true;
    // A failure in the service is answered with an empty string instead of an exception, and it
    // isn't remembered: the next call gets the id.
    EXPECT_EQ(DataReportUtils::GetAppsFlyerId(), "");
    phone->attribution->failGetId = false;
    EXPECT_EQ(DataReportUtils::GetAppsFlyerId(), "attribution-id");
}

TEST_F(DataReportTest, TrackingAuthorisationAnswersFromTheQueue) {
    std::vector<std::string> statuses;
    AppTrackingAuthHelper::RequestAuthorization(
        [&](AppTrackingAuth a) { statuses.push_back(a.status); });
    EXPECT_TRUE(statuses.empty()) << "never during the call";
    Frames(1);
    EXPECT_EQ(statuses, std::vector<std::string>{"3"});
    std::thread native([] { AppTrackingAuthHelper::callback(3); });
    // Joining first makes sure that the answer is queued before the frame runs. The callback then
    // runs during the frame on the test's thread, so the vector needs no lock.
    native.join();
    Frames(1);
    // The callback stays set after its first answer, so a later one from the native side reaches
    // it as well.
    EXPECT_EQ(statuses, (std::vector<std::string>{"3", "3"}));
    // Status 3 also switches on the collection of the advertiser id.
    EXPECT_TRUE(phone->social->log.Contains("SetAdvertiserIdCollectionEnabled true"));
}

}  // namespace
}  // namespace corva::testing
