// Through the real VM: the fixture script tests/fixtures/ui/text_api.lua calls each text
// member the scripts reach once, on labels built here; the test reads back what it saw.
#include <fstream>
#include <sstream>

#include "client/scripting/engine_bindings.h"
#include "client/scripting/scripting_fixture.h"
#include "client/scripting/vexa_wrap.h"
#include "client/ui/text/emoji_text.h"
#include "client/ui/text/localised_text.h"
#include "client/ui/text/mix_text.h"
#include "client/ui/text/orvane_link_handler.h"
#include "client/ui/text/simple_typewriters.h"
#include "client/ui/text/text_fitting.h"
#include "client/ui/text/typewriter_effect.h"
#include "client/ui/ui_types.h"
#include "engine/core/application.h"
#include "engine/scene/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic_raycaster.h"

namespace corva::testing {
namespace {

using namespace corva::ui;

// Builds a canvas with a named label for each text component, then lets a Lua script work on them
// and checks the values it leaves in its results table. SetUp prepares the type registration, the
// binder, the emoji table and the scene; the test then starts Lua, hands over the prepared clicks
// as globals and runs the script. This helper makes the labels, centred under their parent unless
// moved, which the click positions count on.
engine::GameObject* Ui(const char* name, engine::Transform* parent, engine::Vector2 size) {
    auto* go = engine::GameObject::CreateUI(name);
    go->transform()->SetParent(parent, false);
    // The cast is unchecked and holds because CreateUI gives the object a RectTransform.
    static_cast<engine::RectTransform*>(go->transform())->SetSizeDelta(size);
    return go;
}

class TextLuaTest : public ScriptingTest {
  protected:
    void SetUp() override {
        ScriptingTest::SetUp();
        ui::RegisterUiTypes();
        // The click positions below are offsets from the centre of this screen, (640, 360): the
        // offset (-170, 40) becomes (470, 400). Another size here would make them miss their
        // links.
        engine::Screen::width = 1280;
        engine::Screen::height = 720;
        extraBinder = [](lua::Module& m) {
            BindEngine(m);
            ui::BindUi(m);
        };
        // The emoji table is static, so entries from earlier tests are dropped first. It has to be
        // filled before the emoji label gets its text, or "[sm}" would not be known as an emoji
        // and the link after it would move.
        EmojiText::ResetTables();
        EmojiText::LoadEmojiTable("code\tkey\tflag\tx\ty\tsize\n1F600\t[sm}\t1\t0\t0\t0.125\n");
        auto* canvasGo = engine::GameObject::CreateUI("Canvas");
        canvasGo->AddComponent<engine::Canvas>();
        canvasGo->AddComponent<engine::GraphicRaycaster>();
        auto* es = engine::GameObject::Create("EventSystem");
        auto* system = es->AddComponent<engine::EventSystem>();
        engine::Transform* root = canvasGo->transform();
        auto* emoji = Ui("EmojiLabel", root, {400, 100})->AddComponent<EmojiText>();
        emoji->fontSize = 20;
        emoji->SetText("[sm}<a href=5+x>go</a>");
        emoji->Rebuild();
        auto* link = Ui("LinkLabel", root, {400, 100});
        auto* linkText = link->AddComponent<engine::MeshText>();
        linkText->fontSize = 20;
        linkText->SetText("<link=\"shop\">buy</link>");
        link->AddComponent<OrvaneLinkHandler>();
        auto* mix = Ui("MixLabel", root, {400, 100});
        // MixText needs a sprite graphic below it; without one it shows its raw text and has no
        // links to click. Its own text is not set here, so the script has to supply the link "m1".
        Ui("MixSprites", mix->transform(), {400, 100})->AddComponent<SpriteGraphic>();
        mix->AddComponent<MixText>()->fontSize = 20;
        // At 1.15 x size per line, 27.6 is exactly one line of size 24, below the maximum of 30;
        // hence the expected fitSize of 24.
        auto* fit = Ui("FitLabel", root, {400, 27.6f});
        auto* fitText = fit->AddComponent<engine::Text>();
        fitText->SetText("ab");
        fitText->resizeTextMaxSize = 30;
        fit->AddComponent<TextFit>();
        auto* shrink = Ui("ShrinkLabel", root, {400, 100})->AddComponent<ShrinkText>();
        shrink->SetText("two\nlines");
        shrink->Rebuild();
        auto* sw = Ui("SwitchLabel", root, {200, 40});
        // The right side of an assignment is evaluated first since C++17, so the label exists
        // before the switch is added.
        sw->AddComponent<TextSwitch>()->text = sw->AddComponent<engine::MeshText>();
        auto* range = Ui("RangeLabel", root, {10, 30});
        range->AddComponent<engine::MeshText>()->fontSize = 20;
        range->AddComponent<TextWidthRange>();
        auto* type = Ui("TypeLabel", root, {400, 100});
        type->AddComponent<engine::MeshText>()->SetText("start");
        type->AddComponent<ORVTypewriterEffect>();
        auto* simple = Ui("SimpleLabel", root, {400, 100});
        simple->AddComponent<engine::MeshText>()->SetText("xyz");
        simple->AddComponent<TypewriterEffect>();
        auto* typer = Ui("TyperLabel", root, {400, 100});
        typer->AddComponent<engine::MeshText>();
        typer->AddComponent<TypeTextComponent>();
        auto* lang = Ui("LangLabel", root, {400, 100});
        lang->AddComponent<engine::MeshText>();
        auto* lt = lang->AddComponent<LanguageText>();
        lt->key = "k";
        // A Value parameter goes in as it stands, while a Language one is itself a key to look up:
        // "3" and "k2" end up in "Level 3 of ten".
        lt->paramList = {{LanguageText::LanguageParamType::Value, "3"},
                         {LanguageText::LanguageParamType::Language, "k2"}};
        lt->text = lang->GetComponent<engine::MeshText>();
        // Clicks the script hands on: the emoji link "go" after one emoji (x -180..-160), the
        // mesh link "buy" at the label's left, the mix link "x" after the 20-wide quad.
        auto click = [system](float x, float y) {
            auto e = std::make_shared<engine::PointerEventData>(system);
            e->position = {640 + x, 360 + y};
            return e;
        };
        clicks = {click(-170, 40), click(-195, 40), click(-175, 40)};
    }
    // Owns the events for the whole test, since Lua is handed bare pointers to them.
    std::vector<std::shared_ptr<engine::PointerEventData>> clicks;
};

TEST_F(TextLuaTest, TheFixtureScriptCallsEveryTextMember) {
    ASSERT_NE(StartLua("start"), nullptr);
    VexaWrap::Instance();  // "GetLanguage" is asked through the hub's Lua call
    lua::State* vm = LuaClient::GetMainState();
    vm->SetGlobal("clickOnEmojiLink", clicks[0].get());
    vm->SetGlobal("clickOnMeshLink", clicks[1].get());
    vm->SetGlobal("clickOnMixLink", clicks[2].get());
    std::ifstream in(std::string(CORVA_FIXTURES) + "/ui/text_api.lua");
    std::stringstream code;
    code << in.rdbuf();
    Run(code.str());
    // Reads one entry by having Lua turn it into a string in the global __r. Numbers therefore
    // compare as text ("24"), and an entry the script never set reads as "nil" and fails its
    // comparison instead of stopping the test.
    auto result = [&](const char* key) {
        Run(std::string("__r = tostring(results.") + key + ")");
        return Global<std::string>("__r");
    };
    EXPECT_EQ(result("emojiHref"), "5+x");
    EXPECT_EQ(result("linkId"), "shop");
    EXPECT_EQ(result("mixHref"), "m1");
    EXPECT_EQ(result("fitSize"), "24");
    EXPECT_EQ(result("shrinkLines"), "2");
    EXPECT_EQ(result("orvDone"), "1");  // the empty text; the others were stopped first
    EXPECT_EQ(result("twDone"), "1");
    EXPECT_EQ(result("typerDone"), "1");
    EXPECT_EQ(result("langText"), "Level 3 of ten");
    EXPECT_EQ(result("spell"), "ZGABC");
    // The switch keeps alternating on its tween.
    Frames(110, 0.04f);
    EXPECT_EQ(engine::GameObject::Find("SwitchLabel")->GetComponent<engine::MeshText>()->text(),
              "two");
}

}  // namespace
}  // namespace corva::testing
