// Event calls stored with a screen template: the input field's two events and a button's
// click, read from a bundle template, bound to the copy's components when the screen is
// instantiated, and every entry that names nothing callable logged and left out.

#include <gtest/gtest.h>

#include "client/ui/input_fields.h"
#include "client/ui/ui_changers.h"
#include "client/ui/ui_types.h"
#include "engine/assets/asset_bundle.h"
#include "engine/scene/transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "support/bundle_fixture.h"

namespace corva::testing {
namespace {

class EventCallsTest : public BundleTest {
  protected:
    EventCallsTest() : BundleTest("ui/event_calls/content.json") {}
    void SetUp() override {
        BundleTest::SetUp();
        ui::RegisterUiTypes();
    }
    static engine::GameObject* At(engine::GameObject* root, const char* path) {
        engine::Transform* t = root->transform()->Find(path);
        return t ? t->gameObject() : nullptr;
    }
};

TEST_F(EventCallsTest, StoredCallsReachTheCopysComponentsAndBadEntriesAreLeftOut) {
    engine::GameObject* screen = helper->LoadGameObject("Assets/Art/UI/Login.prefab");
    ASSERT_NE(screen, nullptr);
    engine::GameObject* original =
        engine::AssetBundle::FindLoaded("ui/login")->LoadAsset<engine::GameObject>("Login");
    ASSERT_NE(original, nullptr);
    ASSERT_NE(original, screen);

    // Each bad entry of the focus event is named once; the good ones are kept.
    for (const char* why : {"event call 0 skipped: no object 'Form/Nope' in the template",
                            "event call 1 skipped: no component 'Image' on 'Hint'",
                            "event call 2 skipped: 'ColorChanger' has no method 'Explode'",
                            "event call 3 skipped: 'ColorChanger' has no method 'ChangeToIndex'",
                            "event call 4 skipped: no \"target\" path"})
        EXPECT_TRUE(log.Contains(why)) << why;
    EXPECT_FALSE(log.Contains("not read"));

    auto* field = At(screen, "Name")->GetComponent<ui::SuperInputField>();
    auto* hint = At(screen, "Form/Hint")->GetComponent<ui::ColorChanger>();
    auto* rootChanger = screen->GetComponent<ui::ColorChanger>();
    auto* list = At(screen, "Form/List")->GetComponent<engine::ScrollRect>();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->onTabDone().persistentCallCount(), 1);
    EXPECT_EQ(field->onFocusDone().persistentCallCount(), 2);

    // The tab event resets the copy's hint changer (a method of the changer base), not the
    // template's.
    int heard = 0, seen = 0;
    field->onTabDone().AddListener([&, ref = engine::Ref<ui::ColorChanger>(hint)] {
        ++heard;
        if (ref) seen = ref->index;
    });
    field->onTabDone().Invoke();
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(seen, -1) << "stored calls run before the listeners added by code";
    EXPECT_EQ(hint->index, -1);
    EXPECT_EQ(At(original, "Form/Hint")->GetComponent<ui::ColorChanger>()->index, 1);

    // Selecting the field raises the focus event: the root's changer and the list.
    list->velocity = {3, 4};
    engine::BaseEventData select;
    field->OnSelect(select);
    EXPECT_EQ(rootChanger->index, -1);
    EXPECT_EQ(list->velocity, engine::Vector2::zero());
    EXPECT_EQ(original->GetComponent<ui::ColorChanger>()->index, 2);

    // The button's click comes with the same stored form.
    rootChanger->index = 5;
    At(screen, "Form/Submit")->GetComponent<engine::Button>()->onClick.Invoke();
    EXPECT_EQ(rootChanger->index, -1);

    // A target destroyed later makes its call do nothing.
    engine::DestroyImmediate(hint);
    field->onTabDone().Invoke();
    EXPECT_EQ(heard, 2);
}

}  // namespace
}  // namespace corva::testing
