// The animator stand-in: deferred state changes, the order of one update, behaviours,
// clip events, cross-fades, transitions, overrides and manual stepping.

#include <gmock/gmock.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/anim/legacy_animation.h"
#include "engine/assets/asset.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "support/engine_fixture.h"

namespace engine {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using Journal = std::shared_ptr<std::vector<std::string>>;

// Writes "enter:State", "update:State" and "exit:State" (with the state's time) to a journal.
class Recording : public StateMachineBehaviourOf<Recording> {
  public:
    Recording(Journal j, std::string state) : journal(std::move(j)), state(std::move(state)) {}
    void OnStateEnter(Animator&, const AnimatorStateInfo& i, int) override { Note("enter", i); }
    void OnStateUpdate(Animator&, const AnimatorStateInfo& i, int) override { Note("update", i); }
    void OnStateExit(Animator&, const AnimatorStateInfo& i, int) override { Note("exit", i); }
    // Shared by the three callbacks. The name check matters most during a cross-fade, when two
    // states run in one update and each behaviour must be given the info of its own state.
    void Note(const char* what, const AnimatorStateInfo& i) {
        ++count;
        journal->push_back(std::string(what) + ":" + state);
        EXPECT_TRUE(i.IsName(state)) << what << " of " << state << " got another state's info";
    }
    // Copies of a behaviour share this list through the pointer, so what an animator's clones
    // write can be read from the fixture.
    Journal journal;
    std::string state;
    // A plain value, so a clone counts just its own calls, unlike the shared journal.
    int count = 0;
};

// Sits on the animator's game object and records the clip events and root motion calls it is sent.
class EventSink : public Component, public AnimatorListener {
  public:
    void OnAnimationEvent(const AnimationEvent& e) override {
        // An event with a string parameter is noted as "Step/left", one without as "End".
        events.push_back(e.functionName +
                         (e.stringParameter.empty() ? "" : "/" + e.stringParameter));
    }
    void OnAnimatorMove() override { ++moves; }
    std::vector<std::string> events;
    int moves = 0;
};

class AnimatorTest : public corva::testing::EngineTest {
  protected:
    AnimationClip* Clip(std::string name, float length, bool loop = false) {
        auto* c = NewAsset<AnimationClip>(std::move(name));
        c->length = length;
        c->loop = loop;
        return c;
    }
    // Idle (1 s loop, tag "static"), Run (2 s), Jump (0.5 s); each records to the journal.
    AnimatorController* Controller() {
        auto* ctl = NewAsset<AnimatorController>("units");
        idle = Clip("idle_1", 1, true);
        run = Clip("run", 2);
        jump = Clip("jump", 0.5f);
        ctl->AddState("Idle", idle, "static");
        ctl->AddState("Run", run);
        ctl->AddState("Jump", jump);
        // Runs over the states present now. A state that a test adds after this call has no
        // Recording and leaves nothing in the journal.
        for (auto& s : ctl->states)
            s.behaviours.push_back(std::make_shared<Recording>(journal, s.name));
        // Tests use positions: states 0, 1 and 2 are Idle, Run and Jump, and parameters 1 and 2
        // are the jump trigger and the speed float. Add new ones at the end.
        ctl->AddParameter("move", AnimatorControllerParameterType::Bool);
        ctl->AddParameter("jump", AnimatorControllerParameterType::Trigger);
        ctl->AddParameter("speed", AnimatorControllerParameterType::Float);
        ctl->AddParameter("seq", AnimatorControllerParameterType::Int);
        return ctl;
    }
    // Overwrites go and sink, so a test that needs a second animator creates that one by hand.
    Animator* Make(RuntimeAnimatorController* ctl) {
        go = GameObject::Create("unit");
        sink = go->AddComponent<EventSink>();
        auto* a = go->AddComponent<Animator>();
        a->SetRuntimeAnimatorController(ctl);
        return a;
    }
    // Empties the journal as it reads it, so an expectation sees just the calls made since the
    // previous Take.
    std::vector<std::string> Take() {
        auto out = *journal;
        journal->clear();
        return out;
    }

    Journal journal = std::make_shared<std::vector<std::string>>();
    // Null until Controller() has run.
    AnimationClip *idle = nullptr, *run = nullptr, *jump = nullptr;
    GameObject* go = nullptr;
    EventSink* sink = nullptr;
};

// Play only records a request. The next Update applies it, calling exit on the old state and enter
// on the new one, and a state entered in that update gets no update call.
TEST_F(AnimatorTest, OneUpdateAppliesThePendingPlayThenExitsEntersAndUpdatesOncePerMoment) {
    Animator* a = Make(Controller());
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Idle")) << "default state at once";
    a->Update(0);
    EXPECT_THAT(Take(), ElementsAre("enter:Idle")) << "first update enters, does not update";
    a->Update(0.25f);
    EXPECT_THAT(Take(), ElementsAre("update:Idle"));
    EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.25f);

    a->Play("Run");
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Idle")) << "Play waits for Update";
    EXPECT_THAT(Take(), IsEmpty());
    a->Update(0);
    EXPECT_THAT(Take(), ElementsAre("exit:Idle", "enter:Run"));
    auto info = a->GetCurrentAnimatorStateInfo(0);
    EXPECT_TRUE(info.IsName("Run"));
    EXPECT_TRUE(info.IsName("Base Layer.Run"));
    EXPECT_FALSE(info.IsTag("static"));
    EXPECT_FLOAT_EQ(info.normalizedTime, 0) << "Update(0) applies without advancing";
    EXPECT_FLOAT_EQ(info.length, 2);

    a->Play("Run");  // the playing state keeps its time
    // 0.5 s of Run's 2 s gives 0.25. The repeated Play caused neither exit nor enter, so time went
    // on from 0.
    a->Update(0.5f);
    EXPECT_THAT(Take(), ElementsAre("update:Run"));
    EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.25f);
    a->Play("Run", 0, 0.0f);  // an explicit time re-enters
    a->Update(0);
    EXPECT_THAT(Take(), ElementsAre("exit:Run", "enter:Run"));

    // An unknown name is not refused by Play itself; the update that applies it logs the error and
    // leaves the current state alone.
    a->Play("NoSuchState");
    a->Update(0);
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Run"));
    EXPECT_TRUE(log.Contains("Animator: no state with hash"));
}

TEST_F(AnimatorTest, SpeedsScaleTimeAndAStateWithoutClipLastsOneSecond) {
    auto* ctl = Controller();
    ctl->AddState("Empty");
    ctl->states[1].speed = 2;  // Run, 2 s clip at state speed 2
    Animator* a = Make(ctl);
    a->speed = 0.5f;
    a->Play("Run");
    a->Update(1);
    // 1 s at animator speed 0.5 and state speed 2 is 1 s of clip time, half of the 2 s clip. The
    // update that applies the Play also advances the new state by its full step.
    EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f);
    a->Play("Empty");
    a->Update(0);
    // Empty has state speed 1, so 1 s at animator speed 0.5 covers half of its assumed length of 1
    // s.
    a->Update(1);
    EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f);
    EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo(0).length, 1);
}

TEST_F(AnimatorTest, ClipEventsCrossedWithinOneUpdateFireOnceInTimeOrder) {
    auto* ctl = Controller();
    // The first and last events lie exactly on the clip's start and end, where a wrong comparison
    // would drop them or fire them twice.
    run->events = {{0, "Start", 0, 0, ""},
                   {0.5f, "Step", 0, 0, "left"},
                   {1.5f, "Step", 0, 0, "right"},
                   {2, "End", 0, 0, ""}};
    idle->events = {{0.5f, "Blink", 0, 0, ""}};
    Animator* a = Make(ctl);
    a->Play("Run");
    a->Update(0);
    EXPECT_THAT(sink->events, ElementsAre("Start")) << "an event at 0 fires on entry";
    sink->events.clear();
    // Moves from 0 to 1.6 s, past the events at 0.5 and 1.5 but short of the one at 2.
    a->Update(1.6f);
    EXPECT_THAT(sink->events, ElementsAre("Step/left", "Step/right"));
    sink->events.clear();
    // Reaches 2 s exactly and fires End; the 3 s step after it lies wholly beyond the end and adds
    // nothing.
    a->Update(0.4f);
    a->Update(3);
    EXPECT_THAT(sink->events, ElementsAre("End")) << "a clip that does not loop ends once";

    // A looping clip crossed three times in one step fires three times.
    sink->events.clear();
    a->Play("Idle");
    a->Update(0);
    // From 0 to 3.2 s on a 1 s loop, Blink is passed at 0.5, 1.5 and 2.5; the next would be at
    // 3.5.
    a->Update(3.2f);
    EXPECT_THAT(sink->events, ElementsAre("Blink", "Blink", "Blink"));
    // Four updates were made with Run and two with Idle, and those with a zero step count too.
    EXPECT_EQ(sink->moves, 6) << "root motion once per update";
}

// During a fade both states run, but the source stays the current state and the target is the next
// one. The source gets its exit call when the fade ends.
TEST_F(AnimatorTest, ACrossFadeKeepsTheSourceCurrentUntilItCompletes) {
    Animator* a = Make(Controller());
    a->Update(0);
    Take();
    a->CrossFade("Run", 0.5f);  // half of Idle's 1 s
    // Starts the fade: Run is entered and Idle, still current, gets its normal update. Run's own
    // updates begin with the next step.
    a->Update(0);
    EXPECT_THAT(Take(), ElementsAre("enter:Run", "update:Idle"));
    EXPECT_TRUE(a->IsInTransition(0));
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Idle"));
    EXPECT_TRUE(a->GetNextAnimatorStateInfo(0).IsName("Run"));
    a->Update(0.25f);
    EXPECT_THAT(Take(), ElementsAre("update:Idle", "update:Run"));
    // The fade has now had its 0.5 s. Idle exits in place of an update, and Run becomes current.
    a->Update(0.25f);
    EXPECT_THAT(Take(), ElementsAre("exit:Idle", "update:Run"));
    EXPECT_FALSE(a->IsInTransition(0));
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Run"));
    // Run played through both 0.25 s steps of the fade, so it stands at 0.5 s of 2 s and was not
    // restarted on becoming current.
    EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.25f);

    // Hash 0 is the current state: a zero fade to it with an offset restarts it there.
    a->CrossFade(0, 0, 0, 0.75f);
    a->Update(0);
    EXPECT_THAT(Take(), ElementsAre("exit:Run", "enter:Run"));
    EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.75f);

    // A fade interrupted by a Play leaves both states.
    a->CrossFade("Jump", 1);
    a->Update(0);
    // Jump's fade is one length of Run, 2 s, so it is still under way. The Play exits the source
    // first, then the half-entered target, and enters Idle last.
    a->Play("Idle");
    a->Update(0);
    EXPECT_THAT(Take(),
                ElementsAre("enter:Jump", "update:Run", "exit:Run", "exit:Jump", "enter:Idle"));
}

TEST_F(AnimatorTest, TransitionsFollowConditionsAndExitTimesAndConsumeTriggers) {
    auto* ctl = Controller();
    // Builds a transition on one If condition, which holds while the bool or trigger is set. It
    // has no exit time.
    auto when = [](int from, int to, std::string param) {
        AnimatorStateTransition t;
        t.source = from;
        t.destination = to;
        t.conditions.push_back({AnimatorConditionMode::If, std::move(param), 0});
        return t;
    };
    ctl->transitions.push_back(when(0, 1, "move"));
    // Starts from any state, so the jump works although Run is the current state by then.
    ctl->transitions.push_back(when(AnimatorStateTransition::kAnyState, 2, "jump"));
    AnimatorStateTransition back;
    back.source = 2;
    back.destination = 0;
    back.hasExitTime = true;
    back.exitTime = 1;
    ctl->transitions.push_back(back);
    Animator* a = Make(ctl);
    a->Update(0);
    a->SetBool("move", true);
    a->Update(0.1f);
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Run"));
    a->SetTrigger("jump");
    // A waiting trigger reads as true through GetBool until a transition uses it.
    EXPECT_TRUE(a->GetBool("jump"));
    a->Update(0.1f);
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Jump"));
    EXPECT_FALSE(a->GetBool("jump")) << "the transition consumed the trigger";
    // 0.4 s is 0.8 of Jump's 0.5 s clip, short of the exit time of 1.
    a->Update(0.4f);
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Jump"));
    a->Update(0.2f);  // past exit time
    a->Update(0);
    // Both are accepted because "move" is still true: once back in Idle, the transition to Run can
    // follow at once.
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Idle") ||
                a->GetCurrentAnimatorStateInfo(0).IsName("Run"));
}

// The controller holds the definitions and defaults, and each animator holds its own values. A
// setter of the wrong kind or with an unknown name changes nothing.
TEST_F(AnimatorTest, ParametersAreTypedAndPerInstance) {
    auto* ctl = Controller();
    // Index 2 is "speed". The default is changed before either animator receives the controller,
    // so both start from 1.5.
    ctl->parameters[2].defaultFloat = 1.5f;
    Animator* a = Make(ctl);
    Animator* b = GameObject::Create("other")->AddComponent<Animator>();
    b->SetRuntimeAnimatorController(ctl);
    a->SetFloat("speed", 3);
    a->SetInteger("seq", 7);
    a->SetBool("speed", true);  // wrong kind: ignored
    a->SetFloat("nothing", 1);
    EXPECT_FLOAT_EQ(a->GetFloat("speed"), 3);
    EXPECT_FLOAT_EQ(b->GetFloat(StringToHash("speed")), 1.5f);
    EXPECT_EQ(a->GetInteger("seq"), 7);
    EXPECT_FALSE(a->GetBool("speed"));
    a->SetTrigger("jump");
    a->ResetTrigger("jump");
    EXPECT_FALSE(a->GetBool("jump"));
    ASSERT_EQ(a->parameterCount(), 4);
    EXPECT_EQ(a->parameters()[1].type, AnimatorControllerParameterType::Trigger);
    EXPECT_TRUE(a->HasState(0, StringToHash("Jump")));
    EXPECT_FALSE(a->HasState(0, StringToHash("Fly")));
    EXPECT_NE(StringToHash("move"), StringToHash("stand"));
    // The second string is built at run time, so equal hashes must come from the characters and
    // not from a shared literal.
    EXPECT_EQ(StringToHash("move"), StringToHash(std::string("mo") + "ve"));
}

// Two animators share one controller, yet stepping one must not reach the other's behaviours.
TEST_F(AnimatorTest, BehavioursAreClonedPerAnimatorInStateOrder) {
    auto* ctl = Controller();
    Animator* a = Make(ctl);
    Animator* b = GameObject::Create("other")->AddComponent<Animator>();
    b->SetRuntimeAnimatorController(ctl);
    auto ra = a->GetBehaviours<Recording>();
    auto rb = b->GetBehaviours<Recording>();
    ASSERT_EQ(ra.size(), 3u);
    EXPECT_EQ(ra[0]->state, "Idle");
    EXPECT_EQ(ra[2]->state, "Jump");
    EXPECT_NE(ra[0], rb[0]);
    a->Update(0);
    a->Update(0.1f);
    // One enter and one update. The other animator was never stepped, so its clone stays at 0.
    EXPECT_EQ(ra[0]->count, 2);
    EXPECT_EQ(rb[0]->count, 0);
}

TEST_F(AnimatorTest, TheFrameLoopStepsOnlyAnEnabledAnimator) {
    Animator* a = Make(Controller());
    Frames(3, 0.1f);
    // Three frames of 0.1 s on Idle's 1 s clip. The first frame, which enters the state, advances
    // its time as well.
    EXPECT_NEAR(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.3f, 1e-5f);
    a->SetEnabled(false);
    Frames(100, 0.1f);
    EXPECT_NEAR(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.3f, 1e-5f);
    // Disabling stops only the frame loop; a direct call still adds its 0.5 s to the 0.3.
    a->Update(0.5f);
    EXPECT_NEAR(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.8f, 1e-5f);
}

TEST_F(AnimatorTest, AnOverrideControllerSwapsClipsAndListsThePairs) {
    auto* base = Controller();
    auto* over = NewAsset<AnimatorOverrideController>("hero");
    over->runtimeAnimatorController = base;
    AnimationClip* attack = Clip("Attack1_N", 4);
    over->SetOverride(run, attack);
    std::vector<std::pair<AnimationClip*, AnimationClip*>> pairs;
    over->GetOverrides(pairs);
    // One pair for each of the base controller's clips, in state order, with a null second where
    // nothing is overridden.
    ASSERT_EQ(pairs.size(), 3u);
    EXPECT_EQ(pairs[1].first, run);
    EXPECT_EQ(pairs[1].second, attack);
    EXPECT_EQ(pairs[0].second, nullptr);
    auto clips = over->animationClips();
    ASSERT_EQ(clips.size(), 3u);
    EXPECT_EQ(clips[1]->name(), "Attack1_N");

    Animator* a = Make(over);
    a->Play("Run");
    // The length follows the replacement clip, so 1 s is a quarter of its 4 s and not half of
    // run's 2 s.
    a->Update(1);
    EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo(0).length, 4);
    EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.25f);
    // Null as the replacement removes the override. The same vector is passed again below and
    // shows the change at index 1, so it is refilled and not appended to.
    over->SetOverride(run, nullptr);
    over->GetOverrides(pairs);
    EXPECT_EQ(pairs[1].second, nullptr);
}

// Without a controller there are no layers, and the state info comes back with hash 0 instead of
// failing.
TEST_F(AnimatorTest, AnAnimatorWithoutControllerDoesNothing) {
    auto* a = GameObject::Create("bare")->AddComponent<Animator>();
    a->Play("Run");
    a->Update(1);
    EXPECT_EQ(a->GetCurrentAnimatorStateInfo(0).shortNameHash, 0);
    EXPECT_EQ(a->layerCount(), 0);
    EXPECT_FALSE(a->HasState(0, StringToHash("Run")));
}

TEST_F(AnimatorTest, LegacyAnimationAndParticlesRecordWhatTheyAreAsked) {
    auto* host = GameObject::Create("fx");
    auto* anim = host->AddComponent<Animation>();
    anim->AddClip(Clip("wave", 2));
    anim->AddClip(Clip("spin", 1));
    EXPECT_EQ(anim->GetClipCount(), 2);
    EXPECT_TRUE(anim->Play("spin"));
    EXPECT_TRUE(anim->IsPlaying("spin"));
    EXPECT_FALSE(anim->IsPlaying("wave"));
    EXPECT_FALSE(anim->Play("missing"));
    anim->Sample();
    EXPECT_EQ(anim->sampleCount(), 1);
    EXPECT_FLOAT_EQ(anim->GetState("wave")->length, 2);

    auto* ps = host->AddComponent<ParticleSystem>();
    auto* child = GameObject::Create("spark");
    child->transform()->SetParent(host->transform());
    auto* cps = child->AddComponent<ParticleSystem>();
    ps->main.simulationSpeed = 2;
    // The first flag carries the call to child systems. Each system applies its own speed: the
    // parent moves 0.5 × 2 = 1 s, the child 0.5 s.
    ps->Simulate(0.5f, true, false, false);
    EXPECT_FLOAT_EQ(ps->time(), 1);
    EXPECT_FLOAT_EQ(cps->time(), 0.5f);
    ASSERT_EQ(ps->simulateCalls().size(), 1u);
    EXPECT_FLOAT_EQ(ps->simulateCalls()[0].simulationSpeed, 2);
    EXPECT_FALSE(ps->simulateCalls()[0].restart);
    ps->Play();
    EXPECT_TRUE(cps->isPlaying());
    // Play reached the child, while Stop with false halts the parent alone.
    ps->Stop(false);
    EXPECT_TRUE(cps->isPlaying());
    EXPECT_FALSE(ps->isPlaying());
}

}  // namespace
}  // namespace engine
