// The mesh-text typewriter on a manual clock, frames of 0.025 s (real time moves with them).
#include "client/ui/text/typewriter_effect.h"
#include "client/ui/text/text_errors.h"
#include "client/ui/ui_client_fixture.h"
#include "engine/audio/audio_source.h"

namespace corva::testing {
namespace {

using corva::ui::CharAnimInfo;
using corva::ui::CharEffect;
using corva::ui::ORVTypewriterEffect;
using corva::ui::VerticesData;
using engine::Vector3;

class TypewriterTest : public ClientUiTest {
  protected:
    void SetUp() override {
        ClientUiTest::SetUp();
        auto* go = Child("Label", canvasGo, {0, 0}, {400, 100});
        label = go->AddComponent<engine::MeshText>();
        label->fontSize = 20;
        fx = go->AddComponent<ORVTypewriterEffect>();
        fx->SetTargetTextMesh(label);
        fx->AddOnShowOneWordCallback([this] { ++moves; });
        fx->AddFinishCallback([this] { ++finished; });
    }
    void Step(int n = 1) { Frames(n, 0.025f); }
    engine::MeshText* label = nullptr;
    ORVTypewriterEffect* fx = nullptr;
    int moves = 0, finished = 0;
};

TEST_F(TypewriterTest, OneCharacterPerCaretMoveAndOneFinish) {
    fx->Animate("Hello");
    EXPECT_EQ(label->text(), "Hello");
    EXPECT_EQ(fx->caretIndex(), 0);
    for (int k = 1; k <= 5; ++k) {
        Step();
        EXPECT_EQ(fx->caretIndex(), k);
        EXPECT_EQ(moves, k);
        EXPECT_EQ(finished, k == 5 ? 1 : 0);
    }
    Step(5);
    EXPECT_EQ(moves, 5);
    EXPECT_EQ(finished, 1);
    // A new text's first character shows at once; then the caret moves at most once a frame,
    // however short the delay.
    fx->SetSpeed(0.05f, 0.0001f);
    fx->Animate("abc");
    EXPECT_EQ(fx->caretIndex(), 1);
    Step();
    EXPECT_EQ(fx->caretIndex(), 2);
}

TEST_F(TypewriterTest, PausesAndSpeedsFromTheMarkup) {
    fx->Animate("<pause:long>Hi");
    EXPECT_EQ(label->text(), "Hi");
    Step(40);  // 1.0 s: the pause (1 s) plus one caret delay (0.02 s) not yet over
    EXPECT_EQ(fx->caretIndex(), 0);
    Step();
    EXPECT_EQ(fx->caretIndex(), 1);

    fx->Animate("Hi<speed:slow> there");
    Step(2);
    EXPECT_EQ(fx->caretIndex(), 2);
    EXPECT_FLOAT_EQ(fx->caretDelay(), 0.2f);
    Step(7);  // 0.175 s: not yet
    EXPECT_EQ(fx->caretIndex(), 2);
    Step(2);
    EXPECT_EQ(fx->caretIndex(), 3);
}

TEST_F(TypewriterTest, ANewTextDoesNotWaitOutTheLastOnesPause) {
    fx->Animate("<pause:long>ab");
    Step(4);
    EXPECT_EQ(fx->caretIndex(), 0);
    // Its first character shows at once, not after the second the last text was told to wait.
    fx->Animate("cd");
    EXPECT_EQ(fx->caretIndex(), 1);
}

TEST_F(TypewriterTest, MarkupPositionsFollowTheLabelsCharacters) {
    // The label swallows the link tags the markup counts as text, and draws the emoji pair as
    // one character: the pause still falls before "y".
    fx->Animate("<link=\"a\">x</link><pause:long>y");
    ASSERT_EQ(label->textInfo().characterCount, 2);
    Step();
    EXPECT_EQ(fx->caretIndex(), 1);
    Step(40);  // 1.025 s
    EXPECT_EQ(fx->caretIndex(), 1);
    Step();
    EXPECT_EQ(fx->caretIndex(), 2);

    fx->Animate("\xF0\x9F\x98\x80<anim:wave>a</anim>");
    ASSERT_EQ(fx->charInfos().size(), 2u);
    EXPECT_TRUE(fx->charInfos()[0].effects().empty());
    EXPECT_EQ(fx->charInfos()[1].effects(), std::vector<CharEffect>{CharEffect::Wave});
}

TEST_F(TypewriterTest, SpacesTakeACaretMoveButHaveNoQuad) {
    fx->Animate("A B");
    EXPECT_EQ(fx->charInfos().size(), 2u);
    Step(3);
    EXPECT_EQ(moves, 3);
    EXPECT_EQ(finished, 1);
}

TEST_F(TypewriterTest, EmptyTextSkipAndBadRevealTime) {
    fx->Animate("");
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(fx->animating() && fx->caretIndex() < 0);

    fx->Animate("abcdef");
    Step();
    fx->SkipToEnd();
    Step();
    EXPECT_EQ(fx->caretIndex(), 6);
    EXPECT_EQ(finished, 2);
    Step(3);
    EXPECT_EQ(finished, 2);

    fx->SetSpeed(0, 0.02f);
    try {
        fx->Animate("x");
        FAIL();
    } catch (const corva::ui::ArgumentOutOfRangeError& e) {
        EXPECT_EQ(e.param(), "revealDuration");
    }
    // The label shows the new text in full.
    EXPECT_EQ(label->text(), "x");

    // Markup errors leave the label as it was.
    fx->SetSpeed(0.05f, 0.02f);
    EXPECT_THROW(fx->Animate("<pause:never>zz"), corva::ui::InvalidOperationError);
    EXPECT_EQ(label->text(), "x");
    // Only the last callback is kept.
    int first = 0, second = 0;
    fx->AddFinishCallback([&] { ++first; });
    fx->AddFinishCallback([&] { ++second; });
    fx->Animate("");
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}

TEST_F(TypewriterTest, CharactersGrowFromTheirCentreAndMoveWithTheirEffects) {
    VerticesData quad;
    // "a" 10 by 20: bottom-left, top-left, top-right, bottom-right.
    const Vector3 corners[4] = {{0, 0, 0}, {0, 20, 0}, {10, 20, 0}, {10, 0, 0}};
    for (int k = 0; k < 4; ++k) {
        quad.Positions[k] = corners[k];
        quad.Colors[k] = {255, 255, 255, 200};
    }
    CharAnimInfo plain(3, {}, 0, 0.05f, quad);
    EXPECT_EQ(plain.center(), (Vector3{5, 10, 0}));
    // Not reached: collapsed and transparent.
    auto hidden = plain.GetUpdatedVerticesData(3, 0);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(hidden.Positions[k], (Vector3{5, 10, 0}));
        EXPECT_EQ(hidden.Colors[k], (engine::Color32{0, 0, 0, 0}));
    }
    // Revealed at t = 1, half grown at 1.025, full at 1.05 and after.
    plain.GetUpdatedVerticesData(4, 1.0f);
    auto half = plain.GetUpdatedVerticesData(4, 1.025f);
    EXPECT_NEAR(half.Positions[0].x, 2.5f, 1e-4);
    EXPECT_NEAR(half.Positions[0].y, 5, 1e-4);
    auto full = plain.GetUpdatedVerticesData(4, 2.0f);
    EXPECT_EQ(full.Positions[2], (Vector3{10, 20, 0}));

    // Wave: the diagonal (about 22.36) x 0.06 x sin(2 pi (t - 1.1 x index)).
    CharAnimInfo wave(3, {CharEffect::Wave}, 0, 0.05f, quad);
    const float t = 0.3f;
    const float expect = wave.charScale() * 0.06f * std::sin(6.2831855f * (t - 1.1f * 3));
    EXPECT_NEAR(wave.GetEffectsDisplacement(t).y, expect, 1e-5);
    EXPECT_EQ(wave.GetEffectsDisplacement(t).x, 0);
    // Listed twice, it adds twice.
    CharAnimInfo twice(3, {CharEffect::Wave, CharEffect::Wave}, 0, 0.05f, quad);
    EXPECT_NEAR(twice.GetEffectsDisplacement(t).y, 2 * expect, 1e-5);
    // Blink: alpha x (sin(1.6 pi t) + 1) / 2, truncated.
    CharAnimInfo blink(3, {CharEffect::Blink}, 0, 0.05f, quad);
    EXPECT_EQ(blink.GetColorShift({1, 2, 3, 200}, 0).a, 100);
    EXPECT_NEAR(blink.GetColorShift({1, 2, 3, 200}, 0.3125f).a, 200, 1);
    EXPECT_EQ(blink.GetColorShift({1, 2, 3, 200}, 0.9375f).a, 0);
    // Shake stays within half its amplitude on each axis.
    CharAnimInfo shake(0, {CharEffect::Shake}, 0, 0.05f, quad);
    for (float s = 0; s < 2; s += 0.01f) {
        const Vector3 d = shake.GetEffectsDisplacement(s);
        EXPECT_LE(std::fabs(d.x), 3.0f);
        EXPECT_LE(std::fabs(d.y), 3.0f);
    }
    EXPECT_THROW(CharAnimInfo(0, {}, 0, 0, quad), corva::ui::ArgumentOutOfRangeError);
}

TEST_F(TypewriterTest, TheLabelsMeshFollowsTheAnimation) {
    fx->Animate("<anim:wave>ab</anim>");
    const int before = label->vertexDataUpdates();
    Step(10);
    EXPECT_GE(label->vertexDataUpdates(), before + 10);
    // Typing is over but the wave goes on moving the glyphs.
    const float y0 = label->textInfo().meshInfo[0].vertices[0].y;
    Step();
    EXPECT_NE(label->textInfo().meshInfo[0].vertices[0].y, y0);
    fx->Stop();
    const float y1 = label->textInfo().meshInfo[0].vertices[0].y;
    Step(3);
    EXPECT_EQ(label->textInfo().meshInfo[0].vertices[0].y, y1);
}

TEST_F(TypewriterTest, StartChecksTheTargetAndNotifiables) {
    auto* go = Child("Other", canvasGo, {0, 0}, {10, 10});
    auto* lonely = go->AddComponent<ORVTypewriterEffect>();
    Step();
    EXPECT_TRUE(
        log.Contains("_targetTextMesh of ORVTypewriterEffect (Other) is null. Did you "
                     "forget to set a target?"));
    // A notifiable that is none is skipped; typing begins are told.
    auto* sound = go->AddComponent<corva::ui::TypingSoundPlayer>();
    lonely->SetTargetTextMesh(label);
    lonely->typingNotifiables = {sound};
    EXPECT_THROW(lonely->SetTargetTextMesh(nullptr), corva::ui::ArgumentNullError);
}

TEST_F(TypewriterTest, TypingSoundsAreSpacedOnTheAudioSource) {
    auto* go = Child("Sound", canvasGo, {0, 0}, {10, 10});
    auto* source = go->AddComponent<engine::AudioSource>();
    auto* player = go->AddComponent<corva::ui::TypingSoundPlayer>();
    player->audioSource = source;
    player->soundToPlay = engine::NewAsset<engine::AudioClip>("tick");
    Step(2);  // Start: the spacing begins at the minimum; 0.05 s have passed
    EXPECT_FLOAT_EQ(player->typingSoundDelay(), 0.03f);
    player->OnCaretMove();
    EXPECT_EQ(source->oneShotsPlayed(), 1);
    EXPECT_GE(player->typingSoundDelay(), 0.03f);
    EXPECT_LE(player->typingSoundDelay(), 0.08f);
    player->OnCaretMove();  // too soon
    EXPECT_EQ(source->oneShotsPlayed(), 1);
    Step(4);
    player->OnCaretMove();
    EXPECT_EQ(source->oneShotsPlayed(), 2);
}

}  // namespace
}  // namespace corva::testing
