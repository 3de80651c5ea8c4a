/*
 * Checks how sprites, atlases and materials hold on to assets, and how a late atlas request is
 * answered. Textures and sprites are destroyed explicitly, and whatever still refers to them then
 * reads null instead of keeping them alive. Atlas requests go through handlers registered in
 * static state, so the test that uses them resets that state before and after. Materials are
 * checked for typed properties, their defaults, and copies that can change on their own.
 */
#include <gtest/gtest.h>

#include "engine/assets/asset.h"
#include "engine/core/log.h"
#include "engine/render/material.h"
#include "engine/render/shader.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_atlas.h"
#include "engine/render/texture2d.h"

namespace {

using namespace engine;

TEST(SpriteAtlasTest, EachRequestGivesANewCopy) {
    auto* tex = NewAsset<Texture2D>(8, 8);
    SpriteAtlas atlas("CommonAtlas");
    // The pivot is given as a fraction of the sprite's rectangle: 0.5 of a width of 4 is the 2
    // pixels checked below.
    atlas.AddEntry({"btn", Ref<Texture2D>(tex), {0, 0, 4, 4}, {0.5f, 0.5f}, 100});
    atlas.AddEntry({"icon", Ref<Texture2D>(tex), {4, 4, 4, 4}, {0, 0}, 100});
    EXPECT_EQ(atlas.spriteCount(), 2);

    Sprite* a = atlas.GetSprite("btn");
    Sprite* b = atlas.GetSprite("btn");
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_NE(a->GetInstanceID(), b->GetInstanceID());
    EXPECT_EQ(a->name(), "btn");
    EXPECT_EQ(a->atlasName(), "CommonAtlas");
    EXPECT_EQ(a->texture(), tex);
    EXPECT_EQ(a->pivot().x, 2);  // in pixels
    EXPECT_TRUE(atlas.CanBindTo(a));
    EXPECT_EQ(atlas.GetSprite("BTN"), nullptr);  // exact names
    EXPECT_EQ(atlas.GetSprites().size(), 2u);

    // Taken while the sprite is alive, so the test can see the handle turn false once it is
    // destroyed.
    Ref<Sprite> handle(a);
    size_t live = LiveAssetCount();
    DestroyAsset(a);
    EXPECT_FALSE(handle);
    EXPECT_EQ(LiveAssetCount(), live - 1);
    DestroyAsset(a);  // a second destroy is ignored
    DestroyAsset(tex);
    EXPECT_EQ(b->texture(), nullptr);  // the sprite reads its dead texture as null
    FlushDestroyedAssets();
}

// Handlers run in the order they were added. One that throws is logged, and the request still
// succeeds with the atlas the first one supplied.
TEST(SpriteAtlasTest, LateBoundRequestReachesSubscribersInOrder) {
    Log::SetConsoleOutput(false);
    LogCapture log;
    SpriteAtlasManager::Reset();
    // With no handler registered there is nobody to ask, so the request returns false.
    EXPECT_FALSE(SpriteAtlasManager::RequestAtlas("X", [](SpriteAtlas*) {}));
    std::vector<std::string> seen;
    SpriteAtlas atlas("HeroAtlas");
    uint64_t first = SpriteAtlasManager::AddAtlasRequested(
        [&](const std::string& name, SpriteAtlasManager::Supply supply) {
            seen.push_back("1:" + name);
            supply(name == "HeroAtlas" ? &atlas : nullptr);
        });
    SpriteAtlasManager::AddAtlasRequested([&](const std::string&, SpriteAtlasManager::Supply) {
        seen.push_back("2");
        throw std::runtime_error("handler failed");
    });
    std::vector<SpriteAtlas*> supplied;
    EXPECT_TRUE(SpriteAtlasManager::RequestAtlas("HeroAtlas",
                                                 [&](SpriteAtlas* a) { supplied.push_back(a); }));
    EXPECT_EQ(seen, (std::vector<std::string>{"1:HeroAtlas", "2"}));
    EXPECT_EQ(supplied, (std::vector<SpriteAtlas*>{&atlas}));
    EXPECT_TRUE(log.Contains("atlasRequested: handler failed"));
    SpriteAtlasManager::RemoveAtlasRequested(first);
    EXPECT_EQ(SpriteAtlasManager::handlerCount(), 1u);
    // The second handler is still registered and captures seen by reference, so it has to go
    // before this function's locals do.
    SpriteAtlasManager::Reset();
}

// A property is stored under its name with its kind. Reading a missing name, or a colour as a
// float, gives the default for the kind asked for.
TEST(MaterialTest, PropertiesWithDefaultsAndCopies) {
    Material m("Custom/UI/Default(DIY)", "ui");
    auto* tex = NewAsset<Texture2D>(1, 1);
    m.SetFloat("_Cutoff", 0.5f);
    m.SetInt("_Mode", 3);
    m.SetColor("_Color", {1, 0, 0, 1});
    m.SetVector("_Offset", {1, 2, 3, 4});
    m.SetTexture("_MainTex", tex);
    EXPECT_EQ(m.GetFloat("_Cutoff"), 0.5f);
    EXPECT_EQ(m.GetFloat("_Mode"), 3.0f);    // an int reads as a float too
    EXPECT_EQ(m.GetColor("_Missing").g, 1);  // white by default
    EXPECT_EQ(m.GetFloat("_Color"), 0);      // another kind reads as the default
    EXPECT_EQ(m.GetVector("_Offset").w, 4);
    EXPECT_EQ(m.mainTexture(), tex);
    EXPECT_EQ(m.GetTexturePropertyNames(), std::vector<std::string>{"_MainTex"});
    Material copy(m);
    EXPECT_EQ(copy.shaderName(), "Custom/UI/Default(DIY)");
    EXPECT_EQ(copy.GetInt("_Mode"), 3);
    // The copy has its own shader name, so the original must keep the old one.
    copy.SetShaderName("Other");
    EXPECT_EQ(m.shaderName(), "Custom/UI/Default(DIY)");
    DestroyAsset(tex);
    EXPECT_EQ(m.mainTexture(), nullptr);
    // Repeated lookups of one name return the same shader object.
    EXPECT_EQ(Shader::Find("UI/Default"), Shader::Find("UI/Default"));
    EXPECT_EQ(Shader::Find("UI/Default")->name(), "UI/Default");
    FlushDestroyedAssets();
}

}  // namespace
