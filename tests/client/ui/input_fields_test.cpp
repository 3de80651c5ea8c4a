// Input fields and the dropdown: banned words masked while typing and at the end of editing,
// the change-event loop ending, focus callbacks, the delayed tap of the scroll-view field,
// item callbacks per build of the list, and the field scaler.
#include "client/ui/input_fields.h"

#include <chrono>
#include <thread>

#include "client/ui/illegal_words.h"
#include "client/ui/ui_client_fixture.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text.h"
#include "engine/ui/utf16.h"

namespace corva::testing {
namespace {

using engine::TouchPhase;
using engine::Vector2;

struct InputFieldsTest : ClientUiTest {
    // An ASSERT that fails in here returns from this helper alone; the calling test goes on,
    // without the words.
    void LoadWords() {
        ASSERT_TRUE(
            ui::IllegalWords::Load(std::string(CORVA_FIXTURES) + "/ui/banned_words/words_lf.txt"));
        // Load returns before the list is ready, so this waits in 1 ms steps, up to 5000 of them,
        // and the assertion after the loop catches a timeout.
        for (int i = 0;
             i < 5000 && ui::IllegalWords::loadState() != ui::IllegalWords::LoadState::Ready; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(ui::IllegalWords::loadState(), ui::IllegalWords::LoadState::Ready);
        Frames(1);
    }
    // A field in the middle of the screen that takes touches.
    ui::InputFieldEx* Field() {
        auto* go = Child("Name", canvasGo, {}, {200, 40});
        // The image is what a tap hits. The label over it is taken out of raycasts below, so that
        // the touch lands on the field's own object.
        go->AddComponent<engine::Image>();
        auto* label = Child("Text", go, {}, {200, 40})->AddComponent<engine::MeshText>();
        label->SetRaycastTarget(false);
        auto* f = go->AddComponent<ui::InputFieldEx>();
        f->textComponent = engine::Ref<engine::MeshText>(label);
        return f;
    }
};

TEST_F(InputFieldsTest, SettingATextMasksItAndTheChangeLoopEnds) {
    LoadWords();
    auto* f = Field();
    int changes = 0;
    std::string last;
    // The listener captures locals by reference, which is fine as long as the field is not changed
    // after the test body ends.
    f->onValueChanged.AddListener([&](const std::string& t) {
        ++changes;
        last = t;
    });
    // SetText does not wait for a word to end as typing does: "bad" is the last word here and is
    // masked at once.
    f->SetText("you are bad");
    EXPECT_EQ(f->text(), "you are ***");
    EXPECT_EQ(f->textComponent->text(), "you are ***");
    // The set, then the masked set from inside it; the second pass changes nothing.
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(last, "you are ***");
    changes = 0;
    // With nothing to mask there is no second set from inside the first, hence one event instead
    // of two.
    f->SetText("you are good");
    EXPECT_EQ(f->text(), "you are good");
    EXPECT_EQ(changes, 1);
}

TEST_F(InputFieldsTest, TypingKeepsAPrefixUntilTheWordEndsAndMasksCjkAtOnce) {
    LoadWords();
    auto* f = Field();
    f->ActivateInputField();
    // On the way to "badge" the text passes through "bad", a banned word. It must stay, because
    // the word at the caret may still grow into a harmless one.
    f->TypeText(u"badge");
    EXPECT_EQ(f->text(), "badge");
    f->SetText("");
    f->TypeText(u"bad");
    EXPECT_EQ(f->text(), "bad");
    // The space ends the word, so "bad" turns into three stars. The caret stays behind the space,
    // at 3 + 1 = 4.
    f->TypeText(u" ");
    EXPECT_EQ(f->text(), "*** ");
    EXPECT_EQ(f->caretPosition(), 4);
    // These characters have no space to wait for, so the two of them are masked as soon as they
    // are typed and the caret moves from 4 to 6.
    f->TypeText(u"傻瓜");
    EXPECT_EQ(f->text(), "*** **");
    EXPECT_EQ(f->caretPosition(), 6);
    // An emoji word masks both units of each emoji (a keyboard gives whole characters).
    f->SetText(f->text() + "\U0001F600\U0001F600");
    EXPECT_EQ(f->text(), "*** ******");
}

TEST_F(InputFieldsTest, TheEndOfEditingMasksAWordLeftAtTheEnd) {
    LoadWords();
    struct Row {
        const char* name;
        bool submit;  // the keyboard's return key, else a loss of focus
    };
    // Both ways of leaving the field must give the same result. A new field is made for each row,
    // so the second one does not start with the text or focus of the first.
    for (const Row& row : {Row{"submit", true}, Row{"deselect", false}}) {
        auto* f = Field();
        // Selecting the object is enough to focus this field; no tap or delay is involved.
        es->SetSelectedGameObject(f->gameObject());
        ASSERT_TRUE(f->isFocused()) << row.name;
        // "fool" has no character after it, so typing leaves it alone as a possible prefix. Ending
        // the edit is what settles it as a whole word.
        f->TypeText(u"a fool");
        EXPECT_EQ(f->text(), "a fool") << row.name;
        if (row.submit)
            f->TypeCharacter(u'\n');
        else
            es->SetSelectedGameObject(nullptr);
        EXPECT_FALSE(f->isFocused()) << row.name;
        EXPECT_EQ(f->text(), "a ****") << row.name;
        // Removed at once, not at the end of the frame, so the next row's field is alone in the
        // same spot under the canvas.
        engine::DestroyImmediate(f->gameObject());
    }
}

TEST_F(InputFieldsTest, FocusCallbacksFollowTapsOnAndOffTheField) {
    auto* f = Field();
    int activated = 0, invalid = 0;
    f->SetActivateInputFieldCallBack([&] { ++activated; });
    f->SetInvalidInputFieldCallBack([&] { ++invalid; });
    // The screen centre, where Field() puts its 200 x 40 node.
    Tap({640, 360});
    EXPECT_TRUE(f->isFocused());
    EXPECT_EQ(activated, 1);
    EXPECT_EQ(invalid, 0);
    Tap({100, 100});  // nothing there: the selection is cleared
    EXPECT_FALSE(f->isFocused());
    EXPECT_EQ(activated, 1);
    EXPECT_EQ(invalid, 1);
    // A callback replaced by none is not called.
    f->SetActivateInputFieldCallBack(nullptr);
    // The field is tapped again, but the count stays at 1 because the callback was replaced by
    // null. The field has to check for that before calling.
    Tap({640, 360});
    EXPECT_EQ(activated, 1);
}

// A vertical list 300 x 300 in the middle of the screen with 1000-high content; the field
// sits in the content at the screen centre.
struct SuperInputFieldTest : InputFieldsTest {
    // Call it once per test. Outside a scroll view the scroll member stays null, and the field is
    // then a direct child of the canvas.
    void MakeField(bool inScrollView) {
        engine::GameObject* parent = canvasGo;
        if (inScrollView) {
            auto* viewGo = Child("List", canvasGo, {}, {300, 300});
            auto* content = Child("Content", viewGo, {}, {300, 1000});
            // The scroll view is complete before the field is added below it, so the field can
            // find it among its parents and hand drags on to it.
            scroll = viewGo->AddComponent<engine::ScrollRect>();
            scroll->content = engine::Ref<engine::RectTransform>(Rt(content));
            scroll->viewport = engine::Ref<engine::RectTransform>(Rt(viewGo));
            scroll->horizontal = false;
            // With no limits and no inertia the content follows the finger exactly and stops on
            // release, so the swipe test can expect an exact distance.
            scroll->movementType = engine::ScrollRect::MovementType::Unrestricted;
            scroll->inertia = false;
            parent = content;
        }
        auto* go = Child("Search", parent, {}, {200, 100});
        go->AddComponent<engine::Image>();
        auto* label = Child("Text", go, {}, {200, 40})->AddComponent<engine::Text>();
        label->SetRaycastTarget(false);
        field = go->AddComponent<ui::SuperInputField>();
        field->textComponent = engine::Ref<engine::Text>(label);
        // The counters belong to the fixture and start at zero for each test, as the framework
        // builds a new fixture object every time.
        field->onFocusDone().AddListener([this] { ++focusDone; });
        field->onTabDone().AddListener([this] { ++tabDone; });
    }
    bool Selected() const { return es->currentSelectedGameObject() == field->gameObject(); }

    engine::ScrollRect* scroll = nullptr;
    ui::SuperInputField* field = nullptr;
    int focusDone = 0;
    int tabDone = 0;
};

// The press starts a timer of about 0.1 s, and focus comes when it runs out, not on release. At
// 0.04 s and 0.08 s nothing has happened; three more frames reach 0.14 s.
TEST_F(SuperInputFieldTest, ATapFocusesTheFieldOnlyAfterTheDelay) {
    MakeField(true);
    EXPECT_EQ(field->scrollRect.get(), scroll);
    Tap({640, 360});  // down and up within 0.04 s
    EXPECT_FALSE(Selected());
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(focusDone, 0);
    Frames(2, 0.02f);  // 0.08 s after the press
    EXPECT_FALSE(field->isFocused());
    Frames(3, 0.02f);  // past 0.1 s
    EXPECT_TRUE(Selected());
    EXPECT_TRUE(field->isFocused());
    EXPECT_EQ(focusDone, 1);
}

// A press that turns into a drag before the delay is over must not focus the field. The drag goes
// to the list, and the delayed step then resets the field for the next press.
TEST_F(SuperInputFieldTest, ASwipeScrollsTheListAndTheDelayedStepDropsThePress) {
    MakeField(true);
    const float startY = scroll->content->anchoredPosition().y;
    Touches({T(0, {640, 360}, TouchPhase::Began)});
    Touches({T(0, {640, 390}, TouchPhase::Moved)});  // the drag begins here
    Touches({T(0, {640, 430}, TouchPhase::Moved)});
    EXPECT_TRUE(field->isOnDrag);
    Touches({T(0, {640, 450}, TouchPhase::Moved)});
    // The field moved with the content, so the release lands on it: still no tap.
    Touches({T(0, {640, 450}, TouchPhase::Ended)});
    const float moved = scroll->content->anchoredPosition().y - startY;
    // The distance counts from where the drag began: 450 - 390 = 60. The first 30 units, from 360
    // to 390, only start the drag.
    EXPECT_FLOAT_EQ(moved, 60);
    Frames(5, 0.02f);
    EXPECT_FALSE(field->isOnDrag) << "the delayed step clears the drag";
    EXPECT_FALSE(Selected());
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(focusDone, 0);
    // The next tap is a tap again.
    Tap({640, 360 + moved});
    Frames(5, 0.02f);
    EXPECT_TRUE(field->isFocused());
    EXPECT_EQ(focusDone, 1);
}

TEST_F(SuperInputFieldTest, OutsideAScrollViewATapStillFocusesAndDragsGoNowhere) {
    MakeField(false);
    EXPECT_FALSE(field->scrollRect);
    Tap({640, 360});
    Frames(5, 0.02f);
    EXPECT_TRUE(field->isFocused());
    engine::PointerEventData e(es);
    e.position = {640, 380};
    // The handlers are called directly with no scroll view to pass the drag to, so they must cope
    // with an empty scrollRect. No frame runs afterwards, so isOnDrag is still set when checked.
    field->OnBeginDrag(e);
    field->OnDrag(e);
    field->OnEndDrag(e);
    EXPECT_TRUE(field->isOnDrag);
    EXPECT_FALSE(Selected()) << "a drag takes the focus away";
    EXPECT_FALSE(field->isFocused());
}

TEST_F(SuperInputFieldTest, TheKeyboardsDoneKeyRaisesTabDoneWhileTheFieldIsFocused) {
    MakeField(false);
    Frames(1);
    EXPECT_EQ(tabDone, 0);
    // Selecting the object skips the tap delay: the field is focused and focusDone raised before
    // the next frame.
    es->SetSelectedGameObject(field->gameObject());
    ASSERT_TRUE(field->isFocused());
    EXPECT_EQ(focusDone, 1);
    Frames(1);
    EXPECT_EQ(tabDone, 0);
    // The keyboard is read after the field has gained focus. The field polls its status every
    // frame and does not remember having raised the event, so two frames give two events.
    field->touchScreenKeyboard()->status = engine::TouchScreenKeyboard::Status::Done;
    Frames(2);
    EXPECT_EQ(tabDone, 2);  // every frame while it says done
    // Once the field is no longer focused, further frames leave the count at 2.
    field->DeactivateInputField();
    Frames(2);
    EXPECT_EQ(tabDone, 2);
}

// A dropdown whose template holds one item (a toggle with a label).
struct DropdownExTest : InputFieldsTest {
    // The label and toggle are set up while the template is still active. It is hidden before the
    // dropdown is added, and opening the list then builds one item for each of the three options.
    ui::DropdownEx* MakeDropdown() {
        auto* go = Child("Choice", canvasGo, {}, {200, 40});
        go->AddComponent<engine::Image>();
        auto* tmpl = Child("Template", go, {0, -100}, {200, 150});
        auto* item = Child("Item", tmpl, {}, {200, 30});
        item->AddComponent<engine::Toggle>();
        auto* label = Child("Label", item, {}, {200, 30})->AddComponent<engine::MeshText>();
        tmpl->SetActive(false);
        auto* d = go->AddComponent<ui::DropdownEx>();
        d->m_Template = engine::Ref<engine::RectTransform>(Rt(tmpl));
        d->itemText = engine::Ref<engine::MeshText>(label);
        d->AddOptions({"north", "east", "south"});
        return d;
    }
};

TEST_F(DropdownExTest, ItemsAreReportedFromZeroEachTimeTheListIsBuilt) {
    auto* d = MakeDropdown();
    int clicks = 0;
    std::vector<std::pair<int, std::string>> seen;
    // Counts clicks on the dropdown whether they open or close it, so two rounds of the loop give
    // four.
    d->onClickCallback = [&] { ++clicks; };
    d->onCreateItemCallback = [&](int index, engine::GameObject* item) {
        seen.emplace_back(index, item->name());
    };
    for (int open = 0; open < 2; ++open) {
        // Cleared for each opening, so the second round has to report 0, 1, 2 afresh and cannot
        // pass on the first round's entries.
        seen.clear();
        engine::PointerEventData e(es);
        d->OnPointerClick(e);  // opens
        ASSERT_TRUE(d->IsExpanded());
        ASSERT_EQ(seen.size(), 3u) << "open " << open;
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(seen[static_cast<size_t>(i)].first, i);
            // Reported as built: the item is the list's i-th, named after its option later.
            EXPECT_EQ(d->items()[static_cast<size_t>(i)]->gameObject()->name(),
                      "Item " + std::to_string(i) + ": " + d->options[static_cast<size_t>(i)].text);
        }
        // The index has moved past the last item, 2. Nothing here sets it back, so the next build
        // must do that itself or it would report from 3.
        EXPECT_EQ(d->index, 3);
        d->OnPointerClick(e);  // closes
        EXPECT_FALSE(d->IsExpanded());
    }
    EXPECT_EQ(clicks, 4);
    // Without a callback the list still builds, and the count still starts over.
    d->onCreateItemCallback = nullptr;
    Tap({640, 360});
    EXPECT_TRUE(d->IsExpanded());
    // The index advances only when an item is reported. With no callback it stays at the 0 the
    // build began with, not at the 3 left by the previous opening.
    EXPECT_EQ(d->index, 0);
    EXPECT_EQ(clicks, 5);
}

// A legacy field with its text inset 10 left and 6 right, and a scaler beside it.
struct InputFieldScalerTest : InputFieldsTest {
    ui::InputFieldScaler* MakeScaler(bool fixedWidth, bool keepInitWidthSize) {
        auto* go = Child("Chat", canvasGo, {}, {120, 40});
        // Kept inactive until the text, the references and both flags are set, so the scaler
        // starts from a complete field and takes 120 x 40 as its original size.
        go->SetActive(false);
        auto* textGo = Child("Text", go, {}, {104, 40});
        Rt(textGo)->SetAnchorMin({0, 0});
        Rt(textGo)->SetAnchorMax({1, 1});
        // The text stretches with the field, less 10 on the left and 6 on the right. At 120 wide
        // that leaves 104, and the tests add the same 16 back to a measured text width.
        Rt(textGo)->SetOffsetMin({10, 0});
        Rt(textGo)->SetOffsetMax({-6, 0});
        text = textGo->AddComponent<engine::Text>();
        text->fontSize = 14;
        field = go->AddComponent<engine::InputField>();
        field->textComponent = engine::Ref<engine::Text>(text);
        auto* s = go->AddComponent<ui::InputFieldScaler>();
        s->fixedWidth = fixedWidth;
        s->keepInitWidthSize = keepInitWidthSize;
        go->SetActive(true);
        return s;
    }
    Vector2 Size() const { return Rt(field->gameObject())->rect().size(); }
    // Gives the expected sizes from the text's own generation settings, so the tests do not depend
    // on the metrics of a font. The width matters for the height, where it decides the wrapping.
    float Measure(const std::string& t, float width, bool height) {
        engine::TextGenerator g;
        const auto settings = text->GetGenerationSettings({width, 0});
        return height ? g.GetPreferredHeight(engine::Utf8ToUtf16(t), settings)
                      : g.GetPreferredWidth(engine::Utf8ToUtf16(t), settings);
    }

    engine::Text* text = nullptr;
    engine::InputField* field = nullptr;
};

TEST_F(InputFieldScalerTest, OnOneLineTheWidthGrowsWithTheTextButNotBelowTheTemplate) {
    auto* s = MakeScaler(false, true);
    // The fixture never sets the line type; the scaler chooses it from fixedWidth.
    EXPECT_EQ(field->lineType, engine::InputFieldBase::LineType::SingleLine);
    EXPECT_EQ(s->originalSize, Vector2(120, 40));
    const float oneLine = Measure("", 0, true);
    // An empty text must still have a line height, or adding it to the expected heights below
    // would prove nothing.
    ASSERT_GT(oneLine, 0);
    field->SetText("hi");
    EXPECT_FLOAT_EQ(Size().x, 120) << "a short text keeps the template width";
    const std::string longText = "a much longer line of chat text";
    field->SetText(longText);
    EXPECT_FLOAT_EQ(Size().x, Measure(longText, 0, false) + 16);  // plus the insets
    EXPECT_GT(Size().x, 120);
    // Measured at the widened text's width, with the starting line kept as a margin.
    EXPECT_FLOAT_EQ(Size().y, Measure(longText, Size().x - 16, true) + oneLine);
    // The width also goes back down: it is worked out from the current text, not kept at the
    // widest so far.
    field->SetText("hi");
    EXPECT_FLOAT_EQ(Size().x, 120);
    EXPECT_EQ(s->layoutPriority(), 1);
    // In the layout system a negative value means that the element gives no value for this
    // property.
    EXPECT_EQ(s->minWidth(), -1);
    EXPECT_EQ(s->flexibleHeight(), -1);
}

TEST_F(InputFieldScalerTest, WithoutKeepingTheTemplateWidthAShortTextShrinksTheField) {
    MakeScaler(false, false);
    field->SetText("hi");
    // With no minimum, the field is as wide as the text plus the 16 of insets.
    EXPECT_FLOAT_EQ(Size().x, Measure("hi", 0, false) + 16);
    EXPECT_LT(Size().x, 120);
}

TEST_F(InputFieldScalerTest, AtAFixedWidthTheHeightGrowsByLinesButNotBelowTheTemplate) {
    MakeScaler(true, true);
    EXPECT_EQ(field->lineType, engine::InputFieldBase::LineType::MultiLineNewline);
    field->SetText("hi");
    EXPECT_EQ(Size(), Vector2(120, 40));
    const float oneLine = Measure("", 0, true);
    const std::string many = "a long chat message that wraps over several lines of the box";
    field->SetText(many);
    EXPECT_FLOAT_EQ(Size().x, 120);
    // Measured at 104, the 120 of the field less the insets, since that is the width at which the
    // text wraps.
    const float h = Measure(many, 104, true);
    EXPECT_GT(h, 2 * oneLine) << "the text wraps";
    EXPECT_FLOAT_EQ(Size().y, h + oneLine);
    // An empty text brings the height back to the template's 40, the lower limit in this mode.
    field->SetText("");
    EXPECT_FLOAT_EQ(Size().y, 40);
}

}  // namespace
}  // namespace corva::testing
