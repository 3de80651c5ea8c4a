// Level assets read from a bundle through the scripting API, and the mini-game components'
// stored fields read from a template.

#include <gtest/gtest.h>

#include "client/minigames/hex_maze.h"
#include "client/minigames/minigames_types.h"
#include "client/minigames/touch_controls.h"
#include "client/minigames/vorn_war_authoring.h"
#include "client/minigames/vorn_war_records.h"
#include "client/minigames/vorn_war_troop_group.h"
#include "client/scripting/game_helper.h"
#include "support/bundle_fixture.h"

namespace corva::testing {
namespace {

// Loads level assets and a component template from a content bundle and checks the typed values
// that arrive. The fixture first sets up the bundle and then registers the mini-game types, so
// that stored records can become their classes when a test loads them. Levels go through the
// scripting helper, which gives null for data that does not add up or belongs to another class.
class VornWarLevelTest : public BundleTest {
  protected:
    VornWarLevelTest() : BundleTest("minigames/content.json") {}
    void SetUp() override {
        BundleTest::SetUp();
        RegisterMinigamesTypes();
    }
};

TEST_F(VornWarLevelTest, LoadVornWarLevelGivesTheTypedLevel) {
    auto* asset = GameHelper::LoadVornWarLevel("Assets/Levels/VornWar/Level1.asset");
    // The result is tested through a cast, so the record must have become the level class and not
    // merely some asset.
    auto* level = dynamic_cast<VornWarLevelData*>(asset);
    ASSERT_NE(level, nullptr);
    const VornWarLevelInfo& info = level->levelInfo;
    EXPECT_EQ(info.id, "L1");
    EXPECT_EQ(info.ai_team_ids, std::vector<int>({2, 3}));
    // Stops here on a wrong size, since the indexing below would otherwise read past the end.
    ASSERT_EQ(info.build_infos.size(), 2u);
    EXPECT_EQ(info.build_infos[0].buildType, BuildTypeEnum::BUILD02);
    EXPECT_TRUE(info.build_infos[0].out_rate_cover);
    EXPECT_FLOAT_EQ(info.build_infos[0].attack_range, 4);
    EXPECT_EQ(info.map_grid, std::vector<uint8_t>({0, 1, 0, 1, 1, 0}));
    ASSERT_EQ(info.marchLines.size(), 1u);
    EXPECT_EQ(info.marchLines[0].ctrlPoints[1].subPoss[1].x, -0.5f);
    EXPECT_EQ(info.marchLines[0].attackBuilds[0].id, 11);
    EXPECT_EQ(info.block_infos[0].assetName, "Rock01");
}

TEST_F(VornWarLevelTest, LevelsThatCannotBeMarchedDoNotLoad) {
    // Each path is paired with text expected in the log, so a level refused for some other reason,
    // such as a wrong path, does not pass.
    const std::pair<const char*, const char*> cases[] = {
        {"Assets/Levels/VornWar/Broken.asset", "map_grid holds 2 cells"},
        {"Assets/Levels/VornWar/ShortRow.asset", "control point 1 has 1 member offsets"},
    };
    for (auto [path, why] : cases) {
        EXPECT_EQ(GameHelper::LoadVornWarLevel(path), nullptr) << path;
        EXPECT_TRUE(log.Contains(why)) << why;
    }
    EXPECT_EQ(GameHelper::LoadVornWarLevel("Assets/Levels/VornWar/Other.asset"), nullptr)
        << "a record of another class is not a level";
    EXPECT_EQ(GameHelper::LoadVornWarLevel("Assets/Levels/VornWar/Level1.asset") != nullptr, true)
        << "the good level of the same bundle still loads";
}

TEST_F(VornWarLevelTest, StoredFieldsOfTheComponentsReadFromTemplates) {
    engine::GameObject* go = helper->LoadGameObject("Assets/Art/MiniGame/Pieces.prefab");
    ASSERT_NE(go, nullptr);
    auto* body = go->GetComponent<VornWarCollision>();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->type, 2);
    EXPECT_EQ(body->id, "soldier");
    auto* grid = go->GetComponent<VornWarGrid>();
    // A grid made in code starts 10 columns wide, so 6 must come from the template.
    EXPECT_EQ(grid->col, 6);
    EXPECT_EQ(grid->maskMap, std::vector<int>({0, 1, 2}));
    auto* line = go->GetComponent<VornWarControlLine>();
    // A line made in code runs both ways until told otherwise, so one way here shows that the
    // stored flag was read.
    EXPECT_FALSE(line->IsDoubleDirection());
    ASSERT_EQ(line->attackBuilds.size(), 1u);
    EXPECT_FLOAT_EQ(line->attackBuilds[0].attack_range, 3);
    auto* group = go->GetComponent<VornWarTroopGroup>();
    EXPECT_FALSE(group->useThread);
    EXPECT_FLOAT_EQ(group->moveSpeed(), 3);
    EXPECT_EQ(go->GetComponent<HexMazeCreator>()->positions, std::vector<int>({0, 1000}));
    EXPECT_FLOAT_EQ(go->GetComponent<RockerController>()->maxRound, 80);
}

}  // namespace
}  // namespace corva::testing
