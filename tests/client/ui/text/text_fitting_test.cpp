// Fitting and switching on the synthetic metrics: lines are 1.15 x size high, ASCII glyphs
// 0.5 x size wide.
#include "client/ui/text/text_fitting.h"
#include "client/ui/ui_client_fixture.h"

namespace corva::testing {
namespace {

using namespace corva::ui;

class TextFittingTest : public ClientUiTest {};

TEST_F(TextFittingTest, TextFitTakesTheLargestSizeThatFitsTheHeight) {
    struct Case {
        float height;
        int size;
    };
    // One line of "ab": 1.15 x size must not pass the height. 27.6 fits 24; 5 fits none.
    const Case cases[] = {{27.6f, 24}, {34.5f, 30}, {5, 10}};
    for (const auto& c : cases) {
        auto* go = Child("Fit", canvasGo, {0, 0}, {400, c.height});
        auto* text = go->AddComponent<engine::Text>();
        text->SetText("ab");
        text->resizeTextMaxSize = 30;
        text->resizeTextMinSize = 10;
        go->AddComponent<TextFit>()->ResizeText();
        EXPECT_EQ(text->fontSize, c.size) << c.height;
    }
    // Without a label it does nothing.
    Child("Empty", canvasGo, {0, 0}, {10, 10})->AddComponent<TextFit>()->ResizeText();
}

TEST_F(TextFittingTest, ShrinkTextShrinksUntilEverythingShows) {
    auto* go = Child("Shrink", canvasGo, {0, 0}, {60, 50});
    auto* t = go->AddComponent<ShrinkText>();
    t->fontSize = 20;
    t->SetText("aaaa bbbb cccc");
    t->Rebuild();
    // Best fit off: "aaaa ", "bbbb ", "cccc" at size 20 need 69; two lines of 23 show.
    EXPECT_EQ(t->VisibleLines(), 2);
    EXPECT_EQ(t->cachedTextGenerator().characterCountVisible(), 10);
    EXPECT_EQ(t->fontSize, 20);
    t->resizeTextForBestFit = true;
    t->resizeTextMaxSize = 20;
    t->resizeTextMinSize = 8;
    t->SetVerticesDirty();
    t->Rebuild();
    // Size 14: three lines of 16.1 fit in 50; size 15 needs 3 x 17.25 = 51.75.
    EXPECT_EQ(t->VisibleLines(), 3);
    EXPECT_EQ(t->cachedTextGenerator().characterCountVisible(), 14);
    EXPECT_EQ(t->mesh().vertices.size(), 14u * 4);
    // A text that fits at the maximum keeps it.
    t->SetText("ab");
    t->Rebuild();
    EXPECT_EQ(t->VisibleLines(), 1);
    EXPECT_FLOAT_EQ(t->mesh().vertices[1].position.x - t->mesh().vertices[0].position.x, 10);
}

TEST_F(TextFittingTest, TextSwitchFadesAndAlternatesForever) {
    auto* go = Child("Switch", canvasGo, {0, 0}, {200, 40});
    auto* label = go->AddComponent<engine::MeshText>();
    label->SetColor({1, 0, 0, 0.5f});
    auto* sw = go->AddComponent<TextSwitch>();
    sw->text = label;
    sw->StartSwitchText("first", "second", 5, 1);
    EXPECT_EQ(label->text(), "first");
    EXPECT_EQ(sw->fullColor, (engine::Color{1, 0, 0, 1}));
    EXPECT_EQ(sw->emptyColor, (engine::Color{1, 0, 0, 0}));
    // The first showing runs 1..5 over 4 s: full up to 4, fading out above.
    EXPECT_FLOAT_EQ(sw->ColorAt(2, 5).a, 1);
    EXPECT_FLOAT_EQ(sw->ColorAt(4.5f, 5).a, 0.5f);
    EXPECT_FLOAT_EQ(sw->ColorAt(0.25f, 5).a, 0.25f);
    EXPECT_FLOAT_EQ(sw->tweener().Duration(), 4);
    Frames(101, 0.04f);  // past 4 s
    EXPECT_EQ(label->text(), "second");
    EXPECT_FLOAT_EQ(sw->tweener().Duration(), 5);
    Frames(126, 0.04f);
    EXPECT_EQ(label->text(), "first");
    // No fade time: full colour throughout.
    sw->StartSwitchText("a", "b", 2, 0);
    EXPECT_FLOAT_EQ(sw->ColorAt(0, 2).a, 1);
    EXPECT_FLOAT_EQ(sw->ColorAt(2, 2).a, 1);
    // Destroyed: the tween goes, and the texts stop changing.
    engine::DestroyImmediate(sw);
    Frames(60, 0.04f);
    EXPECT_EQ(label->text(), "a");
}

TEST_F(TextFittingTest, TextWidthRangeClampsTheWidth) {
    struct Case {
        float minW, maxW;
        std::string text;
        float width;
    };
    // Size 20 ASCII: 10 per character.
    const Case cases[] = {
        {100, 300, "abcde", 100},  // 50 wide
        {100, 300, std::string(50, 'x'), 300},
        {100, 300, std::string(20, 'x'), 200},
        {300, 100, "abcde", 300},  // min above max: short texts get the min
        {300, 100, std::string(40, 'x'), 100},
    };
    for (const auto& c : cases) {
        auto* go = Child("Range", canvasGo, {0, 0}, {10, 30});
        auto* label = go->AddComponent<engine::MeshText>();
        label->fontSize = 20;
        label->enableWordWrapping = false;
        auto* range = go->AddComponent<TextWidthRange>();
        range->minWidth = c.minW;
        range->maxWidth = c.maxW;
        range->SetText(c.text);
        EXPECT_FLOAT_EQ(Rt(go)->sizeDelta().x, c.width) << c.text;
        EXPECT_FLOAT_EQ(Rt(go)->sizeDelta().y, 0);
    }
}

}  // namespace
}  // namespace corva::testing
