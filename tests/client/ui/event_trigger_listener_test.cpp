// Attaching trigger listeners, double clicks on game time, and passing events down.
#include "client/ui/event_trigger_listener.h"
#include "client/ui/pass_ui_event.h"
#include "client/ui/ui_client_fixture.h"
#include "client/ui/ui_prefab.h"
#include "engine/ui/selectable.h"

namespace corva::testing {
namespace {

using ui::EventTriggerListener;

// Checks listeners attached to an object's event trigger, and pointer events handed on to the
// object beneath the top one. The trigger tests call the trigger directly with a hand-set clock,
// because double clicks are judged by a time and a position kept in static fields, which the
// fixture resets before a test. The pass-down tests stack overlapping images, raycast a point and
// give the event to a singleton that remembers which objects received a press. Catchers write what
// reaches them into one shared list, so receiver and order can both be compared.
struct TriggerTest : ClientUiTest {
    void SetUp() override {
        ClientUiTest::SetUp();
        // Far enough in the past that a test's first click, at 1.00, cannot pair with a click left
        // over from another test.
        EventTriggerListener::lastTime = -10000;
        EventTriggerListener::lastPos = {};
    }
};

// A plain function has one address, so the same callback can be named again when it is to be
// removed.
void Noop(engine::BaseEventData&) {}

TEST_F(TriggerTest, AddEventKeepsOneEntryPerTypeAndAccumulatesListeners) {
    auto* go = Child("Go", canvasGo, {}, {10, 10});
    int runs = 0;
    auto count = [&](engine::BaseEventData&) { ++runs; };
    EventTriggerListener::AddEvent(go, 4, count, false);
    EventTriggerListener::AddEvent(go, 4, count, false);
    auto* trigger = go->GetComponent<engine::EventTrigger>();
    ASSERT_EQ(trigger->triggers.size(), 1u);
    EXPECT_EQ(trigger->triggers[0]->callback.listenerCount(), 2);
    engine::PointerEventData e(es);
    trigger->OnPointerClick(e);
    EXPECT_EQ(runs, 2);  // the same action twice runs twice
    // The last argument true drops the listeners already there first, so the count falls from 2 to
    // 1 instead of rising to 3.
    EventTriggerListener::AddEvent(go, 4, count, true);
    EXPECT_EQ(trigger->triggers[0]->callback.listenerCount(), 1);
    EventTriggerListener::AddEvent(go, 13, count, false);
    EXPECT_EQ(trigger->triggers.size(), 2u);
    EXPECT_EQ(trigger->triggers[1]->eventID, engine::EventTriggerType::BeginDrag);

    // A third type appends a third entry. Removing its listener empties the entry but leaves it in
    // the list, so triggers[2] is still valid on the next line.
    EventTriggerListener::AddEvent(go, 5, &Noop, false);
    EventTriggerListener::RemoveEvent(go, 5, &Noop);
    EXPECT_EQ(trigger->triggers[2]->callback.listenerCount(), 0);
    // Clearing works on the listeners, not on the entries: three entries remain.
    EventTriggerListener::RemoveAllEvent(go);
    EXPECT_EQ(trigger->triggers.size(), 3u);
    EXPECT_EQ(trigger->triggers[0]->callback.listenerCount(), 0);
    EXPECT_THROW(EventTriggerListener::AddEvent(go, 17, count, false), std::invalid_argument);
}

TEST_F(TriggerTest, RemoveOnAnObjectWithoutATriggerAddsAnEmptyOne) {
    auto* go = Child("Bare", canvasGo, {}, {10, 10});
    EventTriggerListener::RemoveEvent(go, 4, &Noop);
    auto* trigger = go->GetComponent<engine::EventTrigger>();
    ASSERT_NE(trigger, nullptr);
    EXPECT_TRUE(trigger->triggers.empty());
}

TEST_F(TriggerTest, DoubleClickWithinPointTwoSecondsAtTheSameSpotOnGameTime) {
    auto* a = Child("A", canvasGo, {}, {10, 10});
    auto* b = Child("B", canvasGo, {}, {10, 10});
    int aFired = 0, bFired = 0;
    EventTriggerListener::AddDoubleClickEvent(a, [&](engine::BaseEventData&) { ++aFired; });
    EventTriggerListener::AddDoubleClickEvent(b, [&](engine::BaseEventData&) { ++bFired; });
    engine::PointerEventData e(es);
    e.position = {100, 100};
    // Sets the clock by hand and calls the trigger directly. No raycast takes part, so it does not
    // matter that both objects lie at the same place.
    auto clickAt = [&](engine::GameObject* go, double t, engine::Vector2 p) {
        engine::Time::time = t;
        e.position = p;
        go->GetComponent<engine::EventTrigger>()->OnPointerClick(e);
    };
    clickAt(a, 1.00, {100, 100});
    clickAt(a, 1.15, {100, 100});
    EXPECT_EQ(aFired, 1);
    clickAt(a, 1.18, {100, 100});  // a third click near the first fires again
    EXPECT_EQ(aFired, 2);
    clickAt(a, 3.00, {100, 100});
    // 3.25 - 3.00 = 0.25 s, above the 0.2 s limit.
    clickAt(a, 3.25, {100, 100});  // too slow: becomes the new first click
    EXPECT_EQ(aFired, 2);
    // 0.05 s after the last click, but 0.2 away in x. This click also becomes the new first one,
    // which is why b can complete it at the same spot 0.1 s later.
    clickAt(a, 3.30, {100.2f, 100});  // too far
    EXPECT_EQ(aFired, 2);
    clickAt(b, 3.40, {100.2f, 100});  // the state is shared: b completes a's click
    EXPECT_EQ(bFired, 1);
}

// Records the object's name and the phase of each pointer event it gets. The log pointer is not
// checked, so it must be set before an event arrives.
struct Catcher : engine::Component,
                 engine::IPointerDownHandler,
                 engine::IPointerUpHandler,
                 engine::IPointerClickHandler {
    std::vector<std::string>* log = nullptr;
    void OnPointerDown(engine::PointerEventData&) override {
        log->push_back(gameObject()->name() + ":down");
    }
    void OnPointerUp(engine::PointerEventData&) override {
        log->push_back(gameObject()->name() + ":up");
    }
    void OnPointerClick(engine::PointerEventData&) override {
        log->push_back(gameObject()->name() + ":click");
    }
};

struct PassTest : ClientUiTest {
    std::vector<std::string> got;
    // Adds a 100 x 100 image under the canvas. Siblings made later lie in front, so the order of
    // the calls sets the stack. Center {0, 0} is screen point {640, 360}, and {300, 0} is {940,
    // 360}.
    engine::GameObject* Layer(const char* name, engine::Vector2 center) {
        auto* img = AddImage(name, canvasGo, center, {100, 100});
        img->gameObject()->AddComponent<Catcher>()->log = &got;
        return img->gameObject();
    }
    void SetUp() override {
        ClientUiTest::SetUp();
        // Presses left by an earlier test would be released in this one, and an old callback may
        // refer to locals that are gone.
        ui::PassUIEvent::Instance()->pointerDownBtnList.clear();
        ui::PassUIEvent::Instance()->onFirstExecute = nullptr;
    }
    // Builds an event as an input module would: the frontmost hit becomes the current raycast, and
    // a miss leaves that field at its default.
    engine::PointerEventData At(engine::Vector2 p) {
        engine::PointerEventData e(es);
        e.position = p;
        std::vector<engine::RaycastResult> r;
        es->RaycastAll(e, r);
        if (!r.empty()) e.pointerCurrentRaycast = r.front();
        return e;
    }
};

TEST_F(PassTest, PressesPassedDownAreReleasedByAPointerUpElsewhere) {
    Layer("Bottom", {0, 0});
    Layer("Middle", {0, 0});
    Layer("Other", {300, 0});
    Layer("OtherTop", {300, 0});
    Layer("Top", {0, 0});
    auto* pass = ui::PassUIEvent::Instance();
    std::vector<int> first;
    pass->onFirstExecute = [&](int type) { first.push_back(type); };
    auto down = At({640, 360});
    // Top is the front hit, so the press goes to Middle, the next one down, and does not go on to
    // Bottom.
    EXPECT_TRUE(pass->PassPointerDownEvent(&down));
    EXPECT_EQ(got, (std::vector<std::string>{"Middle:down"}));
    auto up = At({940, 360});  // over Other, which was never pressed
    // True because Other lies under OtherTop, although the release itself goes to Middle, the
    // remembered object.
    EXPECT_TRUE(pass->PassPointerUpEvent(&up));
    EXPECT_EQ(got, (std::vector<std::string>{"Middle:down", "Middle:up"}));
    EXPECT_TRUE(pass->pointerDownBtnList.empty());
    // The hook ran once over the press and the release together, with the value 2.
    EXPECT_EQ(first, (std::vector<int>{2}));
    // A click over an object that was never passed a press delivers nothing.
    auto click = At({640, 360});
    // The answer tells whether something lies underneath, not whether it was delivered to: the
    // press list is empty by now, yet the result is true.
    EXPECT_TRUE(pass->PassClickEvent(&click));
    EXPECT_EQ(got.size(), 2u);
    EXPECT_FALSE(pass->PassClickEvent(nullptr));
}

TEST_F(PassTest, NothingUnderneathReleasesAllAndAnswersFalseAndDeadObjectsDropOut) {
    auto* bottom = Layer("Bottom", {0, 0});
    Layer("Top", {0, 0});
    Layer("Alone", {300, 0});
    auto* pass = ui::PassUIEvent::Instance();
    auto down = At({640, 360});
    pass->PassPointerDownEvent(&down);
    ASSERT_EQ(pass->pointerDownBtnList.size(), 1u);
    auto up = At({940, 360});
    // Alone has nothing beneath it, hence false, but Bottom still gets its release.
    EXPECT_FALSE(pass->PassPointerUpEvent(&up));
    EXPECT_EQ(got, (std::vector<std::string>{"Bottom:down", "Bottom:up"}));
    // A remembered object destroyed before the release is not delivered to.
    pass->PassPointerDownEvent(&down);
    engine::DestroyImmediate(bottom);
    EXPECT_FALSE(pass->PassPointerUpEvent(&up));
    // Down, up and the second down; the second up has no living receiver.
    EXPECT_EQ(got.size(), 3u);
    EXPECT_TRUE(pass->pointerDownBtnList.empty());
}

TEST_F(ClientUiTest, UIPrefabGivesComponentsByIndex) {
    auto* go = Child("Screen", canvasGo, {}, {10, 10});
    auto* prefab = go->AddComponent<ui::UIPrefab>();
    auto* image = AddImage("Icon", go, {}, {5, 5});
    prefab->AddElement("icon", image);
    prefab->AddElement("empty", nullptr);
    EXPECT_EQ(prefab->GetComponentByIndex(0), image);
    EXPECT_EQ(prefab->GetComponentByIndex<engine::Image>(0), image);
    // The typed getter throws on a component of another type, while an empty element and an index
    // past the end both give null. A negative index throws.
    EXPECT_THROW(prefab->GetComponentByIndex<engine::Button>(0), std::bad_cast);
    EXPECT_EQ(prefab->GetComponentByIndex(1), nullptr);
    EXPECT_EQ(prefab->GetComponentByIndex(2), nullptr);
    EXPECT_THROW(prefab->GetComponentByIndex(-1), std::out_of_range);
    EXPECT_EQ(prefab->tableName, "self");
    EXPECT_EQ(prefab->m_UIElements[0].GetListOfComponet().size(),
              2u);  // its rectangle and the image
    // The invisible target draws nothing and is still hit.
    auto* trigger =
        Child("Hit", canvasGo, {}, {50, 50})->AddComponent<ui::GraphicRaycasterTrigger>();
    Frames(1);
    EXPECT_TRUE(trigger->mesh().vertices.empty());
    // The icon is at this point as well, but the target was created later and lies in front of it.
    EXPECT_EQ(Hit({640, 360}), trigger->gameObject());
}

}  // namespace
}  // namespace corva::testing
