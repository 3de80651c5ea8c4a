// The list classes through the real VM: every bound member called once from the fixture
// script, and a script that fills a 10,000-row list and scrolls it, whose cell callback runs
// only for the rows that come into view.

#include <gmock/gmock.h>

#include <fstream>
#include <sstream>

#include "client/scripting/engine_bindings.h"
#include "client/scripting/scripting_fixture.h"
#include "client/ui/infinity_grid.h"
#include "client/ui/nested_scroll.h"
#include "client/ui/table_view.h"
#include "client/ui/ui_types.h"
#include "client/ui/unfixed_table_view.h"
#include "client/ui/wheel_controls.h"
#include "engine/core/application.h"
#include "engine/render/render_types.h"
#include "engine/scene/transform.h"
#include "engine/tween/tween.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic_raycaster.h"
#include "engine/ui/layout.h"
#include "engine/ui/text.h"

namespace corva::testing {
namespace {

using engine::GameObject;
using engine::RectTransform;
using engine::Vector2;

GameObject* Ui(const char* name, engine::Transform* parent, Vector2 size) {
    auto* go = GameObject::CreateUI(name);
    go->transform()->SetParent(parent, false);
    static_cast<RectTransform*>(go->transform())->SetSizeDelta(size);
    return go;
}
RectTransform* Rt(GameObject* go) {
    return static_cast<RectTransform*>(go->transform());
}

class ListsLuaTest : public ScriptingTest {
  protected:
    void SetUp() override {
        ScriptingTest::SetUp();
        // Tweens are held globally, so any left by an earlier test would go on running in this
        // one. TearDown clears them again, before the base class takes its part down.
        engine::tween::Tweens::Clear();
        ui::RegisterUiTypes();
        engine::RegisterRenderTypes();
        // The screen size is global too, so it is set here instead of relying on what the previous
        // test left.
        engine::Screen::width = 1280;
        engine::Screen::height = 720;
        extraBinder = [](lua::Module& m) {
            BindEngine(m);
            ui::BindUi(m);
        };
        canvas = GameObject::CreateUI("Canvas");
        canvas->AddComponent<engine::Canvas>();
        canvas->AddComponent<engine::GraphicRaycaster>();
        // The first test takes this event system from EventSystem::current() to build its pointer
        // event.
        GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
    }
    void TearDown() override {
        engine::tween::Tweens::Clear();
        ScriptingTest::TearDown();
    }

    // A vertical list with a 300 x 500 view and rows 100 high. Nothing is shown until the caller,
    // or a script, reloads it.
    ui::TableView* List(const char* name, int rows) {
        auto* go = Ui(name, canvas->transform(), {300, 500});
        auto* viewport = Ui("Viewport", go->transform(), {300, 500});
        auto* content = Ui("Content", viewport->transform(), {300, 500});
        auto* t = go->AddComponent<ui::TableView>();
        t->content = engine::Ref<RectTransform>(Rt(content));
        t->viewport = engine::Ref<RectTransform>(Rt(viewport));
        t->horizontal = false;
        t->movementType = engine::ScrollRect::MovementType::Unrestricted;
        t->inertia = false;
        t->numOfCell = rows;
        auto* cell = GameObject::CreateUI("Row");
        Rt(cell)->SetSizeDelta({300, 100});
        cell->AddComponent<ui::TableViewCell>();
        Ui("Body", cell->transform(), {300, 100});
        // Lets the view start, which sets up its content, before the template is handed over.
        Frames(1);
        t->SetCellTemp(cell);
        return t;
    }

    // Runs one function of the script's Sections table. A failed ASSERT leaves only this helper,
    // so the sections after it still run and may fail in turn.
    void Section(const char* name) {
        const lua::CallResult<void> r =
            LuaClient::GetMainState()->Call(std::string("Sections.") + name);
        ASSERT_EQ(r.status, lua::CallStatus::Ok) << name << ": " << r.Text();
    }
    // Lets Lua turn the value into text, so numbers, booleans and missing entries can all be
    // compared as strings. A key the script never set reads as "nil".
    std::string R(const char* key) {
        Run(std::string("RESULT = tostring(R.") + key + ")");
        return Global<std::string>("RESULT");
    }
    GameObject* canvas = nullptr;
};

TEST_F(ListsLuaTest, EveryBoundListMemberFromAScript) {
    ASSERT_NE(StartLua("start"), nullptr);
    lua::State* vm = LuaClient::GetMainState();
    ui::TableView* list = List("List", 20);
    list->ReloadData();

    auto* chatGo = Ui("Chat", canvas->transform(), {300, 200});
    auto* chatViewport = Ui("Viewport", chatGo->transform(), {300, 200});
    auto* chatContent = Ui("Content", chatViewport->transform(), {300, 200});
    auto* chat = chatGo->AddComponent<ui::UnfixedTableView>();
    chat->content = engine::Ref<RectTransform>(Rt(chatContent));
    chat->viewport = engine::Ref<RectTransform>(Rt(chatViewport));
    chat->horizontal = false;
    // Unlike the list's template, which has no parent, the chat's line sits inside the content and
    // is assigned to cellTemp directly.
    auto* chatRow = Ui("Line", chatContent->transform(), {300, 40});
    chat->cellTemp = engine::Ref<ui::TableViewCell>(chatRow->AddComponent<ui::TableViewCell>());

    auto* gridView = Ui("GridView", canvas->transform(), {300, 250});
    gridView->AddComponent<engine::ScrollRect>();
    auto* gridContent = Ui("GridContent", gridView->transform(), {300, 250});
    // Three columns of 100 fill the width of 300. A row takes 90 + 10 = 100, so the 250 high view
    // shows two and a half rows.
    auto* layout = gridContent->AddComponent<engine::GridLayoutGroup>();
    layout->cellSize = {100, 90};
    layout->spacing = {0, 10};
    layout->constraint = engine::GridLayoutGroup::Constraint::FixedColumnCount;
    layout->constraintCount = 3;
    Ui("0", gridContent->transform(), {100, 90});
    Ui("1", gridContent->transform(), {100, 90});
    // Added last, when the layout, its two children and the scroll view above it are already
    // there.
    auto* grid = gridContent->AddComponent<ui::InfinityGridLayoutGroup>();

    auto* pickerGo = Ui("Picker", canvas->transform(), {200, 300});
    pickerGo->SetActive(false);  // the script sets its callback, then shows it
    auto* item = Ui("Item", pickerGo->transform(), {200, 50});
    item->AddComponent<engine::Text>();
    auto* picker = pickerGo->AddComponent<ui::UIVerticalScroller>();
    picker->baseGo = engine::Ref<GameObject>(item);
    // Eight items of 50 make 400, more than the 300 high picker can show at once.
    picker->count = 8;
    picker->itemHeight = 50;

    auto* zoomGo = Ui("Zoom", canvas->transform(), {400, 400});
    auto* zoomContent = Ui("Content", zoomGo->transform(), {400, 400});
    auto* zoom = zoomGo->AddComponent<ui::ScaleableScrollRect>();
    zoom->content = engine::Ref<RectTransform>(Rt(zoomContent));

    // Placed below the list so that the nested view has an outer list among its parents.
    auto* strip = Ui("Strip", list->transform(), {300, 100});
    strip->AddComponent<engine::ScrollRect>();
    auto* nested = strip->AddComponent<ui::NestedTableView>();

    // The event is on the stack and the script holds a pointer to it, so the sections must be done
    // with it before this test returns. Its delta is purely vertical.
    engine::PointerEventData ev(engine::EventSystem::current());
    ev.delta = {0, 1};
    vm->SetGlobal("list", list);
    vm->SetGlobal("chat", chat);
    vm->SetGlobal("grid", grid);
    vm->SetGlobal("picker", picker);
    vm->SetGlobal("zoom", zoom);
    vm->SetGlobal("nested", nested);
    vm->SetGlobal("ev", &ev);
    std::ifstream in(std::string(CORVA_FIXTURES) + "/ui/lists.lua");
    std::stringstream code;
    code << in.rdbuf();
    // The leading @ makes Lua treat the chunk name as a file name, so errors read as coming from
    // lists.lua. This run defines the sections; the calls follow below.
    ASSERT_TRUE(vm->DoString(code.str(), "@lists.lua").ok());

    // The order matters, because the sections work on the same objects and write to the same R
    // table.
    for (const char* s : {"Cell", "Fields", "Reloads", "Edits", "Positioning"}) Section(s);
    // A section cannot wait for the engine, so work that takes time is split: one section starts
    // it, the frames here let it run, and the next one looks at the result.
    Frames(20);
    Section("Positioning2");
    Frames(20);
    Section("Positioning3");
    Frames(20);
    Section("Animations");
    Frames(60);
    Section("Templates");
    Section("Chat");
    Section("Grid");
    Section("Picker");
    Frames(3);
    Section("ChatLater");
    Section("PickerLater");
    Section("Zoom");
    Section("Nested");

    struct Case {
        const char* key;
        const char* value;
    } cases[] = {
        {"cellWidth", "300"}, {"alpha", "1"},       {"rect", "true"},     {"userData", "first"},
        {"fields", "710"},    {"reloads", "4"},     {"template", "true"}, {"used", "6"},
        {"size", "100"},      {"view", "500"},      {"index", "2"},       {"offset", "-315"},
        {"jump", "815"},      {"full", "true"},     {"rolled", "12"},     {"begin", "true"},
        {"ended", "true"},    {"revealed", "true"}, {"flyStart", "true"}, {"flyEnd", "true"},
        {"viewSize", "200"},  {"resize", "-1"},     {"appended", "true"}, {"bottom", "3"},
        {"chatCell", "true"}, {"chatView", "200"},  {"chatCount", "3"},   {"gridOver", "1"},
        {"picked", "8"},      {"selected", "0"},    {"zoomed", "2"},      {"pressed", "true"},
        {"root", "true"},     {"inner", "true"},    {"orders", "6"},      {"lastRow", "4"},
    };
    // Read after the last section, so a value written by several sections is checked as the last
    // one left it.
    for (const Case& c : cases) EXPECT_EQ(R(c.key), c.value) << c.key;
    // For these it is enough that the script recorded something; the exact numbers are not
    // checked.
    for (const char* counted : {"created", "updated", "refreshed", "removed", "popped", "rows",
                                "chatRefreshed", "gridFilled"})
        EXPECT_NE(R(counted), "nil") << counted;
    EXPECT_EQ(list->forceOrder, ui::ListOrder::Positive);
    EXPECT_EQ(list->CellTemplate(), nullptr) << "SetCellTemp(nil) removed the template";
}

TEST_F(ListsLuaTest, ALongListCallsItsScriptOnlyForTheRowsThatComeIntoView) {
    ASSERT_NE(StartLua("start"), nullptr);
    lua::State* vm = LuaClient::GetMainState();
    std::ifstream in(std::string(CORVA_FIXTURES) + "/ui/lists.lua");
    std::stringstream code;
    code << in.rdbuf();
    ASSERT_TRUE(vm->DoString(code.str(), "@lists.lua").ok());
    // Starts with a single row; FillLongList raises the number to 10,000.
    ui::TableView* list = List("Long", 1);
    vm->SetGlobal("long", list);
    Run("FillLongList(long)");
    // The script's cell callback adds each index to the global table bound, so this shows which
    // rows were filled and in what order, since the table was last emptied.
    auto bound = [&] {
        Run("RESULT = table.concat(bound, ',')");
        return Global<std::string>("RESULT");
    };
    // Rows are 105 apart, the row's 100 and a gap of 5. Row 4 starts at 420, inside the 500 high
    // view, and row 5 at 525, outside it.
    EXPECT_EQ(bound(), "0,1,2,3,4");
    EXPECT_FLOAT_EQ(list->content->rect().height, 10000 * 105);
    // 250 down: rows 5, 6 and 7 come in.
    Run("ScrollLongList(long, 750)");
    // The scroll view reports the move in its late step, so a frame must pass before bound is
    // read.
    Frames(1);
    EXPECT_EQ(bound(), "0,1,2,3,4,5,6,7");
    // A jump to the middle binds only what shows there.
    Run("bound = {}; ScrollLongList(long, 500 + 105 * 5000)");
    Frames(1);
    EXPECT_EQ(bound(), "5000,5001,5002,5003,5004");
    // Another 110 down, row 5000 ends at 100 and is gone, while row 5005 starts at 525 and the
    // view now reaches 610. Rows 5001 to 5004 stay and are not filled again.
    Run("bound = {}; ScrollLongList(long, 500 + 105 * 5000 + 110)");
    Frames(1);
    EXPECT_EQ(bound(), "5005") << "one row comes in, one goes";
    // Six is the most that showed at once: at the 750 step the view touched rows 2 to 7. Cells
    // that leave are used again, so 10,000 rows need no more than that.
    EXPECT_LE(list->cellsCreated(), 6);
}

}  // namespace
}  // namespace corva::testing
