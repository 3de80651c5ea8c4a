// The legacy text generator on the synthetic metrics (ASCII 0.5 x size wide, CJK and "%"
// 1 x size, glyph boxes 0.8 x size above the baseline to 0.2 below, lines 1.15 x size), so
// every expected coordinate is worked out by hand.
#include <gtest/gtest.h>

#include <string>

#include "engine/ui/font_metrics.h"
#include "engine/ui/rich_text.h"
#include "engine/ui/text_generator.h"
#include "engine/ui/utf16.h"

namespace engine {
namespace {

TextGenerationSettings Settings(Vector2 extents, int size = 20) {
    TextGenerationSettings s;
    s.font = &Fonts::Synthetic();
    s.fontSize = size;
    s.generationExtents = extents;
    s.pivot = {0, 0};  // rectangle from (0, 0) to the extents
    return s;
}

std::u16string U(const char* s) {
    return Utf8ToUtf16(s);
}

TEST(TextGenerator, FourVerticesPerUnitInTheEngineOrder) {
    TextGenerator g;
    ASSERT_TRUE(g.Populate(u"Ab", Settings({100, 100})));
    ASSERT_EQ(g.vertexCount(), 8);
    // Size 20: top line at y 100, baseline 84; "A" spans x 0..10, y 68..100.
    auto v = g.verts();
    EXPECT_EQ(v[0].position, (Vector3{0, 100, 0}));   // top-left
    EXPECT_EQ(v[1].position, (Vector3{10, 100, 0}));  // top-right
    EXPECT_EQ(v[2].position, (Vector3{10, 80, 0}));   // bottom-right
    EXPECT_EQ(v[3].position, (Vector3{0, 80, 0}));    // bottom-left
    EXPECT_EQ(v[4].position, (Vector3{10, 100, 0}));
    EXPECT_EQ(g.characterCountVisible(), 2);
    EXPECT_EQ(g.lineCount(), 1);
}

TEST(TextGenerator, TheTwoQuadConventions) {
    struct Case {
        QuadConventions conv;
        int vertices;
    };
    // "a b<b>c</b>": 11 units, three of them drawn glyphs.
    const Case cases[] = {
        {{true, false}, 44}, {{false, false}, 12}, {{true, true}, 48}, {{false, true}, 16}};
    for (const auto& c : cases) {
        auto s = Settings({200, 100});
        s.conventions = c.conv;
        TextGenerator g;
        g.Populate(u"a b<b>c</b>", s);
        EXPECT_EQ(g.vertexCount(), c.vertices) << c.conv.quadForEveryUnit << c.conv.closingQuad;
        EXPECT_EQ(g.characterCountVisible(), 11);
    }
    // Every unit a quad: the space is a zero quad at the pen, after "a" (x 10, baseline 84).
    TextGenerator g;
    g.Populate(u"a b", Settings({200, 100}));
    for (int k = 4; k < 8; ++k) EXPECT_EQ(g.verts()[k].position, (Vector3{10, 84, 0}));
    EXPECT_EQ(g.verts()[8].position, (Vector3{20, 100, 0}));
}

TEST(TextGenerator, WrapsAtSpacesAndAnywhereInCjk) {
    struct Case {
        const char* text;
        float width;
        std::vector<int> lineStarts;
    };
    const Case cases[] = {
        // Size 20: ASCII 10 wide. "ab cd" in 35: "ab " then "cd".
        {"ab cd", 35, {0, 3}},
        {"ab cd", 50, {0}},
        // A word longer than the line breaks where it must.
        {"abcdef", 35, {0, 3}},
        // CJK 20 wide: two per 45.
        {"中文字符", 45, {0, 2}},
        {"ab中文", 45, {0, 3}},
        {"a\nb", 100, {0, 2}},
        {"", 100, {0}},
    };
    for (const auto& c : cases) {
        TextGenerator g;
        g.Populate(U(c.text), Settings({c.width, 1000}));
        std::vector<int> starts;
        for (const auto& l : g.lines()) starts.push_back(l.startCharIdx);
        EXPECT_EQ(starts, c.lineStarts) << c.text;
    }
    // The second line's top is one line height (23) lower.
    TextGenerator g;
    g.Populate(u"ab cd", Settings({35, 100}));
    EXPECT_FLOAT_EQ(g.lines()[1].topY, 77);
    EXPECT_EQ(g.lines()[1].height, 23);
}

TEST(TextGenerator, AlignsInTheRectangleAroundThePivot) {
    struct Case {
        TextAnchor anchor;
        Vector2 pivot;
        Vector3 firstTopLeft;
    };
    // "ab" is 20 wide and one 23-high line; the rectangle is 100 by 100.
    const Case cases[] = {
        {TextAnchor::UpperLeft, {0, 0}, {0, 100, 0}},
        {TextAnchor::UpperRight, {0, 0}, {80, 100, 0}},
        {TextAnchor::MiddleCenter, {0, 0}, {40, 61.5f, 0}},
        {TextAnchor::LowerLeft, {0, 0}, {0, 23, 0}},
        {TextAnchor::UpperLeft, {0.5f, 0.5f}, {-50, 50, 0}},
    };
    for (const auto& c : cases) {
        auto s = Settings({100, 100});
        s.textAnchor = c.anchor;
        s.pivot = c.pivot;
        TextGenerator g;
        g.Populate(u"ab", s);
        EXPECT_EQ(g.verts()[0].position, c.firstTopLeft) << static_cast<int>(c.anchor);
    }
}

TEST(TextGenerator, TruncatesLinesThatDoNotFitAndFitsTheBestSize) {
    TextGenerator g;
    // Two lines need 46; 40 keeps the first.
    g.Populate(u"ab cd", Settings({35, 40}));
    EXPECT_EQ(g.lineCount(), 1);
    EXPECT_EQ(g.characterCountVisible(), 3);

    auto s = Settings({35, 40});
    s.resizeTextForBestFit = true;
    s.resizeTextMinSize = 10;
    s.resizeTextMaxSize = 30;
    g.Populate(u"ab cd", s);
    // 17: "ab cd" is 42.5 wide, two lines of 19.55 = 39.1 fit; 18 needs 41.4.
    EXPECT_EQ(g.fontSizeUsedForBestFit(), 17);
    EXPECT_EQ(g.characterCountVisible(), 5);
    s.generationExtents = {35, 5};
    g.Populate(u"ab cd", s);
    EXPECT_EQ(g.fontSizeUsedForBestFit(), 10);
}

TEST(TextGenerator, PreferredSizes) {
    TextGenerator g;
    auto s = Settings({35, 10});
    EXPECT_FLOAT_EQ(g.GetPreferredWidth(u"ab cd", s), 50);
    EXPECT_FLOAT_EQ(g.GetPreferredHeight(u"ab cd", s), 46);
    // Trailing spaces add no width; the scale factor scales pixels.
    EXPECT_FLOAT_EQ(g.GetPreferredWidth(u"ab  ", s), 20);
    s.scaleFactor = 2;
    EXPECT_FLOAT_EQ(g.GetPreferredWidth(u"ab", s), 40);
}

TEST(TextGenerator, RichTextTagsStyleAndTakeNoSpace) {
    TextGenerator g;
    auto s = Settings({500, 100});
    g.Populate(u"<size=40>a</size><color=#ff0000>b</color><quad size=10 width=2 />c", s);
    auto v = g.verts();
    // "<size=40>" is 9 units: "a" is unit 9, 20 wide at size 40.
    EXPECT_EQ(v[36].position.x, 0);
    EXPECT_EQ(v[37].position.x, 20);
    // The line is as high as its largest size: ascent 32, so baseline 68; "a" top at 100.
    EXPECT_EQ(v[36].position.y, 100);
    // "b" (unit 32) in red, after "a".
    EXPECT_EQ(v[32 * 4].color, (Color32{255, 0, 0, 255}));
    EXPECT_EQ(v[32 * 4].position.x, 20);
    // The quad (unit 41) is 20 by 10, its top 0.8 x 10 above the baseline.
    const int q = 41 * 4;
    EXPECT_EQ(v[q].position, (Vector3{30, 76, 0}));
    EXPECT_EQ(v[q + 2].position, (Vector3{50, 66, 0}));
    // Without rich text the tags are text.
    s.richText = false;
    g.Populate(u"<b>", s);
    EXPECT_FLOAT_EQ(g.verts()[4].position.x, 10);
}

TEST(RichText, MalformedAndHostileTagsAreText) {
    struct Case {
        const char* text;
        size_t tags;
    };
    const Case cases[] = {
        {"<b>x</b>", 2},        {"<b>x</i>", 1},         {"</b>", 0},
        {"<size=abc>x", 0},     {"<size=1e9>x", 1},      {"<color=nope>x", 0},
        {"<color=#12345>x", 0}, {"<quad size=1% />", 0}, {"<b", 0},
        {"<<b>>", 1},
    };
    for (const auto& c : cases) EXPECT_EQ(RichText::Scan(U(c.text)).size(), c.tags) << c.text;
    EXPECT_FLOAT_EQ(RichText::Scan(u"<size=1e9>x")[0].size, RichText::kMaxSize);
    std::u16string deep;
    for (int i = 0; i < 100; ++i) deep += u"<b>";
    EXPECT_EQ(RichText::Scan(deep).size(), static_cast<size_t>(RichText::kMaxDepth));
    // A "<" with no ">" within reach costs bounded work per "<".
    std::u16string many(50000, u'<');
    EXPECT_TRUE(RichText::Scan(many).empty());
}

TEST(RichText, HtmlColours) {
    EXPECT_EQ(ParseHtmlColor(std::string_view("#ff0000")), Color::red());
    EXPECT_EQ(ParseHtmlColor(std::string_view("#F00")), Color::red());
    EXPECT_EQ(ParseHtmlColor(std::string_view("'blue'")), Color::blue());
    EXPECT_EQ(ParseHtmlColor(std::string_view("#00000080"))->a, 128 / 255.0f);
    EXPECT_FALSE(ParseHtmlColor(std::string_view("#ggg")));
    EXPECT_FALSE(ParseHtmlColor(std::string_view("")));
    EXPECT_EQ(ToHtmlStringRGB(Color{1, 0.5f, 0, 0.2f}), "FF8000");
}

}  // namespace
}  // namespace engine
