// Sprites from atlases through the per-atlas cache, plain sprites, the late-bound atlas
// request, and clearing before a bundle unloads.

#include <gtest/gtest.h>

#include "client/content/sprite_cache.h"
#include "engine/render/sprite_atlas.h"
#include "scene_fixture.h"

namespace corva {
namespace {

// Tests how sprites are found, shared and released. A path leads either to a sprite inside an
// atlas, which is cached per atlas, or to a plain sprite loaded by itself. A ResourceNode passed
// to a load takes over the bundle reference, and destroying its object gives the reference back,
// which can unload the bundle and clear the cached sprites with it. The last test takes the
// engine's route, where the atlas manager asks for an atlas by name.
class SpriteCacheTest : public testing::SceneContentTest {};

TEST_F(SpriteCacheTest, AtlasRuleChoosesAtlasOrPlainSprite) {
    // For a UI path the folder name leads to the atlas: Common gives CommonAtlas, and Nomap gives
    // NomapAtlas. If the map does not know the atlas, the file is loaded as a plain sprite. A path
    // that leads to neither, such as "x" or the empty one, gives null.
    struct Case {
        const char* path;
        bool atlas;
        const char* sprite;
    } cases[] = {
        {"Assets/Art/UI/Common/btn.png", true, "btn"},
        {"Assets/Art/Icon/Hero/h1.png", true, "h1"},
        {"Assets/Art/UI/Nomap/solo.png", false, ""},  // NomapAtlas is not in the map
        {"Assets/Art/Misc/plain.png", false, ""},
        {"x", false, ""},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        engine::Sprite* s = sprites->LoadSprite(c.path, nullptr);
        if (c.atlas) {
            ASSERT_NE(s, nullptr) << c.path;
            EXPECT_EQ(s->name(), c.sprite);
            // The atlas name is what tells the two routes apart, since both return a sprite.
            EXPECT_FALSE(s->atlasName().empty()) << c.path;
        } else if (std::string(c.path).ends_with(".png")) {
            ASSERT_NE(s, nullptr) << c.path;
            EXPECT_TRUE(s->atlasName().empty()) << c.path;
        } else {
            EXPECT_EQ(s, nullptr) << c.path;
        }
    }
}

TEST_F(SpriteCacheTest, SameSpriteIsReusedUntilTheCacheIsCleared) {
    engine::Sprite* a = sprites->LoadSprite("Assets/Art/UI/Common/btn.png", nullptr);
    engine::Sprite* b = sprites->LoadSprite("Assets/Art/UI/Common/btn.png", nullptr);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    engine::Ref<engine::Sprite> held(a);
    // A name the atlas lacks is a cached miss, not a fall-back to a plain load.
    EXPECT_EQ(sprites->LoadSprite("Assets/Art/UI/Common/nothere.png", nullptr), nullptr);
    // This destroys the sprites, so a and b must not be used after it. The Ref can still be asked,
    // because it turns null with its object.
    sprites->ClearAllSpriteCache();
    EXPECT_FALSE(held);  // destroyed, seen as null by its holder
    engine::Sprite* c = sprites->LoadSprite("Assets/Art/UI/Common/btn.png", nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(engine::Ref<engine::Sprite>(c));
}

TEST_F(SpriteCacheTest, EveryAtlasOfABundleIsClearedBeforeItUnloads) {
    engine::GameObject* holder = engine::GameObject::Create("holder");
    ResourceNode* node = holder->AddComponent<ResourceNode>();
    engine::Ref<engine::Sprite> first(sprites->LoadSprite("Assets/Art/UI/Common/btn.png", node));
    engine::Ref<engine::Sprite> second(sprites->LoadSprite("Assets/Art/UI/Extra/star.png", node));
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    EXPECT_EQ(sprites->atlasCount(), 2u);
    // btn and star sit in two atlases of the same bundle, and each load adds a reference: 1 + 1 =
    // 2.
    EXPECT_EQ(Count("ui/common"), 2);
    engine::DestroyImmediate(holder);  // the node gives both references back
    EXPECT_FALSE(Loaded("ui/common"));
    EXPECT_FALSE(first);
    EXPECT_FALSE(second);  // the second atlas of the bundle too
    EXPECT_EQ(sprites->atlasCount(), 0u);
}

TEST_F(SpriteCacheTest, AsyncLoadsAnswerOnceAndFallBack) {
    std::vector<std::string> got;
    auto record = [&](engine::Sprite* s) { got.push_back(s ? s->name() : "null"); };
    sprites->LoadSpriteAsync("", nullptr, record);
    // An empty path answers null inside the call, before any frame, so callers must be ready for
    // their callback to run before LoadSpriteAsync returns.
    ASSERT_EQ(got.size(), 1u);  // at once
    sprites->LoadSpriteAsync("Assets/Art/UI/Common/close.png", nullptr, record);
    sprites->LoadSpriteAsync("Assets/Art/UI/Nomap/solo.png", nullptr, record);
    Frames(4);
    EXPECT_EQ(got, (std::vector<std::string>{"null", "close", "solo"}));

    // With release resources off, the asynchronous load answers null at once, even for a sprite
    // that loaded a moment ago.
    client.release = false;
    got.clear();
    sprites->LoadSpriteAsync("Assets/Art/UI/Common/close.png", nullptr, record);
    EXPECT_EQ(got, (std::vector<std::string>{"null"}));
}

TEST_F(SpriteCacheTest, AsyncLoadForANodeDestroyedMeanwhileGivesItsReferenceBack) {
    // The bundle of the plain sprite is looked up in the resource map and not written out, so the
    // test does not depend on how the packer names it.
    const std::string plainBundle =
        ResourceHelper::Instance()->ResPathToABName("Assets/Art/UI/Nomap/solo.png");
    ASSERT_FALSE(plainBundle.empty());
    for (const char* path : {"Assets/Art/UI/Common/close.png", "Assets/Art/UI/Nomap/solo.png"}) {
        const std::string owner =
            std::string(path).find("Common") != std::string::npos ? "ui/common" : plainBundle;
        engine::GameObject* holder = engine::GameObject::Create("holder");
        ResourceNode* node = holder->AddComponent<ResourceNode>();
        int answers = 0;
        sprites->LoadSpriteAsync(path, node, [&](engine::Sprite*) { ++answers; });
        // The node dies while the load is in flight. The callback must still come exactly once,
        // but the reference can no longer be handed to the node, so it has to be released.
        engine::DestroyImmediate(holder);
        Frames(4);
        EXPECT_EQ(answers, 1) << path;
        EXPECT_EQ(Count(owner), 0) << path;
        // Count also gives 0 when the cache has no record at all, so the engine's own list of
        // loaded bundles is checked as well.
        EXPECT_FALSE(Loaded(owner)) << path;
    }
    // A live node still takes the reference over.
    engine::GameObject* holder = engine::GameObject::Create("holder");
    ResourceNode* node = holder->AddComponent<ResourceNode>();
    // The callback may be null: the load still runs and hands its reference to the node.
    sprites->LoadSpriteAsync("Assets/Art/UI/Common/close.png", node, nullptr);
    Frames(4);
    EXPECT_EQ(node->RefCount("ui/common"), 1);
    engine::DestroyImmediate(holder);
    EXPECT_FALSE(Loaded("ui/common"));
}

TEST_F(SpriteCacheTest, LateBoundAtlasRequest) {
    std::vector<engine::SpriteAtlas*> answers;
    auto supply = [&](engine::SpriteAtlas* a) { answers.push_back(a); };
    // True means that a handler took the request, not that the atlas exists: an unknown name is
    // taken as well, then answered with null at once and logged.
    ASSERT_TRUE(engine::SpriteAtlasManager::RequestAtlas("NoSuchAtlas", supply));
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], nullptr);
    EXPECT_TRUE(log.Contains("can not find atlas path with name=: NoSuchAtlas "));

    engine::SpriteAtlasManager::RequestAtlas("CommonAtlas", supply);
    Frames(4);
    ASSERT_EQ(answers.size(), 2u);
    ASSERT_NE(answers[1], nullptr);
    EXPECT_EQ(answers[1]->spriteCount(), 2);
    EXPECT_EQ(Count("ui/common"), 1);  // kept by nobody: it stays held
    SpriteCache::DisposeCurrent();
    // Disposing the cache must take its handler out of the atlas manager, or the next request
    // would reach a cache that is gone.
    EXPECT_EQ(engine::SpriteAtlasManager::handlerCount(), 0u);
}

}  // namespace
}  // namespace corva
