// The phone stand-ins: tasks completed on other threads, the main-thread hand-off of
// native messages, the Java bridge's typed answers and reference balance.

#include <gtest/gtest.h>

#include <thread>

#include "engine/device/fakes.h"
#include "engine/device/native_dispatch.h"
#include "engine/device/task.h"
#include "engine/device/utc_clock.h"
#include "engine/scene/component.h"
#include "engine/scene/game_object.h"
#include "support/engine_fixture.h"

namespace corva::testing {
namespace {

using namespace engine::device;

class DeviceStandInsTest : public EngineTest {
  protected:
    // The queue outlives a single test. An action left in it could run in a later test's frame and
    // touch locals that no longer exist, so it is emptied before the base class tears down.
    void TearDown() override {
        ClearNativeMessages();
        EngineTest::TearDown();
    }
};

// Notes each message with its own tag, so two receivers on one object can be told apart. The
// handler captures this and is registered in the constructor, so it is ready as soon as the
// component is added.
struct Receiver : engine::Component {
    std::vector<std::string> got;
    std::string tag;
    explicit Receiver(std::string t = "r") : tag(std::move(t)) {
        RegisterMessage("Answer", [this](const std::string& s) { got.push_back(tag + ":" + s); });
    }
};

TEST_F(DeviceStandInsTest, TaskContinuesOnTheMainThreadAfterAForeignCompletion) {
    auto task = Task<std::string>::Make();
    std::thread::id continuedOn;
    std::string value;
    task->ContinueOnMainThread([&](Task<std::string>& t) {
        continuedOn = std::this_thread::get_id();
        value = t.result();
    });
    std::thread sdk([&] {
        // The first outcome wins: the Fail that follows changes neither the result nor the status.
        task->Complete("token");
        task->Fail("late failure is ignored");
    });
    // After the join the task is certainly done, so the empty value below shows that the
    // continuation is waiting for the frame.
    sdk.join();
    EXPECT_TRUE(value.empty()) << "nothing runs before the frame";
    Frames(1);
    EXPECT_EQ(value, "token");
    EXPECT_EQ(continuedOn, std::this_thread::get_id());
    EXPECT_TRUE(task->IsCompletedSuccessfully());

    auto failed = Task<Unit>::Make();
    failed->Fail({{"denied", true, "PermissionDenied"}});
    TaskStatus seen = TaskStatus::Running;
    // Unlike ContinueOnMainThread this needs no frame: the callback has already run when the call
    // returns, and seen has moved on from Running.
    failed->ContinueWith([&](Task<Unit>& t) { seen = t.status(); });
    EXPECT_EQ(seen, TaskStatus::Faulted) << "a done task continues at once";
    EXPECT_EQ(failed->FailureText(), "denied");
}

TEST_F(DeviceStandInsTest, MessagesReachEveryHandlerOfTheNamedObjectInOrder) {
    auto* go = engine::GameObject::Create("_Receiver");
    auto* a = go->AddComponent<Receiver>("a");
    auto* b = go->AddComponent<Receiver>("b");
    std::vector<std::string> order;
    // Queues three messages and one action. The message to Nobody counts as well, because its
    // target is looked up on delivery, where the miss is logged.
    std::thread native([&] {
        SendMessageToObject("_Receiver", "Answer", "1");
        PostToMainThread([&] { order.push_back("action"); });
        SendMessageToObject("_Receiver", "Answer", "2");
        SendMessageToObject("Nobody", "Answer", "3");
    });
    native.join();
    EXPECT_EQ(PendingNativeMessages(), 4u);
    Frames(1);
    // Both components sit on the same object, so each gets both messages, in the order sent.
    EXPECT_EQ(a->got, (std::vector<std::string>{"a:1", "a:2"}));
    EXPECT_EQ(b->got, (std::vector<std::string>{"b:1", "b:2"}));
    EXPECT_EQ(order, std::vector<std::string>{"action"});
    EXPECT_TRUE(log.Contains("native message Answer for a missing object Nobody"));
}

TEST_F(DeviceStandInsTest, FakeJavaKeepsNullApartFromEmptyAndCountsHandles) {
    auto java = std::make_shared<FakeJavaBridge>();
    JavaBridge::Set(java);
    // Answers are stored under class name, dot and method name. An empty JValue is a null answer,
    // which is different from having no answer set.
    java->Answer("com.x.Tools.Name", JValue{});
    java->Answer("com.x.Tools.Count", int32_t{3});
    {
        // The inner block ends the lives of both references, so the count can be seen falling from
        // 2 to 0.
        JavaRef cls = JavaRef::Class("com.x.Tools");
        EXPECT_EQ(CallStatic<JString>(cls.get(), "Name", {JStr(std::nullopt), std::string()}),
                  std::nullopt);
        EXPECT_EQ(CallStatic<int32_t>(cls.get(), "Count"), 3);
        // The stored answer is an int32_t, and asking for a bool throws instead of converting it.
        EXPECT_THROW(CallStatic<bool>(cls.get(), "Count"), JavaException)
            << "answer kinds must match";
        EXPECT_THROW(CallStatic<int32_t>(cls.get(), "Missing"), JavaException);
        JavaRef activity = CurrentActivity();
        EXPECT_TRUE(activity);
        EXPECT_EQ(java->live(), 2);
    }
    EXPECT_EQ(java->live(), 0);
    // The first recorded call shows that the null argument and the empty string stayed apart: one
    // is written as null, the other as a pair of quotes.
    EXPECT_EQ(java->CallTexts()[0], "com.x.Tools.Name(null,\"\"):String");
    java->SetActivity(false);
    EXPECT_FALSE(CurrentActivity());
    // Without the fake the desktop behaviour applies: the same calls now give 0 or null where a
    // missing answer threw before.
    JavaBridge::Set(nullptr);

    // The desktop has no Java: classes open and close, calls answer defaults.
    JavaRef cls = JavaRef::Class("com.x.Tools");
    EXPECT_EQ(CallStatic<int32_t>(cls.get(), "Count"), 0);
    EXPECT_EQ(CallStatic<JString>(cls.get(), "Name"), std::nullopt);
    EXPECT_FALSE(CurrentActivity());
}

TEST_F(DeviceStandInsTest, UtcClockPinsAndAdvances) {
    UtcClock::Set(1000);
    // Moves the pinned time: 1000 + 500 gives 1500, however long the test itself takes.
    UtcClock::Advance(500);
    EXPECT_EQ(UtcClock::NowMs(), 1500);
    UtcClock::UseReal();
    // The bound lies far above the pinned 1500, so passing shows that the pin is gone.
    EXPECT_GT(UtcClock::NowMs(), 1'600'000'000'000);
}

}  // namespace
}  // namespace corva::testing
