// The controller registry: its hook in the update list and the tick's order rules.

#include <gmock/gmock.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "client/core/scheduler_service.h"
#include "client/units/controller_manager.h"
#include "engine/core/log.h"

namespace corva {
namespace {

using ::testing::ElementsAre;

// Watches the controller registry through fake controllers that append their names to one shared
// list, so the list shows who ticked and in what order. An optional hook lets a fake change the
// registry or throw in the middle of a tick. The scheduler and the manager are static state, so
// the fixture resets both before and after each test. A tick does nothing until Init or InitValues
// has run, and only Init also hooks it into the scheduler.
struct Recorder : BaseController {
    Recorder(std::vector<std::string>& out, std::string name) : out(out), name(std::move(name)) {}
    void Update() override {
        out.push_back(name);
        // The name is recorded before the hook runs, so a controller whose hook throws still
        // appears in the list.
        if (onUpdate) onUpdate();
    }
    std::vector<std::string>& out;
    std::string name;
    std::function<void()> onUpdate;
};

class ControllerManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Log::SetConsoleOutput(false);
        SchedulerService::Clear();
        ControllerManager::ResetInstance();
        // Fetched after the reset, so that the pointer belongs to the fresh instance.
        cm = ControllerManager::GetInstance();
    }
    void TearDown() override {
        SchedulerService::Clear();
        ControllerManager::ResetInstance();
    }
    std::shared_ptr<Recorder> Make(const std::string& name) {
        return std::make_shared<Recorder>(ticks, name);
    }

    ControllerManager* cm = nullptr;
    std::vector<std::string> ticks;
    engine::LogCapture log;
};

TEST_F(ControllerManagerTest, InitHooksTheTickOnceAndTheTickWaitsForTheCachedValues) {
    cm->Add("a", Make("a"));
    cm->Update();
    EXPECT_TRUE(ticks.empty()) << "no values cached yet";
    cm->Init();
    // A second Init must not add a second hook, or each frame would tick "a" twice.
    cm->Init();
    EXPECT_EQ(SchedulerService::UpdateActions.size(), 1u);
    SchedulerService::OnUpdate();
    EXPECT_THAT(ticks, ElementsAre("a"));
    EXPECT_EQ(ControllerManager::GetInstance(), cm);
}

TEST_F(ControllerManagerTest, TicksInRegistrationOrderAndAReplacementTakesTheOldPlace) {
    cm->InitValues();
    cm->Add("a", Make("a"));
    cm->Add("b", Make("b"));
    cm->Add("c", Make("c"));
    // Reusing a name logs a message but still replaces the controller. "a2" ticks first, in the
    // old slot, and the count stays at 3.
    cm->Add("a", Make("a2"));
    EXPECT_TRUE(log.Contains("Already has a role named:a"));
    cm->Update();
    EXPECT_THAT(ticks, ElementsAre("a2", "b", "c"));
    EXPECT_EQ(cm->count(), 3u);
    cm->Remove("b");
    // Removing an unknown name leaves the rest untouched.
    cm->Remove("nobody");
    ticks.clear();
    cm->Update();
    EXPECT_THAT(ticks, ElementsAre("a2", "c"));
    EXPECT_EQ(cm->Find("b"), nullptr);
    EXPECT_NE(cm->Find("c", true), nullptr);
}

TEST_F(ControllerManagerTest, ChangesDuringATickSkipNothingAndAddNothingToIt) {
    cm->InitValues();
    auto a = Make("a");
    // Runs inside the tick of "a", while "b" and "c" are still waiting in that pass. Neither they
    // nor the newcomers tick in it, and the next pass gives a, c2, d.
    a->onUpdate = [this] {
        cm->Remove("b");           // not ticked in this pass
        cm->Add("d", Make("d"));   // ticked from the next
        cm->Add("c", Make("c2"));  // replaced: the old one is skipped
    };
    cm->Add("a", a);
    cm->Add("b", Make("b"));
    cm->Add("c", Make("c"));
    cm->Update();
    EXPECT_THAT(ticks, ElementsAre("a"));
    // Cleared so that the second pass does not change the registry again while its order is being
    // checked.
    a->onUpdate = nullptr;
    ticks.clear();
    cm->Update();
    EXPECT_THAT(ticks, ElementsAre("a", "c2", "d"));
}

TEST_F(ControllerManagerTest, TheSnapshotKeepsNoControllerAliveBetweenTicks) {
    cm->InitValues();
    auto a = Make("a");
    std::weak_ptr<Recorder> weak = a;
    // Moving the pointer in leaves the manager as the only owner, so the weak pointer can expire
    // only if the manager lets go completely.
    cm->Add("a", std::move(a));
    // The tick has to run before the removal; without it no snapshot would have been taken and the
    // test would prove nothing.
    cm->Update();
    cm->Remove("a");
    EXPECT_TRUE(weak.expired());
}

}  // namespace
}  // namespace corva

namespace corva {
namespace {

// A controller that throws ends that frame's tick for the ones after it (the hub that runs
// the update list logs the failure), and the next frame ticks everyone again.
TEST_F(ControllerManagerTest, AThrowingControllerEndsThatFramesTickOnly) {
    // Init rather than InitValues, because the exception has to travel through the scheduler's
    // update list.
    cm->Init();
    auto bad = Make("bad");
    bool fail = true;
    bad->onUpdate = [&] {
        if (fail) throw std::runtime_error("unit broke");
    };
    cm->Add("a", Make("a"));
    cm->Add("bad", bad);
    cm->Add("c", Make("c"));
    EXPECT_THROW(SchedulerService::OnUpdate(), std::runtime_error);
    EXPECT_THAT(ticks, ElementsAre("a", "bad"));
    fail = false;
    ticks.clear();
    SchedulerService::OnUpdate();
    EXPECT_THAT(ticks, ElementsAre("a", "bad", "c"));
}

}  // namespace
}  // namespace corva
