// Event relays: clip events to callbacks, the per-component registry, the audio relay
// through the hub, state moments to script callbacks, parameter transfers and random phase.

#include <gmock/gmock.h>

#include <any>
#include <set>

#include "anim_fixture.h"
#include "client/core/corva_main.h"
#include "client/units/animation_events.h"
#include "engine/math/random.h"
#include "engine/scene/transform.h"

namespace corva::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Plays short clips on a hand-built animator and records what the relay components pass on, mostly
// in the list named got. Unit attaches events to the "Act" clip, and Act plays that clip through
// so that its events reach the components a test has added to the same object. Handlers for
// listeners live in a static registry shared by all tests, so it is cleared before and after each
// one. The later tests leave clip events aside and cover state moments, parameter writes and start
// phases.
class AnimationEventsTest : public AnimTest {
  protected:
    void SetUp() override {
        AnimTest::SetUp();
        AnimationEventMgr::Clear();
    }
    void TearDown() override {
        // Registered handlers hold references to a test's locals and to this fixture, so they must
        // go before anything could call them again. The base teardown comes last.
        AnimationEventMgr::Clear();
        AllSingleton::DisposeAll();
        AnimTest::TearDown();
    }
    // A unit whose "Act" clip (1 s) carries the given events.
    engine::Animator* Unit(std::vector<engine::AnimationEvent> events) {
        auto* ctl = Controller({{"Idle", 1, ""}, {"Act", 1, ""}});
        // States keep the order in which Controller adds them, so index 1 is "Act". The events
        // belong to the clip and are set before an animator takes the controller.
        ctl->states[1].motion->events = std::move(events);
        go = engine::GameObject::Create("unit");
        return AnimatorOn(go, ctl);
    }
    static engine::AnimationEvent Ev(float t, std::string fn, int i, std::string s = {}) {
        return {t, std::move(fn), i, 0, std::move(s)};
    }
    // Play only requests the state. The zero-length update enters it without moving time, and the
    // second runs the full second, passing every event time used here.
    void Act(engine::Animator* a) {
        a->Play("Act");
        a->Update(0);
        a->Update(1);
    }
    engine::GameObject* go = nullptr;
    std::vector<std::string> got;
};

TEST_F(AnimationEventsTest, AudioEventsPublishPlayHeroAudioOnlyWhileEnabled) {
    std::vector<std::string> published;
    CorvaMain::Instance()->Subscribe(
        "Core_CallLua",
        Delegate<void(const std::string&, const ObjectArray&)>(
            [&](const std::string& fn, const ObjectArray& args) {
                // The casts throw if an argument has another type, so this also checks that the
                // relay sends an int followed by a bool.
                published.push_back(fn + " " + std::to_string(std::any_cast<int>(args[0])) +
                                    (std::any_cast<bool>(args[1]) ? " true" : " false"));
            }));
    engine::Animator* a = Unit({Ev(0.2f, "PlayAudio", 7), Ev(0.4f, "PlayAudioOverride", 8)});
    auto* relay = go->AddComponent<AnimationClipAudioEvent>();
    Act(a);
    EXPECT_THAT(published, ElementsAre("PlayHeroAudio 7 false", "PlayHeroAudio 8 true"));
    // The clip still carries both events; only the relay's enabled flag stops them from being
    // published.
    relay->SetEnabled(false);
    published.clear();
    Act(a);
    EXPECT_THAT(published, IsEmpty());
}

TEST_F(AnimationEventsTest, ClipEventsReachNamedCallbacksAndTheConnector) {
    engine::Animator* a =
        Unit({Ev(0.1f, "PostEvent", 0, "hit"), Ev(0.2f, "PostEvent", 0, "none"),
              Ev(0.3f, "AnimationClipEvent", 0, "swing"), Ev(0.4f, "Unknown", 0)});
    auto* clip = go->AddComponent<AnimationClipEvent>();
    clip->SetCallBack(Delegate<void()>([&] { got.push_back("old hit"); }), "hit");
    // A second callback under the same name replaces the first, so "old hit" must not appear.
    clip->SetCallBack(Delegate<void()>([&] { got.push_back("hit"); }), "hit");
    // A null callback is accepted, and the event that names it then does nothing.
    clip->SetCallBack(nullptr, "none");
    auto* con = go->AddComponent<AnimatorEventConnector>();
    con->OnAnimationClipEvent = Delegate<void(const std::string&)>(
        [&](const std::string& s) { got.push_back("clip " + s); });
    int moves = 0;
    con->OnAnimatorMoveHandler = Delegate<void()>([&] { ++moves; });
    Act(a);
    EXPECT_THAT(got, ElementsAre("hit", "clip swing"));
    // The move handler runs once per animator update, and Act makes two.
    EXPECT_EQ(moves, 2);
}

TEST_F(AnimationEventsTest, TheRegistryHoldsEachHandlerOnceInOrderAndForgetsTheDead) {
    engine::Animator* a = Unit({Ev(0.5f, "TriggerEvent", 0, "land")});
    auto* listener = go->AddComponent<AnimationEventListener>();
    using H = AnimationEventMgr::Handler;
    H first([&](const std::string& n, const std::string& p) {
        got.push_back("1 " + n + "[" + p + "]");
    });
    H second([&](const std::string& n, const std::string&) { got.push_back("2 " + n); });
    AnimationEventMgr::AddAnimationEvent(listener, first);
    AnimationEventMgr::AddAnimationEvent(listener, second);
    // Adding a handler again takes it out of its old place and appends it, so the order becomes
    // second, first.
    AnimationEventMgr::AddAnimationEvent(listener, first);  // held once, moved last
    Act(a);
    // The event's string arrives as the name, and the parameter is empty, hence the bare brackets.
    EXPECT_THAT(got, ElementsAre("2 land", "1 land[]"));

    listener->SetEnabled(false);
    got.clear();
    Act(a);
    EXPECT_THAT(got, IsEmpty());

    // A destroyed listener's entry goes; a new component afterwards inherits nothing.
    engine::DestroyImmediate(listener);
    EXPECT_EQ(AnimationEventMgr::entryCount(), 0u);
    // A new component may be given the memory of the destroyed one, so a leftover entry could
    // otherwise answer for it.
    auto* fresh = go->AddComponent<AnimationEventListener>();
    AnimationEventMgr::BroadcastEvent(fresh, "land", "");
    EXPECT_THAT(got, IsEmpty());

    // Any component may hold an entry; destroyed ones are dropped and ignored.
    auto* other = engine::GameObject::Create("other")->AddComponent<AnimationClipEvent>();
    AnimationEventMgr::AddAnimationEvent(other, second);
    EXPECT_EQ(AnimationEventMgr::entryCount(), 1u);
    engine::DestroyImmediate(other->gameObject());
    AnimationEventMgr::AddAnimationEvent(fresh, first);
    // Adding for a live component clears out entries whose component is destroyed; without that
    // the count would be 2.
    EXPECT_EQ(AnimationEventMgr::entryCount(), 1u) << "the dead entry was dropped";
    AnimationEventMgr::RemoveAnimationEvent(fresh);
    AnimationEventMgr::BroadcastEvent(fresh, "gone", "");
    EXPECT_THAT(got, IsEmpty());
}

TEST_F(AnimationEventsTest, TheConnectorPassesStateMomentsOnceEvenAfterASecondRegistration) {
    auto* ctl = Controller({{"Idle", 1, ""}, {"Act", 1, ""}});
    // Only "Act" carries a dispatcher, so entering or leaving "Idle" reports nothing.
    ctl->states[1].behaviours.push_back(std::make_shared<StateEventDispatcher>());
    go = engine::GameObject::Create("unit");
    engine::Animator* a = AnimatorOn(go, ctl);
    auto* con = go->AddComponent<AnimatorEventConnector>();
    auto note = [&](const char* what) {
        // The text pointer is copied because the parameter ends when note returns, while the
        // delegate is called later.
        return Delegate<void(int)>([&, what](int h) {
            got.push_back(std::string(what) + (h == engine::StringToHash("Act") ? " Act" : " ?"));
        });
    };
    con->OnAnimatorStateEnter = note("enter");
    con->OnAnimatorStateUpdate = note("update");
    con->OnAnimatorStateExit = note("exit");
    // The connector has already registered itself, so a repeated registration must not make each
    // moment arrive twice.
    con->RegisterEvents();
    a->Update(0);
    a->Play("Act");
    a->Update(0);
    a->Update(0.1f);
    a->Play("Idle");
    a->Update(0);
    // Each moment comes from one update: the first zero-length one enters "Act", the 0.1 step
    // updates it, and the last one leaves it for "Idle".
    EXPECT_THAT(got, ElementsAre("enter Act", "update Act", "exit Act"));

    // Once the connector is gone the dispatchers call nothing.
    got.clear();
    engine::DestroyImmediate(con);
    a->Play("Act");
    a->Update(0);
    EXPECT_THAT(got, IsEmpty());
}

TEST_F(AnimationEventsTest, ParameterTransfersWriteEveryFrameOrSwitchThemselvesOff) {
    auto* ctl = Controller({{"Idle", 1, ""}}, {{"run", P::Bool}, {"blend", P::Float}});
    auto* root = engine::GameObject::Create("group");
    std::vector<engine::Animator*> kids;
    for (int i = 0; i < 3; ++i) {
        auto* k = engine::GameObject::Create("kid");
        k->transform()->SetParent(root->transform());
        kids.push_back(AnimatorOn(k, ctl));
    }
    kids[2]->gameObject()->SetActive(false);

    // The root is active, so the component checks its name as soon as it is added and switches
    // itself off with a log line.
    auto* unnamed = root->AddComponent<AnimatorBoolParameterTransfer>();
    EXPECT_FALSE(unnamed->enabled());
    EXPECT_TRUE(log.Contains("AnimatorParameterTransfer ParamerName can not be null or empty"));
    log.Clear();

    auto* holder = engine::GameObject::Create("holder");
    // An inactive holder delays that check until the fields are filled in; activating it then
    // triggers the check.
    holder->SetActive(false);
    auto* empty = holder->AddComponent<AnimatorFloatParameterTransfer>();
    empty->ParamerName = "blend";
    holder->SetActive(true);
    EXPECT_FALSE(empty->enabled());
    EXPECT_TRUE(log.entries().empty()) << "no animators: silent";

    holder->SetActive(false);
    auto* t = holder->AddComponent<AnimatorBoolParameterTransfer>();
    t->ParamerName = "run";
    t->transform()->SetParent(root->transform());
    t->GetAnimatorsFromChildren();
    ASSERT_EQ(t->Animators.size(), 0u) << "inactive holder: nothing active under it";
    // The null entry must be skipped while the two real animators are still written.
    t->Animators = {kids[0], kids[1], nullptr};
    t->Value = true;
    holder->SetActive(true);
    EXPECT_TRUE(t->enabled());
    Frames(1);
    EXPECT_TRUE(kids[0]->GetBool("run"));
    // Changed behind the transfer's back: the next frame has to write true again.
    kids[1]->SetBool("run", false);
    Frames(1);
    EXPECT_TRUE(kids[1]->GetBool("run")) << "the transfer overrides every frame";

    auto* f = root->AddComponent<AnimatorFloatParameterTransfer>();
    f->GetAnimatorsFromChildren();
    // The third kid is inactive and the holder has no animator. The search works although this
    // transfer has no parameter name.
    EXPECT_EQ(f->Animators.size(), 2u) << "active animators only";
}

TEST_F(AnimationEventsTest, RandomAnimationSetsAStartPhaseOnEveryEnable) {
    engine::Random::InitState(5);
    auto* ctl = Controller({{"Idle", 1, ""}});
    auto* obj = engine::GameObject::Create("deco");
    // Kept inactive so that the type is set before the component is first enabled; the phase is
    // drawn at that moment.
    obj->SetActive(false);
    engine::Animator* a = AnimatorOn(obj, ctl);
    auto* r = obj->AddComponent<RandomAnimation>();
    r->type = AnimationType::Animator;
    obj->SetActive(true);
    a->Update(0);
    const float phase = a->GetCurrentAnimatorStateInfo(0).normalizedTime;
    EXPECT_GE(phase, 0);
    EXPECT_LE(phase, 1);

    auto* legacy = engine::GameObject::Create("legacy");
    legacy->SetActive(false);
    auto* anim = legacy->AddComponent<engine::Animation>();
    anim->AddClip(Clip("wave", 2));
    anim->AddClip(Clip("spin", 2));
    legacy->AddComponent<RandomAnimation>();
    std::set<float> phases;
    // Each activation draws again, so five rounds should give at least two different phases. The
    // fixed seed keeps the result repeatable.
    for (int i = 0; i < 5; ++i) {
        legacy->SetActive(true);
        phases.insert(anim->states()[0].normalizedTime);
        legacy->SetActive(false);
    }
    EXPECT_GT(phases.size(), 1u);
    // Only the first clip's state receives a phase; the second stays at its start.
    EXPECT_FLOAT_EQ(anim->states()[1].normalizedTime, 0);
}

}  // namespace
}  // namespace corva::testing
