// The scripting API's UI helpers: the cover size of a full-screen background, the counting
// label, rectangles and their shared corner array, listeners, labels and the conversions
// between world, screen and UI points.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

#include "client/scripting/game_helper.h"
#include "client/scripting/lua_env_extention.h"
#include "engine/tween/tween.h"
#include "engine/ui/canvas.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_fixture.h"

namespace corva::testing {
namespace {

using engine::Vector2;
using engine::Vector3;

// The base fixture provides the canvas, the event system and the Child and Rt helpers that build
// rectangles under it. Tweens are kept in one list shared by all tests, so it is cleared on both
// sides: a leftover tween would go on writing to a label of a finished test.
class GameHelperUiTest : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        engine::tween::Tweens::Clear();
    }
    void TearDown() override {
        engine::tween::Tweens::Clear();
        UiTest::TearDown();
    }
    // Compares by component with a small tolerance, since points that pass through rotated or
    // scaled transforms pick up rounding errors.
    static void ExpectNear(Vector3 a, Vector3 b) {
        EXPECT_NEAR(a.x, b.x, 1e-3f);
        EXPECT_NEAR(a.y, b.y, 1e-3f);
        EXPECT_NEAR(a.z, b.z, 1e-3f);
    }
};

TEST_F(GameHelperUiTest, AFullScreenBackgroundCoversTheScreenWithoutDistortion) {
    auto* root = engine::GameObject::CreateUI("UI");
    canvasGo->transform()->SetParent(root->transform(), false);
    canvasGo->AddComponent<engine::CanvasScaler>()->referenceResolution = {1600, 900};
    struct Case {
        int w, h;
        float W, H;
    };
    // The image grows by the larger of the two screen-to-reference ratios divided by the smaller.
    // For 1920x1000 these are 1.2 and 1.111, giving 1.08 and 1728x972; for 1024x768 they are 0.64
    // and 0.853, giving 1.333 and 2133x1200. At 1280x720 they are equal and the size stays.
    for (const Case c : {Case{1920, 1000, 1728, 972}, Case{1280, 720, 1600, 900},
                         Case{1024, 768, 2133.3333f, 1200}}) {
        engine::Screen::width = c.w;
        engine::Screen::height = c.h;
        auto* bg = Rt(Child("BG", canvasGo, {0, 0}, {1600, 900}));
        GameHelper::SetFullScreen(nullptr, bg);
        EXPECT_NEAR(bg->sizeDelta().x, c.W, 0.01f) << c.w << "x" << c.h;
        EXPECT_NEAR(bg->sizeDelta().y, c.H, 0.01f) << c.w << "x" << c.h;
    }
    EXPECT_TRUE(log.Contains("SetFullScreen:1920x1000:1728x972 image:1600x900"));
    // Nothing to scale: a flat background or a screen without height.
    auto* flat = Rt(Child("Flat", canvasGo, {0, 0}, {1600, 0}));
    // Either zero would end up as a divisor. The size is left as it was and an error is logged,
    // once for each of the two cases.
    GameHelper::SetFullScreen(nullptr, flat);
    EXPECT_EQ(flat->sizeDelta(), (Vector2{1600, 0}));
    engine::Screen::height = 0;
    auto* bg = Rt(Child("BG2", canvasGo, {0, 0}, {1600, 900}));
    GameHelper::SetFullScreen(nullptr, bg);
    EXPECT_EQ(bg->sizeDelta(), (Vector2{1600, 900}));
    EXPECT_EQ(log.Count(engine::LogType::Error), 2u);
    GameHelper::SetFullScreen(nullptr, nullptr);
}

TEST_F(GameHelperUiTest, TheCountingLabelAddsTheEndValueToItsStart) {
    struct Case {
        int start, end;
        const char* at[3];  // p = 0, 0.5, 1
    };
    // The second number is an amount to add, not a target: 100 and 50 end at 150, passing 125
    // halfway, and 10 and -10 end at 0.
    for (const Case c : {Case{0, 250, {"0", "125", "250"}}, Case{100, 50, {"100", "125", "150"}},
                         Case{10, -10, {"10", "5", "0"}}}) {
        auto* label = Child("Label", canvasGo, {0, 0}, {100, 20})->AddComponent<engine::Text>();
        engine::tween::Tween t = GameHelper::DONumber(label, c.start, c.end, 1.0f);
        // Linear easing makes the halfway value exact; two frames of 0.25 s are half of the
        // one-second tween.
        t.SetEase(engine::tween::Ease::Linear);
        EXPECT_EQ(label->text(), c.at[0]) << "set at once";
        Frames(2, 0.25f);
        EXPECT_EQ(label->text(), c.at[1]) << c.start << "+" << c.end;
        Frames(2, 0.25f);
        EXPECT_EQ(label->text(), c.at[2]) << c.start << "+" << c.end;
        label->gameObject()->SetActive(false);
    }
    // Extreme values stay within the number range.
    auto* label = Child("Big", canvasGo, {0, 0}, {100, 20})->AddComponent<engine::Text>();
    // The sum, 4294966000, doesn't fit a 32-bit int; the label stops at the largest one instead of
    // wrapping to a negative number.
    GameHelper::DONumber(label, 2147483000, 2147483000, 0.1f);
    Frames(2, 0.1f);
    EXPECT_EQ(label->text(), "2147483647");
}

TEST_F(GameHelperUiTest, RectanglesNarrowButNeverWidenAndShareOneCornerArray) {
    auto* narrow = Rt(Child("A", canvasGo, {0, 0}, {400, 10}));
    auto* wide = Rt(Child("B", canvasGo, {0, 0}, {600, 10}));
    GameHelper::UIMatchWidth(narrow, 500);
    GameHelper::UIMatchWidth(wide, 500);
    EXPECT_EQ(narrow->rect().width, 400);
    EXPECT_EQ(wide->rect().width, 500);

    // The result is a reference to an array that the next call overwrites, so a caller who needs
    // the corners longer must copy them, as `kept` does. Index 0 is the bottom-left corner and 2
    // the top-right: a centred 400x10 rectangle starts at (-200, -5).
    auto& first = GameHelper::GetRectCorners(narrow, false);
    const Vector3 kept = first[0];
    auto& second = GameHelper::GetRectCorners(wide, false);
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(kept, (Vector3{-200, -5, 0}));
    EXPECT_EQ(first[0], (Vector3{-250, -5, 0})) << "the first call's corners are gone";
    EXPECT_EQ(second[2], (Vector3{250, 5, 0}));

    // Under a turned and scaled parent the reference corner is the parent's view of the
    // bottom-left world corner.
    auto* parent = Child("Parent", canvasGo, {100, 50}, {300, 300});
    parent->transform()->SetLocalEulerAngles({0, 0, 30});
    parent->transform()->SetLocalScale({2, 0.5f, 1});
    auto* gui = Rt(Child("Gui", parent, {10, 20}, {40, 60}));
    const Vector3 world = gui->GetWorldCorners()[0];
    ExpectNear(GameHelper::GetRectReferenceCorner(gui, true),
               parent->transform()->InverseTransformPoint(world));
    // The corner in the parent's space is the position less half the size, (10 - 20, 20 - 30) =
    // (-10, -10). The parent's turn and scale cancel out on the way to world space and back, so
    // both modes agree on this point.
    ExpectNear(GameHelper::GetRectReferenceCorner(gui, false), {10 - 20, 20 - 30, 0});
}

TEST_F(GameHelperUiTest, ButtonCallbacksAddUpOrStartAfresh) {
    auto* panel = Child("Panel", canvasGo, {0, 0}, {10, 10});
    auto* ok = Child("Ok", Child("Row", panel, {0, 0}, {10, 10}), {0, 0}, {10, 10});
    auto* button = ok->AddComponent<engine::Button>();
    int a = 0, b = 0, c = 0;
    // The button is found by its path below the panel, and a second callback joins the first
    // instead of replacing it.
    GameHelper::AddButtonCallback(panel->transform(), "Row/Ok", [&] { ++a; });
    GameHelper::AddButtonCallback(panel->transform(), "Row/Ok", [&] { ++b; });
    button->onClick.Invoke();
    EXPECT_EQ(a + b, 2);
    // A path that leads nowhere is logged and the callback dropped; `c` stays 0 until the reset
    // below.
    GameHelper::AddButtonCallback(panel->transform(), "Nope", [&] { ++c; });
    EXPECT_EQ(log.Messages(engine::LogType::Error),
              (std::vector<std::string>{"Can not find a child transform named:Nope"}));
    // Drops both earlier callbacks before adding its own, so `a + b` stays at 2 while `c` goes up.
    GameHelper::ResetListener(button, [&] { ++c; });
    button->onClick.Invoke();
    EXPECT_EQ(a + b, 2);
    EXPECT_EQ(c, 1);
    GameHelper::ResetListener(nullptr, [&] { ++c; });
    // "Row" exists but carries no Button. That throws, whereas a missing child is merely logged.
    EXPECT_THROW(GameHelper::AddButtonCallback(panel->transform(), "Row", [] {}),
                 std::invalid_argument);
}

TEST_F(GameHelperUiTest, LabelSettingsAndAlphaKeepEverythingElse) {
    auto* text = Child("Text", canvasGo, {0, 0}, {100, 20})->AddComponent<engine::Text>();
    GameHelper::SetTextAnchor(text, 7);
    EXPECT_EQ(text->alignment, engine::TextAnchor::LowerCenter);
    // The nine anchors are numbered 0 to 8, so 9 is out of range: it logs an error and the label
    // keeps its last alignment.
    GameHelper::SetTextAnchor(text, 9);
    EXPECT_EQ(text->alignment, engine::TextAnchor::LowerCenter);
    EXPECT_EQ(log.Count(engine::LogType::Error), 1u);

    auto* mesh = Child("Mesh", canvasGo, {0, 0}, {100, 20})->AddComponent<engine::MeshText>();
    GameHelper::SetTextWithEllipsis(mesh, "a long line");
    EXPECT_EQ(mesh->overflowMode, engine::TextOverflowModes::Ellipsis);
    EXPECT_EQ(mesh->text(), "a long line");
    // The keyword is switched on the label's own font material, and the flag decides between
    // enabling and disabling it.
    GameHelper::SetTextKyeword(mesh, true, "UNDERLAY_ON");
    EXPECT_TRUE(mesh->fontMaterial()->IsKeywordEnabled("UNDERLAY_ON"));
    GameHelper::SetTextKyeword(mesh, false, "UNDERLAY_ON");
    EXPECT_FALSE(mesh->fontMaterial()->IsKeywordEnabled("UNDERLAY_ON"));

    auto* img = Child("Img", canvasGo, {0, 0}, {10, 10})->AddComponent<engine::Image>();
    img->SetColor({0.2f, 0.4f, 0.6f, 1});
    // Red, green and blue must come through unchanged. The extension method below does the same
    // job, and both accept null without effect.
    GameHelper::SetAlpha(img, 0.25f);
    EXPECT_EQ(img->color(), (engine::Color{0.2f, 0.4f, 0.6f, 0.25f}));
    LuaEnvExtention::SetAlpha(img, 0.5f);
    EXPECT_EQ(img->color().a, 0.5f);
    GameHelper::SetAlpha(nullptr, 1);
    LuaEnvExtention::SetAlpha(nullptr, 1);
}

TEST_F(GameHelperUiTest, PointerHitsAskTheEventSystemOrOneCanvas) {
    Child("Hit", canvasGo, {0, 0}, {100, 100})->AddComponent<engine::Image>();
    engine::InputFrame f;
    // The centre of the 1280x720 screen, where the 100x100 image sits. Scripted input counts from
    // the next frame on, so one has to run before the question is asked.
    f.mousePosition = Vector2{640, 360};
    engine::Input::ScriptNextFrame(f);
    Frames(1);
    EXPECT_TRUE(GameHelper::IsPointerOverUIObject());
    // This overload takes its own point and canvas instead of the mouse: (650, 370) is 10 pixels
    // off the centre and inside the image's 50, (10, 10) is far outside.
    EXPECT_TRUE(GameHelper::IsPointerOverUIObject(canvas, {650, 370}));
    EXPECT_FALSE(GameHelper::IsPointerOverUIObject(canvas, {10, 10}));
    // A canvas with no component for hit tests can't answer, and that throws instead of reading as
    // a miss.
    auto* bare = engine::GameObject::CreateUI("Bare")->AddComponent<engine::Canvas>();
    EXPECT_THROW(GameHelper::IsPointerOverUIObject(bare, {0, 0}), std::invalid_argument);
    // Destroyed at once, not at the end of the frame, so the next line already runs without an
    // event system and must get false.
    engine::DestroyImmediate(esGo);
    EXPECT_FALSE(GameHelper::IsPointerOverUIObject());
}

TEST_F(GameHelperUiTest, AWorldPointBecomesALocalPointOfAUIRectangle) {
    auto* worldGo = engine::GameObject::Create("World");
    worldGo->transform()->SetPosition({0, 0, -10});
    auto* world = worldGo->AddComponent<engine::Camera>();
    world->orthographic = true;
    world->orthographicSize = 5;  // 72 pixels per unit on a 720-high screen
    const Vector3 s = GameHelper::WorldToScreenPoint(world, {1, 2, 0});
    // The point lies one unit right and two up from the view's centre, so 72 and 144 pixels from
    // (640, 360). The third value is its distance from the camera at z = -10.
    ExpectNear(s, {640 + 72, 360 + 144, 10});
    auto* parent = Rt(Child("Hud", canvasGo, {100, 0}, {200, 200}));
    // The overlay canvas: screen pixels are the canvas's world units.
    const Vector2 local =
        GameHelper::TranslatePointFromWorldToUI(nullptr, world, parent, {1, 2, 0});
    // The offset from the screen's centre less the parent's own: 72 - 100 = -28 across. The parent
    // isn't shifted vertically, so 144 stays.
    EXPECT_NEAR(local.x, 72 - 100, 1e-3f);
    EXPECT_NEAR(local.y, 144, 1e-3f);
    // The target must be a UI rectangle; a plain Transform has no rectangle to measure in and is
    // refused.
    EXPECT_THROW(
        GameHelper::TranslatePointFromWorldToUI(nullptr, world, worldGo->transform(), {0, 0, 0}),
        std::invalid_argument);
}

TEST_F(GameHelperUiTest, ForcingALayoutRebuildsTheGraphicsUnderIt) {
    auto* panel = Child("Panel", canvasGo, {0, 0}, {10, 10});
    auto* img = Child("Img", panel, {0, 0}, {10, 10})->AddComponent<engine::Image>();
    // Starts from a clean image, so that the colour change alone makes it dirty and the count
    // below can be exact.
    img->Rebuild();
    const int before = img->rebuildCount();
    img->SetColor(engine::Color::red());
    // The image is a child of the rectangle passed in, so the call has to reach downwards. It
    // rebuilds at once, without waiting for a frame.
    GameHelper::ForceRebuildLayoutImmediate(Rt(panel));
    EXPECT_EQ(img->rebuildCount(), before + 1);
    EXPECT_FALSE(img->verticesDirty());
    GameHelper::ForceRebuildLayoutImmediate(nullptr);
}

}  // namespace
}  // namespace corva::testing
