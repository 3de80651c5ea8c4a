// The mesh text's character, mesh and link records on the synthetic metrics (ASCII 0.5 x size,
// CJK, emoji and sprites 1 x size; boxes 0.8 x size above the baseline, 0.2 below).
#include <gtest/gtest.h>

#include "engine/ui/mesh_text_info.h"
#include "engine/ui/utf16.h"

namespace engine {
namespace {

MeshTextInfo Layout(const char* text, float width = 1000) {
    MeshTextSettings s;
    s.font = &Fonts::Synthetic();
    s.fontSize = 20;
    s.rect = Rect{0, 0, width, 100};
    MeshTextInfo info;
    MeshTextLayout::Run(Utf8ToUtf16(text), s, info);
    return info;
}

TEST(MeshTextInfo, CharactersVerticesAndCornersInTheRenderersOrder) {
    auto info = Layout("a b");
    ASSERT_EQ(info.characterCount, 3);
    const auto& a = info.characterInfo[0];
    EXPECT_TRUE(a.isVisible);
    EXPECT_EQ(a.vertexIndex, 0);
    // Line top 100, baseline 84: "a" from x 0 to 10, y 80 to 100.
    EXPECT_EQ(a.bottomLeft, (Vector3{0, 80, 0}));
    EXPECT_EQ(a.topRight, (Vector3{10, 100, 0}));
    EXPECT_FALSE(info.characterInfo[1].isVisible);
    EXPECT_EQ(info.characterInfo[2].vertexIndex, 4);
    const auto& v = info.meshInfo[0].vertices;
    ASSERT_EQ(v.size(), 8u);
    EXPECT_EQ(v[0], (Vector3{0, 80, 0}));    // bottom-left
    EXPECT_EQ(v[1], (Vector3{0, 100, 0}));   // top-left
    EXPECT_EQ(v[2], (Vector3{10, 100, 0}));  // top-right
    EXPECT_EQ(v[3], (Vector3{10, 80, 0}));   // bottom-right
    EXPECT_EQ(v[4], (Vector3{20, 80, 0}));   // "b" after the space
}

TEST(MeshTextInfo, KnownTagsTakeNoCharacterAndSpritesTakeOne) {
    struct Case {
        const char* text;
        int characters;
    };
    const Case cases[] = {
        {"<b>x</b>", 1},
        {"<color=#ff0000>ab</color>", 2},
        {"<link=\"7\">ab</link>", 2},
        {"<sprite=3>ab", 3},
        {"a<br>b", 3},
        {"<u>u</u><s>s</s>", 2},
        // A surrogate pair is one character; an unknown tag is text.
        {"\xF0\x9F\x98\x80", 1},
        {"<foo>", 5},
        {"<size=abc>", 10},
    };
    for (const auto& c : cases) EXPECT_EQ(Layout(c.text).characterCount, c.characters) << c.text;
    auto sprite = Layout("<sprite=3>ab");
    EXPECT_TRUE(sprite.characterInfo[0].isSprite);
    EXPECT_EQ(sprite.characterInfo[0].spriteIndex, 3);
    EXPECT_EQ(sprite.characterInfo[0].materialReferenceIndex, 1);
    EXPECT_EQ(sprite.characterInfo[1].vertexIndex, 0);  // the first glyph of the font's mesh
    EXPECT_EQ(sprite.meshInfo[1].vertexCount(), 4);
    EXPECT_EQ(Layout("<b>x</b>").characterInfo[0].index, 3);
}

TEST(MeshTextInfo, LinksAndHitTesting) {
    // "go " then a link "ab" at x 30..50, then "c".
    auto info = Layout("go <link=\"shop+1\">ab</link>c");
    ASSERT_EQ(info.linkCount(), 1);
    EXPECT_EQ(info.linkInfo[0].GetLinkID(), "shop+1");
    EXPECT_EQ(info.linkInfo[0].linkTextfirstCharacterIndex, 3);
    EXPECT_EQ(info.linkInfo[0].linkTextLength, 2);
    const std::pair<Vector2, int> points[] = {
        {{35, 90}, 0}, {{49, 81}, 0}, {{55, 90}, -1}, {{5, 90}, -1}, {{35, 50}, -1}};
    for (const auto& [p, link] : points) EXPECT_EQ(FindIntersectingLink(info, p), link) << p;
    EXPECT_EQ(FindNearestCharacter(info, {35, 90}, true), 3);
    EXPECT_EQ(FindNearestCharacter(info, {200, 90}, true), 5);
    EXPECT_EQ(FindNearestCharacter(info, {24, 90}, true), 1);  // nearer "o" than "a"
    // An empty link is found by its first character index only.
    auto empty = Layout("ab<link=\"e\"></link>cd");
    EXPECT_EQ(empty.linkInfo[0].linkTextfirstCharacterIndex, 2);
    EXPECT_EQ(empty.linkInfo[0].linkTextLength, 0);
}

TEST(MeshTextInfo, WrapsAndMeasures) {
    auto info = Layout("ab cd", 35);
    EXPECT_EQ(info.lineCount(), 2);
    EXPECT_EQ(info.characterInfo[3].lineNumber, 1);
    EXPECT_EQ(info.characterInfo[3].bottomLeft, (Vector3{0, 57, 0}));
    EXPECT_FLOAT_EQ(info.preferredWidth, 50);
    EXPECT_FLOAT_EQ(info.preferredHeight, 46);
}

}  // namespace
}  // namespace engine
