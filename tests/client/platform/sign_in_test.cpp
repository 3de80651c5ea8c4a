// Sign-in helpers: answers routed between the two providers; iOS entries called
// from native threads answer in the late step; the social result readers.

#include <climits>
#include <thread>

#include "client/platform/facebook_helper.h"
#include "client/platform/ios_sign_in.h"
#include "client/platform/private_tools_com.h"
#include "client/platform/sign_in_helpers.h"
#include "engine/scene/game_object.h"
#include "platform_fixture.h"

namespace corva::testing {
namespace {

// One object carries the tools component and both helpers, so an answer sent to its name does not
// say which provider it is for; the tests check where it ends up.
class SignInTest : public PlatformTest {
  protected:
    void SetUp() override {
        PlatformTest::SetUp();
        auto* receiver = engine::GameObject::Create(std::string(kPluginsMsgReceiver));
        receiver->AddComponent<PrivateToolsCom>();
        google = receiver->AddComponent<GoogleSignInHelper>();
        wechat = receiver->AddComponent<WechatHelper>();
    }
    void TearDown() override {
        // These callbacks are static and outlive the test, while the lambdas given to them can
        // refer to its locals, so they must be dropped before the next test.
        GoogleSignHelper::luaCallback = nullptr;
        AppleSignHelper::luaCallback = nullptr;
        GameCenterHelper::luaCallback = nullptr;
        PlatformTest::TearDown();
    }
    // The tag is copied into the callback, but the callback writes to this fixture's got and must
    // not run after it is gone.
    SignInReceiver::Callback Record(std::string tag) {
        return [this, tag](std::string s) { got.push_back(tag + " " + s); };
    }
    void Answer(const char* message, const char* payload) {
        // Delivery waits for the start of a frame, so running one is part of every answer.
        engine::device::SendMessageToObject(std::string(kPluginsMsgReceiver), message, payload);
        Frames(1);
    }
    GoogleSignInHelper* google = nullptr;
    WechatHelper* wechat = nullptr;
    std::vector<std::string> got;
};

TEST_F(SignInTest, StartRegistersTheReceiverAndInstancesAreKnown) {
    Frames(1);
    EXPECT_EQ(GoogleSignInHelper::GetInstance(), google);
    EXPECT_EQ(WechatHelper::GetInstance(), wechat);
    bool registered = false;
    // The method name is tested first, so std::get is not tried on the arguments of other calls,
    // which may be missing or of another kind.
    for (const auto& c : phone->java->calls())
        registered |= c.method == "SetCorvaObject" &&
                      std::get<std::string>(c.args[0]) == "_PluginsMsgReceiver";
    EXPECT_TRUE(registered);
    EXPECT_EQ(phone->java->live(), 0) << "singleton and class handles released after each call";
}

// An answer goes to the provider asked last, and a callback stays in place after use, so "again"
// finds it too. InitWxApi is no request and does not take the answers away from Google.
TEST_F(SignInTest, AnswersGoToTheLatestProvidersCallbacksEveryTime) {
    wechat->InitWxApi("wx-app");
    google->SignIn(Record("g-ok"), Record("g-no"));
    Answer("OnSuccessCallback", "gtoken");
    Answer("OnSuccessCallback", "again");
    EXPECT_EQ(got, (std::vector<std::string>{"g-ok gtoken", "g-ok again"}))
        << "a later answer goes to the same callback";

    wechat->Login(Record("w-ok"), Record("w-no"));
    Answer("OnFailedCallback", "cancel");
    Answer("OnSuccessCallback", "wcode");
    EXPECT_EQ(got,
              (std::vector<std::string>{"g-ok gtoken", "g-ok again", "w-no cancel", "w-ok wcode"}))
        << "a WeChat answer stays out of the Google callbacks";
    EXPECT_TRUE(log.Contains("WechatHelper-Login"));
}

TEST_F(SignInTest, CallbacksAssignedToTheFieldsAreCalled) {
    // No request has been made yet, so a callback put into the field by hand is enough to get the
    // answer.
    google->onLoginSuccessed = Record("field-ok");
    Answer("OnSuccessCallback", "t1");
    EXPECT_EQ(got, std::vector<std::string>{"field-ok t1"});
    // The latest request is WeChat's but it has no failure callback: Google's field takes it.
    wechat->Login(Record("w-ok"), nullptr);
    google->onLoginFailed = Record("field-no");
    Answer("OnFailedCallback", "f");
    EXPECT_EQ(got.back(), "field-no f");
    // WeChat made the latest request, but an empty field passes the answer on to Google, whose
    // callback from the start of the test is still set.
    wechat->onLoginSuccessed = nullptr;
    Answer("OnSuccessCallback", "t2");
    EXPECT_EQ(got.back(), "field-ok t2");
}

// A new request of the same helper replaces its callbacks, so "first" is not called. A request of
// the other helper only redirects the answers and leaves Google's callbacks set.
TEST_F(SignInTest, LaterRequestsReplaceEarlierOnes) {
    google->SignIn(Record("first"), Record("first-no"));
    google->SwitchPlayer(Record("second"), Record("second-no"));
    Answer("OnSuccessCallback", "t");
    EXPECT_EQ(got, std::vector<std::string>{"second t"});

    google->SignInNew(Record("google"), Record("google-no"));
    wechat->Login(Record("wechat"), Record("wechat-no"));
    Answer("OnSuccessCallback", "code");
    EXPECT_EQ(got, (std::vector<std::string>{"second t", "wechat code"}));
    EXPECT_TRUE(google->onLoginSuccessed) << "callbacks live until that component's next request";
}

TEST_F(SignInTest, EvaluationAnswersBecomeDeviceEvents) {
    Answer("OnShowEvaluationSuccess", "5 stars");
    Answer("OnShowEvaluationFailed", "closed");
    EXPECT_EQ(events, (std::vector<std::string>{"Device OnShowEvaluation,true,5 stars",
                                                "Device OnShowEvaluation,false,closed"}));
}

// The native side calls from its own thread, so nothing may be seen until the frame. The null
// error arrives as empty text, which leaves the trailing space, and UINT64_MAX is written out in
// full, so the time stamp must not pass through a signed or smaller type.
TEST_F(SignInTest, IosEntriesAnswerInTheLateStepWithTheCallbackSetThen) {
    std::vector<std::string> seen;
    GameCenterHelper::SignIn(
        [&](GameCenterSignature s) { seen.push_back(s.id + " " + s.timestamp + " " + s.error); });
    GoogleSignHelper::SignIn([&](GoogleSignature s) { seen.push_back("g " + s.payloadString); });
    std::thread native([] {
        GameCenterHelper::callback("p1", "Ann", "https://k", "sig", "salt", UINT64_MAX, nullptr);
        GoogleSignHelper::callback("payload", "");
        AppleSignHelper::callback("apple", "");  // no callback set: dropped
    });
    native.join();
    EXPECT_TRUE(seen.empty());
    Frames(1);
    EXPECT_EQ(seen, (std::vector<std::string>{"p1 18446744073709551615 ", "g payload"}));
    EXPECT_TRUE(log.Contains("Game Center luaCallback"));
    EXPECT_TRUE(log.Contains("AppleId Sign in callback"));
    EXPECT_FALSE(AppleSignHelper::IsCurrentPlatformSupported());
}

TEST_F(SignInTest, SocialResultReaders) {
    using R = engine::device::SocialLoginResult;
    auto token = std::make_shared<engine::device::SocialAccessToken>(
        engine::device::SocialAccessToken{"t", "42"});
    // The fields are cancelled, error, raw result and token, as the readers below show. failed
    // carries a token on purpose: with an error set, the user id must stay absent.
    const R ok{false, std::nullopt, "{}", token};
    const R cancelled{true, std::nullopt, std::nullopt, nullptr};
    const R failed{false, "oops", "", token};
    const R emptyError{false, "", "raw", token};
    // No result at all counts as cancelled. The readers further down turn empty texts into absent
    // ones, so a caller tests only for a missing value.
    EXPECT_TRUE(FacebookHelper::GetFacebookResultCancelled(nullptr));
    EXPECT_FALSE(FacebookHelper::GetFacebookResultCancelled(&ok));
    EXPECT_TRUE(FacebookHelper::GetFacebookResultCancelled(&cancelled));
    EXPECT_EQ(FacebookHelper::GetFacebookResultError(&failed), "oops");
    EXPECT_EQ(FacebookHelper::GetFacebookResultError(&emptyError), std::nullopt);
    EXPECT_EQ(FacebookHelper::GetFacebookResultRawResult(&failed), std::nullopt);
    EXPECT_EQ(FacebookHelper::GetFacebookResultRawResult(&emptyError), "raw");
    EXPECT_EQ(FacebookHelper::GetFacebookResultUserId(&ok), "42");
    EXPECT_EQ(FacebookHelper::GetFacebookResultUserId(&cancelled), std::nullopt);
    EXPECT_EQ(FacebookHelper::GetFacebookResultUserId(&failed), std::nullopt);
    EXPECT_EQ(FacebookHelper::GetFacebookResultUserId(nullptr), std::nullopt);
}

}  // namespace
}  // namespace corva::testing
