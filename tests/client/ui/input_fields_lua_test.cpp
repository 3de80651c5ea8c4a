// Through the real VM: the fixture script calls every bound member of the input field and
// the dropdown once, on a panel built here, with the banned-word list loaded.
#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "client/scripting/engine_bindings.h"
#include "client/scripting/scripting_fixture.h"
#include "client/ui/illegal_words.h"
#include "client/ui/input_fields.h"
#include "client/ui/ui_types.h"
#include "engine/scene/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/text.h"

namespace corva::testing {
namespace {

// The cast to RectTransform relies on the node coming from CreateUI. The parent is set with false,
// so the local layout values are kept instead of the world position.
engine::GameObject* Ui(const char* name, engine::Transform* parent) {
    auto* go = engine::GameObject::CreateUI(name);
    go->transform()->SetParent(parent, false);
    static_cast<engine::RectTransform*>(go->transform())->SetSizeDelta({100, 20});
    return go;
}

class InputFieldsLuaTest : public ScriptingTest {
  protected:
    void SetUp() override {
        ScriptingTest::SetUp();
        ui::RegisterUiTypes();
        // The binder has to be in place before the test calls StartLua, since the script needs
        // both the engine and the UI types bound.
        extraBinder = [](lua::Module& m) {
            BindEngine(m);
            ui::BindUi(m);
        };
        auto* canvas = engine::GameObject::CreateUI("Canvas");
        canvas->AddComponent<engine::Canvas>();
        esGo = engine::GameObject::Create("EventSystem");
        es = esGo->AddComponent<engine::EventSystem>();
        auto* panel = Ui("Inputs", canvas->transform());
        auto* name = Ui("Name", panel->transform());
        auto* label = Ui("Text", name->transform())->AddComponent<engine::MeshText>();
        name->AddComponent<ui::InputFieldEx>()->textComponent =
            engine::Ref<engine::MeshText>(label);
        auto* choice = Ui("Choice", panel->transform());
        auto* tmpl = Ui("Template", choice->transform());
        auto* item = Ui("Item", tmpl->transform());
        item->AddComponent<engine::Toggle>();
        Ui("Label", item->transform())->AddComponent<engine::MeshText>();
        // Hidden once its item, toggle and label are in place: the template is the pattern for the
        // list and is not itself shown.
        tmpl->SetActive(false);
        auto* d = choice->AddComponent<ui::DropdownEx>();
        d->m_Template = engine::Ref<engine::RectTransform>(
            static_cast<engine::RectTransform*>(tmpl->transform()));
        d->AddOptions({"north", "south"});
    }

    engine::GameObject* esGo = nullptr;
    engine::EventSystem* es = nullptr;
};

TEST_F(InputFieldsLuaTest, TheFixtureScriptCallsEveryBoundMemberOnce) {
    ASSERT_TRUE(ui::IllegalWords::Load(std::string(CORVA_FIXTURES) +
                                       "/ui/banned_words/words_bom_crlf.txt"));
    // Loading finishes some time after Load returns, so this polls up to 5000 times with a 1 ms
    // sleep. Running out of tries ends the loop quietly; the assertion on the state after the
    // first frame is what reports it.
    for (int i = 0; i < 5000 && ui::IllegalWords::loadState() != ui::IllegalWords::LoadState::Ready;
         ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_NE(StartLua("start"), nullptr);
    Frames(1);
    ASSERT_EQ(ui::IllegalWords::loadState(), ui::IllegalWords::LoadState::Ready);
    engine::BaseEventData select(es);
    engine::PointerEventData click(es);
    // Both events live on this stack frame and the script gets pointers to them, so no Lua code
    // may use them after the test body returns.
    LuaClient::GetMainState()->SetGlobal("selectEvent",
                                         static_cast<engine::BaseEventData*>(&select));
    LuaClient::GetMainState()->SetGlobal("clickEvent", &click);
    std::ifstream in(std::string(CORVA_FIXTURES) + "/ui/input_fields_bindings.lua");
    Run(std::string(std::istreambuf_iterator<char>(in), {}));
    // The script sets this at its end, so a script that stopped early, or a fixture file that
    // could not be read, shows up here.
    EXPECT_EQ(Global<int>("Fixture_done"), 8);
    auto* name = engine::GameObject::Find("Canvas/Inputs/Name")->GetComponent<ui::InputFieldEx>();
    // Masking keeps the length: a word of two units and one of three become stars, and the space
    // between them stays.
    EXPECT_EQ(name->text(), "** ***");
    EXPECT_FALSE(name->isFocused());
    auto* choice = engine::GameObject::Find("Canvas/Inputs/Choice")->GetComponent<ui::DropdownEx>();
    EXPECT_TRUE(choice->IsExpanded());
    // The index counts the items reported while the list is built: two options, so it goes from 0
    // to 2.
    EXPECT_EQ(choice->index, 2);
}

}  // namespace
}  // namespace corva::testing
