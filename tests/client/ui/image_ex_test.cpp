// The image that fetches its own sprite when it is created, through a screen template loaded
// from bundles: an atlas wins over a sprite path, a sprite path replaces the template's
// sprite (with none when it fails to load), a failed atlas leaves everything as set.

#include <gtest/gtest.h>

#include "client/ui/mesh_effects.h"
#include "client/ui/ui_types.h"
#include "engine/math/rect.h"
#include "engine/scene/transform.h"
#include "support/bundle_fixture.h"

namespace corva::testing {
namespace {

class ImageExTest : public BundleTest {
  protected:
    ImageExTest() : BundleTest("ui/image_ex/content.json") {}
    void SetUp() override {
        BundleTest::SetUp();
        ui::RegisterUiTypes();
    }
};

TEST_F(ImageExTest, EachImageTakesItsSpriteFromItsAtlasOrPathWhenCreated) {
    engine::GameObject* screen = helper->LoadGameObject("Assets/Art/UI/Images.prefab");
    ASSERT_NE(screen, nullptr);
    struct Case {
        const char* node;
        bool hasSprite;
        engine::Rect rect;  // of the sprite shown
    } cases[] = {
        {"AtlasFirst", true, {32, 0, 32, 32}},  // the atlas's "coin", not the sprite path
        {"ByPath", true, {0, 0, 16, 16}},
        {"Editor", true, {16, 0, 8, 8}},   // no paths: the template's own sprite
        {"NoAtlas", true, {16, 0, 8, 8}},  // the atlas fails: nothing more, not the path
        {"NoSprite", false, {}},           // the path fails: no sprite
        {"NotInAtlas", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node);
        engine::Transform* t = screen->transform()->Find(c.node);
        ASSERT_NE(t, nullptr);
        auto* image = t->gameObject()->GetComponent<ui::ImageEx>();
        ASSERT_NE(image, nullptr);
        ASSERT_EQ(image->sprite() != nullptr, c.hasSprite);
        if (c.hasSprite) {
            EXPECT_EQ(image->sprite()->rect(), c.rect);
        }
    }
    auto* first =
        screen->transform()->Find("AtlasFirst")->gameObject()->GetComponent<ui::ImageEx>();
    EXPECT_EQ(first->AtlasPath(), "Assets/Art/UI/Icons/Common.spriteatlas");
    EXPECT_EQ(first->SpriteName(), "coin");
    EXPECT_EQ(first->SpritePath(), "Assets/Art/UI/Icons/star.png");
}

}  // namespace
}  // namespace corva::testing
