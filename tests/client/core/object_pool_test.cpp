// Object pools: counters through take and return, the callbacks, trimming by count and by
// idle time against the client's frame clock, and the scratch list and set pools.

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "client/core/collection_pool.h"
#include "client/core/game_client.h"
#include "client/core/object_pool.h"
#include "core_fixture.h"

namespace corva {
namespace {

// Only the frame clock matters to the pools.
struct FrameClock : IGameClient {
    float FPS() const override { return 0; }
    void SetFPS(float) override {}
    float LowFPS() const override { return 0; }
    void SetLowFPS(float) override {}
    // Time stands still until a test assigns a new value, so idle periods are exact and need no
    // waiting.
    float RealTimeFrame() const override { return now; }
    void SetRealTimeFrame(float v) override { now = v; }
    float DeviceScreenW() const override { return 0; }
    void SetDeviceScreenW(float) override {}
    float DeviceScreenH() const override { return 0; }
    void SetDeviceScreenH(float) override {}
    engine::GameObject* clientObject() const override { return nullptr; }
    void QuitGame() override {}
    // Routines are never run here; callers get an empty handle.
    engine::RoutineHandle StartRoutine(engine::Routine) override { return {}; }
    engine::RoutineHandle StartRoutine(std::string_view) override { return {}; }
    engine::RoutineHandle StartRoutine(std::string_view, std::any) override { return {}; }
    engine::RoutineHandle StartRoutineAuto(engine::Routine) override { return {}; }
    void StopRoutine(engine::RoutineHandle) override {}
    void StopRoutine(std::string_view) override {}
    void StopRoutine(const engine::Routine&) override {}
    float now = 0;
};

struct Item {
    int id = 0;
};
using ItemPtr = std::unique_ptr<Item>;

class ObjectPoolTest : public testing::CoreTest {
  protected:
    // GameClient holds a pointer to a member of this fixture, so it is cleared before the fixture
    // goes away. This also gives the next test a start without a client.
    void TearDown() override {
        GameClient::Set(nullptr);
        CoreTest::TearDown();
    }
    FrameClock client;
};

TEST_F(ObjectPoolTest, CountersThroughTakeReturnAndTakeAgain) {
    int made = 0, got = 0, released = 0;
    // The callbacks are, in order, the one run on take, the one run on return and the factory.
    Core::ObjectPool<ItemPtr> pool([&](ItemPtr&) { ++got; }, [&](ItemPtr&) { ++released; },
                                   [&](const ItemPtr&) {
                                       // Counted before the item is built, so the first item gets
                                       // id 1.
                                       ++made;
                                       return std::make_unique<Item>(Item{made});
                                   });
    EXPECT_EQ(pool.LastReleaseTime(), 0.0f);

    ItemPtr a = pool.Get();
    // Kept as a raw pointer because Release takes over the owning one, and the later checks need
    // the object's identity.
    Item* first = a.get();
    EXPECT_EQ(a->id, 1);
    EXPECT_EQ(pool.countAll(), 1);
    EXPECT_EQ(pool.countInactive(), 0);
    EXPECT_EQ(pool.countActive(), 1);
    // A take moves the release time to the largest float, so the pool cannot look idle until
    // something is returned again.
    EXPECT_EQ(pool.LastReleaseTime(), std::numeric_limits<float>::max());

    pool.Release(std::move(a));
    EXPECT_EQ(pool.countInactive(), 1);
    EXPECT_EQ(pool.countActive(), 0);
    EXPECT_TRUE(pool.Contains(first));

    ItemPtr again = pool.Get();
    EXPECT_EQ(again.get(), first);  // the same object, none made
    EXPECT_EQ(made, 1);
    // The take callback runs for a reused object as well as for a new one, hence 2 takes against 1
    // creation.
    EXPECT_EQ(got, 2);
    EXPECT_EQ(released, 1);
    EXPECT_FALSE(pool.Contains(first));

    // Last returned, first taken.
    ItemPtr b = pool.Get();
    Item* second = b.get();
    pool.Release(std::move(again));
    pool.Release(std::move(b));
    // The temporary owns the item only until this statement ends, so the item is destroyed here
    // and never returned.
    EXPECT_EQ(pool.Get().get(), second);
}

TEST_F(ObjectPoolTest, ReleasingNullChangesNothing) {
    GameClient::Set(&client);
    client.now = 4;
    int released = 0;
    // No factory is given, so the pool makes the item by itself; it is not null, or the release
    // count below would stay at 0.
    Core::ObjectPool<ItemPtr> pool(nullptr, [&](ItemPtr&) { ++released; });
    pool.Release(pool.Get());
    EXPECT_EQ(pool.LastReleaseTime(), 4.0f);

    // Moved on from 4 so that a wrongly refreshed release time would show.
    client.now = 9;
    pool.Release(nullptr);
    EXPECT_EQ(released, 1);
    EXPECT_EQ(pool.countInactive(), 1);
    EXPECT_EQ(pool.LastReleaseTime(), 4.0f);
}

TEST_F(ObjectPoolTest, ClearDiscardsTheNewestFirstThroughTheGcAction) {
    std::vector<int> discarded;
    int made = 0;
    Core::ObjectPool<ItemPtr> pool(
        nullptr, nullptr, [&](const ItemPtr&) { return std::make_unique<Item>(Item{++made}); },
        [&](ItemPtr& item) { discarded.push_back(item->id); });
    std::vector<ItemPtr> out;
    for (int i = 0; i < 4; ++i) out.push_back(pool.Get());
    // Returned in the order they were made, so item 4 is parked last and is the first to go.
    for (auto& item : out) pool.Release(std::move(item));

    pool.Clear(4);  // no more than the limit parked: nothing happens
    EXPECT_TRUE(discarded.empty());
    // The argument is the number to keep: of 4 parked, items 4 and 3 are discarded, and the total
    // drops with them.
    pool.Clear(2);
    EXPECT_EQ(discarded, (std::vector<int>{4, 3}));
    EXPECT_EQ(pool.countAll(), 2);
    pool.Clear(0);
    EXPECT_EQ(discarded, (std::vector<int>{4, 3, 2, 1}));
    EXPECT_EQ(pool.countAll(), 0);
    EXPECT_EQ(pool.countInactive(), 0);
}

TEST_F(ObjectPoolTest, GcTrimsAnIdlePoolToFreeCount) {
    struct Case {
        const char* name;
        float idleS;         // frame time after the last return
        bool takeAfter;      // a take after the last return
        int expectedParked;  // FreeCount 10 of 15 parked
    };
    // All returns happen at time 10 and GC is asked for 30 idle seconds. The limit is inclusive:
    // at 40 the pool is trimmed, at 39.5 it is not. Trimming stops at 10 parked, so 15 lose 5.
    const Case cases[] = {
        {"idle long enough", 30, false, 10},
        {"idle longer", 100, false, 10},
        {"not idle long enough", 29.5f, false, 15},
        {"taken from since", 100, true, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameClient::Set(&client);
        client.now = 10;
        std::vector<int> discarded;
        int made = 0;
        Core::ObjectPool<ItemPtr> pool(
            nullptr, nullptr, [&](const ItemPtr&) { return std::make_unique<Item>(Item{++made}); },
            [&](ItemPtr& item) { discarded.push_back(item->id); });
        std::vector<ItemPtr> out;
        for (int i = 0; i < 15; ++i) out.push_back(pool.Get());
        for (auto& item : out) pool.Release(std::move(item));
        // Declared outside the condition so that a taken item stays out of the pool until the case
        // ends, which leaves 14 parked.
        ItemPtr held;
        // This take resets the release time, so even 100 seconds later the pool does not count as
        // idle.
        if (c.takeAfter) held = pool.Get();

        client.now = 10 + c.idleS;
        pool.GC(30);
        EXPECT_EQ(pool.countInactive(), c.expectedParked);
        if (c.expectedParked == 10) {
            // The five most recently returned went.
            EXPECT_EQ(discarded, (std::vector<int>{15, 14, 13, 12, 11}));
        } else {
            EXPECT_TRUE(discarded.empty());
        }
    }
}

TEST_F(ObjectPoolTest, GcWithoutAClientTrimsNothing) {
    Core::ObjectPool<ItemPtr> pool;
    std::vector<ItemPtr> out;
    for (int i = 0; i < 15; ++i) out.push_back(pool.Get());
    for (auto& item : out) pool.Release(std::move(item));
    // With a clock, an idle limit of 0 would be met at once and 15 parked would drop to 10;
    // without a client there is no time to compare, so all stay.
    pool.GC(0);
    EXPECT_EQ(pool.countInactive(), 15);
}

TEST_F(ObjectPoolTest, PlainValuesAndCallbackFailures) {
    // Values are never null, so a zero is parked like any other.
    Core::ObjectPool<int> numbers;
    // For pointer items the same call with null is ignored, so the null check must not treat a
    // zero int as empty.
    numbers.Release(0);
    EXPECT_EQ(numbers.countInactive(), 1);

    // A failing callback reaches the caller; the pool is as far as it had come.
    Core::ObjectPool<ItemPtr> pool(nullptr, [](ItemPtr&) { throw std::runtime_error("no"); });
    ItemPtr item = pool.Get();
    EXPECT_THROW(pool.Release(std::move(item)), std::runtime_error);
    // The release callback runs before the item is parked, so its throw leaves nothing in the
    // pool.
    EXPECT_EQ(pool.countInactive(), 0);
}

TEST_F(ObjectPoolTest, CollectionPoolsHandBackEmptiedCollections) {
    // The pool is reached through static calls and outlives a single test, so lists left by others
    // are cleared first.
    Core::ListPool<int>::Clear();
    auto list = Core::ListPool<int>::Get();
    EXPECT_TRUE(list->empty());
    list->assign({1, 2, 3, 4, 5});
    // Both addresses are noted before the release, since the list is moved away with it.
    const int* storage = list->data();
    std::vector<int>* same = list.get();
    Core::ListPool<int>::Release(std::move(list));

    auto again = Core::ListPool<int>::Get();
    EXPECT_EQ(again.get(), same);
    EXPECT_TRUE(again->empty());
    // One element fits in the storage that held five, so the vector does not reallocate and the
    // address can be compared.
    again->push_back(9);
    EXPECT_EQ(again->data(), storage);  // emptied, its storage kept
    Core::ListPool<int>::Release(std::move(again));
    // A pool is emptied only of what is parked, so the list had to be returned first for the count
    // to be 0 with nothing left outside.
    Core::ListPool<int>::Clear();
    EXPECT_EQ(Core::ListPool<int>::Pool().countInactive(), 0);

    auto set = Core::HashSetPool<std::string>::Get();
    set->insert({"a", "b"});
    Core::HashSetPool<std::string>::Release(std::move(set));
    auto set2 = Core::HashSetPool<std::string>::Get();
    EXPECT_TRUE(set2->empty());
    Core::HashSetPool<std::string>::Release(std::move(set2));
    Core::HashSetPool<std::string>::Clear();
}

}  // namespace
}  // namespace corva
