// Listener lists: call order, the snapshot taken at each call (on the stack for a few
// listeners, on the heap for more), failures, and a listener that destroys the list's owner.

#include <gmock/gmock.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/log.h"

namespace engine {
namespace {

using ::testing::ElementsAre;

class EventTest : public ::testing::TestWithParam<int> {
  protected:
    void SetUp() override { Log::SetConsoleOutput(false); }
    LogCapture log;
};

TEST_P(EventTest, EachCallRunsTheListenersThereWhenItBegan) {
    const int extra = GetParam();  // listeners besides the three under test
    Event<int> e;
    std::vector<std::string> seen;
    uint64_t third = 0;
    e.AddListener([&](int v) {
        seen.push_back("a" + std::to_string(v));
        e.RemoveListener(third);                              // still runs this time
        e.AddListener([&](int) { seen.push_back("late"); });  // runs from the next call
    });
    e.AddListener([&](int) { throw std::runtime_error("boom"); });  // logged, the rest go on
    third = e.AddListener([&](int v) { seen.push_back("c" + std::to_string(v)); });
    for (int i = 0; i < extra; ++i) e.AddListener([](int) {});
    e.Invoke(1);
    EXPECT_THAT(seen, ElementsAre("a1", "c1"));
    EXPECT_TRUE(log.Contains("event listener: boom"));
    seen.clear();
    e.Invoke(2);
    EXPECT_THAT(seen, ElementsAre("a2", "late"));
}

TEST_P(EventTest, AListenerMayDestroyTheOwnerOfTheList) {
    struct Owner {
        Event<> changed;
    };
    auto owner = std::make_unique<Owner>();
    int after = 0;
    owner->changed.AddListener([&] { owner.reset(); });
    owner->changed.AddListener([&] { ++after; });
    for (int i = 0; i < GetParam(); ++i) owner->changed.AddListener([] {});
    Owner* raw = owner.get();
    raw->changed.Invoke();
    EXPECT_EQ(owner, nullptr);
    EXPECT_EQ(after, 1) << "the copy taken at the start still runs";
}

INSTANTIATE_TEST_SUITE_P(FewAndMany, EventTest, ::testing::Values(0, 5));

}  // namespace
}  // namespace engine
