// Through the real VM: a script builds a screen from a template, wires its buttons and
// triggers, scripted touches press a ButtonEx, and the script sees the click and the click
// sound (which reaches it through the hub). One call of each bound UI member runs here too.
#include "client/scripting/engine_bindings.h"
#include "client/scripting/scripting_fixture.h"
#include "client/ui/button_ex.h"
#include "client/ui/custom_input_module.h"
#include "client/ui/gesture_buttons.h"
#include "client/ui/pass_ui_event.h"
#include "client/ui/ui_prefab.h"
#include "client/ui/ui_types.h"
#include "engine/assets/resources.h"
#include "engine/core/application.h"
#include "engine/scene/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/execute_events.h"
#include "engine/ui/graphic_raycaster.h"
#include "engine/ui/image.h"
#include "engine/ui/scroll_rect.h"

namespace corva::testing {
namespace {

// Builds one node of the template. The parent comes first, with false so that the local values are
// kept, and then size and position are set in the parent's space. The cast relies on CreateUI
// making an object whose transform is a RectTransform.
engine::GameObject* Ui(const char* name, engine::Transform* parent, engine::Vector2 pos,
                       engine::Vector2 size) {
    auto* go = engine::GameObject::CreateUI(name);
    go->transform()->SetParent(parent, false);
    auto* rt = static_cast<engine::RectTransform*>(go->transform());
    rt->SetSizeDelta(size);
    rt->SetAnchoredPosition(pos);
    return go;
}

// Sets up a canvas, an event system and the "UI/ShopPanel" template. The tests then drive them
// from both sides: Lua chunks passed to Run attach handlers and check counts, and Touch feeds
// input frames between those chunks.
class UiLuaTest : public ScriptingTest {
  protected:
    void SetUp() override {
        ScriptingTest::SetUp();
        engine::tween::Tweens::Clear();
        ui::RegisterUiTypes();
        // The touch positions in the tests are worked out from this size. The middle is (640,
        // 360), so Hold at x -400 is pressed at 240, and Picture at y +200 is pressed at 560.
        engine::Screen::width = 1280;
        engine::Screen::height = 720;
        // Stored before a test calls StartLua, so the engine and UI bindings are chosen by the
        // time the VM comes up.
        extraBinder = [](lua::Module& m) {
            BindEngine(m);
            ui::BindUi(m);
        };
        // A scripted touch needs both halves: the raycaster on the canvas finds the graphic under
        // the point, and the input module beside the event system turns the touch into pointer
        // events for it.
        auto* canvas = engine::GameObject::CreateUI("Canvas");
        canvas->AddComponent<engine::Canvas>();
        canvas->AddComponent<engine::GraphicRaycaster>();
        auto* es = engine::GameObject::Create("EventSystem");
        es->AddComponent<engine::EventSystem>();
        es->AddComponent<ui::CustomInputModule>();
        // The screen template: a panel with a UIPrefab listing an OK ButtonEx, a long-press
        // button, a drag button in a list and a plain image.
        engine::Resources::RegisterTemplate("UI/ShopPanel", [](engine::GameObject& root) {
            // The second test looks up "Canvas/ShopPanel/Hold", so the path depends on this name.
            root.SetName("ShopPanel");
            auto* prefab = root.AddComponent<ui::UIPrefab>();
            auto* ok = Ui("Ok", root.transform(), {0, 0}, {200, 80});
            // The Image gives the button a graphic that the raycaster can hit.
            ok->AddComponent<engine::Image>();
            auto* label =
                Ui("Label", ok->transform(), {}, {200, 80})->AddComponent<engine::MeshText>();
            auto* button = ok->AddComponent<ui::ButtonEx>();
            button->controlText = label;
            // Only the click sound is set. The first script also expects disableClickSound to read
            // "ui_click", so the one value has to serve for both.
            button->clickSound = "ui_click";
            auto* hold = Ui("Hold", root.transform(), {-400, 0}, {100, 100});
            hold->AddComponent<engine::Image>();
            auto* lp = hold->AddComponent<ui::LongPressButtonEx>();
            auto* list = Ui("List", root.transform(), {400, 0}, {100, 200});
            auto* scroll = list->AddComponent<engine::ScrollRect>();
            auto* content = Ui("Content", list->transform(), {}, {100, 600});
            // The content is 600 high in a list of 200, which leaves the scroll rect something to
            // scroll.
            scroll->content = static_cast<engine::RectTransform*>(content->transform());
            auto* drag = Ui("Item", content->transform(), {}, {100, 50});
            drag->AddComponent<engine::Image>();
            auto* db = drag->AddComponent<ui::DragButtonEx>();
            auto* picture = Ui("Picture", root.transform(), {0, 200}, {100, 100})
                                ->AddComponent<engine::Image>();
            // The order of these calls is the contract with the scripts. GetComponentByIndex
            // counts from 0, so ok is 0, hold 1, drag 2, list 3 and picture 4, and index 5 gives
            // nil. The UIElements table counts from 1 as Lua does, so ok is UIElements[1] there.
            prefab->AddElement("ok", button);
            prefab->AddElement("hold", lp);
            prefab->AddElement("drag", db);
            prefab->AddElement("list", scroll);
            prefab->AddElement("picture", picture);
        });
    }
    void TearDown() override {
        engine::Resources::Unregister("UI/ShopPanel");
        // The second test stores a Lua function in this shared instance. It is dropped before the
        // base teardown so that it does not carry over into the next test.
        ui::PassUIEvent::Instance()->onFirstExecute = nullptr;
        ScriptingTest::TearDown();
    }
    // Plays one frame holding a single touch. The input is queued first and the frame run after
    // it, so a longer press needs one call per frame.
    void Touch(engine::Vector2 p, engine::TouchPhase phase) {
        engine::Touch t;
        t.position = p;
        t.phase = phase;
        engine::InputFrame f;
        f.touches = {t};
        engine::Input::ScriptNextFrame(f);
        Frames(1);
    }
};

TEST_F(UiLuaTest, AScriptBuildsAScreenAndSeesAScriptedTapOnItsButton) {
    ASSERT_NE(StartLua("start"), nullptr);
    VexaWrap::Instance();  // the bridge that hands hub calls to Lua functions
    // Names that a later chunk needs, such as clicks, ok and onChange, are globals, because a Lua
    // local ends with its chunk. onChange is also named so that RemoveListener can be given the
    // same function that AddListener got.
    Run(R"(
        sounds = {}
        function PlayAudio2D(key) sounds[#sounds + 1] = key end
        clicks, downs, ups, exits, pointClicks, changes, triggers, doubles = 0, 0, 0, 0, 0, 0, 0, 0
        local canvas = GameObject.Find("Canvas")
        panel = Object.Instantiate(Resources.Load("UI/ShopPanel"), canvas.transform, false)
        local prefab = panel:GetComponent("UIPrefab")
        assert(#prefab.UIElements == 5 and prefab.UIElements[1].CustomName == "ok")
        assert(prefab.rectTransform == nil)  -- the template's root is a plain object
        assert(prefab:GetComponentByIndex(5) == nil)
        ok = prefab:GetComponentByIndex(0)
        ok:AddClickEvent(function() clicks = clicks + 1 end, function() end)
        ok:AddPointerDownUpEvent(function(e) downs = downs + 1; pressAt = e.position end,
                                 function() ups = ups + 1 end)
        ok:AddPointerClickEvent(function() pointClicks = pointClicks + 1 end)
        onChange = function(on) changes = changes + 1 end
        ok.onInteractableChanged:AddListener(onChange)
        ok.clickInterval = 0.3
        assert(ok.clickSound == "ui_click" and ok.disableClickSound == "ui_click")
        ok.tweenWhenClick = true
        ok.textNormalColor = Color(1, 1, 0, 1)
        local onTrigger = function(e) triggers = triggers + 1; triggerX = e.position.x end
        EventTriggerListener.AddEvent(prefab:GetComponentByIndex(4).gameObject, 2, onTrigger, false)
        EventTriggerListener.AddDoubleClickEvent(panel, function() doubles = doubles + 1 end)
        EventTriggerListener.RemoveEvent(panel, 3, onTrigger)
        -- Removing from a type with no entry adds none.
        assert(EventTriggerListener.Get(panel).entryCount == 1)
    )");
    Frames(20);  // past the first click interval
    // Ok sits at the centre of the panel, so this touch lands on it at (640, 360), the position
    // the script expects in pressAt.
    Touch({640, 360}, engine::TouchPhase::Began);
    Touch({640, 360}, engine::TouchPhase::Ended);
    // Setting interactable to the value it already has must not notify: false gives changes 1, the
    // second false leaves it at 1, and true makes it 2. After RemoveListener the next two switches
    // leave it at 2.
    Run(R"(
        assert(clicks == 1, "clicks " .. clicks)
        assert(downs == 1 and ups == 1 and pointClicks == 1)
        assert(pressAt.x == 640 and pressAt.y == 360)
        assert(#sounds == 1 and sounds[1] == "ui_click", tostring(sounds[1]))
        ok.interactable = false
        ok.interactable = false
        assert(changes == 1)
        ok.interactable = true
        ok:SetScale(Vector3(2, 2, 2))
        assert(ok.transform.localScale.x == 2)
        ok:SetButtonExProperty()
        assert(ok.controlText.color.g == 1 and ok.controlText.color.b == 0)
        ok:RemovePointClickEvent()
        ok:RemoveAllClickEvent()
        ok.onInteractableChanged:RemoveListener(onChange)
        ok.interactable = false
        ok.interactable = true
        assert(changes == 2, "a removed listener still runs: " .. changes)
    )");
    // The picture's trigger sees a press through the module.
    Touch({640, 560}, engine::TouchPhase::Began);
    // The trigger was added for one event type, so press and release together count once. Ok has
    // been scaled to 2 by now and reaches up to y 440, still below the picture, which starts at
    // 510.
    Touch({640, 560}, engine::TouchPhase::Ended);
    Run(R"(assert(triggers == 1 and triggerX == 640))");
}

TEST_F(UiLuaTest, EveryBoundGestureAndPassThroughMemberRunsOnce) {
    ASSERT_NE(StartLua("start"), nullptr);
    // Attaches the handlers that the rest of the test exercises. The end-drag handler is nil on
    // purpose, so the later OnEndDrag call covers a missing handler.
    Run(R"(
        local canvas = GameObject.Find("Canvas")
        panel = Object.Instantiate(Resources.Load("UI/ShopPanel"), canvas.transform, false)
        local prefab = panel:GetComponent("UIPrefab")
        local hold = prefab:GetComponentByIndex(1)
        held = {}
        hold:AddLongPressEvent(function(ms) held[#held + 1] = ms end, 0.1, 0.05)
        local drag = prefab:GetComponentByIndex(2)
        drag.parentScrollRect = prefab:GetComponentByIndex(3)
        assert(drag.parentScrollRect.gameObject.name == "List", tostring(drag.parentScrollRect))
        dragPhases = {}
        drag:AddDragEvent(function(e) dragPhases[#dragPhases + 1] = "begin"; return false end,
                          function(e) dragPhases[#dragPhases + 1] = "drag"; return true end,
                          nil)
        local pass = PassUIEvent.Instance
        passed = {}
        pass.OnFirstExecute = function(t) passed[#passed + 1] = t end
        assert(ButtonExConfigManager.Count >= 0)
    )");
    // The same path serves as a check that the script really parented the panel under the canvas
    // before any touch is sent.
    auto* hold = engine::GameObject::Find("Canvas/ShopPanel/Hold");
    ASSERT_NE(hold, nullptr);
    Touch({240, 360}, engine::TouchPhase::Began);
    // A touch lasts only as long as it is scripted, so the hold is repeated for 15 frames. That
    // has to be long enough for the long-press handler, added with 0.1 and 0.05, to run at least
    // twice.
    for (int i = 0; i < 15; ++i) Touch({240, 360}, engine::TouchPhase::Stationary);
    Touch({240, 360}, engine::TouchPhase::Ended);
    Run(R"(
        assert(#held >= 2, "held " .. #held)
        local e = PointerEventData ~= nil
        assert(e)
    )");
    // Drags straight through the bound handlers.
    lua::State* vm = LuaClient::GetMainState();
    // The event lives on this function's stack and Lua only gets its address as ev, so scripts may
    // use ev only until the test returns. It never passes through the input module, which is why
    // pointerId still reads -1 and dragging false.
    engine::PointerEventData e(engine::EventSystem::current());
    e.position = {1040, 360};
    vm->SetGlobal("ev", &e);
    // The handlers are called directly, in the order a real drag would use. The panel is a global
    // from the first chunk, while prefab and drag were locals there and are fetched again. For the
    // collider button, one click counts, Clear drops the handler, and the second click leaves
    // fired at 1.
    Run(R"(
        local prefab = panel:GetComponent("UIPrefab")
        local drag = prefab:GetComponentByIndex(2)
        drag:OnBeginDrag(ev)
        drag:OnDrag(ev)
        drag:OnEndDrag(ev)
        drag:OnPointerClick(ev)
        assert(dragPhases[1] == "begin" and dragPhases[2] == "drag", table.concat(dragPhases, ","))
        -- Nothing was hit for this event, so the item under it receives the press.
        assert(PassUIEvent.Instance:PassPointerDownEvent(ev) == true)
        assert(passed[1] == 2)
        assert(PassUIEvent.Instance:PassClickEvent(nil) == false)
        assert(ev.pointerId == -1 and ev.dragging == false)
        local col = GameObject("Tower"):AddComponent("ColliderButton")
        fired = 0
        col:AddClickEvent(function() fired = fired + 1 end)
        col:OnClick()
        col:Clear()
        col:OnClick()
        assert(fired == 1)
    )");
}

TEST_F(UiLuaTest, GameHelperShortcutsAddToTheObjectsEventTriggerWithoutClearing) {
    ASSERT_NE(StartLua("start"), nullptr);
    // Both RegCall functions share one entry and RegTriggerTypeCall opens another, so three
    // registrations give entryCount 2. Each helper returns the function it was given, which the
    // first and third calls check.
    Run(R"(
        local go = GameObject("Target")
        calls = {}
        local first = function(e) calls[#calls + 1] = "first" end
        local second = function(e) calls[#calls + 1] = "second" end
        assert(GameHelper.RegCall(go, first) == first)
        GameHelper.RegCall(go, second)
        assert(GameHelper.RegTriggerTypeCall(go, 2, second) == second)
        local trigger = go:GetComponent("EventTrigger")
        assert(trigger.entryCount == 2, "entries " .. trigger.entryCount)
        target = go
    )");
    auto* go = engine::GameObject::Find("Target");
    ASSERT_NE(go, nullptr);
    engine::PointerEventData e(engine::EventSystem::current());
    // Runs the click straight on the object, without a raycast. Only the click entry answers, with
    // its two functions in the order they were added; the function registered under type 2 would
    // otherwise show up as a third call.
    ASSERT_TRUE(engine::ExecuteEvents::Execute<engine::IPointerClickHandler>(go, e));
    Run(R"(assert(table.concat(calls, ",") == "first,second", table.concat(calls, ",")))");
}

}  // namespace
}  // namespace corva::testing
