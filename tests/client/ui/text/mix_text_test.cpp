// Mixed text with inline sprites on the synthetic metrics; the label is 400 by 100 at the
// canvas centre (top-left (-200, 50)), size 20.
#include "client/ui/text/mix_text.h"
#include "client/ui/ui_client_fixture.h"
#include "engine/render/texture2d.h"
#include "engine/ui/utf16.h"

namespace corva::testing {
namespace {

using corva::ui::MixText;
using corva::ui::SpriteGraphic;
using engine::Vector2;
using engine::Vector3;

class MixTextTest : public ClientUiTest {
  protected:
    MixText* Label(const std::string& text, int texW = 128, int texH = 64) {
        auto* go = Child("Mix", canvasGo, {0, 0}, {400, 100});
        auto* pics = Child("Sprites", go, {0, 0}, {400, 100});
        graphic = pics->AddComponent<SpriteGraphic>();
        graphic->tex = engine::NewAsset<engine::Texture2D>(texW, texH);
        auto* t = go->AddComponent<MixText>();
        t->fontSize = 20;
        t->SetText(text);
        return t;
    }
    SpriteGraphic* graphic = nullptr;
};

TEST_F(MixTextTest, ImageTagsPickTheirSheetCell) {
    auto* t = Label("<quad size=20 width=1 type=IMAGE index=5 len=3 />");
    ASSERT_EQ(t->listSprite().size(), 1u);
    const auto& uv = t->listSprite()[0].uv;
    // 4 columns of 32: cell (32, 32) counted from the top.
    EXPECT_EQ(uv[0], (Vector2{0.25f, 0}));
    EXPECT_EQ(uv[1], (Vector2{0.5f, 0.5f}));
    EXPECT_EQ(uv[2], (Vector2{0.5f, 0}));
    EXPECT_EQ(uv[3], (Vector2{0.25f, 0.5f}));
    EXPECT_EQ(graphic->aniLenght(), 1);
    // A texture narrower than a cell has one column; other types take the first cell.
    auto* narrow = Label("<quad size=20 width=1 type=image index=1 len=1 />", 16, 64);
    EXPECT_EQ(narrow->listSprite()[0].uv[0], (Vector2{0, 0}));
    auto* anim = Label("<quad size=20 width=1 type=anim index=7 len=4 />");
    EXPECT_EQ(anim->listSprite()[0].uv[1], (Vector2{0.25f, 0.5f}));
    EXPECT_EQ(graphic->aniLenght(), 4);
    EXPECT_EQ(anim->listSprite()[0].aniLen, (Vector2{4, 7}));
}

TEST_F(MixTextTest, SpritesStandOnTheirTagsGlyph) {
    auto* t = Label("ab<quad size=24 width=2 type=image index=0 len=1 />c");
    ASSERT_EQ(t->listTagInfor().size(), 1u);
    EXPECT_EQ(t->listTagInfor()[0].strIndex, 2);
    EXPECT_EQ(t->listTagInfor()[0].size, (Vector2{48, 24}));
    // "ab" is 20 wide; the quad glyph 48 by 24 on the baseline (line ascent 0.8 x 24 = 19.2
    // below the top): its bottom-left at (-180, 50 - 19.2 - 4.8).
    const auto& d = t->listSprite()[0];
    EXPECT_EQ(d.textpos, (Vector3{-180, 26, 0}));
    EXPECT_EQ(d.vertices[1], (Vector3{-132, 50, 0}));
    // The tag's glyph has no texture coordinate; the sprite layer draws the picture.
    const auto& v = t->mesh().vertices;
    EXPECT_EQ(v[2 * 4].uv0, (engine::Vector4{0, 0, 0, 0}));
    graphic->Rebuild();
    ASSERT_EQ(graphic->mesh().vertices.size(), 4u);
    EXPECT_EQ(graphic->mesh().vertices[0].position, (Vector3{-180, 26, 0}));
    // Animated sprites carry length and index in red and green; still ones stay white.
    EXPECT_EQ(graphic->mesh().vertices[0].color, (engine::Color32{255, 255, 255, 255}));
}

TEST_F(MixTextTest, ThreeSpritesAndTheirTriangles) {
    std::string text;
    for (int i = 0; i < 3; ++i)
        text += "<quad size=10 width=1 type=x index=" + std::to_string(i) + " len=9 />";
    auto* t = Label(text);
    ASSERT_EQ(t->listSprite().size(), 3u);
    graphic->Rebuild();
    const std::vector<int> expected = {0, 1, 2, 1, 0, 3, 4, 5, 6, 5, 4, 7, 8, 9, 10, 9, 8, 11};
    EXPECT_EQ(std::vector<int>(graphic->mesh().indices.begin(), graphic->mesh().indices.end()),
              expected);
    // len 9 and index 2 in the last sprite's red and green.
    EXPECT_EQ(graphic->mesh().vertices[8].color.r, 9);
    EXPECT_EQ(graphic->mesh().vertices[8].color.g, 2);
}

TEST_F(MixTextTest, LinksCountEveryCharacterBeforeThem) {
    auto* t = Label("<a href=one>x</a><a href=two>yz</a>");
    EXPECT_EQ(engine::Utf16ToUtf8(t->outputText()), "<color=blue>x</color><color=blue>yz</color>");
    ASSERT_EQ(t->hrefInfos().size(), 2u);
    EXPECT_EQ(t->hrefInfos()[1].startIndex, 33 * 4);
    EXPECT_EQ(t->hrefInfos()[1].name, "two");
    // "x" at -200..-190, "yz" at -190..-170, all 30..50.
    std::vector<std::string> clicks;
    t->m_OnHrefClick.AddListener([&](const std::string& n) { clicks.push_back(n); });
    for (Vector2 p : {Vector2{-195, 40}, Vector2{-175, 40}, Vector2{-100, 40}}) {
        engine::PointerEventData e(es);
        e.position = {640 + p.x, 360 + p.y};
        t->OnPointerClick(e);
    }
    EXPECT_EQ(clicks, (std::vector<std::string>{"one", "two"}));
}

TEST_F(MixTextTest, TagsThatDoNotParseLeaveThePlainText) {
    auto* t = Label("<quad size=1% width=1 type=image index=0 len=1 />hi");
    EXPECT_TRUE(t->listTagInfor().empty());
    EXPECT_TRUE(log.Contains("shown as plain text"));
    auto* huge = Label("<quad size=99999 width=999 type=image index=0 len=9999 />");
    ASSERT_EQ(huge->listTagInfor().size(), 1u);
    EXPECT_LE(huge->listTagInfor()[0].size.y, 500);
    EXPECT_LE(huge->listTagInfor()[0].size.x, 500 * 20);
    EXPECT_LE(huge->listTagInfor()[0].len, MixText::kMaxLen);
    // Without a sprite graphic the label shows its raw text.
    auto* go = Child("Bare", canvasGo, {0, 0}, {400, 100});
    auto* bare = go->AddComponent<MixText>();
    bare->SetText("<a href=1>x</a>");
    EXPECT_TRUE(bare->hrefInfos().empty());
    bare->Rebuild();
    EXPECT_EQ(bare->mesh().vertices.size(), 15u * 4);
}

}  // namespace
}  // namespace corva::testing
