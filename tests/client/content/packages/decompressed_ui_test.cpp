// The unpacking screen and its built-in texts.

#include "client/content/packages/decompressed_ui.h"
#include "client/content/packages/language_data.h"
#include "client/core/key_value_store.h"
#include "engine/core/application.h"
#include "engine/core/prefs.h"
#include "engine/ui/canvas.h"
#include "packages_fixture.h"

namespace corva::testing {
namespace {

// Checks the unpacking screen and its texts through the DecompressedUI singleton, the LanguageData
// component and FormatText. The screen tests first call Open, which needs the UI/Canvas pair built
// by the base fixture, then read the result back through accessors and the log. Prefs and
// systemLanguage are static state, so set-up and tear-down both reset them and no test inherits a
// language from another. The FormatText cases need no fixture.
class Screen : public PackagesTest {
  protected:
    void SetUp() override {
        PackagesTest::SetUp();
        engine::Prefs::DeleteAll();
        LanguageData::systemLanguage = SystemLanguage::English;
    }
    void TearDown() override {
        engine::Prefs::DeleteAll();
        LanguageData::systemLanguage = SystemLanguage::English;
        PackagesTest::TearDown();
    }
};

TEST_F(Screen, TextsFollowTheStoredLanguageThenTheDeviceThenEnglish) {
    auto* go = engine::GameObject::Create("texts");
    auto* data = go->AddComponent<LanguageData>();
    // "Twice" has only German in its first entry, so an English lookup must go on to the second
    // one. "Only" has no cnzh text, so a Traditional Chinese device gets the English one.
    data->languagesTextList = {
        {"Hello", {{"en", "Hello"}, {"cnzh", "哈囉"}, {"fr", "Bonjour"}}},
        {"Only", {{"en", "only en"}}},
        {"Twice", {{"de", "zweimal"}}},
        {"Twice", {{"en", "second entry"}}},
        {"Nothing", {{"de", "nur de"}}},
    };
    struct Case {
        SystemLanguage device;
        const char* stored;
        const char* key;
        const char* expected;
    };
    // The "fr" row shows a stored language winning over an English device.
    const Case cases[] = {
        {SystemLanguage::ChineseTraditional, "", "Hello", "哈囉"},
        {SystemLanguage::ChineseTraditional, "", "Only", "only en"},
        {SystemLanguage::English, "fr", "Hello", "Bonjour"},
        {SystemLanguage::Swedish, "", "Hello", "Hello"},
        {SystemLanguage::English, "", "Twice", "second entry"},
        {SystemLanguage::English, "", "Nothing", ""},
        {SystemLanguage::English, "", "Absent", ""},
    };
    for (const auto& c : cases) {
        LanguageData::systemLanguage = c.device;
        JSLib::KeyValueStore::SetString("gameLanguage", c.stored);
        EXPECT_EQ(data->GetLanguage(c.key), c.expected) << c.key << " / " << c.stored;
    }
    LanguageData::systemLanguage = SystemLanguage::Swedish;
    JSLib::KeyValueStore::SetString("gameLanguage", "");
    EXPECT_EQ(LanguageData::GetArea(), "en");
}

TEST_F(Screen, OpenBindsAHiddenBarAndWindowOverTheWholeScreen) {
    auto* canvasGo = engine::GameObject::Find("UI/Canvas");
    ASSERT_NE(canvasGo, nullptr);
    // The screen is 1000 high against a reference of 900, so its width in canvas units is 1920 *
    // 900 / 1000 = 1728. Keeping the picture's 16:9 shape then needs a height of 1728 * 900 / 1600
    // = 972, more than the 900 available, so it overshoots vertically and leaves no gap.
    canvasGo->GetOrAddComponent<engine::CanvasScaler>()->referenceResolution = {1600, 900};
    engine::Screen::width = 1920;
    engine::Screen::height = 1000;
    auto& ui = DecompressedUI::GetInstance();
    ASSERT_TRUE(ui.Open());
    EXPECT_TRUE(ui.isOpen());
    EXPECT_FALSE(ui.barPanelVisible());
    EXPECT_FALSE(ui.windowVisible());
    auto* go = ui.gameObject();
    EXPECT_EQ(go->transform()->parent()->gameObject()->name(), "Canvas");
    auto* bg = dynamic_cast<engine::RectTransform*>(go->transform()->Find("BG"));
    ASSERT_NE(bg, nullptr);
    // The picture covers a screen wider than the reference without distortion.
    EXPECT_NEAR(bg->sizeDelta().x, 1728, 0.01f);
    EXPECT_NEAR(bg->sizeDelta().y, 972, 0.01f);
    EXPECT_TRUE(log.Contains("SetFullScreen:1920x1000:1728x972 image:1600x900"));
    EXPECT_FALSE(bg->Find("Internal")->gameObject()->activeSelf());

    struct Case {
        float progress;
        const char* text;
    };
    // The percentage is cut, not rounded: 0.999 must read 99%, so 100% appears only at the end.
    // NaN, infinity and huge values have to be bounded before they become an integer, because
    // converting an out-of-range float is undefined in C++.
    for (const Case& c : {Case{0.999f, "99%"}, Case{1.7f, "100%"}, Case{0.0f, "0%"},
                          Case{std::nanf(""), "0%"}, Case{INFINITY, "100%"}, Case{-3e30f, "0%"}}) {
        ui.UpdateProgress(c.progress);
        EXPECT_EQ(ui.barProgressText(), c.text) << c.progress;
    }
    EXPECT_TRUE(ui.barPanelVisible());
    EXPECT_TRUE(log.Contains("DecompressedUI:UpdateProgress(float progress):0.999"));
    // The shipped progress line is given the unpack fraction.
    EXPECT_EQ(FormatText(ui.Text("UnzipProgress"), {0.006}), "1%");
    EXPECT_EQ(FormatText(ui.Text("UnzipProgress"), {0.42}), "42%");
    ui.UpdateProgress(0.5f, "state", "50 of 100");
    EXPECT_EQ(ui.barStateText(), "state");
    EXPECT_EQ(ui.barProgressText(), "50 of 100");
    EXPECT_TRUE(log.Contains(
        "DecompressedUI:UpdateProgress(float progress, string barState, string progressState) : "
        "0.5  state   50 of 100"));

    // Close, then Open: a fresh screen, bar and window hidden again.
    ui.Close();
    EXPECT_FALSE(ui.isOpen());
    ASSERT_TRUE(ui.Open());
    EXPECT_NE(ui.gameObject(), go);
    EXPECT_FALSE(ui.barPanelVisible());
    EXPECT_FALSE(ui.windowVisible());
}

TEST_F(Screen, TheWindowKeepsOnlyTheLastPairOfActions) {
    auto& ui = DecompressedUI::GetInstance();
    ASSERT_TRUE(ui.Open());
    std::vector<std::string> clicks;
    ui.ShowWindow(
        "Retry", "Quit", "first", [&] { clicks.push_back("sure1"); },
        [&] { clicks.push_back("cancel1"); });
    // The button texts are swapped against the first call, so anything left over from it would
    // show. If actions were added instead of replaced, "sure1" would also appear in clicks.
    ui.ShowWindow(
        "Quit", "Retry", "body text", [&] { clicks.push_back("sure2"); },
        [&] { clicks.push_back("cancel2"); });
    EXPECT_TRUE(ui.windowVisible());
    EXPECT_EQ(ui.windowTitle(), "Notice");
    EXPECT_EQ(ui.windowText(), "body text");
    EXPECT_EQ(ui.sureButtonText(), "Quit");
    EXPECT_EQ(ui.cancelButtonText(), "Retry");
    ui.ClickSure();
    ui.ClickCancel();
    EXPECT_EQ(clicks, (std::vector<std::string>{"sure2", "cancel2"}));
    EXPECT_TRUE(ui.windowVisible()) << "a click does not hide the window by itself";
    ui.HideWindow();
    EXPECT_FALSE(ui.windowVisible());
}

TEST_F(Screen, OpenFailsCleanlyWithoutCanvasOrTemplate) {
    auto& ui = DecompressedUI::GetInstance();
    engine::DestroyImmediate(engine::GameObject::Find("UI"));
    EXPECT_FALSE(ui.Open());
    EXPECT_TRUE(log.Contains("Can not find Canvas Object"));
    EXPECT_FALSE(ui.isOpen());

    // With a canvas back in place, the second Open gets past the canvas check and fails at the
    // template instead.
    auto* root = engine::GameObject::CreateUI("UI");
    engine::GameObject::CreateUI("Canvas")->transform()->SetParent(root->transform(), false);
    // The loader is static and has to be restored below. The checks in between are EXPECT, not
    // ASSERT, so a failure cannot skip that.
    auto saved = DecompressedUI::templateLoader;
    DecompressedUI::templateLoader = [](std::string_view) -> engine::GameObject* {
        return nullptr;
    };
    EXPECT_FALSE(ui.Open());
    EXPECT_TRUE(log.Contains("Can not find DecompressedUI Resource"));
    EXPECT_FALSE(ui.isOpen());
    DecompressedUI::templateLoader = saved;
}

TEST(FormatText, PlaceholdersAndDecimals) {
    EXPECT_EQ(FormatText("{0:0}%", {42.6}), "43%");
    EXPECT_EQ(FormatText("{0:0%}", {0.426}), "43%");
    EXPECT_EQ(FormatText("{0:0.0%}", {0.4261}), "42.6%");
    EXPECT_EQ(FormatText("{0:0%}", {1}), "100%");
    EXPECT_EQ(FormatText("{1:0.0}MB / {2:0.0}MB ({0})", {0.5, 12.25, 24.5}),
              "12.2MB / 24.5MB (0.5)");
    EXPECT_EQ(FormatText("{3} {x} {", {1}), "{3} {x} {");
}

}  // namespace
}  // namespace corva::testing
