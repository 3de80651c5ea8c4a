// Every script-visible member of the map classes, called once from a fixture script in a
// real VM.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "client/core/core_fixture.h"
#include "client/map/map_types.h"
#include "client/scripting/engine_bindings.h"
#include "client/ui/ui_types.h"
#include "engine/render/render_types.h"
#include "engine/ui/event_data.h"
#include "lua/binder.h"

namespace corva {
namespace {

class MapBindingsTest : public testing::CoreTest {};

TEST_F(MapBindingsTest, FixtureScriptReachesEveryMember) {
    engine::RegisterRenderTypes();
    RegisterMapTypes();
    std::vector<std::string> failed, passed;
    {
        lua::State state;
        lua::Module m(state);
        BindEngine(m);
        ui::BindUi(m);  // the map's markers derive from UI images
        BindMap(m);
        // A pointer event as the touch surface hands it to the camera's handlers.
        engine::PointerEventData event(nullptr);
        m.Set("EVENT", &event);
        m.Func("Check",
               [&](const std::string& name, bool ok) { (ok ? passed : failed).push_back(name); });
        std::ifstream in(std::string(CORVA_FIXTURES) + "/map/bindings.lua");
        std::stringstream text;
        text << in.rdbuf();
        const auto r = state.DoString(text.str(), "bindings.lua");
        ASSERT_TRUE(r.ok()) << r.Text();
    }
    EXPECT_TRUE(failed.empty()) << ::testing::PrintToString(failed);
    EXPECT_GE(passed.size(), 10u);
}

}  // namespace
}  // namespace corva
