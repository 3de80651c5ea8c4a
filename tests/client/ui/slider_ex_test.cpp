// The slider with a second fill: the nine-slice fill's direction and amount, the plain filled
// image winning, equal bounds, whole numbers rounded half to even, silent sets, drags along
// reversed directions and layout flips.
#include "client/ui/slider_ex.h"
#include "client/ui/ui_client_fixture.h"
#include "engine/ui/rect_transform_utility.h"

namespace corva::testing {
namespace {

using engine::Vector2;
using FD = engine::NineSliceFillImage::FillDirection;
using Dir = ui::SliderEx::Direction;

// Builds a slider over a 200 x 20 bar and logs the values it announces, so that value, fill and
// events can be compared. Make has to come first in a test. Its flags choose the images put on the
// fill, and with neither of them the slider shows its value by moving the fill's anchors.
struct SliderExTest : ClientUiTest {
    ui::SliderEx* slider = nullptr;
    engine::GameObject* fill = nullptr;
    std::vector<float> events;
    // A 200 x 20 bar in the middle of the screen: Slider / Fill Area / Fill.
    void Make(bool plainFilled, bool nineSlice) {
        auto* go = Child("Slider", canvasGo, {}, {200, 20});
        auto* area = Child("Fill Area", go, {}, {200, 20});
        Rt(area)->SetAnchorMin({0, 0});
        Rt(area)->SetAnchorMax({1, 1});
        Rt(area)->SetSizeDelta({0, 0});
        fill = Child("Fill", area, {}, {0, 0});
        // The images are added before SetFillRect, so they are already on the fill when the slider
        // receives it.
        if (plainFilled) fill->AddComponent<engine::Image>()->SetType(engine::ImageType::Filled);
        if (nineSlice) fill->AddComponent<engine::NineSliceFillImage>();
        slider = go->AddComponent<ui::SliderEx>();
        slider->SetFillRect(Rt(fill));
        slider->onValueChanged.AddListener([this](float v) { events.push_back(v); });
    }
    engine::NineSliceFillImage* nine() { return fill->GetComponent<engine::NineSliceFillImage>(); }
};

TEST_F(SliderExTest, ANineSliceFillFollowsTheDirectionAndKeepsFullAnchors) {
    Make(false, true);
    struct Row {
        Dir dir;
        FD fillDir;
    };
    for (const Row& r : std::vector<Row>{{Dir::LeftToRight, FD::Right},
                                         {Dir::RightToLeft, FD::Left},
                                         {Dir::BottomToTop, FD::Up},
                                         {Dir::TopToBottom, FD::Down}}) {
        slider->SetDirectionValue(r.dir);
        // From the second row on the value is already 0.25, so the fill must be right after a turn
        // even though the set changes nothing.
        slider->SetValue(0.25f);
        EXPECT_EQ(nine()->fillDirection(), r.fillDir);
        EXPECT_FLOAT_EQ(nine()->fillAmount(), 0.25f);
        // The image cuts its own mesh, so the rect stays stretched over the whole area. Moving the
        // anchors as well would shrink the fill twice.
        EXPECT_EQ(Rt(fill)->anchorMin(), (Vector2{0, 0}));
        EXPECT_EQ(Rt(fill)->anchorMax(), (Vector2{1, 1}));
    }
    // The fill's mesh covers the first quarter from the right.
    slider->SetDirectionValue(Dir::RightToLeft);
    nine()->Rebuild();
    // The start values lie far outside the bar, so a mesh without vertices fails both checks
    // below.
    float minX = 1e9f, maxX = -1e9f;
    for (const auto& v : nine()->mesh().vertices)
        minX = std::min(minX, v.position.x), maxX = std::max(maxX, v.position.x);
    // The fill is 200 wide and runs from -100 to 100 about its centre. A quarter is 50, so from
    // the right it covers 50 to 100.
    EXPECT_FLOAT_EQ(minX, 50.0f);
    EXPECT_FLOAT_EQ(maxX, 100.0f);
}

TEST_F(SliderExTest, APlainFilledImageWinsAndTheNineSliceOnlyTurns) {
    Make(true, true);
    slider->SetDirectionValue(Dir::TopToBottom);
    slider->SetValue(0.6f);
    EXPECT_FLOAT_EQ(fill->GetComponent<engine::Image>()->fillAmount(), 0.6f);
    // The nine-slice amount stays full while the plain image carries the 0.6, so the value is not
    // applied twice.
    EXPECT_FLOAT_EQ(nine()->fillAmount(), 1.0f);
    EXPECT_EQ(nine()->fillDirection(), FD::Down);
}

TEST_F(SliderExTest, WithoutASecondFillTheAnchorsMove) {
    Make(false, false);
    slider->SetDirectionValue(Dir::RightToLeft);
    slider->SetValue(0.25f);
    // Reversed, the fill grows from the right edge, so its lower anchor is 1 - 0.25 = 0.75 and the
    // upper one stays at 1.
    EXPECT_EQ(Rt(fill)->anchorMin(), (Vector2{0.75f, 0}));
    EXPECT_EQ(Rt(fill)->anchorMax(), (Vector2{1, 1}));
}

TEST_F(SliderExTest, EqualBoundsGiveAnEmptyFillAndNoNaN) {
    Make(false, true);
    slider->SetMaxValue(0);
    // With both bounds at 0 a plain division would be 0 / 0. NaN equals nothing, not even itself,
    // so these equality checks would catch it.
    EXPECT_EQ(slider->normalizedValue(), 0.0f);
    EXPECT_EQ(nine()->fillAmount(), 0.0f);
    slider->SetNormalizedValue(0.5f);
    EXPECT_EQ(slider->value(), 0.0f);
    slider->SetValue(std::nanf(""));
    EXPECT_EQ(slider->value(), 0.0f);
}

TEST_F(SliderExTest, WholeNumbersRoundHalfToEvenAndSilentSetsRaiseNothing) {
    Make(false, true);
    slider->SetMinValue(-5);
    slider->SetMaxValue(5);
    slider->SetWholeNumbers(true);
    // Drops whatever the changes of bounds and rounding raised, leaving just the events of the
    // sets below.
    events.clear();
    struct Row {
        float in, out;
    };
    // Halves go to the even neighbour, so 2.5 falls to 2 while 3.5 rises to 4. The 7 is clamped to
    // the upper bound.
    for (const Row& r : std::vector<Row>{{2.5f, 2}, {3.5f, 4}, {-2.5f, -2}, {7, 5}}) {
        slider->SetValue(r.in);
        EXPECT_EQ(slider->value(), r.out) << r.in;
    }
    EXPECT_EQ(events, (std::vector<float>{2, 4, -2, 5}));
    slider->SetValue(5);  // the same value: nothing
    slider->SetValueWithoutNotify(0);
    EXPECT_EQ(events.size(), 4u);
    // The silent set still redraws the fill: 0 lies halfway between -5 and 5.
    EXPECT_FLOAT_EQ(nine()->fillAmount(), 0.5f);
}

TEST_F(SliderExTest, DragsFollowThePointerAlongReversedDirections) {
    Make(false, true);
    slider->SetDirectionValue(Dir::RightToLeft);
    engine::PointerEventData e(es);
    e.button = engine::PointerEventData::InputButton::Left;
    e.position = {640 - 100 + 50, 360};  // a quarter from the bar's left end
    slider->OnPointerDown(e);
    // The bar spans 540 to 740 on screen, so 590 is 50 / 200 = 0.25 from the left, which reads as
    // 1 - 0.25 from the right.
    EXPECT_FLOAT_EQ(slider->value(), 0.75f);
    e.position = {640 + 100, 360};
    slider->OnDrag(e);
    EXPECT_FLOAT_EQ(slider->value(), 0.0f);
    // A container of no length: the value stays.
    Rt(fill->transform()->parent()->gameObject())->SetSizeDelta({-200, 0});
    // The area is stretched over the 200 wide slider, so a size delta of -200 leaves it no width
    // to divide by. On the full bar this pointer would give 0.5, so an unchanged 0 shows the drag
    // was ignored.
    e.position = {640, 360};
    slider->OnDrag(e);
    EXPECT_FLOAT_EQ(slider->value(), 0.0f);
}

TEST_F(SliderExTest, SetDirectionFlipsTheLayoutWhenAsked) {
    Make(false, true);
    auto* rt = Rt(slider->gameObject());
    rt->SetPivot({0.2f, 0.5f});
    slider->SetDirection(Dir::RightToLeft, true);  // mirrored on x
    // Mirroring turns the pivot into 1 - 0.2.
    EXPECT_FLOAT_EQ(rt->pivot().x, 0.8f);
    slider->SetDirection(Dir::BottomToTop, true);  // axes swap and the mirror undoes
    EXPECT_EQ(rt->sizeDelta(), (Vector2{20, 200}));
    slider->SetDirection(Dir::TopToBottom, false);
    EXPECT_EQ(rt->sizeDelta(), (Vector2{20, 200}));
    EXPECT_EQ(slider->direction(), Dir::TopToBottom);
}

}  // namespace
}  // namespace corva::testing
