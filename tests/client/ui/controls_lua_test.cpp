// Through the real VM: the fixture script calls every bound member of the changers, gray
// groups, tabs, slider and banned-word filter once on a panel built here, then sees the
// filter's list come in from the worker.
#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "client/scripting/engine_bindings.h"
#include "client/scripting/scripting_fixture.h"
#include "client/ui/gray_groups.h"
#include "client/ui/illegal_words.h"
#include "client/ui/slider_ex.h"
#include "client/ui/toggles.h"
#include "client/ui/ui_changers.h"
#include "client/ui/ui_types.h"
#include "engine/render/texture2d.h"
#include "engine/scene/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"

namespace corva::testing {
namespace {

// The cast is unchecked and relies on CreateUI giving the object a RectTransform.
engine::GameObject* Ui(const char* name, engine::Transform* parent) {
    auto* go = engine::GameObject::CreateUI(name);
    go->transform()->SetParent(parent, false);
    static_cast<engine::RectTransform*>(go->transform())->SetSizeDelta({100, 20});
    return go;
}

// The object stays inactive until its Toggle has a group and the ToggleEx is beside it, so
// activation finds the tab complete rather than half built.
engine::GameObject* Tab(const char* name, engine::Transform* parent, engine::ToggleGroup* group) {
    auto* go = Ui(name, parent);
    go->SetActive(false);
    go->AddComponent<engine::Toggle>()->SetGroup(group);
    go->AddComponent<ui::ToggleEx>();
    go->SetActive(true);
    return go;
}

class ControlsLuaTest : public ScriptingTest {
  protected:
    void SetUp() override {
        ScriptingTest::SetUp();
        ui::RegisterUiTypes();
        // Engine types are bound ahead of the ui types that build on them; ToggleGroupEx, for one,
        // is passed below as an engine::ToggleGroup.
        extraBinder = [](lua::Module& m) {
            BindEngine(m);
            ui::BindUi(m);
        };
        auto* canvas = engine::GameObject::CreateUI("Canvas");
        canvas->AddComponent<engine::Canvas>();
        auto* panel = Ui("Controls", canvas->transform());
        auto* changers = Ui("Changers", panel->transform());
        // The Image, MeshRenderer and PlayableDirector share one object with the changers, and
        // each is added ahead of the changers that follow it.
        auto* img = changers->AddComponent<engine::Image>();
        auto* tex = engine::NewAsset<engine::Texture2D>(4, 4);
        img->SetSprite(engine::Sprite::Create(tex, {0, 0, 4, 4}));
        changers->AddComponent<engine::MeshRenderer>();
        changers->AddComponent<ui::ColorChanger>();
        changers->AddComponent<ui::UIChangerGroup>();
        changers->AddComponent<ui::SpriteChanger>();
        changers->AddComponent<ui::RectSizeChanger>();
        changers->AddComponent<ui::MaterialChanger>();
        changers->AddComponent<ui::TextureChanger>();
        changers->AddComponent<ui::ButtonExChanger>();
        changers->AddComponent<engine::PlayableDirector>();
        // Two timelines, so that there is a second value to change to.
        changers->AddComponent<ui::TimelineChanger>()->values = {
            engine::Ref<engine::TimelineAsset>(engine::NewAsset<engine::TimelineAsset>("intro")),
            engine::Ref<engine::TimelineAsset>(engine::NewAsset<engine::TimelineAsset>("outro"))};
        auto* gray = Ui("Gray", panel->transform());
        gray->AddComponent<ui::UIGrayGroup>();
        gray->AddComponent<ui::UIGraphicGroup>();
        Ui("Marked", gray->transform())->AddComponent<ui::GrayImage>();
        Ui("Label", gray->transform())->AddComponent<ui::GrayText>();
        auto* tabs = Ui("Tabs", panel->transform());
        auto* bar = tabs->AddComponent<ui::ToggleGroupEx>();
        // Set before the tabs join, so the group already accepts having no tab on while they are
        // being built.
        bar->allowSwitchOff = true;
        Tab("0", tabs->transform(), bar);
        Tab("1", tabs->transform(), bar);
        // Ends up as the third child of Tabs, after "0" and "1", but its Toggle is given no group
        // here, so it stands outside the bar's one-tab rule. It carries ToggleTextEx where the
        // tabs carry ToggleEx.
        auto* extra = Ui("Extra", panel->transform());
        extra->transform()->SetParent(tabs->transform(), false);
        extra->SetActive(false);
        extra->AddComponent<engine::Toggle>();
        extra->AddComponent<ui::ToggleTextEx>();
        extra->SetActive(true);
        auto* sliderGo = Ui("Slider", panel->transform());
        auto* area = Ui("Fill Area", sliderGo->transform());
        auto* fill = Ui("Fill", area->transform());
        fill->AddComponent<engine::NineSliceFillImage>();
        auto* slider = sliderGo->AddComponent<ui::SliderEx>();
        slider->SetFillRect(static_cast<engine::RectTransform*>(fill->transform()));
    }
};

TEST_F(ControlsLuaTest, TheFixtureScriptCallsEveryBoundMemberOnce) {
    // An assertion rather than an expectation, because the next line uses the main state and must
    // not run without it.
    ASSERT_NE(StartLua("start"), nullptr);
    // Set before the fixture script runs, so the path is there for it to read.
    LuaClient::GetMainState()->SetGlobal(
        "wordsPath", std::string(CORVA_FIXTURES) + "/ui/banned_words/words_bom_crlf.txt");
    std::ifstream in(std::string(CORVA_FIXTURES) + "/ui/controls_bindings.lua");
    Run(std::string(std::istreambuf_iterator<char>(in), {}));
    EXPECT_GT(Global<int>("Fixture_done"), 25);
    // The list loads on another thread, so this waits in real time instead of stepping frames: up
    // to 5000 sleeps of at least 1 ms, about 5 s or more. On a timeout the loop simply ends, and
    // the first assert of the script below reports it.
    for (int i = 0; i < 5000 && ui::IllegalWords::loadState() != ui::IllegalWords::LoadState::Ready;
         ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // One frame passes before the results are read, giving work left for the main thread a chance
    // to run.
    Frames(1);
    // The mark can be a character code or a string: 42 is the code of "*". One mark replaces each
    // character, not each byte, so the two characters of "傻瓜" become "##" although they take six
    // bytes in UTF-8. Words are also found inside longer ones, which is why "badge" counts as
    // containing "bad".
    Run(R"(
        assert(IllegalWords.loadState == IllegalWords.LoadState.Ready)
        assert(IllegalWords.Replace("you are bad", 42) == "you are ***")
        assert(IllegalWords.Replace("你是傻瓜吗", "#") == "你是##吗")
        assert(IllegalWords.ContainsAny("badge") and not IllegalWords.ContainsAny("good"))
        assert(tabEvents[1] == "on1", tostring(tabEvents[1]))
        assert(changes == 1)
    )");
}

}  // namespace
}  // namespace corva::testing
