// The chat bridge over the real stand-in library "native-api", loaded at run time; it
// answers (type + 200, same text) from its own thread, or at once in "sync" mode.

#include <chrono>
#include <filesystem>
#include <thread>

#include "client/platform/chat_sdk.h"
#include "platform_fixture.h"

namespace corva::testing {
namespace {

// The path is static and ChatSdkTest sets it, so a non-empty one means that the library may
// already be loaded and a bad path would no longer matter. This test therefore stands ahead of
// that fixture.
TEST(ChatSdkLoad, AMissingLibraryIsAnErrorForTheCaller) {
    // Only meaningful before any test loaded the real library in this process.
    if (!ChatSDK::libraryPath.empty()) GTEST_SKIP();
    ChatSDK::libraryPath = "/nonexistent/libnative-api.so";
    EXPECT_THROW(ChatSDK::CallSDK(1, "x"), std::runtime_error);
    ChatSDK::libraryPath.clear();
}

class ChatSdkTest : public PlatformTest {
  protected:
    void SetUp() override {
        PlatformTest::SetUp();
        const std::string path = std::string(CORVA_BINARY_DIR) + "/lib/libnative-api.so";
        // A skip in SetUp leaves out the test body but not TearDown, so Release is also called on
        // a module that was never opened.
        if (!std::filesystem::exists(path))
            GTEST_SKIP() << "the chat library is not built: " << path;
        ChatSDK::libraryPath = path;
        // Type 0 sets the library's mode and isn't answered. The mode outlives a test, so it is
        // set again each time.
        ChatSDK::CallSDK(0, "async");
    }
    void TearDown() override {
        ChatSDKModule::Release();
        PlatformTest::TearDown();
    }
    // Waits (bounded) until the library's thread has queued n answers.
    bool Queued(size_t n) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (ChatSDK::QueuedCount() < n && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // The count is read once more after the loop, so an answer that arrives just at the limit
        // still counts.
        return ChatSDK::QueuedCount() >= n;
    }
};

TEST_F(ChatSdkTest, AnswersFromTheLibraryThreadArriveOnePerFrameInOrder) {
    ASSERT_EQ(ChatSDKModule::Awake(), 0);
    ASSERT_EQ(ChatSDKModule::Awake(), 0) << "a second open registers nothing twice";
    ChatSDKModule::CallSDK(100, "{\"a\":1}");
    ChatSDKModule::CallSDK(101, "");
    ChatSDKModule::CallSDK(102, std::nullopt);
    // The answers come from another thread. Without this wait a frame could find the queue still
    // empty and the order check would fail at random.
    ASSERT_TRUE(Queued(3));
    Frames(1);
    EXPECT_EQ(events, std::vector<std::string>{"Chat 300 {\"a\":1}"});
    Frames(2);
    // A missing text is delivered like an empty one: types 101 and 102 both arrive with nothing
    // after the number.
    EXPECT_EQ(events, (std::vector<std::string>{"Chat 300 {\"a\":1}", "Chat 301 ", "Chat 302 "}));
    Frames(1);
    EXPECT_EQ(events.size(), 3u);
}

TEST_F(ChatSdkTest, ReleaseDiscardsQueuedAnswersAndLaterOnesWaitForTheNextOpen) {
    ChatSDKModule::Awake();
    ChatSDKModule::CallSDK(200, "x");
    ASSERT_TRUE(Queued(1));
    ChatSDKModule::Release();
    Frames(2);
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(ChatSDKModule::isOpen());

    ChatSDKModule::CallSDK(201, "later");
    ASSERT_TRUE(Queued(1)) << "the library's callback stays registered";
    Frames(1);
    EXPECT_TRUE(events.empty());
    // Opening again keeps what was queued while the module was closed: 201 + 200 arrives as 401.
    ChatSDKModule::Awake();
    Frames(1);
    EXPECT_EQ(events, std::vector<std::string>{"Chat 401 later"});
}

TEST_F(ChatSdkTest, AHandlerThatSendsAgainDoesNotDeadlockAndAFailureLosesOneMessage) {
    ChatSDK::CallSDK(0, "sync");
    int calls = 0;
    ChatSDK::Awake([&](int type, const std::string& json) {
        ++calls;
        if (type == 300) throw std::runtime_error("script error");
        // The answer enters the queue while Update is still inside this handler, so Update must
        // not hold the queue's lock during the call, or this thread would wait for itself.
        if (type == 301) ChatSDK::CallSDK(5, json);  // answered at once, on this thread
    });
    // This test uses ChatSDK directly instead of the module, so it has to register the per-frame
    // update itself and remove it at the end.
    SchedulerService::AddUpdate(Action::From<&ChatSDK::Update>());
    ChatSDK::CallSDK(100, "a");
    ChatSDK::CallSDK(101, "b");
    EXPECT_EQ(ChatSDK::QueuedCount(), 2u) << "sync answers are queued like any other";
    // Frame one delivers 300, which throws; frame two delivers 301, which sends type 5; frame
    // three delivers its answer 205. That makes three calls.
    Frames(3);
    EXPECT_EQ(calls, 3) << "the failing message is lost, the next ones still arrive";
    EXPECT_TRUE(log.Contains("ChatSDK handler failed on message 300: script error"));
    SchedulerService::RemoveUpdate(Action::From<&ChatSDK::Update>());
    ChatSDK::CallSDK(0, "async");
}

}  // namespace
}  // namespace corva::testing
