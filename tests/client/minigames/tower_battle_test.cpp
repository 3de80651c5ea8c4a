// The tower battle's bars, walker, delayed show and scene hider, and the hex maze layout.

#include <gtest/gtest.h>

#include <cmath>

#include "client/minigames/hex_maze.h"
#include "client/minigames/tower_battle.h"
#include "engine/anim/animator.h"
#include "engine/assets/asset.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene.h"
#include "minigames_fixture.h"

namespace corva::testing {
namespace {

using engine::Color;
using engine::Vector2;
using engine::Vector3;

// Steps the battle widgets with frames of known length and compares bars, materials, positions and
// active flags with values worked out by hand. The bar, walker and hider tests set a component's
// fields first and then run a frame, before they push in values or check the outcome. Moving parts
// depend on elapsed time, so frame length times frame count gives the expected number. The hex
// maze fixture builds on this one for its rect helper and gathers what the maze's creation
// callback hands over.
class TowerBattleTest : public MinigamesTest {
  protected:
    engine::RectTransform* Rect(const std::string& name, engine::Transform* parent) {
        engine::GameObject* go = engine::GameObject::CreateUI(name);
        if (parent) go->transform()->SetParent(parent, false);
        return static_cast<engine::RectTransform*>(go->transform());
    }
};

TEST(FormatShortest, RoundTripTextWithoutTrailingZeros) {
    EXPECT_EQ(FormatShortest(800), "800");
    EXPECT_EQ(FormatShortest(0.1f), "0.1");
    // The sum lands one float above the one nearest 0.9, so "0.9" would read back as another value
    // and eight digits are needed.
    EXPECT_EQ(FormatShortest(0.3f + 0.6f), "0.90000004");
    EXPECT_EQ(FormatShortest(-2.5f), "-2.5");
    EXPECT_EQ(FormatShortest(1e-7f), "0.0000001");
    EXPECT_EQ(FormatShortest(0), "0");
    // 10^19 has no exact float; the digits that matter are padded with zeros instead of showing
    // the stored value's own tail.
    EXPECT_EQ(FormatShortest(1e19f), "10000000000000000000") << "no digits the float lacks";
    EXPECT_EQ(FormatShortest(123456.789f), "123456.79");
}

TEST_F(TowerBattleTest, HealthBarFillsAndTheTrailingDamage) {
    engine::RectTransform* root = Rect("bar", nullptr);
    auto* bar = root->gameObject()->AddComponent<TDHPBar>();
    bar->fill1 = Rect("fill1", root);
    bar->fill2 = Rect("fill2", root);
    bar->fill3 = Rect("fill3", root);
    bar->valueText = Rect("text", root)->gameObject()->AddComponent<engine::Text>();
    Frames(1);
    // The arguments are health, shield and total: 600 + 200 = 800 gives the text and 0.8 for
    // `fill2`, while `fill3` shows health alone, 600 / 1000 = 0.6.
    bar->SetValue(600, 200, 1000);
    EXPECT_EQ(bar->valueText->text(), "800/1000");
    EXPECT_FLOAT_EQ(bar->fill2->anchorMax().x, 0.8f);
    EXPECT_FLOAT_EQ(bar->fill3->anchorMax().x, 0.6f);
    EXPECT_TRUE(bar->fill3->anchorMin() == Vector2(0, 0));
    EXPECT_TRUE(bar->fill3->offsetMax() == Vector2(0, 0));
    Frames(10, 0.02f);  // 0.2 s at half the bar per second
    EXPECT_NEAR(bar->fill1->anchorMax().x, 0.9f, 1e-5f);
    // Twenty more frames would take off another 0.2 and reach 0.7; the trail must stop at 0.8.
    Frames(20, 0.02f);
    EXPECT_FLOAT_EQ(bar->fill1->anchorMax().x, 0.8f) << "stops at health plus shield";
    bar->SetValue(1000, 0, 1000);
    Frames(1, 0.02f);
    EXPECT_FLOAT_EQ(bar->fill1->anchorMax().x, 1) << "jumps up at once";

    // Dividing 5 by a zero total would not be finite. The text keeps the raw numbers and the
    // anchor falls to 0; `fill1` is checked a frame later because it moves with the frames.
    bar->SetValue(5, 0, 0);
    EXPECT_EQ(bar->valueText->text(), "5/0");
    EXPECT_EQ(bar->fill2->anchorMax().x, 0.0f) << "no NaN anchors for a zero total";
    Frames(1, 0.02f);
    EXPECT_TRUE(std::isfinite(bar->fill1->anchorMax().x));
}

TEST_F(TowerBattleTest, HealthBarSpritesByColour) {
    auto* bar = Rect("bar", nullptr)->gameObject()->AddComponent<TDHPBar>();
    auto sprite = [](const char* name) {
        auto* s = engine::NewAsset<engine::Sprite>();
        s->SetName(name);
        return s;
    };
    bar->whiteSprite = sprite("white");
    bar->greenSprite = sprite("green");
    bar->redSprite = sprite("red");
    bar->blueSprite = sprite("blue");
    bar->fille1Img = Rect("i1", nullptr)->gameObject()->AddComponent<engine::Image>();
    bar->fille2Img = Rect("i2", nullptr)->gameObject()->AddComponent<engine::Image>();
    bar->fille3Img = Rect("i3", nullptr)->gameObject()->AddComponent<engine::Image>();
    Frames(1);
    EXPECT_EQ(bar->fille1Img->sprite()->name(), "white");
    EXPECT_EQ(bar->fille2Img->sprite()->name(), "blue");
    EXPECT_EQ(bar->fille3Img->sprite()->name(), "red");
    // Green and blue pick their own sprites; the grey matches none of them and falls back to
    // white.
    bar->SetFillColors(Color::green(), Color(0.5f, 0.5f, 0.5f, 1), Color::blue());
    EXPECT_EQ(bar->fille1Img->sprite()->name(), "green");
    EXPECT_EQ(bar->fille2Img->sprite()->name(), "white");
    EXPECT_EQ(bar->fille3Img->sprite()->name(), "blue");
}

TEST_F(TowerBattleTest, ProgressBarDropsTrailOnTheSecondValue) {
    engine::GameObject* go = engine::GameObject::Create("progress");
    auto* bar = go->AddComponent<TDProgressBar>();
    engine::GameObject* sprite = engine::GameObject::Create("sprite");
    sprite->AddComponent<engine::SpriteRenderer>()->SetSharedMaterial(
        engine::NewAsset<engine::Material>(std::string("Custom/Progress")));
    bar->progressGo = sprite;
    Frames(1, 0.05f);
    ASSERT_TRUE(bar->progressMat);
    bar->SetPercent(0.8f);
    Frames(1, 0.05f);
    EXPECT_FLOAT_EQ(bar->progressMat->GetFloat("_Value"), 0.8f);
    EXPECT_FLOAT_EQ(bar->progressMat->GetFloat("_Value2"), 0.8f) << "a rise shows at once";
    bar->SetPercent(0.3f);
    // `_Value` takes the new percent at once while `_Value2` trails down by speed x dt: 0.8 - 0.05
    // = 0.75, then 0.55 after four more frames. The tenth frame reaches 0.3, and later ones must
    // not pass it.
    Frames(1, 0.05f);
    EXPECT_FLOAT_EQ(bar->progressMat->GetFloat("_Value"), 0.3f);
    EXPECT_NEAR(bar->progressMat->GetFloat("_Value2"), 0.75f, 1e-5f);
    Frames(4, 0.05f);
    EXPECT_NEAR(bar->progressMat->GetFloat("_Value2"), 0.55f, 1e-5f);
    Frames(5, 0.05f);
    EXPECT_FLOAT_EQ(bar->progressMat->GetFloat("_Value2"), 0.3f) << "0.5 s at speed 1";
    Frames(2, 0.05f);
    EXPECT_FLOAT_EQ(bar->progressMat->GetFloat("_Value2"), 0.3f);
}

TEST_F(TowerBattleTest, DelayedObjectShowsOnceItsEffectHasRunLongEnough) {
    for (float delay : {0.0f, 0.12f}) {
        engine::GameObject* fx = engine::GameObject::Create("fx");
        auto* ctrl = fx->AddComponent<StepDrivenParticleSystemController>();
        engine::GameObject* tower = engine::GameObject::Create("tower");
        tower->transform()->SetParent(fx->transform(), false);
        auto* d = tower->AddComponent<TowerDelay>();
        d->delay = delay;
        Frames(1);
        EXPECT_FALSE(tower->activeSelf()) << "hidden until its effect steps";
        std::vector<bool> shown;
        for (int i = 0; i < 3; ++i) {
            // Two steps add up to 0.10, short of 0.12; the third makes 0.15 and shows the tower.
            // No frame runs in between, so it is the controller's step that turns the hidden
            // object on.
            ctrl->OnUpdate(0.05f);
            shown.push_back(tower->activeSelf());
        }
        if (delay == 0)
            EXPECT_EQ(shown, std::vector<bool>({true, true, true})) << "on at the first step";
        else
            EXPECT_EQ(shown, std::vector<bool>({false, false, true})) << "0.12 s: the third step";
        engine::DestroyImmediate(fx);
    }
}

TEST_F(TowerBattleTest, WalkerWaitsItsDelayThenLandsOnTheEndPoint) {
    engine::GameObject* go = engine::GameObject::Create("walker");
    auto* w = go->AddComponent<TDMoveToEndPoint>();
    w->endPointPos = {0, 0, 1};
    w->speed = 4;
    w->startDelay = 0.1f;
    Frames(1, 0.05f);
    EXPECT_TRUE(go->transform()->localPosition().Equals({0, 0, 0})) << "still waiting";
    // The wait reaches 0.05 + 0.05 = 0.1 in this frame, and the same frame already walks: 4 x 0.05
    // = 0.2.
    Frames(1, 0.05f);
    EXPECT_FLOAT_EQ(go->transform()->localPosition().z, 0.2f);
    // Ten frames could cover 2 units with only 0.8 left, so the last step has to be cut short to
    // land on the end point.
    Frames(10, 0.05f);
    EXPECT_TRUE(go->transform()->localPosition().Equals({0, 0, 1})) << "lands, no overshoot";
    // On the end point the remaining direction is zero. Turning towards it would lose the heading,
    // so the rotation must stay exactly as it was.
    const auto facing = go->transform()->localRotation();
    Frames(3, 0.05f);
    EXPECT_EQ(go->transform()->localRotation(), facing) << "no turning round at the end";
}

TEST_F(TowerBattleTest, SceneHiderHidesAndRestores) {
    using Modules::GamePlay::TowerBattle::HideSceneAllGameobject;
    // No component marks this object or the EventSystem below, so their names decide: this root
    // stays on with its children hidden, whereas the equally bare Terrain is switched off.
    engine::GameObject* canvas = engine::GameObject::Create("WorldSpaceCanvas");
    engine::GameObject* label = engine::GameObject::Create("label");
    label->transform()->SetParent(canvas->transform(), false);
    engine::GameObject* off = engine::GameObject::Create("off");
    off->transform()->SetParent(canvas->transform(), false);
    // Inactive before the hiding, so a restore that simply switched everything on would be caught
    // at the end.
    off->SetActive(false);
    engine::GameObject* terrain = engine::GameObject::Create("Terrain");
    engine::GameObject* hero = engine::GameObject::Create("Hero");
    engine::GameObject::Create("body")->transform()->SetParent(hero->transform(), false);
    // Placed on a child, so the search for an animator has to look below the root.
    hero->transform()->GetChild(0)->gameObject()->AddComponent<engine::Animator>();
    engine::GameObject* input = engine::GameObject::Create("EventSystem");
    engine::GameObject* battle = engine::GameObject::Create("Battle");
    engine::GameObject* holder = engine::GameObject::Create("holder");
    holder->transform()->SetParent(battle->transform(), false);
    holder->AddComponent<HideSceneAllGameobject>();
    Frames(1);
    EXPECT_TRUE(canvas->activeSelf());
    EXPECT_FALSE(label->activeSelf());
    EXPECT_FALSE(terrain->activeSelf());
    EXPECT_TRUE(hero->activeSelf()) << "roots with an animator stay";
    EXPECT_TRUE(input->activeSelf()) << "the input root stays";
    EXPECT_TRUE(battle->activeSelf()) << "its own root stays";
    // Destroying the object that holds the component is what brings the scene back; no other call
    // restores it here.
    engine::DestroyImmediate(holder);
    EXPECT_TRUE(label->activeSelf());
    EXPECT_FALSE(off->activeSelf()) << "each object gets its own flag back";
    EXPECT_TRUE(terrain->activeSelf());
}

class HexMazeTest : public TowerBattleTest {
  protected:
    void SetUp() override {
        TowerBattleTest::SetUp();
        engine::RectTransform* board = Rect("board", nullptr);
        auto* scroll = board->gameObject()->AddComponent<engine::ScrollRect>();
        scroll->viewport = Rect("viewport", board);
        scroll->viewport->SetSizeDelta({800, 600});
        scroll->content = Rect("content", scroll->viewport.get());
        scroll->content->SetSizeDelta({400, 600});
        engine::RectTransform* cell = Rect("cell", nullptr);
        cell->SetSizeDelta({100, 80});
        maze = board->gameObject()->AddComponent<HexMazeCreator>();
        maze->cell = cell;
        maze->scroll = scroll;
        maze->padding = {10, 5};
        maze->left = 20;
        maze->offset = 8;
        // Called for each object made, the box included, so `made` keeps the creation order and
        // `at` the anchored position at that moment.
        maze->createCall = [this](int key, engine::GameObject* go) {
            made.push_back(key);
            at[key] = static_cast<engine::RectTransform*>(go->transform())->anchoredPosition();
        };
    }
    HexMazeCreator* maze = nullptr;
    std::vector<int> made;
    std::map<int, Vector2> at;
};

TEST_F(HexMazeTest, LayoutAndTheBoxBesideTheWidestColumn) {
    // A key is column x 1000 + row, so 1001 is column 1, row 1. The box is made right after the
    // cell of the highest column, 2000, under a negative key that no cell here can share.
    maze->CreateMaze({0, 1000, 2000, 1001});
    EXPECT_EQ(made, std::vector<int>({0, 1000, 2000, -3000, 1001}));
    // Content 800 x 600: up = (600 - 6 x 80) / 2 = 60; x0 = (800 - 300 - 110) / 2 + 50 = 245;
    // row 0 skews by +4.
    EXPECT_TRUE(at[0] == Vector2(249, -60));
    EXPECT_TRUE(at[1000] == Vector2(249, -60));
    EXPECT_TRUE(at[2000] == Vector2(249, -60));
    EXPECT_TRUE(at[-3000] == Vector2(549, -60)) << "boxOffset to the right of cell 2000";
    // x is 245 plus half of (100 + 10), which is 55; row 1 gets no skew on top.
    EXPECT_TRUE(at[1001] == Vector2(300, -105)) << "odd rows shift half a cell";
    EXPECT_EQ(maze->points.size(), 5u);
    EXPECT_EQ(maze->points.at(-3000)->name(), "-3000");
    EXPECT_TRUE(maze->scroll->content->rect().size() == Vector2(800, 600));
}

TEST_F(HexMazeTest, RowsPastElevenAreSkippedAndARebuildClears) {
    // The cell of key 1012 is dropped, yet column 1 still counts as the widest; with no cell there
    // to stand beside, no box is made.
    maze->CreateMaze({1012, 0});
    EXPECT_EQ(made, std::vector<int>({0})) << "row 12 is not built; no cell in column 1";
    // A Ref turns false once its object is destroyed, which a raw pointer could not show. The
    // frame run after the rebuild lets the destruction take effect.
    engine::Ref<engine::GameObject> first = maze->points.at(0);
    // Without the box, key 3000 is the only point, so a size of 1 shows that the earlier entries
    // were cleared.
    maze->isCreateBox = false;
    maze->positions = {3000};
    maze->CreateMaze();
    Frames(1);
    EXPECT_FALSE(first) << "the old board is destroyed";
    EXPECT_EQ(maze->points.size(), 1u);
    EXPECT_EQ(made.back(), 3000);
}

TEST_F(HexMazeTest, CellImageMakesItsMaterialOnce) {
    auto* img = Rect("img", nullptr)->gameObject()->AddComponent<MazeHexImage>();
    engine::Material* m = img->hexMaterial();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->shaderName(), "Custom/UI/MazeHexImage");
    EXPECT_EQ(img->hexMaterial(), m);
    auto* other = engine::NewAsset<engine::Material>(std::string("Other"));
    img->SetHexMaterial(other);
    EXPECT_EQ(img->hexMaterial(), other);
    EXPECT_TRUE(img->materialDirty());
    engine::Ref<engine::Material> made(m);
    // The image still owns the material it made although another one is set by now, so that
    // material has to be destroyed along with the image.
    engine::DestroyImmediate(img->gameObject());
    EXPECT_FALSE(made) << "the material made for it goes with it";
}

}  // namespace
}  // namespace corva::testing
