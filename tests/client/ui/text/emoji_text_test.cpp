// Emoji text with links on the synthetic metrics (ASCII 0.5 x size wide, CJK and "%" 1 x size,
// boxes 0.8 x size above the baseline to 0.2 below). The label is 400 by 100, centred on the
// overlay canvas, so local (x, y) is screen (640 + x, 360 + y) and its top-left is (-200, 50).
#include <fstream>
#include <sstream>

#include "client/ui/text/emoji_text.h"
#include "client/ui/ui_client_fixture.h"
#include "engine/render/texture2d.h"
#include "engine/ui/utf16.h"

namespace corva::testing {
namespace {

using corva::ui::EmojiText;
using engine::Utf16ToUtf8;
using engine::Utf8ToUtf16;
using engine::Vector3;

std::string Fixture(const char* name) {
    std::ifstream in(std::string(CORVA_FIXTURES) + "/ui/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class EmojiTextTest : public ClientUiTest {
  protected:
    void SetUp() override {
        ClientUiTest::SetUp();
        EmojiText::ResetTables();
        EmojiText::LoadEmojiTable(Fixture("emoji_lf.tsv"));
    }
    EmojiText* Label(const std::string& text, engine::Vector2 size = {400, 100}) {
        auto* go = Child("Label", canvasGo, {0, 0}, size);
        auto* t = go->AddComponent<EmojiText>();
        t->fontSize = 20;
        t->SetText(text);
        t->Rebuild();
        return t;
    }
    void Click(EmojiText* t, engine::Vector2 local) {
        engine::PointerEventData e(es);
        e.position = {640 + local.x, 360 + local.y};
        t->OnPointerClick(e);
    }
};

TEST_F(EmojiTextTest, TheTableReadsCrOrLfRowsAndRegistersFlaggedSequences) {
    for (bool cr : {false, true}) {
        std::string tsv = Fixture("emoji_lf.tsv");
        if (cr) {
            // Carriage returns separate rows; the line feeds left behind are dropped.
            std::string withCr;
            for (char c : tsv) withCr += c == '\n' ? std::string("\r\n") : std::string(1, c);
            tsv = withCr;
        }
        EmojiText::ResetTables();
        EmojiText::LoadEmojiTable(tsv);
        const auto& index = EmojiText::EmojiIndex();
        EXPECT_EQ(index.size(), 9u) << cr;
        EXPECT_FLOAT_EQ(index.at(u"[sm}").x, 0.5f);
        EXPECT_FLOAT_EQ(index.at(u"[sm}").size, 0.125f);
        const auto& names = EmojiText::EmojiNameToIndex();
        // A supplementary code point is two units; flag 0 registers nothing.
        EXPECT_EQ(names.at(u"\U0001F600"), u"[sm}");
        EXPECT_EQ(names.count(u"\U0001F44D\U0001F3FB"), 0u);
        EXPECT_EQ(names.at(u"\u2764"), u"[ht}");
    }
}

TEST_F(EmojiTextTest, UnicodeEmojiBecomeKeysLongestFirstAndNeverAtThreeUnits) {
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"hi \U0001F600!", u"hi [sm}!"},
        // Four units before their two-unit prefix.
        {u"\U0001F1E8\U0001F1F3", u"[cn}"},
        {u"\U0001F1E8x", u"[ce}x"},
        // A three-unit sequence is never matched, so its parts pass.
        {u"1\uFE0F\u20E3", u"1\uFE0F\u20E3"},
        // The unregistered four-unit sequence falls back to its registered prefix.
        {u"\U0001F44D\U0001F3FB", u"[th}\U0001F3FB"},
        {u"\u2764\u2764", u"[ht}[ht}"},
        {u"plain", u"plain"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(EmojiText::SetUITextThatHasEmoji(in), out) << Utf16ToUtf8(in);
}

TEST_F(EmojiTextTest, KnownPlaceholdersDrawEmojiOverTheirPercentGlyph) {
    auto* t = Label("[ab}[xy}[cd}");
    EXPECT_EQ(t->emojiText(), u"%%%");
    EXPECT_EQ(t->displayText(), u"%%%");
    const auto& mesh = t->mesh();
    ASSERT_EQ(mesh.vertices.size(), 12u);
    // Glyph 0: "%" is 20 by 20 at (-200..-180, 30..50). Edge 19, inset 0.95 left, 0.5 top
    // and bottom; corners bottom-left, bottom-right, top-right, top-left.
    auto& v = mesh.vertices;
    EXPECT_EQ(v[0].position, (Vector3{-199.05f, 30.5f, 0}));
    EXPECT_EQ(v[1].position, (Vector3{-180.05f, 30.5f, 0}));
    EXPECT_EQ(v[2].position, (Vector3{-180.05f, 49.5f, 0}));
    EXPECT_EQ(v[3].position, (Vector3{-199.05f, 49.5f, 0}));
    // Cell (0.5, 0.25) of size 0.125, inset by 0.125 / 64.
    const float c = 0.125f * 0.03125f * 0.5f;
    EXPECT_FLOAT_EQ(v[0].uv1.x, 0.5f + c);
    EXPECT_FLOAT_EQ(v[0].uv1.y, 0.25f + c);
    EXPECT_FLOAT_EQ(v[2].uv1.x, 0.5f + 0.125f - c);
    EXPECT_FLOAT_EQ(v[2].uv1.y, 0.25f + 0.125f - c);
    // The unknown key's glyph stays the font's "%": top-left first, no atlas coordinate.
    EXPECT_EQ(v[4].position, (Vector3{-180, 50, 0}));
    EXPECT_EQ(v[4].uv1.x, 0);
    // Glyph 2 is an emoji again, cell (0.75, 0.5).
    EXPECT_EQ(v[8].position, (Vector3{-159.05f, 30.5f, 0}));
    EXPECT_FLOAT_EQ(v[8].uv1.x, 0.75f + c);
}

TEST_F(EmojiTextTest, EmojiAndLinkIndicesFollowTheDrawnText) {
    // ASCII, CJK, a Unicode emoji pair, rich-text tags, a link and a placeholder after it.
    auto* t = Label("a\xE4\xB8\xAD\xF0\x9F\x98\x80<b>x</b><a href=1>go</a>[ab}");
    // The label is white: the link takes its colour, upper-case, without alpha.
    EXPECT_EQ(Utf16ToUtf8(t->outputText()),
              "a\xE4\xB8\xAD[sm}<b>x</b><color='#FFFFFF'>go</color>[ab}");
    EXPECT_EQ(Utf16ToUtf8(t->displayText()), "a\xE4\xB8\xAD%<b>x</b><color='#FFFFFF'>go</color>%");
    // Every unit draws one quad: the emoji at units 2 and 38, the link's "go" at 28 and 29.
    const auto& v = t->mesh().vertices;
    ASSERT_EQ(v.size(), 39u * 4);
    const float c = 0.125f * 0.03125f * 0.5f;
    EXPECT_FLOAT_EQ(v[2 * 4].uv1.x, 0.5f + c);   // [sm}
    EXPECT_FLOAT_EQ(v[38 * 4].uv1.x, 0.5f + c);  // [ab}
    EXPECT_EQ(v[37 * 4].uv1.x, 0);
    ASSERT_EQ(t->hrefInfos().size(), 1u);
    const auto& link = t->hrefInfos()[0];
    EXPECT_EQ(link.startIndex, 28 * 4);
    EXPECT_EQ(link.endIndex, 30 * 4 - 1);
    EXPECT_EQ(link.name, "1");
    // "a" 10, "中" 20, emoji 20, bold "x" 12: "go" spans x -138..-118, y 30..50.
    ASSERT_EQ(link.boxes.size(), 1u);
    const auto& box = link.boxes[0];
    EXPECT_FLOAT_EQ(box.textBound.x, -138);
    EXPECT_FLOAT_EQ(box.textBound.y, 29);  // one unit below, at size 20
    EXPECT_FLOAT_EQ(box.textBound.width, 20);
    // The click box grows by 20% in width and 100% in height.
    EXPECT_FLOAT_EQ(box.selectBound.x, -140);
    EXPECT_FLOAT_EQ(box.selectBound.y, 20);
    EXPECT_FLOAT_EQ(box.selectBound.width, 24);
    EXPECT_FLOAT_EQ(box.selectBound.height, 40);
}

TEST_F(EmojiTextTest, ClicksInsideAClickBoxReportTheWholeHref) {
    auto* t = Label("hi there <a href=7+x+y+#ff0000>ab</a>");
    EXPECT_EQ(Utf16ToUtf8(t->outputText()), "hi there <color='#ff0000'>ab</color>");
    const auto& link = t->hrefInfos()[0];
    EXPECT_EQ(link.color, engine::Color::red());
    // "hi there " is 90 wide: "ab" spans -110..-90 and 30..50; the box -112..-88, 20..60.
    std::vector<std::string> clicks;
    t->onHrefClick = [&](const std::string& name) { clicks.push_back(name); };
    const std::pair<engine::Vector2, bool> points[] = {{{-111, 59}, true},  {{-89, 21}, true},
                                                       {{-100, 40}, true},  {{-113, 40}, false},
                                                       {{-100, 61}, false}, {{-87, 40}, false}};
    for (const auto& [p, hit] : points) {
        clicks.clear();
        Click(t, p);
        EXPECT_EQ(clicks.size(), hit ? 1u : 0u) << p;
        if (hit && !clicks.empty()) {
            EXPECT_EQ(clicks[0], "7+x+y+#ff0000");
        }
    }
    EXPECT_TRUE(log.Contains("点击了:7+x+y+#ff0000"));
}

TEST_F(EmojiTextTest, AWrappedLinkHasABoxAndAnUnderlinePerLine) {
    // 100 wide: the link "ab cdefgh" starts after "xx " and wraps after "ab ".
    auto* t = Label("xx <a href=3>ab cdefgh</a>", {100, 100});
    const auto& link = t->hrefInfos()[0];
    ASSERT_EQ(link.boxes.size(), 2u);
    std::vector<std::string> clicks;
    t->onHrefClick = [&](const std::string& name) { clicks.push_back(name); };
    for (const auto& box : link.boxes) {
        Click(t, box.selectBound.center());
    }
    EXPECT_EQ(clicks, (std::vector<std::string>{"3", "3"}));
    Frames(1);
    ASSERT_EQ(t->underLineList().size(), 2u);
    for (int i = 0; i < 2; ++i) {
        engine::Image* u = t->underLineList()[i].get();
        ASSERT_NE(u, nullptr);
        EXPECT_EQ(u->gameObject()->name(), "underline" + std::to_string(i));
        EXPECT_TRUE(u->gameObject()->activeSelf());
        EXPECT_EQ(u->sprite()->texture()->height(), 1);
        EXPECT_EQ(u->sprite()->texture()->width(), static_cast<int>(link.boxes[i].textBound.width));
    }
    // A shorter text hides the second underline and keeps it.
    t->SetText("xx <a href=3>ab</a>");
    t->Rebuild();
    Frames(1);
    ASSERT_EQ(t->underLineList().size(), 2u);
    EXPECT_TRUE(t->underLineList()[0]->gameObject()->activeSelf());
    EXPECT_FALSE(t->underLineList()[1]->gameObject()->activeSelf());
}

TEST_F(EmojiTextTest, UnderlinesSitLowerForLargerFontsAndEmptyLinksDrawNone) {
    auto* small = Label("<a href=1>ab</a>");
    auto* large = Label("<a href=1>ab</a>");
    large->fontSize = 30;
    large->SetVerticesDirty();
    large->Rebuild();
    // The glyph box bottom moves with the size; the underline is 2 units lower still.
    const float smallGap = small->hrefInfos()[0].boxes[0].textBound.y - (50 - 20);
    const float largeGap = large->hrefInfos()[0].boxes[0].textBound.y - (50 - 30);
    EXPECT_FLOAT_EQ(smallGap, -1);
    EXPECT_FLOAT_EQ(largeGap, -3);
    auto* empty = Label("ab<a href=2></a>cd");
    Frames(1);
    EXPECT_TRUE(empty->underLineList().empty());
}

TEST_F(EmojiTextTest, LinksThatDoNotParseLeaveThePlainText) {
    auto* t = Label("ok <a href=x+y>bad</a> <a href=2>fine</a>");
    EXPECT_EQ(Utf16ToUtf8(t->outputText()), "ok <a href=x+y>bad</a> <a href=2>fine</a>");
    EXPECT_TRUE(t->hrefInfos().empty());
    EXPECT_TRUE(log.Contains("shown as plain text"));
    // A colour that does not parse keeps the link, with a transparent underline.
    auto* c = Label("<a href=1+a+b+nocolour>go</a>");
    ASSERT_EQ(c->hrefInfos().size(), 1u);
    EXPECT_EQ(c->hrefInfos()[0].color, (engine::Color{0, 0, 0, 0}));
}

TEST_F(EmojiTextTest, PreferredSizesAndAlignment) {
    auto* t = Label(std::string(60, 'x'));  // 600 wide at size 20, in a 400-wide rectangle
    EXPECT_FLOAT_EQ(t->preferredWidth(), 400);
    t->horizontalOverflow = engine::HorizontalWrapMode::Overflow;
    EXPECT_FLOAT_EQ(t->preferredWidth(), 600);
    t->horizontalOverflow = engine::HorizontalWrapMode::Wrap;
    t->SetTextAlignment();
    EXPECT_EQ(t->alignment, engine::TextAnchor::UpperLeft);
    t->SetText("[ab}x");  // the placeholder counts as one "%": 30 wide
    EXPECT_FLOAT_EQ(t->preferredWidth(), 30);
    t->SetTextAlignment();
    EXPECT_EQ(t->alignment, engine::TextAnchor::UpperRight);
    // Three wrapped lines of 23.
    t->SetText(std::string(100, 'x'));
    EXPECT_FLOAT_EQ(t->preferredHeight(), 69);
}

TEST_F(EmojiTextTest, AFailedShaderFallsBackToTheEmojiFont) {
    auto* t = Label("x");
    auto* m = engine::NewAsset<engine::Material>("Hidden/InternalErrorShader");
    t->SetMaterial(m);
    t->SetVerticesDirtyMy();
    EXPECT_EQ(m->shaderName(), "Custom/UI/EmojiFont");
}

TEST_F(EmojiTextTest, TheOtherQuadConventionDrawsOnlyGlyphsAndStillFindsThem) {
    auto* t = Label("a b[ab}<a href=5>cd</a>");
    t->conventions = {false, true};
    t->SetVerticesDirty();
    t->Rebuild();
    // Drawn glyphs only: a, b, emoji, c, d.
    const auto& v = t->mesh().vertices;
    ASSERT_EQ(v.size(), 5u * 4);
    EXPECT_GT(v[2 * 4].uv1.x, 0);
    const auto& link = t->hrefInfos()[0];
    EXPECT_EQ(link.startIndex, 3 * 4);
    EXPECT_EQ(link.endIndex, 5 * 4 - 1);
    ASSERT_EQ(link.boxes.size(), 1u);
    EXPECT_FLOAT_EQ(link.boxes[0].textBound.width, 20);
}

}  // namespace
}  // namespace corva::testing
