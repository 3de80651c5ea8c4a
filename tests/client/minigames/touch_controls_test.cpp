// The joystick, the keyboard axes and the drag pad as the mini-game scripts hear them.

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "client/minigames/touch_controls.h"
#include "engine/input/input.h"
#include "minigames_fixture.h"

namespace corva::testing {
namespace {

using engine::PointerEventData;
using engine::Vector2;
using Report = std::pair<float, float>;

// Feeds scripted key axes and hand-built pointer events to three input components and checks the
// angle and magnitude, or the vector, that their callbacks receive. Callbacks append to a `heard`
// list, and the checks read its last entry or its length. The keyboard and the drag pad report
// once a frame, so their tests advance frames; the joystick reports from inside its drag events,
// so its tests call the trigger directly. References are wired before the first frame, in which
// the components set themselves up.
class TouchControlsTest : public MinigamesTest {};

// Right is 270 rather than 90 because the angle grows counter-clockwise: {1, 1} lies halfway
// between right (270) and a full turn back to up (360), hence 315. The zero vector has no
// direction and must give 0.
TEST(ScreenAngle, CounterClockwiseFromUp) {
    const std::pair<Vector2, float> cases[] = {
        {{0, 1}, 0},   {{-1, 0}, 90}, {{0, -1}, 180},  {{1, 0}, 270},
        {{1, 1}, 315}, {{-1, 1}, 45}, {{-1, -1}, 135}, {{0, 0}, 0},
    };
    for (auto [dir, angle] : cases)
        EXPECT_FLOAT_EQ(ScreenAngle(dir), angle) << dir.x << "," << dir.y;
}

TEST_F(TouchControlsTest, KeyboardAxesGiveEightAnglesAndKeepTheLastAtRest) {
    auto* kb = engine::GameObject::Create("keys")->AddComponent<KeyBoardControler>();
    std::vector<Report> heard;
    kb->onRockerEvent = [&](float a, float m) { heard.emplace_back(a, m); };
    // The axes are scripted first because they apply to the next frame. `heard.back()` needs a
    // report from every frame, at rest too, or the first call would read an empty list.
    auto frame = [&](float h, float v) {
        engine::InputFrame in;
        in.axes = {{"Horizontal", h}, {"Vertical", v}};
        engine::Input::ScriptNextFrame(in);
        Frames(1);
        return heard.back();
    };
    EXPECT_EQ(frame(0, 0), Report(0, 0)) << "before any key";
    EXPECT_EQ(frame(1, 0), Report(270, 1)) << "right";
    EXPECT_EQ(frame(-1, 1), Report(45, 1)) << "up and left";
    EXPECT_EQ(frame(0, -1), Report(180, 1)) << "down";
    // Both axes are zero, so no angle can be computed: 180 is kept from the press before and only
    // the magnitude drops.
    EXPECT_EQ(frame(0, 0), Report(180, 0)) << "released after down";
    EXPECT_EQ(frame(0, 0), Report(180, 0)) << "every frame";
    EXPECT_EQ(frame(0.5f, 0), Report(270, 0.5f)) << "the magnitude is the larger axis";
}

class JoystickTest : public TouchControlsTest {
  protected:
    void SetUp() override {
        TouchControlsTest::SetUp();
        engine::GameObject* bg = engine::GameObject::CreateUI("bg");
        bgRect = static_cast<engine::RectTransform*>(bg->transform());
        bgRect->SetSizeDelta({200, 200});
        engine::GameObject* knob = engine::GameObject::CreateUI("knob");
        knob->transform()->SetParent(bg->transform(), false);
        knob->transform()->SetLocalPosition({30, 30, 0});
        trigger = bg->AddComponent<engine::EventTrigger>();
        rocker = bg->AddComponent<RockerController>();
        rocker->bgRect = bgRect;
        rocker->roundDot = static_cast<engine::RectTransform*>(knob->transform());
        rocker->eventTargger = trigger;
        rocker->onRockerEvent = [this](float a, float p) { heard.emplace_back(a, p); };
        Frames(1);
    }
    // The press point sits away from the origin, so only the offset from it may count: {0, -50}
    // becomes {500, 450} on screen and must still read as straight down at 50 / 100 = 0.5.
    Report Drag(Vector2 offset) {
        PointerEventData e;
        e.pressPosition = {500, 500};
        e.position = e.pressPosition + offset;
        trigger->OnDrag(e);
        return heard.back();
    }
    Report Begin() {
        PointerEventData e;
        trigger->OnBeginDrag(e);
        return heard.back();
    }
    Report End() {
        PointerEventData e;
        trigger->OnEndDrag(e);
        return heard.back();
    }
    engine::RectTransform* bgRect = nullptr;
    engine::EventTrigger* trigger = nullptr;
    RockerController* rocker = nullptr;
    std::vector<Report> heard;
};

TEST_F(JoystickTest, DragsReportFromThePressPoint) {
    EXPECT_FLOAT_EQ(rocker->maxRound, 100);
    EXPECT_TRUE(rocker->roundDot->localPosition().Equals({0, 0, 0})) << "centred at start";
    EXPECT_EQ(Begin(), Report(0, 0));
    EXPECT_EQ(Drag({0, -50}), Report(180, 0.5f)) << "straight down";
    // 200 over a radius of 100 would be 2; the report is limited to 1 and the knob is held at
    // -100.
    EXPECT_EQ(Drag({-200, 0}), Report(90, 1)) << "twice the radius: on the rim";
    EXPECT_TRUE(rocker->roundDot->localPosition().Equals({-100, 0, 0}));
    EXPECT_EQ(End(), Report(90, 0)) << "the last angle, no deflection";
    EXPECT_TRUE(rocker->roundDot->localPosition().Equals({0, 0, 0}));
    EXPECT_EQ(Begin(), Report(90, 0)) << "the next drag begins at that angle";
    EXPECT_EQ(heard.size(), 5u) << "nothing between drag events";
}

TEST_F(JoystickTest, ANarrowBackgroundReportsNoDeflection) {
    bgRect->SetSizeDelta({0, 0});
    // With a radius of 0 the ratio 10 / 0 would not be finite, so the magnitude must come out as
    // exactly 0.
    rocker->maxRound = 0;
    const Report r = Drag({10, 0});
    EXPECT_EQ(r.second, 0.0f);
}

TEST_F(JoystickTest, DestroyClearsTheDragCallbacksAndTheTriggerOutlivesIt) {
    int drags = 0;
    rocker->onDragEvent = [&](PointerEventData*) { ++drags; };
    // Shows that the callback is wired while the joystick lives; otherwise an unchanged count
    // after the destruction would prove nothing.
    Drag({5, 5});
    EXPECT_EQ(drags, 1);
    engine::DestroyImmediate(rocker);
    PointerEventData e;
    trigger->OnDrag(e);  // its listeners must not reach the destroyed joystick
    EXPECT_EQ(drags, 1);
}

TEST_F(TouchControlsTest, DragPadClampsToItsRadiusAndReportsEveryFrame) {
    engine::GameObject* knob = engine::GameObject::CreateUI("knob");
    auto* rt = static_cast<engine::RectTransform*>(knob->transform());
    rt->SetAnchoredPosition({10, 10});
    auto* pad = engine::GameObject::Create("pad")->AddComponent<HandShankControl>();
    pad->handPoint = knob;
    std::vector<Vector2> heard;
    pad->RegHandCallback([&](Vector2 v) { heard.push_back(v); });
    Frames(1);
    auto* trigger = knob->GetComponent<engine::EventTrigger>();
    ASSERT_NE(trigger, nullptr) << "added when missing";
    EXPECT_EQ(trigger->triggers.size(), 3u);
    EXPECT_TRUE(heard.back() == Vector2(0, 0));
    PointerEventData e;
    // The knob starts at x = 10 and ends at 130, so only 120 of the 240 is applied; that full
    // travel reads as 1 in the next frame's vector.
    e.delta = {240, 0};
    trigger->OnBeginDrag(e);
    trigger->OnDrag(e);
    EXPECT_TRUE(rt->anchoredPosition() == Vector2(130, 10));
    Frames(1);
    EXPECT_TRUE(heard.back() == Vector2(1, 0));
    trigger->OnEndDrag(e);
    Frames(2);
    EXPECT_TRUE(heard.back() == Vector2(0, 0));
    // Frames run: 1 + 1 + 2 = 4. The drag events themselves add no report.
    EXPECT_EQ(heard.size(), 4u) << "once a frame";
}

}  // namespace
}  // namespace corva::testing
