// Baked texture animation: when a refresh happens and what it writes, the phases, and the
// small components around it.

#include <gmock/gmock.h>

#include "anim_fixture.h"
#include "client/units/baked_animation.h"
#include "engine/core/time.h"
#include "engine/math/random.h"
#include "engine/scene/transform.h"

namespace corva::testing {
namespace {

// Checks which shader properties a baked animation controller writes to its renderer and, by
// counting property block writes, when it does so. Bone builds a soldier with three clips, Frame
// sets the clock and runs one update by hand, and Block reads back what the renderer holds. A test
// has to store the controller in bone and call Start before using Frame. The last two tests leave
// the controller aside and run small helper components through real engine frames.
class BakedAnimationTest : public AnimTest {
  protected:
    // Each call also points renderer at the new soldier, so Block reads the latest one built. The
    // "hit" clip has no frames on purpose, for the division case.
    BoneAnimController* Bone(bool random = false) {
        auto* go = engine::GameObject::Create("soldier");
        renderer = go->AddComponent<engine::MeshRenderer>();
        auto* b = go->AddComponent<BoneAnimController>();
        b->AnimInfos = {{"idle", 0, 0, 20, 1}, {"run", 1, 20, 30, 0.8f}, {"hit", 2, 50, 0, 0.2f}};
        b->AnimName = "idle";
        b->IsRandomOffset = random;
        return b;
    }
    // Returns a copy of the current properties, so it must be read again after each change.
    engine::MaterialPropertyBlock Block() const {
        engine::MaterialPropertyBlock out;
        renderer->GetPropertyBlock(out);
        return out;
    }
    // Time is absolute and set by the test, which makes offsets exact: a clip chosen at 4 is
    // expected to have the offset -4.
    void Frame(double now) {
        engine::Time::time = now;
        bone->Update();
    }
    engine::MeshRenderer* renderer = nullptr;
    BoneAnimController* bone = nullptr;
};

TEST_F(BakedAnimationTest, ARefreshWritesTheShaderPropertiesOfTheClip) {
    bone = Bone();
    engine::Time::time = 3;
    bone->Start();
    auto b = Block();
    // All properties go out in one write, so a refresh raises the counter by one however many
    // values changed.
    EXPECT_EQ(renderer->propertyBlockWrites(), 1);
    EXPECT_EQ(b.GetInt("_AnimColOffset"), 1);
    EXPECT_EQ(b.GetInt("_StartAnimIndex"), 0);
    EXPECT_EQ(b.GetInt("_AnimFrameCount"), 20);
    EXPECT_FLOAT_EQ(b.GetFloat("_AnimTimeLength"), 1);
    EXPECT_FLOAT_EQ(b.GetFloat("_AnimTimeScale"), 1);
    EXPECT_EQ(b.GetInt("_AnimIndex"), 0);
    EXPECT_EQ(b.GetColor("_ExtColor"), engine::Color::white());
    EXPECT_EQ(b.GetInt("_ColorIndex"), 0);
    EXPECT_EQ(b.GetColor("_OutlineColor"), engine::Color::red());
    // The offset is minus the current time, so time plus offset is 0 when the clip begins.
    EXPECT_FLOAT_EQ(b.GetFloat("_FrameOffsetTime"), -3) << "a new clip is timed from now";
    EXPECT_FLOAT_EQ(b.GetFloat("_OutlineOffsetTime"), 0);
    EXPECT_EQ(b.size(), 11u);
}

TEST_F(BakedAnimationTest, OnlyChangesRefreshAndAColourChangeKeepsThePhase) {
    bone = Bone();
    engine::Time::time = 1;
    bone->Start();
    Frame(2);
    Frame(3);
    EXPECT_EQ(renderer->propertyBlockWrites(), 1) << "idle frames write nothing";
    bone->AnimName = "run";
    Frame(4);
    EXPECT_FLOAT_EQ(Block().GetFloat("_FrameOffsetTime"), -4);
    EXPECT_EQ(Block().GetInt("_AnimIndex"), 1);
    bone->ModelColor = {0, 1, 0, 1};
    Frame(5);
    EXPECT_FLOAT_EQ(Block().GetFloat("_FrameOffsetTime"), -4) << "colour only: the old phase";
    EXPECT_EQ(Block().GetColor("_ExtColor"), (engine::Color{0, 1, 0, 1}));
    const int writes = renderer->propertyBlockWrites();
    // The setters write at once, without waiting for a frame, but only when the value differs; the
    // scale is 1 from the start.
    bone->SetTimeScale(1);
    EXPECT_EQ(renderer->propertyBlockWrites(), writes) << "the same time scale";
    bone->SetTimeScale(2);
    EXPECT_EQ(renderer->propertyBlockWrites(), writes + 1);

    bone->SetOutlineColorTime(0.5f);
    bone->outlineColor = {0, 0, 1, 0.2f};
    Frame(6);
    EXPECT_FLOAT_EQ(Block().GetFloat("_OutlineOffsetTime"), -6);
    // The outline's alpha is written as 1 although 0.2 was set.
    EXPECT_EQ(Block().GetColor("_OutlineColor"), (engine::Color{0, 0, 1, 1}));
    Frame(7);
    bone->SetColorIndex(2);
    // The later refresh at time 7 must not restart the outline, or this would read -7.
    EXPECT_FLOAT_EQ(Block().GetFloat("_OutlineOffsetTime"), -6) << "the outline phase once";

    // A script selects a clip by position; outside the table is ignored.
    bone->AnimIndex = 2;
    Frame(8);
    EXPECT_EQ(bone->AnimName, "hit");
    EXPECT_FLOAT_EQ(Block().GetFloat("_FrameOffsetTime"), -8);
    const int before = renderer->propertyBlockWrites();
    // Both 9 and -1 fall outside the three clips, so the name and the written properties stay as
    // they are.
    bone->AnimIndex = 9;
    Frame(9);
    bone->AnimIndex = -1;
    Frame(10);
    EXPECT_EQ(renderer->propertyBlockWrites(), before);
}

TEST_F(BakedAnimationTest, AnUnknownNameWritesNothingAndIsNotRetried) {
    bone = Bone();
    bone->Start();
    const int writes = renderer->propertyBlockWrites();
    bone->AnimName = "fly";
    // Two frames, so that a failed lookup would show up as a write in either of them.
    Frame(1);
    Frame(2);
    EXPECT_EQ(renderer->propertyBlockWrites(), writes);
    EXPECT_EQ(Block().GetInt("_AnimIndex"), 0) << "the renderer keeps its properties";
    bone->AnimName = "run";
    Frame(3);
    // A valid name after the failed one is picked up again with a single write.
    EXPECT_EQ(renderer->propertyBlockWrites(), writes + 1);
    EXPECT_EQ(bone->GetAnimInfoByName("fly"), nullptr);
    EXPECT_EQ(bone->GetAllAnimNames(), (std::vector<std::string>{"idle", "run", "hit"}));
}

TEST_F(BakedAnimationTest, ARandomPhaseIsDrawnOnceAsAFractionOfTheClip) {
    engine::Random::InitState(11);
    bone = Bone(true);
    bone->Start();
    const float phase = Block().GetFloat("_FrameOffsetTime");
    EXPECT_GE(phase, 0);
    EXPECT_LT(phase, 1);
    // With 20 frames the phase is k / 20, so multiplying by 20 must give a whole number.
    EXPECT_FLOAT_EQ(phase * 20, std::round(phase * 20)) << "k / frame count";
    bone->AnimName = "run";
    Frame(5);
    // Without a random offset this would be -5. The drawn phase is kept even though "run" has 30
    // frames, so it is no longer a multiple of its own frame step.
    EXPECT_FLOAT_EQ(Block().GetFloat("_FrameOffsetTime"), phase);
    // A clip without frames starts at 0 instead of dividing by zero.
    BoneAnimController* empty = Bone(true);
    empty->AnimName = "hit";
    empty->Start();
    EXPECT_FLOAT_EQ(Block().GetFloat("_FrameOffsetTime"), 0);
}

TEST_F(BakedAnimationTest, SmallComponents) {
    // AutoDestroyer with no life left goes in its first frame.
    auto* doomed = engine::GameObject::Create("doomed");
    doomed->AddComponent<AutoDestroyer>();
    // The reference turns false once the object is destroyed, which a plain pointer could not
    // show.
    engine::Ref<engine::GameObject> kept(doomed);
    Frames(2);
    EXPECT_FALSE(kept);

    // AutoRotate turns by its speed per frame whatever the frame time.
    auto* spinner = engine::GameObject::Create("spinner");
    spinner->AddComponent<AutoRotate>();
    Frames(5, 0.01f);
    Frames(4, 0.2f);
    // Nine frames of 10 degrees each make 90, although the frame times differ by a factor of 20.
    EXPECT_NEAR(spinner->transform()->eulerAngles().z, 90, 1e-3f);

    // AnimationEx samples the playing states in unscaled time.
    auto* ex = engine::GameObject::Create("ex");
    auto* anim = ex->AddComponent<engine::Animation>();
    anim->AddClip(Clip("wave", 2));
    anim->AddClip(Clip("still", 2));
    anim->Play("wave");
    auto* sampler = ex->AddComponent<AnimationEx>();
    sampler->isUnscaledSample = true;
    engine::Time::timeScale = 0;
    Frames(10, 0.1f);
    // Ten frames of 0.1 are 1 second of a 2 second clip, counted even though the time scale is 0.
    EXPECT_NEAR(anim->GetState("wave")->normalizedTime, 0.5f, 1e-3f);
    EXPECT_FLOAT_EQ(anim->GetState("still")->normalizedTime, 0);
    EXPECT_EQ(anim->sampleCount(), 10);
    // The scale is global, so it is put back for whatever runs next.
    engine::Time::timeScale = 1;
}

TEST_F(BakedAnimationTest, TheTriggerPlaysIdlesAndAnEntryReaction) {
    engine::Random::InitState(3);
    auto* ctl = Controller({{"Idle", 1, ""}, {"Wave", 1, ""}, {"Bow", 1, ""}});
    // Without a "Wave" state, this animator shows what happens when an idle cannot be played.
    auto* ctlNoWave = Controller({{"Idle", 1, ""}, {"Bow", 1, ""}});
    auto* root = engine::GameObject::Create("crowd");
    auto* a = engine::GameObject::Create("a");
    auto* b = engine::GameObject::Create("b");
    a->transform()->SetParent(root->transform());
    b->transform()->SetParent(root->transform());
    engine::Animator* aa = AnimatorOn(a, ctl);
    engine::Animator* ab = AnimatorOn(b, ctlNoWave);
    // Added after the children are in place, because it collects their animators at this point.
    auto* t = root->AddComponent<AnimationTrigger>();
    t->idleAnimations = {{"Wave", 1, 2}};
    t->enterTriggerAnimation = {"Bow", 3, 3};
    ASSERT_EQ(t->animObjects.size(), 2u);
    Frames(2, 0.1f);  // the second frame's animator update applies the play
    EXPECT_TRUE(aa->GetCurrentAnimatorStateInfo(0).IsName("Wave"));
    EXPECT_TRUE(ab->GetCurrentAnimatorStateInfo(0).IsName("Idle"));
    for (auto& o : t->animObjects) {
        // The first frame starts an idle and draws a delay between 1 and 2; the second takes off
        // 0.1, leaving 0.9 to 1.9.
        EXPECT_GE(o.nextAnimTime, 0.9f) << "re-armed even without the state";
        EXPECT_LE(o.nextAnimTime, 1.9f);
    }

    auto* hero = engine::GameObject::Create("hero");
    hero->SetTag("MainRole");
    auto* col = hero->AddComponent<engine::SphereCollider>();
    auto* other = engine::GameObject::Create("npc")->AddComponent<engine::SphereCollider>();
    // The handlers are called directly, so no physics step is needed. The untagged object must not
    // count as an entry.
    t->OnTriggerEnter(other);
    EXPECT_FALSE(t->enterTrggier);
    t->OnTriggerEnter(col);
    Frames(2, 0.1f);
    EXPECT_TRUE(ab->GetCurrentAnimatorStateInfo(0).IsName("Bow"));
    // The range 3 to 3 leaves one possible delay, and it does not run down while the hero is
    // inside.
    EXPECT_FLOAT_EQ(t->animObjects[0].nextAnimTime, 3);
    t->OnTriggerEnter(col);  // already entered: nothing again
    // Two seconds pass, enough to bring the delay down to 1 if the countdown were running.
    Frames(20, 0.1f);
    EXPECT_FLOAT_EQ(t->animObjects[0].nextAnimTime, 3) << "idles suspended";
    t->OnTriggerExit(col);
    Frames(1, 0.1f);
    // Leaving resumes the countdown from the held value: 3 less one frame of 0.1.
    EXPECT_NEAR(t->animObjects[0].nextAnimTime, 2.9f, 1e-4f);
}

}  // namespace
}  // namespace corva::testing
