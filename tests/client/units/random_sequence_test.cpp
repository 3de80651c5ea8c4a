// Weighted sequences from their configuration text, and the random, countdown and sequence
// state behaviours on a real animator.

#include <gmock/gmock.h>

#include <map>
#include <set>
#include <stdexcept>

#include "anim_fixture.h"
#include "client/scripting/game_helper.h"
#include "client/units/random_sequence.h"
#include "engine/core/time.h"
#include "engine/math/random.h"

namespace corva::testing {
namespace {

using ::testing::ElementsAre;

// The registered sets are static and outlive a test, so they are cleared on both sides of each
// one.
class RandomSequenceTest : public AnimTest {
  protected:
    void SetUp() override {
        AnimTest::SetUp();
        RandomSequenceManager::Clear();
        // A fixed seed makes the draws the same on every run.
        engine::Random::InitState(7);
    }
    void TearDown() override {
        RandomSequenceManager::Clear();
        AnimTest::TearDown();
    }
    // A unit whose "Attack" state carries a sequence behaviour on "attackSequence"; each
    // entry is a Play into Attack from Idle and back.
    engine::Animator* SequenceUnit() {
        auto* ctl = Controller({{"Idle", 1, ""}, {"Attack", 1, ""}},
                               {{"attackSequence", P::Int}, {"idleSequence", P::Int}});
        auto seq = std::make_shared<RandomSequenceStateBehaviour>();
        seq->m_parameterName = "attackSequence";
        ctl->states[1].behaviours.push_back(seq);
        auto* a = AnimatorOn(engine::GameObject::Create("unit"), ctl);
        a->Update(0);
        return a;
    }
    // Going back to Idle makes the next Play a fresh entry into Attack. The value is read after
    // leaving, because the parameter keeps what the entry wrote.
    int Enter(engine::Animator* a) {
        a->Play("Attack");
        a->Update(0);
        a->Play("Idle");
        a->Update(0);
        return a->GetInteger("attackSequence");
    }
};

// Items are separated by semicolons, and each is a weight followed by its values. Empty items, and
// items with a weight but no values, are dropped: "2,5;;1,7,8;3" keeps two items and 2 + 1 = 3
// tickets. Weights of zero or less keep their item but add no tickets.
TEST_F(RandomSequenceTest, ConfigurationTextsGiveItemsAndTickets) {
    struct Case {
        const char* text;
        std::vector<std::pair<int, std::vector<int>>> items;
        int tickets;
    };
    const Case cases[] = {
        {"2,5;;1,7,8;3", {{2, {5}}, {1, {7, 8}}}, 3},
        {"3,0,1,2;1,4", {{3, {0, 1, 2}}, {1, {4}}}, 4},
        {"0,1;1,2", {{0, {1}}, {1, {2}}}, 1},
        {"-2,1;1,2", {{-2, {1}}, {1, {2}}}, 1},
        {"", {}, 0},
        {" 1, 2 ", {{1, {2}}}, 1},
    };
    for (const Case& c : cases) {
        RandomSequenceManager::SetRandomSequence(1, c.text);
        RandomSequence* s = RandomSequenceManager::GetRandomSequence(1);
        ASSERT_EQ(s->sequence.size(), c.items.size()) << c.text;
        for (size_t i = 0; i < c.items.size(); ++i) {
            EXPECT_EQ(s->sequence[i].weight, c.items[i].first) << c.text;
            EXPECT_EQ(s->sequence[i].sequences, c.items[i].second) << c.text;
        }
        EXPECT_EQ(s->ticketCount(), c.tickets) << c.text;
    }
    RandomSequenceManager::SetRandomSequence(2, "0,1;1,2");
    // Item 0 has weight 0 and no ticket, so each draw must give item 1.
    for (int i = 0; i < 50; ++i) EXPECT_EQ(RandomSequenceManager::GetRandomKey(2), 1);
    EXPECT_EQ(RandomSequenceManager::GetSequenceValue(2, 1, 0), 2);
    // -1 marks the end of an item as well as an unknown item, so a real value of -1 cannot be told
    // from it.
    EXPECT_EQ(RandomSequenceManager::GetSequenceValue(2, 1, 1), -1);
    EXPECT_EQ(RandomSequenceManager::GetSequenceValue(2, 9, 0), -1);
}

// The whole text has to parse before the old set is replaced. "2,5;1,7," has a good first item and
// fails only at its trailing empty field, and 9999999999 does not fit an int.
TEST_F(RandomSequenceTest, ABadFieldFailsTheRegistrationAndKeepsTheOldSetWhole) {
    RandomSequenceManager::SetRandomSequence(4, "1,3;2,5,6");
    for (const char* bad : {"1,x", "2,5;1,7,", "1,2.5", "9999999999,1"}) {
        EXPECT_THROW(RandomSequenceManager::SetRandomSequence(4, bad), std::invalid_argument)
            << bad;
        RandomSequence* s = RandomSequenceManager::GetRandomSequence(4);
        ASSERT_EQ(s->sequence.size(), 2u) << bad;
        // The old set has weights 1 and 2, so 3 tickets show that no item of the failed text was
        // added.
        EXPECT_EQ(s->ticketCount(), 3) << bad << ": tickets match the items";
    }
}

// The set has one item with the values 0 and 1, so the entries give 0, 1, and then the new pick
// starts the same item again.
TEST_F(RandomSequenceTest, ASequenceBehaviourWritesOneValuePerEntryAndPicksAgainAtTheEnd) {
    engine::Animator* a = SequenceUnit();
    RandomSequenceManager::SetRandomSequence(10, "1,0,1");
    GameHelper::SetRandomSequence(a, "attackSequence", 10);
    EXPECT_EQ(Enter(a), 0);
    EXPECT_EQ(Enter(a), 1);
    EXPECT_EQ(Enter(a), 0);
    EXPECT_EQ(Enter(a), 1);

    // Re-registering keeps the set object: the bound behaviour reads the new items.
    RandomSequenceManager::SetRandomSequence(10, "1,5");
    EXPECT_EQ(Enter(a), 5);
    // Fewer items than the behaviour's current index: it picks again, never reads past.
    auto* b = a->GetBehaviours<RandomSequenceStateBehaviour>()[0];
    // The set now has one item, with index 0, so 3 points past its end.
    b->m_randomKey = 3;
    EXPECT_EQ(Enter(a), 5);
}

TEST_F(RandomSequenceTest, NegativeOnlySetsAndUnboundBehavioursWriteNothingAndNeverHang) {
    engine::Animator* a = SequenceUnit();
    // 42 occurs in no set, so finding it again proves that nothing was written.
    a->SetInteger("attackSequence", 42);
    Enter(a);
    EXPECT_EQ(a->GetInteger("attackSequence"), 42) << "unbound (id -1) writes nothing";

    // A negative first value reads as the end of the item and calls for another pick. Both items
    // start that way, so picking until a value is found would not end, and the 3 behind -5 is not
    // reached.
    RandomSequenceManager::SetRandomSequence(11, "1,-1;2,-5,3");
    GameHelper::SetRandomSequence(a, "attackSequence", 11);
    EXPECT_EQ(Enter(a), 42) << "every item begins negative: bounded lookup, nothing written";

    // Binding a set with no tickets fails to the caller; entries then write nothing.
    EXPECT_THROW(GameHelper::SetRandomSequence(a, "attackSequence", 12), std::out_of_range);
    EXPECT_EQ(Enter(a), 42);
    // No matching parameter, or no animator: nothing.
    EXPECT_NO_THROW(GameHelper::SetRandomSequence(a, "idleSequence", 12));
    EXPECT_NO_THROW(GameHelper::SetRandomSequence(nullptr, "attackSequence", 10));
}

// With two behaviours on the same parameter the second stays unbound at -1, so a single one writes
// to it.
TEST_F(RandomSequenceTest, OnlyTheFirstMatchingSequenceBehaviourIsBound) {
    auto* ctl = Controller({{"Idle", 1, ""}}, {{"attackSequence", P::Int}});
    for (int i = 0; i < 2; ++i) {
        auto seq = std::make_shared<RandomSequenceStateBehaviour>();
        seq->m_parameterName = "attackSequence";
        ctl->states[0].behaviours.push_back(seq);
    }
    auto* a = AnimatorOn(engine::GameObject::Create("u"), ctl);
    RandomSequenceManager::SetRandomSequence(3, "1,4");
    GameHelper::SetRandomSequence(a, "attackSequence", 3);
    auto bs = a->GetBehaviours<RandomSequenceStateBehaviour>();
    EXPECT_EQ(bs[0]->m_id, 3);
    EXPECT_EQ(bs[1]->m_id, -1);
}

TEST_F(RandomSequenceTest, RandomBehaviourDrawsItsRangeGatedByGameTime) {
    auto* ctl = Controller({{"Idle", 1, ""}, {"Attack", 1, ""}},
                           {{"attackRandom", P::Float}, {"flag", P::Bool}, {"n", P::Int}});
    auto rnd = std::make_shared<RandomStateBehaviour>();
    rnd->m_parameterName = "attackRandom";
    // An interval of 0 opens the gate, so each entry draws even though game time stands still in
    // the loops.
    rnd->m_intervalTime = 0;
    ctl->states[1].behaviours.push_back(rnd);
    auto* a = AnimatorOn(engine::GameObject::Create("u"), ctl);
    a->Update(0);
    auto* b = a->GetBehaviours<RandomStateBehaviour>()[0];

    auto enter = [&] {
        a->Play("Attack");
        a->Update(0);
        a->Play("Idle");
        a->Update(0);
    };
    std::set<int> seen;
    // SetRange includes its upper end: (1, 4) can draw 4. The fields m_minValue and m_maxValue
    // hold a half-open range instead.
    b->SetRange(1, 4);
    for (int i = 0; i < 1000; ++i) {
        enter();
        seen.insert(static_cast<int>(a->GetFloat("attackRandom")));
    }
    EXPECT_EQ(seen, (std::set<int>{1, 2, 3, 4}));

    // The behaviour's own range was changed above, so the defaults come from a new object. They
    // are copied straight into the fields, since SetRange would take in the upper end as well. The
    // draws 0, 1 and 2 show [0, 3).
    RandomStateBehaviour defaults;
    b->m_minValue = defaults.m_minValue;
    b->m_maxValue = defaults.m_maxValue;
    seen.clear();
    for (int i = 0; i < 300; ++i) {
        enter();
        seen.insert(static_cast<int>(a->GetFloat("attackRandom")));
    }
    EXPECT_EQ(seen, (std::set<int>{0, 1, 2}));

    // Two entries within the interval: one draw.
    b->SetIntervalTime(2);
    // With a million and one values, two draws are very unlikely to agree, so an equal value means
    // that no draw took place.
    b->SetRange(0, 1000000);
    engine::Time::time = 100;
    enter();
    const float first = a->GetFloat("attackRandom");
    engine::Time::time = 101;
    enter();
    EXPECT_EQ(a->GetFloat("attackRandom"), first);
    // Exactly 2 s after the draw at 100 the gate is open again. It counts from the last draw:
    // counted from the entry at 101, only 1 s would have passed.
    engine::Time::time = 102;
    enter();
    EXPECT_NE(a->GetFloat("attackRandom"), first);

    // A bool parameter: nothing written; an int one: written as int.
    b->SetIntervalTime(0);
    engine::Time::time = 200;
    b->SetRandomParam("flag");
    a->SetBool("flag", false);
    // The one possible draw is 1, which would turn the flag true if it were written.
    b->SetRange(1, 1);
    enter();
    EXPECT_FALSE(a->GetBool("flag"));
    b->SetRandomParam("n");
    enter();
    EXPECT_EQ(a->GetInteger("n"), 1);
    // The id follows the new name, so a hash kept from "attackRandom" or "flag" is not used again.
    EXPECT_EQ(b->GetParameterId(*a), engine::StringToHash("n"));
}

// The draw happens on leaving the state. The range [1, 1) holds no value, and the result is its
// lower bound.
TEST_F(RandomSequenceTest, AnExitDrawAndAnEmptyRangeGiveItsStart) {
    auto* ctl = Controller({{"Idle", 1, ""}, {"Attack", 1, ""}}, {{"idleRandom", P::Int}});
    auto rnd = std::make_shared<RandomStateBehaviour>();
    rnd->m_parameterName = "idleRandom";
    rnd->m_stateEventType = StateEventType::exit;
    rnd->m_minValue = 1;
    rnd->m_maxValue = 1;  // [1, 1): a unit with no idle clips
    rnd->m_intervalTime = 0;
    ctl->states[1].behaviours.push_back(rnd);
    auto* a = AnimatorOn(engine::GameObject::Create("u"), ctl);
    // 9 lies outside the range, so it shows whether a draw has happened yet.
    a->SetInteger("idleRandom", 9);
    a->Update(0);
    a->Play("Attack");
    a->Update(0);
    EXPECT_EQ(a->GetInteger("idleRandom"), 9) << "no draw on entry";
    a->Play("Idle");
    a->Update(0);
    EXPECT_EQ(a->GetInteger("idleRandom"), 1);
}

// From 0.5 the steps of 0.25 give 0.25, then exactly 0, which is stored as -1, and then -1.25,
// because the countdown goes on below zero. These values are exact in binary, so the zero is
// really hit.
TEST_F(RandomSequenceTest, CountdownSubtractsTheFrameTimeAndTurnsAnExactZeroIntoMinusOne) {
    auto* ctl = Controller({{"Wait", 1, ""}}, {{"timer", P::Float}});
    auto cd = std::make_shared<CountDownStateBehaviour>();
    cd->m_parameterName = "timer";
    ctl->states[0].behaviours.push_back(cd);
    auto* a = AnimatorOn(engine::GameObject::Create("u"), ctl);
    a->Update(0);  // entry: no update yet
    a->SetFloat("timer", 0.5f);
    // The engine clock and the animator's own step get the same 0.25, so both agree on the frame's
    // length.
    engine::Time::deltaTime = 0.25f;
    std::vector<float> seen;
    for (int i = 0; i < 3; ++i) {
        a->Update(0.25f);
        seen.push_back(a->GetFloat("timer"));
    }
    EXPECT_THAT(seen, ElementsAre(0.25f, -1.0f, -1.25f));
}

}  // namespace
}  // namespace corva::testing
