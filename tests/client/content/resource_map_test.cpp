// The resource map: its tables, the "_Base/" look-up, the atlas rule and bad entries.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "client/content/resource_map.h"
#include "support/engine_fixture.h"

namespace corva {
namespace {

std::string ReadFixture(const std::string& name) {
    std::ifstream in(std::string(CORVA_FIXTURES) + "/content/" + name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class ResourceMapTest : public testing::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_TRUE(map.Build(ReadFixture("maps/lookup.json")));
    }
    std::string Bundle(const char* path) {
        const ResourceInfo* info = map.FindResource(path);
        return info ? info->assetBundleName : "-";
    }
    ResourceMap map;
};

TEST_F(ResourceMapTest, LookupTable) {
    struct Case {
        const char* path;
        const char* bundle;
    } cases[] = {
        // The "_Base/" twin shadows the plain entry.
        {"Assets/Art/UI/Common/btn.prefab", "ui/common_base"},
        {"Assets/Art/_Base/UI/Common/btn.prefab", "ui/common_base"},
        {"Assets/Levels/Level1.corva", "levels/level1"},
        {"Assets/Levels/_Base/Level1.corva", "levels/level1"},
        // First of two equal paths wins; bundle names are lower-cased.
        {"Assets/Other/only.prefab", "other/only"},
        // A sprite missing from the map resolves to its atlas, also through "_Base/".
        {"Assets/Art/UI/Common/close.png", "atlas/common"},
        {"Assets/Art/Icon/Hero/h1.png", "atlas/iconhero"},
        // The extension test is exact.
        {"Assets/Art/UI/Common/close.PNG", "-"},
        {"Assets/Art/UI/Unknown/close.png", "-"},
        {"Assets/Art/Nothing/x.prefab", "-"},
        // Entries whose bundle would leave the bundle root are not in the map.
        {"Assets/Art/evil.prefab", "-"},
        {"Assets/Art/evil2.prefab", "-"},
        {"", "-"},
    };
    for (const Case& c : cases) EXPECT_EQ(Bundle(c.path), c.bundle) << c.path;
    // The exact look-up knows no "_Base/" and no atlas step.
    ASSERT_NE(map.Find("Assets/Art/UI/Common/btn.prefab"), nullptr);
    EXPECT_EQ(map.Find("Assets/Art/UI/Common/btn.prefab")->assetBundleName, "ui/common_plain");
    EXPECT_EQ(map.Find("Assets/Levels/Level1.corva"), nullptr);
}

TEST_F(ResourceMapTest, BadEntriesAreLoggedOnce) {
    EXPECT_EQ(log.Count(engine::LogType::Error), 4u);  // duplicate, two unsafe names, "../x"
    EXPECT_TRUE(log.Contains("Assets/Other/only.prefab 被多个引用 "));
    EXPECT_TRUE(log.Contains("unsafe bundle name \"../../outside\""));
    // The first atlas of a name stays.
    EXPECT_EQ(map.atlases().at("CommonAtlas"), "Assets/Art/Atlas/CommonAtlas.spriteatlas");
    EXPECT_EQ(map.atlases().size(), 2u);
    // Dependencies: first entry kept, without itself, repeats or unsafe names.
    const auto* deps = map.FindDepends("ui/common_base");
    ASSERT_NE(deps, nullptr);
    EXPECT_EQ(*deps, (std::vector<std::string>{"atlas/common", "shared/mat"}));
}

TEST_F(ResourceMapTest, AtlasRuleForOddPaths) {
    struct Case {
        const char* path;
        const char* atlas;
        const char* sprite;
    } cases[] = {
        {"Assets/Art/UI/Common/btn.png", "CommonAtlas", "btn"},
        {"Assets/Art/Icon/Hero/h1.png", "IconHeroAtlas", "h1"},
        {"Assets/Art/UI/Icon/Hero/x.png", "IconHeroAtlas", "x"},  // "/Icon/" wins
        {"Assets/Art/UI/btn.png", "", "btn"},                     // no folder after the marker
        {"Assets/Art/UI//btn.png", "", "btn"},
        {"Assets/Art/Other/btn.png", "", "btn"},
        {"/UI/", "", ""},
        {"a", "", "a"},
        {"", "", ""},
        {"x.y.png", "", "x.y"},
    };
    for (const Case& c : cases) {
        std::string atlas;
        std::string_view sprite;
        const bool fits = ResourceMap::AtlasRule(c.path, atlas, sprite);
        EXPECT_EQ(fits, *c.atlas != '\0') << c.path;
        EXPECT_EQ(atlas, c.atlas) << c.path;
        EXPECT_EQ(sprite, c.sprite) << c.path;
    }
    std::string_view atlasPath, sprite;
    EXPECT_TRUE(map.GetAtlasName("Assets/Art/UI/Common/btn.png", atlasPath, sprite));
    EXPECT_EQ(atlasPath, "Assets/Art/Atlas/CommonAtlas.spriteatlas");
    EXPECT_FALSE(map.GetAtlasName("Assets/Art/UI/Other/btn.png", atlasPath, sprite));
}

TEST_F(ResourceMapTest, MalformedTextKeepsTheTables) {
    std::string error;
    EXPECT_FALSE(map.Build("{\"infoList\":[{\"resourcePath\":1}]}", &error));
    EXPECT_NE(error.find("infoList[0].resourcePath"), std::string::npos) << error;
    EXPECT_FALSE(map.Build("not json", &error));
    EXPECT_EQ(Bundle("Assets/Art/UI/Common/btn.prefab"), "ui/common_base");
    // Missing lists are empty lists.
    EXPECT_TRUE(map.Build("{}"));
    EXPECT_TRUE(map.resources().empty());
}

TEST(BundleNames, SafeNames) {
    for (const char* ok : {"a", "ui/common", "a.b/c_d-e", "x..y"})
        EXPECT_TRUE(IsSafeBundleName(ok)) << ok;
    for (const char* bad :
         {"", "/a", "../a", "a/../b", "a/..", "a//b", "a/", "./a", "a\\b", "c:x", "a\nb"})
        EXPECT_FALSE(IsSafeBundleName(bad)) << bad;
    EXPECT_FALSE(IsSafeBundleName(std::string_view("a\0b", 3)));
}

}  // namespace
}  // namespace corva
