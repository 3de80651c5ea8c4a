// Every script-visible member of the map's HUD, scaling, scene-object, grass, scene life and
// lighting classes, called once from a fixture script in a real VM.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "client/core/core_fixture.h"
#include "client/map/map_types.h"
#include "client/scripting/engine_bindings.h"
#include "client/scripting/game_helper.h"
#include "client/ui/ui_types.h"
#include "engine/anim/anim_types.h"
#include "engine/render/render_types.h"
#include "engine/ui/ui_types.h"
#include "lua/binder.h"

namespace corva {
namespace {

class SceneDressingBindingsTest : public testing::CoreTest {};

TEST_F(SceneDressingBindingsTest, FixtureScriptReachesEveryMember) {
    engine::RegisterRenderTypes();
    engine::RegisterUiTypes();
    engine::RegisterAnimTypes();
    ui::RegisterUiTypes();
    RegisterMapTypes();
    // Declared outside the block because the Check function holds references to both; the VM is
    // gone before they are examined.
    std::vector<std::string> failed, passed;
    {
        lua::State state;
        lua::Module m(state);
        BindEngine(m);
        GameHelper::Bind(m);
        ui::BindUi(m);
        BindMap(m);
        // Check records a name instead of asserting, so one run reports every failed member and
        // not just the first.
        m.Func("Check",
               [&](const std::string& name, bool ok) { (ok ? passed : failed).push_back(name); });
        std::ifstream in(std::string(CORVA_FIXTURES) + "/map/scene_dressing.lua");
        std::stringstream text;
        text << in.rdbuf();
        const auto r = state.DoString(text.str(), "scene_dressing.lua");
        ASSERT_TRUE(r.ok()) << r.Text();
    }
    EXPECT_TRUE(failed.empty()) << ::testing::PrintToString(failed);
    // A fixture file that could not be opened gives an empty script, which runs without error and
    // fails nothing. This lower bound catches that, and still lets checks be added freely.
    EXPECT_GE(passed.size(), 30u);
}

}  // namespace
}  // namespace corva
