// The two simple typewriters on scaled game time, frames of a chosen length.
#include "client/ui/text/simple_typewriters.h"
#include "client/ui/ui_client_fixture.h"
#include "engine/ui/utf16.h"

namespace corva::testing {
namespace {

using corva::ui::TypeTextComponent;
using corva::ui::TypewriterEffect;

// Runs two typewriters on a mesh label and checks its text and the callbacks as frames of fixed
// length pass. One types the text the label already holds and begins with Init or StartEffect; the
// other gets its text from SetText and shows the first character inside that call. Callbacks
// therefore have to be registered before typing starts, or the first step goes unrecorded.
class SimpleTypewriterTest : public ClientUiTest {
  protected:
    void SetUp() override {
        ClientUiTest::SetUp();
        go = Child("Label", canvasGo, {0, 0}, {400, 100});
        label = go->AddComponent<engine::MeshText>();
    }
    engine::GameObject* go = nullptr;
    engine::MeshText* label = nullptr;
};

TEST_F(SimpleTypewriterTest, TypewriterEffectShowsOneUnitPerStep) {
    // The text has to be on the label before Init, which takes it as the text to type and blanks
    // the label.
    label->SetText("abc");
    auto* fx = go->AddComponent<TypewriterEffect>();
    std::vector<std::string> shown;
    int finished = 0;
    fx->AddOnShowOneWordCallback([&] { shown.push_back(label->text()); });
    fx->AddFinishCallback([&] { ++finished; });
    fx->Init();
    EXPECT_EQ(label->text(), "");
    // 0.2 s per character at 0.06 s frames: due at frames 4, 8, 12.
    for (int frame = 1; frame <= 12; ++frame) {
        Frames(1, 0.06f);
        // The wait restarts from zero after each character: 0.2 s is passed at frame 4 (0.24 s)
        // and again at frame 8. If the extra 0.04 s were carried over, the second character would
        // come at frame 7 (0.42 s).
        const size_t expected = static_cast<size_t>(frame / 4);
        EXPECT_EQ(shown.size(), expected) << frame;
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"a", "ab", "abc"}));
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(fx->isActive);
    Frames(10, 0.06f);
    EXPECT_EQ(finished, 1);
    // Started again, it types the same text from the start.
    fx->StartEffect();
    Frames(4, 0.06f);
    EXPECT_EQ(label->text(), "a");
    fx->FinishEffect();
    EXPECT_EQ(label->text(), "abc");
    EXPECT_EQ(finished, 2);
}

TEST_F(SimpleTypewriterTest, AZeroRateTypesOneCharacterPerFrame) {
    label->SetText("xyz");
    auto* fx = go->AddComponent<TypewriterEffect>();
    // Despite its name the field is a wait in seconds, so a smaller value types faster. Init lifts
    // 0 to 0.001; a frame of 0.02 s covers that 20 times, yet shows one character, so two frames
    // give "xy".
    fx->charsPerSecond = 0;
    fx->Init();
    EXPECT_FLOAT_EQ(fx->charsPerSecond, 0.001f);
    Frames(2, 0.02f);
    EXPECT_EQ(label->text(), "xy");
    // Time scale 0 stops it (game time).
    engine::Time::timeScale = 0;
    Frames(3, 0.02f);
    EXPECT_EQ(label->text(), "xy");
    engine::Time::timeScale = 1;
}

struct Typed {
    double at;
    std::string label;
};

class TypeTextTest : public SimpleTypewriterTest {
  protected:
    void SetUp() override {
        SimpleTypewriterTest::SetUp();
        type = go->AddComponent<TypeTextComponent>();
        // The label already holds the new character when this callback runs, so an entry pairs the
        // text with the time it appeared.
        type->AddOnShowOneWordCallback([this] {
            typed.push_back({engine::Time::time, label->text()});
        });
        type->AddFinishCallback([this] { ++completed; });
    }
    TypeTextComponent* type = nullptr;
    std::vector<Typed> typed;
    int completed = 0;
};

TEST_F(TypeTextTest, SpeedMarkersChangeThePaceAfterTheNextCharacter) {
    type->SetText("Hi[speed=0.5] you", 0);
    EXPECT_EQ(engine::Utf16ToUtf8(type->finalText()), "Hi you");
    ASSERT_EQ(typed.size(), 1u);
    EXPECT_EQ(typed[0].label, "H");
    EXPECT_TRUE(type->IsSkippable());
    // The waits add up to 2 x 0.05 + 3 x 0.5 = 1.6 s; 2.6 s leaves room for each to end a frame
    // late.
    Frames(260, 0.01f);
    // Each wait ends in the first frame at or after it is due (frames of 0.01 s).
    const std::vector<std::pair<double, std::string>> expected = {
        {0.0, "H"}, {0.05, "Hi"}, {0.05, "Hi "}, {0.5, "Hi y"}, {0.5, "Hi yo"}, {0.5, "Hi you"}};
    ASSERT_EQ(typed.size(), expected.size());
    for (size_t k = 0; k < expected.size(); ++k) {
        // The first entry is measured from time 0 and the others from the entry before, so
        // lateness does not add up along the text.
        const double gap = k == 0 ? typed[0].at : typed[k].at - typed[k - 1].at;
        EXPECT_GE(gap, expected[k].first - 1e-6) << k;
        EXPECT_LE(gap, expected[k].first + 0.0101) << k;
        EXPECT_EQ(typed[k].label, expected[k].second);
    }
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(type->IsSkippable());
}

TEST_F(TypeTextTest, TagsAreTypedWholeAndKeptClosed) {
    struct Case {
        const char* text;
        std::vector<std::string> labels;
        const char* final;
    };
    const Case cases[] = {
        {"<b>bo</b> x", {"<b>b</b>", "<b>bo</b>", "<b>bo</b> ", "<b>bo</b> x"}, "<b>bo</b> x"},
        {"<color=#FF0000>re</color>",
         {"<color=#FF0000>r</color>", "<color=#FF0000>re</color>"},
         "<color=#FF0000>re</color>"},
        {"<size=12.50>a</size>", {"<size=12.5>a</size>"}, "<size=12.5>a</size>"},
        // Not a size tag: typed as text.
        {"<size=ab>",
         {"<", "<s", "<si", "<siz", "<size", "<size=", "<size=a", "<size=ab", "<size=ab>"},
         "<size=ab>"},
        // An eight-character bracket group comes at once.
        {"[abcdef]z", {"[abcdef]z"}, "[abcdef]z"},
        {"[speed=x]ab", {"a", "ab"}, "ab"},
    };
    for (const auto& c : cases) {
        // Cleared before SetText, because the first character is recorded inside that call.
        typed.clear();
        completed = 0;
        type->SetText(c.text, 0.01f);
        Frames(100, 0.01f);
        std::vector<std::string> labels;
        for (const auto& t : typed) labels.push_back(t.label);
        EXPECT_EQ(labels, c.labels) << c.text;
        EXPECT_EQ(label->text(), c.final) << c.text;
        EXPECT_EQ(completed, 1) << c.text;
    }
}

TEST_F(TypeTextTest, AnUnparsableSpeedFallsBackAndSkipAlwaysCompletes) {
    type->SetText("[speed=x]abc", 0.2f);
    EXPECT_FLOAT_EQ(type->_defaultSpeed, 0.2f);
    // "a" came inside SetText and "b" falls due within these 0.06 s; at 0.2 s there would be one
    // entry.
    Frames(6, 0.01f);  // 0.05 s per character, not 0.2
    EXPECT_EQ(typed.size(), 2u);
    // Skipping shows the rest in one go without the per-character callback, so typed stays at 2
    // while completed rises.
    type->SkipTypeText();
    EXPECT_EQ(label->text(), "abc");
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(type->IsSkippable());
    Frames(20, 0.01f);
    EXPECT_EQ(typed.size(), 2u);
    type->SkipTypeText();
    EXPECT_EQ(completed, 2);
    // Nothing to type: done inside SetText, not skippable.
    type->SetText("[speed=1]", 0);
    EXPECT_EQ(completed, 3);
    EXPECT_FALSE(type->IsSkippable());
    // A new text replaces the running one without completing it.
    type->SetText("abcdef", 0.1f);
    type->SetText("xy", 0.1f);
    EXPECT_EQ(completed, 3);
}

}  // namespace
}  // namespace corva::testing
