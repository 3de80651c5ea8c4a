// The curve classes and the line renderer as the scripts reach them: every bound member
// called once from a fixture script in a real VM.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "client/scripting/engine_bindings.h"
#include "client/units/units_types.h"
#include "engine/render/line_renderer.h"
#include "engine/render/render_types.h"
#include "engine/scene/game_object.h"
#include "lua/binder.h"
#include "lua/state.h"
#include "support/engine_fixture.h"

namespace corva {
namespace {

// Runs a Lua script over the curve classes, then compares what it stored in its table R with
// expected text. C++ supplies a host object with a line renderer and a spare object for the script
// to destroy. Effects outside the table, such as the renderer's settings, the log and the spare's
// destruction, are checked directly afterwards.
class CurvesBindingsTest : public testing::EngineTest {};

TEST_F(CurvesBindingsTest, EveryBoundMemberFromAScript) {
    engine::RegisterRenderTypes();
    RegisterUnitsTypes();
    lua::State state;
    lua::Module m(state);
    BindEngine(m);
    BindUnitsTypes(m);

    engine::GameObject* host = engine::GameObject::Create("Host");
    auto* lr = host->AddComponent<engine::LineRenderer>();
    engine::GameObject* spare = engine::GameObject::Create("Spare");
    // Taken before the script runs, so that the destruction can still be observed when the raw
    // pointer may no longer be used.
    engine::Ref<engine::GameObject> spareRef(spare);
    state.SetGlobal("host", host);
    state.SetGlobal("spare", spare);
    std::ifstream in(std::string(CORVA_FIXTURES) + "/units/curves.lua");
    std::stringstream code;
    code << in.rdbuf();
    const lua::Result r = state.DoString(code.str(), "@curves.lua");
    ASSERT_TRUE(r.ok()) << r.Text();
    // Lets a frame pass so that a destruction requested by the script has taken effect before the
    // checks.
    Frames(1);

    // Reads one field of R by running a small chunk that copies it into the global RESULT. Going
    // through tostring lets numbers and booleans share one table of expected strings, and a
    // missing field reads as "nil" and fails its case.
    auto num = [&](const char* key) {
        auto v = state.DoString(std::string("RESULT = tostring(R.") + key + ")", "read");
        EXPECT_TRUE(v.ok()) << v.Text();
        return state.GetGlobal<std::string>("RESULT").value_or("?");
    };
    // The keys must match the field names the script writes into R.
    struct Case {
        const char* key;
        const char* value;
    } cases[] = {
        {"line", "1"},          {"quad", "0.5"},
        {"cubic", "0.75"},      {"lineList", "1"},
        {"quadList", "4"},      {"quadSecond", "0.5"},
        {"cubicList", "3"},     {"setPosition", "7"},
        {"positionCount", "2"}, {"widths", "0.75"},
        {"arcPoints", "8"},     {"arcDrawn", "8"},
        {"straight", "2"},      {"hidden", "true"},
        {"shown", "true"},      {"corner", "6"},
        {"cornerKept", "3"},    {"lerp", "0.5"},
        {"instancePath", "4"},  {"zeroResolution", "true"},
        {"staticPath", "6"},    {"unlimit", "0.5"},
    };
    // The key is added to the message because the values repeat across cases and would not tell
    // which one failed.
    for (const Case& c : cases) EXPECT_EQ(num(c.key), c.value) << c.key;
    EXPECT_EQ(lr->startWidth, 2.0f) << "the arc's widths went to the host's renderer";
    EXPECT_FALSE(lr->useWorldSpace);
    EXPECT_TRUE(log.Contains("resolution should not be 0!"));
    EXPECT_FALSE(spareRef) << "BezierLine.Destroy destroyed its object";
}

}  // namespace
}  // namespace corva
