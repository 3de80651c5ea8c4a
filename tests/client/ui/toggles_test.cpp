// Tabs and toggles: the tab index from names, the dress that follows the state, the press
// look, group wiring, selection by index under both switch-off settings, the enable mask.
#include "client/ui/toggles.h"
#include "client/ui/ui_client_fixture.h"
#include "engine/render/texture2d.h"
#include "engine/scene/transform.h"
#include "engine/ui/rect_transform_utility.h"

namespace corva::testing {
namespace {

using engine::Color;
using engine::Ref;

// The callbacks of the tests append to one log, so the order between different kinds of callback
// can be checked too. The group pointer is read by Tab each time a tab is made; null makes a tab
// without a group.
struct ToggleTest : ClientUiTest {
    std::vector<std::string> calls;
    engine::ToggleGroup* bar = nullptr;

    // A tab: an inactive object gets its toggle (in `group`) and ToggleEx before it wakes, as
    // in a template.
    ui::ToggleEx* Tab(const char* name, engine::GameObject* parent, bool on = false,
                      std::function<void(ui::ToggleEx&)> author = {}) {
        auto* go = Child(name, parent, {}, {10, 10});
        // The object stays inactive until the toggle state, the group and the fields set by the
        // author function are in place. Waking it earlier would dress the tab from unfinished
        // data.
        go->SetActive(false);
        go->AddComponent<engine::Image>();  // the hit area
        auto* t = go->AddComponent<engine::Toggle>();
        // Sets the starting state without raising a change event.
        t->SetIsOnWithoutNotify(on);
        if (bar) t->SetGroup(bar);
        auto* ex = go->AddComponent<ui::ToggleEx>();
        if (author) author(*ex);
        go->SetActive(true);
        return ex;
    }
    // Tabs are named "0", "1" and so on, which makes each index equal its position, and only tab 0
    // starts on. The group stays in the fixture's pointer afterwards, so later tabs join it until
    // a test clears or replaces it.
    ui::ToggleGroupEx* Bar(bool allowSwitchOff, int tabs) {
        auto* go = Child("Bar", canvasGo, {}, {100, 10});
        auto* g = go->AddComponent<ui::ToggleGroupEx>();
        g->allowSwitchOff = allowSwitchOff;
        bar = g;
        for (int i = 0; i < tabs; ++i) Tab(std::to_string(i).c_str(), go, i == 0);
        return g;
    }
    // Logs the three group callbacks as "on 2", "off 2" or "click 2", with " refused" added when
    // the click callback gets false.
    void Init(ui::ToggleGroupEx* g) {
        g->Init([this](int i) { calls.push_back("on " + std::to_string(i)); },
                [this](int i) { calls.push_back("off " + std::to_string(i)); },
                [this](int i, bool able) {
                    calls.push_back("click " + std::to_string(i) + (able ? "" : " refused"));
                });
    }
    // The on states in the order of the group's own list, which need not match the tab indices.
    std::vector<bool> States(ui::ToggleGroupEx* g) {
        std::vector<bool> out;
        for (auto& t : g->ListItem) out.push_back(t->_Toggle()->isOn());
        return out;
    }
};

TEST_F(ToggleTest, ATabsIndexIsItsNameAsANumberElseItsSiblingPositionAndIsKept) {
    auto* parent = Child("Tabs", canvasGo, {}, {10, 10});
    struct Row {
        const char* name;
        int expect;
    };
    // Positions 0..5 in order.
    const std::vector<Row> rows = {{"3", 3},  {"tab", 1}, {" 4 ", 4},
                                   {"+5", 5}, {"-2", -2}, {"9x", 5}};
    std::vector<ui::ToggleEx*> tabs;
    for (const Row& r : rows) tabs.push_back(Tab(r.name, parent));
    // Spaces around a number and a sign are accepted, so " 4 " gives 4 and "-2" stays negative.
    // The whole name has to be a number: "9x" is not read as 9 but falls back to its sibling
    // position, 5.
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(tabs[i]->index(), rows[i].expect) << rows[i].name;
    // Both sources of the index change here, the name to 7 and the position to 4. The answer stays
    // 1 because the index is not worked out again.
    tabs[1]->gameObject()->SetName("7");
    tabs[1]->transform()->SetSiblingIndex(4);
    EXPECT_EQ(tabs[1]->index(), 1);
}

TEST_F(ToggleTest, ATabDressesForItsStateAtCreationAndOnEveryChange) {
    auto* parent = Child("Tabs", canvasGo, {}, {10, 10});
    auto* icon = Child("Icon", parent, {}, {1, 1})->AddComponent<engine::Image>();
    auto* onGo = Child("OnMark", parent, {}, {1, 1});
    auto* offGo = Child("OffMark", parent, {}, {1, 1});
    auto* changerGo = Child("Look", parent, {}, {1, 1});
    auto* lookImg = changerGo->AddComponent<engine::Image>();
    auto* look = changerGo->AddComponent<ui::ColorChanger>();
    const Color on{0, 1, 0, 1}, off{1, 0, 0, 1}, press{0, 0, 1, 1};
    // The order matters: the tab asks for entry 0 when on, entry 1 when off and entry 2 while
    // pressed.
    look->values = {on, off, press};
    auto* group = changerGo->AddComponent<ui::UIChangerGroup>();
    group->changers = {Ref<ui::UIChangerBase>(look)};
    auto* tex = engine::NewAsset<engine::Texture2D>(4, 4);
    auto* sOn = engine::Sprite::Create(tex, {0, 0, 4, 4});
    auto* sOff = engine::Sprite::Create(tex, {0, 0, 2, 2});
    int changes = 0;
    auto* tab = Tab("1", parent, true, [&](ui::ToggleEx& ex) {
        // Each list ends with an empty entry, which must be stepped over without disturbing the
        // entry before it.
        ex.children = {
            {Ref<engine::Image>(icon), Ref<engine::Sprite>(sOn), Ref<engine::Sprite>(sOff)}, {}};
        ex.childrenObj = {{Ref<engine::GameObject>(onGo), Ref<engine::GameObject>(offGo)}, {}};
        ex.changers = {{Ref<ui::UIChangerGroup>(group)}, {}};
        ex.callBack = [&](int i) { calls.push_back("on " + std::to_string(i)); };
        ex.changeCallback = [&] { ++changes; };
    });
    // Created on: dressed at once, and both callbacks ran.
    EXPECT_EQ(icon->sprite(), sOn);
    EXPECT_TRUE(onGo->activeSelf());
    EXPECT_FALSE(offGo->activeSelf());
    EXPECT_EQ(lookImg->color(), on);
    EXPECT_EQ(calls, (std::vector<std::string>{"on 1"}));
    EXPECT_EQ(changes, 1);
    tab->_Toggle()->SetIsOn(false);
    EXPECT_EQ(icon->sprite(), sOff);
    EXPECT_FALSE(onGo->activeSelf());
    EXPECT_TRUE(offGo->activeSelf());
    EXPECT_EQ(lookImg->color(), off);

    // Pressing an off tab shows the press look, releasing the off look; the click turns it on.
    calls.clear();
    tab->clickSound = "tab_click";
    tab->clickCallBack = [&](int i, bool able) { calls.push_back("click " + std::to_string(i)); };
    // The touch has to go through the event system, so the tab's world position is turned into the
    // screen point where its hit image lies.
    const engine::Vector2 at =
        engine::RectTransformUtility::WorldToScreenPoint(nullptr, tab->transform()->position());
    // Began and Ended at the same point make a click. The press look shows only between the two;
    // the state change caused by the click then replaces it with the on look.
    Touches({T(0, at, engine::TouchPhase::Began)});
    EXPECT_EQ(lookImg->color(), press);
    Touches({T(0, at, engine::TouchPhase::Ended)});
    EXPECT_TRUE(tab->_Toggle()->isOn());
    EXPECT_EQ(lookImg->color(), on);
    EXPECT_EQ(sounds, (std::vector<std::string>{"tab_click"}));
    // Turning on logs its own entry as well, so the click callback is looked for at the end: it
    // runs after the state has changed.
    EXPECT_EQ(calls.back(), "click 1");
    // An on tab ignores the press.
    engine::PointerEventData down(es);
    tab->OnPointerDown(down);
    EXPECT_EQ(lookImg->color(), on);
}

TEST_F(ToggleTest, InitWiresDirectChildrenInOrderAndSwitchesThemOffUnderBothSettings) {
    for (bool allowSwitchOff : {true, false}) {
        SCOPED_TRACE(allowSwitchOff ? "switch-off allowed" : "one stays on");
        calls.clear();
        bar = nullptr;
        auto* go = Child("Bar", canvasGo, {}, {100, 10});
        auto* g = go->AddComponent<ui::ToggleGroupEx>();
        g->allowSwitchOff = allowSwitchOff;
        g->clickSound = "bar_click";
        // Has no toggle, so it gets no slot in the list, but it still takes sibling position 0.
        // Tab A is therefore slot 0 of the list with index 1.
        Child("Decoration", go, {}, {1, 1});
        bar = g;
        Tab("A", go, true);
        Tab("B", go);
        auto* inner = Tab("C", go);
        // Cleared so that the grandchild joins no group. It sits under C and must not appear among
        // the three listed tabs, since only direct children are taken.
        bar = nullptr;
        Tab("Grandchild", inner->gameObject());
        Init(g);
        ASSERT_EQ(g->ListItem.size(), 3u);
        EXPECT_EQ(g->GetToggle(0)->gameObject()->name(), "A");
        EXPECT_EQ(g->GetToggle(3), nullptr);
        EXPECT_EQ(g->GetToggle(-1), nullptr);
        EXPECT_EQ(g->GetToggle(1)->clickSound, "bar_click");
        // Only A was on, so only A can report a change; B and C were off already and stay silent.
        if (allowSwitchOff) {
            EXPECT_EQ(States(g), (std::vector<bool>{false, false, false}));
            EXPECT_EQ(calls, (std::vector<std::string>{"off 1"}));  // A's index is its position
        } else {
            // The group keeps its last toggle on: A refuses to go off and reports on again.
            EXPECT_EQ(States(g), (std::vector<bool>{true, false, false}));
            EXPECT_EQ(calls, (std::vector<std::string>{"on 1"}));
        }
        // Destroyed at once, so the next setting does not run with two bars on the canvas.
        engine::DestroyImmediate(go);
    }
}

TEST_F(ToggleTest, TurningOnByIndexWithAndWithoutTheGroupCallbacks) {
    for (bool allowSwitchOff : {true, false}) {
        SCOPED_TRACE(allowSwitchOff ? "switch-off allowed" : "one stays on");
        calls.clear();
        auto* g = Bar(allowSwitchOff, 3);
        Init(g);
        // Drops what Init logged while switching the tabs off, leaving only the calls made by the
        // selection.
        calls.clear();
        g->TurnOnToggle(2);
        EXPECT_EQ(States(g), (std::vector<bool>{false, false, true}));
        // Only the last entry is compared, because with one tab kept on, the tab that goes off may
        // report before it.
        EXPECT_EQ(calls.back(), "on 2");
        calls.clear();
        int changes = 0;
        // This callback belongs to the tab, not to the group, and so shows that the tab still
        // noticed its change while the group's callbacks were held back.
        g->GetToggle(1)->AddChageCallback([&] { ++changes; });
        g->TurnOnToggleNoCallback(1);
        EXPECT_EQ(States(g), (std::vector<bool>{false, true, false}));
        EXPECT_TRUE(calls.empty());  // the group stays silent, the tab still redresses
        EXPECT_EQ(changes, 1);
        // The flag has to be back on after the silent call, or later selections would not be
        // reported either.
        EXPECT_TRUE(g->enableCallback);
        // Out of range turns everything off, whatever the switch-off setting.
        for (int bad : {-1, 3}) {
            // Turns a tab on first, so that there is something to switch off. The values -1 and 3
            // lie just outside both ends of a three-tab list.
            g->TurnOnToggle(1);
            g->TurnOnToggle(bad);
            EXPECT_EQ(States(g), (std::vector<bool>{false, false, false})) << bad;
        }
        engine::DestroyImmediate(g->gameObject());
        bar = nullptr;
    }
}

TEST_F(ToggleTest, TheEnableMaskFollowsBitIModThirtyTwo) {
    // One tab more than an int has bits, so that tab 32 has to reuse bit 0.
    auto* g = Bar(true, 33);
    Init(g);
    // 5 is binary 101, so tabs 0 and 2 are enabled. Tab 32 follows bit 32 % 32 = 0 and is enabled
    // with them, while 1, 3 and 31 meet zero bits.
    g->SetAllTogglesEnable(5);
    for (int i : {0, 2, 32}) EXPECT_TRUE(g->GetToggle(i)->_Toggle()->interactable()) << i;
    for (int i : {1, 3, 31}) EXPECT_FALSE(g->GetToggle(i)->_Toggle()->interactable()) << i;
    // True means every tab here, not the mask 1, which would leave tab 1 disabled. The mask -1 has
    // all bits set, including the sign bit that tab 31 depends on.
    g->SetAllTogglesEnable(true);
    EXPECT_TRUE(g->GetToggle(1)->_Toggle()->interactable());
    g->SetAllTogglesEnable(-1);
    EXPECT_TRUE(g->GetToggle(31)->_Toggle()->interactable());
}

TEST_F(ToggleTest, AddItemAddsAToggleExSwitchedOffWithoutTheClickSound) {
    auto* g = Bar(true, 0);
    g->clickSound = "bar_click";
    Init(g);
    auto* go = Child("New", g->gameObject(), {}, {10, 10});
    // Only a plain toggle is present, already on. AddItem has to supply the missing ToggleEx and
    // switch the toggle off.
    auto* t = go->AddComponent<engine::Toggle>();
    t->SetIsOnWithoutNotify(true);
    g->AddItem(go);
    ASSERT_EQ(g->ListItem.size(), 1u);
    auto* ex = go->GetComponent<ui::ToggleEx>();
    ASSERT_NE(ex, nullptr);
    EXPECT_FALSE(t->isOn());
    EXPECT_EQ(ex->clickSound, "");
    EXPECT_EQ(ex->clickCallBack, nullptr);
    calls.clear();
    // The added tab is wired to the group's on callback even though it came after Init. Its name
    // is not a number, so it reports its sibling position, 0.
    g->TurnOnToggle(0);
    EXPECT_EQ(calls, (std::vector<std::string>{"on 0"}));
}

TEST_F(ToggleTest, ToggleTextsRecolourAndReportTheirNumber) {
    auto* go = Child("4", canvasGo, {}, {10, 10});
    go->SetActive(false);
    auto* t = go->AddComponent<engine::Toggle>();
    auto* label = Child("Label", go, {}, {1, 1})->AddComponent<engine::Text>();
    auto* tt = go->AddComponent<ui::ToggleTextEx>();
    // Each entry holds a text, its on colour and its off colour. The empty second entry must be
    // skipped.
    tt->children = {{Ref<engine::Text>(label), Color{0, 1, 0, 1}, Color{1, 0, 0, 1}}, {}};
    go->SetActive(true);
    EXPECT_EQ(label->color(), Color::white());  // no dress at creation
    int reported = -1;
    tt->Init([&](int n) { reported = n; });
    t->SetIsOn(true);
    EXPECT_EQ(label->color(), (Color{0, 1, 0, 1}));
    EXPECT_EQ(reported, 4);
    t->SetIsOn(false);
    EXPECT_EQ(label->color(), (Color{1, 0, 0, 1}));
    engine::LogCapture log;
    // The name is read again on each switch to on, unlike a tab's index, which is kept. Renaming
    // after a successful report is therefore enough to bring up the log message.
    go->SetName("word");
    t->SetIsOn(true);
    EXPECT_TRUE(log.Contains("is not a number"));
}

}  // namespace
}  // namespace corva::testing
