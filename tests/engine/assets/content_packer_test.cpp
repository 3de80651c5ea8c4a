/*
 * Packs a small content tree into asset bundles and checks the output from two sides: the JSON
 * resource map as plain data, and the bundles through the engine's own loading calls. One test
 * follows a full pack from the source folder to loaded prefabs, atlases, text and a scene. The
 * others hand the packer a JSON description directly, to show which descriptions it refuses and
 * what is on disk afterwards. The tests pack into the fixture's directory or a folder below it,
 * and bundles are loaded with their dependencies first.
 */
#include <gtest/gtest.h>

#include "asset_test_support.h"
#include "engine/assets/asset_bundle_manifest.h"
#include "engine/assets/content_packer.h"
#include "engine/assets/text_asset.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_atlas.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"

namespace corva::testing {
namespace {

using engine::AssetBundle;
using nlohmann::json;
using namespace nlohmann::literals;

// CORVA_FIXTURES has to be defined as a string by the build. The names, sizes and texts expected
// below come from the files in this folder, so a change there needs a matching change here.
const std::string kSource = std::string(CORVA_FIXTURES) + "/assets/content";

class ContentPackerTest : public AssetTest {
  protected:
    // A failed read is recorded but does not stop the function, so the parse still runs. With an
    // empty buffer json::parse throws, which ends the test.
    json ReadJson(const std::string& rel) {
        std::vector<uint8_t> bytes;
        EXPECT_EQ(engine::ReadFileBytes(Path(rel), bytes), engine::FileError::None);
        return json::parse(bytes.begin(), bytes.end());
    }
};

TEST_F(ContentPackerTest, PacksBundlesManifestAndResourceMap) {
    engine::PackResult r = engine::PackContent(kSource, dir.string());
    ASSERT_TRUE(r.ok) << r.error;
    // Compared as an exact sequence, which here is in name order.
    EXPECT_EQ(r.bundles, (std::vector<std::string>{"data/text", "levels/level1", "shared/mat",
                                                   "shared/tex", "ui/common"}));

    json map = ReadJson("ResourceMap.json");
    std::vector<std::tuple<std::string, std::string, std::string>> info;
    // A vector of tuples keeps both order and repeats, so red.mat can appear twice: once under
    // shared/mat and once, last, under ui/common.
    for (auto& e : map["infoList"])
        info.emplace_back(e["resourcePath"], e["resourceName"], e["assetBundleName"]);
    // One entry per path, sprites marked out of the map left out, scenes by path, then the
    // verbatim extra (a duplicate path).
    EXPECT_EQ(info, (decltype(info){
                        {"Assets/Art/Shared/hero.png", "hero", "shared/tex"},
                        {"Assets/Art/Shared/red.mat", "red", "shared/mat"},
                        {"Assets/Art/UI/CommonAtlas.spriteatlas", "CommonAtlas", "ui/common"},
                        {"Assets/Art/UI/Panel.prefab", "Panel", "ui/common"},
                        {"Assets/Art/Data/lang.txt", "lang", "data/text"},
                        {"Assets/Art/Data/note.txt", "note", "data/text"},
                        {"Assets/Levels/Level1.corva", "Level1", "levels/level1"},
                        {"Assets/Art/Shared/red.mat", "red", "ui/common"},
                    }));
    // The map gives dependencies for the level bundle alone, although the manifest checked below
    // also has some for ui/common.
    ASSERT_EQ(map["depenInfoList"].size(), 1u);
    EXPECT_EQ(map["depenInfoList"][0]["assetbundleName"], "levels/level1");
    // JSON arrays compare element by element, so the order of the three names counts too.
    EXPECT_EQ(map["depenInfoList"][0]["depenAssetsList"],
              json({"ui/common", "shared/mat", "shared/tex"}));

    // The manifest sits in a bundle of its own called AssetBundle, which is why a described bundle
    // may not take that name.
    AssetBundle* mb = AssetBundle::LoadFromFile(Path("AssetBundle"));
    ASSERT_NE(mb, nullptr);
    auto* manifest = mb->LoadAsset<engine::AssetBundleManifest>("AssetBundleManifest");
    ASSERT_NE(manifest, nullptr);
    // The full list follows the chain: ui/common needs shared/mat, and shared/mat needs
    // shared/tex. The direct list below stops after the first step.
    EXPECT_EQ(manifest->GetAllDependencies("ui/common"),
              (std::vector<std::string>{"shared/mat", "shared/tex"}));
    EXPECT_EQ(manifest->GetDirectDependencies("ui/common"),
              (std::vector<std::string>{"shared/mat"}));
    EXPECT_TRUE(manifest->GetAllDependencies("data/text").empty());
    // Only the length of the hash is fixed, so editing the fixture text does not break this line.
    EXPECT_EQ(manifest->GetAssetBundleHash("data/text").size(), 32u);

    // The packed content loads: dependencies first, then the template with its material.
    for (const char* b : {"shared/tex", "shared/mat", "ui/common", "data/text", "levels/level1"})
        ASSERT_NE(AssetBundle::LoadFromFile(Path(b)), nullptr) << b;
    // Finds the bundle loaded by the loop above. The pointer is used unchecked because that loop
    // has already asserted every load.
    AssetBundle* ui = AssetBundle::FindLoaded("ui/common");
    // The prefab is asked for by its full path; the atlas, hero and lang further down are found by
    // their short names.
    auto* panel = ui->LoadAsset<engine::GameObject>("Assets/Art/UI/Panel.prefab");
    ASSERT_NE(panel, nullptr);
    auto* holder = panel->GetComponent<MaterialHolder>();
    // The material and then its texture are reached through references, so non-null results show
    // that the packed references were resolved on loading.
    ASSERT_NE(holder->material.get(), nullptr);
    EXPECT_EQ(holder->material->shaderName(), "Custom/UI/Default(DIY)");
    ASSERT_NE(holder->material->mainTexture(), nullptr);
    EXPECT_EQ(holder->material->mainTexture()->width(), 3);

    auto* atlas = ui->LoadAsset<engine::SpriteAtlas>("CommonAtlas");
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->spriteCount(), 2);
    engine::Sprite* btn = atlas->GetSprite("btn");
    ASSERT_NE(btn, nullptr);
    EXPECT_EQ(btn->texture()->width(), 4);
    EXPECT_EQ(btn->rect().height, 2);
    EXPECT_EQ(atlas->GetSprite("icon")->normalizedPivot().x, 0);

    auto* hero = AssetBundle::FindLoaded("shared/tex")->LoadAsset<engine::Sprite>("hero");
    EXPECT_EQ(hero->normalizedPivot().y, 0);
    EXPECT_EQ(AssetBundle::FindLoaded("data/text")->LoadAsset<engine::TextAsset>("lang")->text(),
              "key1:value1\nkey2:value2\n");
    // The lookup goes by scene name, not by bundle name: Level1 is held by levels/level1.
    AssetBundle* level = AssetBundle::FindSceneBundle("Level1");
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->InstantiateScene("Level1").size(), 2u);
}

TEST_F(ContentPackerTest, ErrorsStopTheRunAndWriteNothing) {
    // The what text labels a row in failure output. The error text is a fragment that must occur
    // somewhere in the packer's message, not the whole message.
    struct Case {
        const char* what;
        json desc;
        const char* error;
    };
    // In these nested braces a list made up only of pairs that start with a string becomes a JSON
    // object, and other lists become arrays, hence the extra pair around a single bundle. The
    // names a and A clash, so bundle names are compared without regard to case. The image row
    // names a file that can be read, so it fails on its contents and not on its path.
    std::vector<Case> cases = {
        {"no bundles", json::object(), "no \"bundles\" array"},
        {"unresolved reference",
         {{"bundles",
           {{{"name", "a"},
             {"assets",
              {{{"path", "m.mat"},
                {"type", "Material"},
                {"fields", {{"properties", {{"_T", {{"$ref", "nowhere.png"}}}}}}}}}}}}}},
         "no bundle holds 'nowhere.png'"},
        {"escaping name", {{"bundles", {{{"name", "../x"}}}}}, "'..'"},
        {"absolute name", {{"bundles", {{{"name", "/etc/x"}}}}}, "not a relative path"},
        {"reserved name", {{"bundles", {{{"name", "AssetBundle"}}}}}, "reserved"},
        {"two of one name",
         {{"bundles", {{{"name", "a"}}, {{"name", "A"}}}}},
         "two bundles named 'a'"},
        {"missing file",
         {{"bundles",
           {{{"name", "a"},
             {"assets", {{{"path", "p.png"}, {"type", "Sprite"}, {"file", "img/none.png"}}}}}}}},
         "cannot read"},
        {"file outside",
         {{"bundles",
           {{{"name", "a"},
             {"assets", {{{"path", "p"}, {"type", "TextAsset"}, {"file", "../content.json"}}}}}}}},
         "inside the source"},
        {"not an image",
         {{"bundles",
           {{{"name", "a"},
             {"assets", {{{"path", "p"}, {"type", "Texture2D"}, {"file", "data/lang.txt"}}}}}}}},
         "not a PNG or JPEG"},
        {"unknown type",
         {{"bundles", {{{"name", "a"}, {"assets", {{{"path", "p"}, {"type", "Hologram"}}}}}}}},
         "unknown type 'Hologram'"},
        {"unknown dependency",
         {{"bundles", {{{"name", "a"}, {"dependencies", {"zz"}}}}}},
         "unknown dependency 'zz'"},
    };
    for (const auto& c : cases) {
        // All rows pack into the same directory, so a file left behind by one row would also fail
        // the emptiness check of the rows after it.
        engine::PackResult r = engine::PackContent(c.desc, kSource, dir.string());
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_NE(r.error.find(c.error), std::string::npos) << c.what << ": " << r.error;
        EXPECT_TRUE(std::filesystem::is_empty(dir)) << c.what;
    }
    // This overload takes the source folder and finds the description itself; a folder that does
    // not exist must give a failed result.
    EXPECT_FALSE(engine::PackContent(Path("none"), dir.string()).ok);
}

// Given the client's component types, a template or scene that names another type is refused
// (at any depth); without a list any name passes.
TEST_F(ContentPackerTest, ComponentTypesOutsideTheGivenListAreRefused) {
    // The unknown type sits two levels below a root whose own component is accepted, and the child
    // between them has no components at all. The check has to go on past both.
    const json nested = R"({"bundles": [{"name": "a", "assets": [
        {"path": "T.prefab", "type": "GameObject",
         "root": {"components": [{"type": "Known"}],
                  "children": [{"children": [{"components": [{"type": "Hologram"}]}]}]}}]}]})"_json;
    const json scene = R"({"bundles": [{"name": "a", "scenes": [
        {"name": "L", "roots": [{"components": [{"type": "Hologram"}]}]}]}]})"_json;
    // The inner braces are the list of accepted component type names, here with one entry.
    const engine::PackOptions known{{"Known"}};
    int n = 0;
    for (const json& desc : {nested, scene}) {
        // Each description needs its own folder, out1 and then out2. The last pack of a turn
        // succeeds and writes there, so with a shared folder the second turn would find an
        // AssetBundle file already present.
        const auto out = dir / ("out" + std::to_string(++n));
        engine::PackResult r = engine::PackContent(desc, kSource, out.string(), known);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find("unknown component type 'Hologram'"), std::string::npos) << r.error;
        // Has to come before the next pack, which does write this file.
        EXPECT_FALSE(std::filesystem::exists(out / "AssetBundle"));
        // The same description passes without the list, so the refusal above came from the list
        // and nothing else in the description.
        EXPECT_TRUE(engine::PackContent(desc, kSource, out.string()).ok);
    }
    const json ok = R"({"bundles": [{"name": "a", "assets": [
        {"path": "T.prefab", "type": "GameObject",
         "root": {"components": [{"type": "Known"}]}}]}]})"_json;
    EXPECT_TRUE(engine::PackContent(ok, kSource, dir.string(), known).ok);
}

}  // namespace
}  // namespace corva::testing
