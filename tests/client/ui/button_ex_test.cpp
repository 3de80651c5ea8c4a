// Extended buttons: click gating on game time, sounds, the bounce and wobble, label colours,
// presets.
#include "client/ui/button_ex.h"
#include "client/ui/button_ex_config.h"
#include "client/ui/ui_client_fixture.h"

namespace corva::testing {
namespace {

using ui::ButtonEx;

struct ButtonExTest : ClientUiTest {
    ButtonEx* button = nullptr;
    engine::MeshText* label = nullptr;
    std::vector<std::string> calls;
    // Made inactive so the fields are in place before creation, as a template's are.
    void Make(std::function<void(ButtonEx&)> author = {}) {
        auto* go = Child("Button", canvasGo, {}, {100, 40});
        go->SetActive(false);
        label = Child("Label", go, {}, {100, 40})->AddComponent<engine::MeshText>();
        button = go->AddComponent<ButtonEx>();
        button->controlText = label;
        button->clickSound = "click";
        if (author) author(*button);
        go->SetActive(true);
        button->onClick.AddListener([this] { calls.push_back("listener"); });
        button->AddPointerClickEvent([this] { calls.push_back("pointClick"); });
        button->onDisableClick = [this] { calls.push_back("disableClick"); };
    }
    void ClickAt(double t) {
        engine::Time::time = t;
        engine::PointerEventData e(es);
        button->OnPointerClick(e);
    }
};

TEST_F(ButtonExTest, ClicksAreGatedByTheIntervalOnGameTimeAndAlwaysSound) {
    Make();
    ClickAt(0.2);  // lastClickTime starts at 0: the first 0.3 s refuse
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(sounds, (std::vector<std::string>{"click"}));
    ClickAt(1.0);
    ClickAt(1.2);  // 0.2 s after: refused, sound only
    EXPECT_EQ(calls, (std::vector<std::string>{"pointClick", "listener"}));
    EXPECT_EQ(sounds.size(), 3u);
    calls.clear(), sounds.clear();
    // Disabled: pointClick, then onDisableClick, then the disabled sound (filled from clickSound).
    button->SetInteractable(false);
    ClickAt(2.0);
    EXPECT_EQ(calls, (std::vector<std::string>{"pointClick", "disableClick"}));
    EXPECT_EQ(sounds, (std::vector<std::string>{"click"}));
    EXPECT_EQ(button->disableClickSound, "click");
    // onDisableClick that makes the button interactable gets the click sound.
    button->disableClickSound = "nope";
    button->onDisableClick = [this] { button->SetInteractable(true); };
    sounds.clear();
    ClickAt(3.0);
    EXPECT_EQ(sounds, (std::vector<std::string>{"click"}));
}

TEST_F(ButtonExTest, TheReleaseWobblesFiveTimesAndEndsAtRest) {
    Make();
    std::vector<float> scales;
    engine::PointerEventData e(es);
    button->OnPointerDown(e);
    Frames(10, 0.01f);
    EXPECT_NEAR(button->transform()->localScale().x, 0.95f, 1e-5f);
    button->OnPointerUp(e);
    float lowest = 1;
    std::vector<float> dips;
    float prev = 0.95f;
    bool falling = false;
    for (int i = 0; i < 40; ++i) {
        Frames(1, 0.01f);
        const float s = button->transform()->localScale().x;
        if (s < prev) falling = true;
        if (falling && s > prev) dips.push_back(prev), falling = false;
        prev = s;
        lowest = std::min(lowest, s);
    }
    ASSERT_EQ(dips.size(), 2u);
    EXPECT_NEAR(dips[0], 1 - 0.05f / 3, 1e-4f);
    EXPECT_NEAR(dips[1], 1 - 0.05f / 9, 1e-4f);
    EXPECT_EQ(button->transform()->localScale().x, 1.0f);
    // A release without a press does nothing, not even the callback.
    int ups = 0;
    button->AddPointerDownUpEvent(ButtonEx::Callback{}, [&] { ++ups; });
    button->OnPointerUp(e);
    EXPECT_EQ(ups, 0);
    // A second press restarts the press tween from rest.
    button->OnPointerDown(e);
    Frames(2, 0.01f);
    button->OnPointerDown(e);
    EXPECT_EQ(button->transform()->localScale().x, 1.0f);
}

TEST_F(ButtonExTest, InteractableChangesRaiseOnceAfterTheLabelIsRecoloured) {
    Make([](ButtonEx& b) {
        b.textNormalColor = {0, 1, 0, 1};
        b.textDisableColor = {0.5f, 0.5f, 0.5f, 1};
        b.textShadowNormalColor = {0, 0, 1, 1};
    });
    label->outlineColor = {0, 0, 1, 1};
    std::vector<std::string> seen;
    button->onInteractableChanged.AddListener([&](bool on) {
        seen.push_back(std::string(on ? "on" : "off") +
                       (label->color() == engine::Color{0.5f, 0.5f, 0.5f, 1} ? ":grey" : ""));
    });
    button->SetInteractable(true);
    EXPECT_TRUE(seen.empty());
    button->SetInteractable(false);
    EXPECT_EQ(seen, (std::vector<std::string>{"off:grey"}));
    // Disabled: the underlay takes the disabled shadow (white became (1,1,1,0.5) at creation);
    // the outline keeps its colour.
    EXPECT_EQ(label->underlayColor(), (engine::Color{1, 1, 1, 0.5f}));
    EXPECT_EQ(label->outlineColor, (engine::Color{0, 0, 1, 1}));
    button->SetInteractable(true);
    EXPECT_EQ(label->color(), (engine::Color{0, 1, 0, 1}));
    EXPECT_EQ(label->underlayColor(), (engine::Color{0, 0, 1, 1}));
}

TEST_F(ClientUiTest, BounceWhenEnabledStaggersBySiblingOnRealTime) {
    // Half speed: delays on game time would come twice as late.
    engine::Time::timeScale = 0.5f;
    std::vector<ButtonEx*> buttons;
    auto* column = Child("Column", canvasGo, {}, {100, 300});
    column->SetActive(false);
    for (int i = 0; i < 3; ++i) {
        auto* b = Child(("B" + std::to_string(i)).c_str(), column, {}, {100, 40})
                      ->AddComponent<ButtonEx>();
        b->bounceWhenEnable = true;
        buttons.push_back(b);
    }
    column->SetActive(true);
    // Each pop rises over 0.1 s after its delay: at 0.05 s only the first has grown.
    Frames(5, 0.01f);
    EXPECT_GT(buttons[0]->transform()->localScale().x, 1.0f);
    EXPECT_EQ(buttons[1]->transform()->localScale().x, 1.0f);
    Frames(10, 0.01f);
    EXPECT_GT(buttons[1]->transform()->localScale().x, 1.0f);
    EXPECT_EQ(buttons[2]->transform()->localScale().x, 1.0f);
    engine::Time::timeScale = 1;
}

TEST_F(ButtonExTest, PresetsComeFromTheBuiltInFileAndApplyColoursAndSound) {
    Make();
    ui::ButtonExConfigManager::LoadBuiltIn();
    ASSERT_EQ(ui::ButtonExConfigManager::Count(), 3);
    const auto& confirm = ui::ButtonExConfigManager::GetButtonExProperty(1);
    confirm.ChangeToButtonEx(button);
    EXPECT_EQ(button->clickSound, "ui_confirm");
    EXPECT_EQ(button->disableClickSound, "click");  // left alone
    EXPECT_EQ(label->fontStyle, engine::FontStyles::Bold);
    button->SetButtonExProperty();
    EXPECT_EQ(label->underlayColor(), (engine::Color{0.09f, 0.35f, 0.12f, 1}));
    EXPECT_THROW(ui::ButtonExConfigManager::GetButtonExProperty(3), std::out_of_range);
    EXPECT_THROW(ui::ButtonExConfig::FromJson("{\"format\": \"other\"}"), std::runtime_error);
    EXPECT_THROW(ui::ButtonExConfig::FromJson(
                     R"({"format": "corva-button-presets", "values": [{"textNormalColor": [1]}]})"),
                 std::runtime_error);
}

}  // namespace
}  // namespace corva::testing
