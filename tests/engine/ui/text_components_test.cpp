// The labels as components: the legacy Text draws its generator's quads in units, the mesh
// text keeps its text info and answers link and character queries at screen points; the
// input fields and the dropdown base. Synthetic metrics (ASCII 0.5 x size wide).
#include "engine/ui/dropdown.h"
#include "engine/ui/input_field.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_fixture.h"

namespace corva::testing {
namespace {

using engine::Vector3;

class TextComponentsTest : public UiTest {};

TEST_F(TextComponentsTest, LegacyTextDrawsInUnitsOfTheCanvasScale) {
    canvas->scaleFactor = 2;
    auto* go = Child("Label", canvasGo, {0, 0}, {200, 100});
    auto* t = go->AddComponent<engine::Text>();
    t->fontSize = 20;
    t->SetText("ab");
    t->Rebuild();
    // Generated at 40 pixels, drawn back at 20 units: "a" from -100 to -90.
    const auto& v = t->mesh().vertices;
    ASSERT_EQ(v.size(), 8u);
    EXPECT_EQ(v[0].position, (Vector3{-100, 50, 0}));
    EXPECT_EQ(v[1].position, (Vector3{-90, 50, 0}));
    EXPECT_FLOAT_EQ(t->pixelsPerUnit(), 2);
    EXPECT_FLOAT_EQ(t->preferredWidth(), 20);
    // No font, no mesh.
    t->font = "";
    t->SetVerticesDirty();
    t->Rebuild();
    EXPECT_TRUE(t->mesh().vertices.empty());
}

TEST_F(TextComponentsTest, MeshTextInfoAndScreenQueries) {
    auto* go = Child("Mesh", canvasGo, {0, 0}, {400, 100});
    auto* t = go->AddComponent<engine::MeshText>();
    t->fontSize = 20;
    t->SetText("go <link=\"buy\">now</link>!");
    auto& info = t->textInfo();
    ASSERT_EQ(info.characterCount, 7);
    ASSERT_EQ(info.linkCount(), 1);
    EXPECT_EQ(info.linkInfo[0].GetLinkID(), "buy");
    // Local x -200 is screen 640 - 200; "now" spans local -170..-140, 30..50.
    using MTU = engine::MeshTextUtilities;
    EXPECT_EQ(MTU::FindIntersectingLink(*t, {640 - 165, 360 + 40, 0}, nullptr), 0);
    EXPECT_EQ(MTU::FindIntersectingLink(*t, {640 - 195, 360 + 40, 0}, nullptr), -1);
    EXPECT_EQ(MTU::FindNearestCharacter(*t, {640 - 135, 360 + 40, 0}, nullptr, true), 6);
    // The drawn mesh is the text info's: four vertices per visible character.
    t->ForceMeshUpdate();
    EXPECT_EQ(t->mesh().vertices.size(), 6u * 4);
    // An edited vertex shows after UpdateVertexData, without a new layout.
    info.meshInfo[0].vertices[0] = {1, 2, 3};
    t->UpdateVertexData();
    EXPECT_EQ(t->mesh().vertices[0].position, (Vector3{1, 2, 3}));
    t->ClearMesh();
    EXPECT_TRUE(t->mesh().vertices.empty());
    // A changed setting lays out again.
    t->fontSize = 40;
    EXPECT_EQ(t->textInfo().characterInfo[1].bottomLeft.x, -180);
}

class InputFieldTest : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        auto* go = Child("Field", canvasGo, {0, 0}, {300, 40});
        field = go->AddComponent<engine::MeshTextInputField>();
        field->textComponent =
            Child("Text", go, {0, 0}, {300, 40})->AddComponent<engine::MeshText>();
    }
    engine::MeshTextInputField* field = nullptr;
};

TEST_F(InputFieldTest, TheTextSetterReturnsEarlyAndIsReentrant) {
    std::vector<std::string> changes;
    field->onValueChanged.AddListener([&](const std::string& v) {
        changes.push_back(v);
        // A listener that rewrites the text runs the setter again; the rewrite settles.
        std::string masked = v;
        for (auto& c : masked)
            if (c == 'x') c = '*';
        field->SetText(masked);
    });
    field->SetText("axb");
    EXPECT_EQ(field->text(), "a*b");
    EXPECT_EQ(changes, (std::vector<std::string>{"axb", "a*b"}));
    EXPECT_EQ(field->textComponent->text(), "a*b");
    field->SetText("a*b");  // unchanged: nothing raised
    EXPECT_EQ(changes.size(), 2u);
}

TEST_F(InputFieldTest, TypingGoesThroughTheValidatorLimitAndLineType) {
    field->ActivateInputField();
    ASSERT_TRUE(field->isFocused());
    field->onValidateInput = [](const std::u16string&, int, char16_t c) {
        return c == u'#' ? char16_t{0} : c;
    };
    field->TypeText(u"a#b");
    EXPECT_EQ(field->text(), "ab");
    field->characterLimit = 3;
    field->TypeText(u"cd");
    EXPECT_EQ(field->text(), "abc");
    // A line end submits a single-line field and ends the edit.
    std::vector<std::string> submitted, ended;
    field->onSubmit.AddListener([&](const std::string& v) { submitted.push_back(v); });
    field->onEndEdit.AddListener([&](const std::string& v) { ended.push_back(v); });
    field->TypeCharacter(u'\n');
    EXPECT_EQ(submitted, std::vector<std::string>{"abc"});
    EXPECT_EQ(ended, std::vector<std::string>{"abc"});
    EXPECT_FALSE(field->isFocused());
    // Unfocused, typing does nothing; a multi-line field keeps its line ends.
    field->TypeCharacter(u'z');
    EXPECT_EQ(field->text(), "abc");
    field->characterLimit = 0;
    field->lineType = engine::InputFieldBase::LineType::MultiLineNewline;
    field->ActivateInputField();
    field->TypeText(u"\nx");
    EXPECT_EQ(field->text(), "abc\nx");
    // Selected through the event system, the field takes typed input.
    field->DeactivateInputField();
    es->SetSelectedGameObject(field->gameObject());
    EXPECT_TRUE(engine::EventSystem::IsTypingIntoSelection());
}

TEST_F(InputFieldTest, TheLegacyFieldShowsItsTextOnItsLabel) {
    auto* go = Child("Legacy", canvasGo, {0, 100}, {300, 40});
    auto* legacy = go->AddComponent<engine::InputField>();
    legacy->textComponent = Child("T", go, {0, 0}, {300, 40})->AddComponent<engine::Text>();
    legacy->SetText("one\ntwo");
    EXPECT_EQ(legacy->text(), "onetwo");  // single line
    EXPECT_EQ(legacy->textComponent->text(), "onetwo");
    legacy->ActivateInputField();
    ASSERT_NE(legacy->touchScreenKeyboard(), nullptr);
    EXPECT_EQ(legacy->touchScreenKeyboard()->status, engine::TouchScreenKeyboard::Status::Visible);
}

class CountingDropdown : public engine::MeshTextDropdown {
  public:
    int lists = 0, itemCount = 0;

  protected:
    engine::GameObject* CreateDropdownList(engine::GameObject* t) override {
        ++lists;
        return MeshTextDropdown::CreateDropdownList(t);
    }
    engine::Toggle* CreateItem(engine::Toggle* t) override {
        ++itemCount;
        return MeshTextDropdown::CreateItem(t);
    }
};

TEST_F(TextComponentsTest, TheDropdownBuildsOneItemPerOptionThroughItsVirtualSteps) {
    auto* go = Child("Dropdown", canvasGo, {0, 0}, {200, 40});
    auto* dd = go->AddComponent<CountingDropdown>();
    dd->captionText = Child("Caption", go, {0, 0}, {200, 40})->AddComponent<engine::MeshText>();
    auto* tmpl = Child("Template", go, {0, -100}, {200, 150});
    auto* item = Child("Item", tmpl, {0, 0}, {200, 30});
    item->AddComponent<engine::Toggle>();
    dd->itemText = Child("ItemLabel", item, {0, 0}, {200, 30})->AddComponent<engine::MeshText>();
    tmpl->SetActive(false);
    dd->m_Template = Rt(tmpl);
    dd->AddOptions({"red", "green", "blue"});
    EXPECT_EQ(dd->captionText->text(), "red");
    std::vector<int> values;
    dd->onValueChanged.AddListener([&](int v) { values.push_back(v); });
    engine::PointerEventData click(es);
    dd->OnPointerClick(click);
    ASSERT_TRUE(dd->IsExpanded());
    EXPECT_EQ(dd->lists, 1);
    EXPECT_EQ(dd->itemCount, 3);
    ASSERT_EQ(dd->items().size(), 3u);
    EXPECT_TRUE(dd->items()[0]->isOn());
    EXPECT_EQ(dd->items()[2]->gameObject()->GetComponentInChildren<engine::MeshText>()->text(),
              "blue");
    // Choosing an item sets the value and closes the list.
    dd->items()[2]->SetIsOn(true);
    EXPECT_EQ(dd->value(), 2);
    EXPECT_EQ(values, std::vector<int>{2});
    EXPECT_EQ(dd->captionText->text(), "blue");
    EXPECT_FALSE(dd->IsExpanded());
    // Opened again, the items are built again; values are clamped.
    dd->OnPointerClick(click);
    EXPECT_EQ(dd->itemCount, 6);
    dd->SetValue(99);
    EXPECT_EQ(dd->value(), 2);
    dd->SetValue(0);
    EXPECT_EQ(dd->value(), 0);
}

}  // namespace
}  // namespace corva::testing
