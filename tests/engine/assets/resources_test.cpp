/*
 * Checks assets that code builds on demand instead of reading them from a bundle. Registering
 * stores a builder under an exact name; the first load runs it, and later loads return the same
 * object until a world reset or a new registration drops it. Templates are inactive game objects
 * meant to be instantiated, while other assets are used as they are. A builder that throws makes
 * the load return null and log the reason.
 */
#include <gtest/gtest.h>

#include "asset_test_support.h"
#include "engine/assets/resources.h"
#include "engine/assets/text_asset.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"

namespace corva::testing {
namespace {

using engine::GameObject;
using engine::Resources;

class ResourcesTest : public AssetTest {};

TEST_F(ResourcesTest, TemplatesRegisteredInCodeLoadBeforeAnyBundle) {
    int builds = 0;
    // The builder counts its runs through a reference to a local, so it must not run once the test
    // has returned.
    Resources::RegisterTemplate("Update/SplashUI", [&](GameObject& root) {
        ++builds;
        root.AddComponent<MaterialHolder>()->label = "splash";
        GameObject* bar = GameObject::Create("Bar");
        bar->transform()->SetParent(root.transform(), false);
    });
    EXPECT_TRUE(engine::AssetBundle::GetAllLoadedAssetBundles().empty());
    auto* tpl = Resources::Load<GameObject>("Update/SplashUI");
    ASSERT_NE(tpl, nullptr);
    // A template is named after the last part of its path, while the text asset in the next test
    // keeps the whole path.
    EXPECT_EQ(tpl->name(), "SplashUI");
    EXPECT_FALSE(tpl->activeInHierarchy());
    EXPECT_EQ(Resources::Load<GameObject>("Update/SplashUI"), tpl);
    EXPECT_EQ(builds, 1);
    // The template exists by now, but a search of the scene must not find it.
    EXPECT_EQ(GameObject::Find("SplashUI"), nullptr);

    // The copy is active although its template is not, and it carries over the component's label
    // and the child.
    GameObject* shown = GameObject::Instantiate(tpl);
    EXPECT_TRUE(shown->activeInHierarchy());
    EXPECT_EQ(shown->GetComponent<MaterialHolder>()->label, "splash");
    EXPECT_NE(shown->transform()->Find("Bar"), nullptr);

    // Unknown names, the wrong kind, and names are exact.
    EXPECT_EQ(Resources::Load("Update/Missing"), nullptr);
    EXPECT_EQ(Resources::Load<engine::TextAsset>("Update/SplashUI"), nullptr);
    EXPECT_EQ(Resources::Load("update/splashui"), nullptr);

    // A scene reset destroys the built template; the next load builds it again.
    engine::ResetWorld();
    // The reset destroyed what tpl and shown point to, so neither may be used from here on.
    EXPECT_NE(Resources::Load<GameObject>("Update/SplashUI"), nullptr);
    EXPECT_EQ(builds, 2);
    // Unloading keeps the registration; only Unregister makes the name unknown.
    Resources::UnloadAll();
    EXPECT_TRUE(Resources::Has("Update/SplashUI"));
    EXPECT_TRUE(Resources::Unregister("Update/SplashUI"));
    EXPECT_EQ(Resources::Load("Update/SplashUI"), nullptr);
}

TEST_F(ResourcesTest, FailingBuilderGivesNullAndLeavesNothing) {
    // The component is added before the throw, so there is a half-built object to clean up.
    Resources::RegisterTemplate("Broken", [](GameObject& root) {
        root.AddComponent<MaterialHolder>();
        throw std::runtime_error("no canvas");
    });
    // Counted before the load, so a root left behind by the failed builder would show up as one
    // child too many.
    size_t before = engine::detail::TemplateHolder()->transform()->childCount();
    EXPECT_EQ(Resources::Load("Broken"), nullptr);
    EXPECT_TRUE(log.Contains("Resources.Load: built-in 'Broken' failed: no canvas"));
    EXPECT_EQ(engine::detail::TemplateHolder()->transform()->childCount(), before);

    Resources::RegisterAsset("Texts/Hello",
                             [] { return std::make_unique<engine::TextAsset>("", "hello"); });
    auto* t = Resources::Load<engine::TextAsset>("Texts/Hello");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->text(), "hello");
    EXPECT_EQ(t->name(), "Texts/Hello");
    // The second registration destroys the object behind t. The Ref notices this and turns false,
    // whereas the raw pointer may no longer be followed.
    engine::Ref<engine::TextAsset> ref(t);
    // Registering again replaces the entry and drops what it built.
    Resources::RegisterAsset("Texts/Hello",
                             [] { return std::make_unique<engine::TextAsset>("", "again"); });
    EXPECT_FALSE(ref);
    EXPECT_EQ(Resources::Load<engine::TextAsset>("Texts/Hello")->text(), "again");
}

}  // namespace
}  // namespace corva::testing
