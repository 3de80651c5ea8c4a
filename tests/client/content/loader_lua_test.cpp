// The loader's script bindings, each member called once from a fixture script in a real VM.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "client/content/path_utils.h"
#include "engine/assets/clips.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector.h"
#include "engine/render/material.h"
#include "engine/render/shader.h"
#include "engine/render/sprite.h"
#include "engine/render/texture2d.h"
#include "engine/scene/game_object.h"
#include "loader_fixture.h"
#include "lua/binder.h"
#include "lua/state.h"

namespace corva {
namespace {

// The engine's classes are bound elsewhere; these stand-ins only let results cross over.
void BindEngineStandIns(lua::Module& m) {
    lua::Class<engine::Object>(m, "Stub.Object").Property("name", [](const engine::Object& o) {
        return o.name();
    });
    lua::Class<engine::GameObject>(m, "Stub.GameObject").Base<engine::Object>();
    lua::Class<engine::Component>(m, "Stub.Component").Base<engine::Object>();
    lua::Class<engine::AssetBundle>(m, "Stub.AssetBundle").Base<engine::Object>();
    lua::Class<engine::Texture2D>(m, "Stub.Texture2D").Base<engine::Object>();
    lua::Class<engine::Material>(m, "Stub.Material").Base<engine::Object>();
    lua::Class<engine::Shader>(m, "Stub.Shader").Base<engine::Object>();
    lua::Class<engine::ShaderVariantCollection>(m, "Stub.ShaderVariantCollection")
        .Base<engine::Object>();
    lua::Class<engine::AnimationClip>(m, "Stub.AnimationClip").Base<engine::Object>();
    lua::Class<engine::AudioClip>(m, "Stub.AudioClip").Base<engine::Object>();
    lua::Class<engine::Sprite>(m, "Stub.Sprite").Base<engine::Object>();
    // The script can build a position from three numbers. Rotation needs no constructor here,
    // because the binding offers identity as a static.
    lua::Class<engine::Vector3>(m, "Vector3").Ctor<float, float, float>();
    lua::Class<engine::Quaternion>(m, "Quaternion").Static("identity", [] {
        return engine::Quaternion::identity();
    });
}

// Adds nothing to the fixture. It puts this test in a suite of its own, apart from the tests that
// use LoaderTest directly.
class LoaderLuaTest : public testing::LoaderTest {};

// The fixture script runs once and leaves what it got in the global table R. Some frames pass,
// Later() runs in the same VM, and only then is R read back from C++ as text.
TEST_F(LoaderLuaTest, EveryBoundMemberFromAScript) {
    lua::State state;
    lua::Module m(state);
    BindEngineStandIns(m);
    PathUtils::Bind(m);
    AsyncLoadObjectOperation::Bind(m);
    ResourceCache::Bind(m);
    ResourceNode::Bind(m);
    ResourceHelper::Bind(m);

    // The expected path comes from the function under the binding, so it follows whatever root the
    // fixture uses. The case table keeps a c_str() pointer into this string, so the string must
    // stay alive and unchanged until the loop over the cases has ended.
    const std::string abPath = PathUtils::GetAssetBundlePath("ResourceMap.json");
    engine::GameObject* holder = Holder();
    ResourceNode* node = holder->AddComponent<ResourceNode>();
    // The script uses this node through a global, so the global has to be set before the chunk
    // runs.
    state.SetGlobal("node", node);
    std::ifstream in(std::string(CORVA_FIXTURES) + "/content/lua/loader_api.lua");
    std::stringstream code;
    code << in.rdbuf();
    lua::Result r = state.DoString(code.str(), "loader_api");
    // A script that stops halfway would leave R incomplete and make every later comparison
    // misleading, so the test ends here with the Lua error text.
    ASSERT_TRUE(r.ok()) << r.Text();
    // Asynchronous requests begun by the first chunk need frames to complete. Later() must come
    // after them, since it works on their outcome.
    Frames(4);
    lua::Result later = state.DoString("Later()", "later");
    ASSERT_TRUE(later.ok()) << later.Text();

    // Evaluates any Lua expression in the VM and returns its text by way of the global RESULT. For
    // example, "R.max" runs RESULT = tostring(R.max) and yields "10". A Lua nil arrives as "nil",
    // while "?" means that no string could be read from the global.
    auto str = [&](const char* expr) {
        auto v = state.DoString(std::string("RESULT = tostring(") + expr + ")", "read");
        EXPECT_TRUE(v.ok()) << v.Text();
        return state.GetGlobal<std::string>("RESULT").value_or("?");
    };
    // Both sides are text, so "nil" stands for a Lua nil and "true" for a boolean. Where an object
    // has no name worth checking, the expression itself compares it with nil and the expected
    // value is "true".
    struct Case {
        const char* expr;
        const char* value;
    } cases[] = {
        {"R.release", "true"},
        {"R.max", "10"},
        {"R.web", "false"},
        {"R.setup", "true"},
        {"ResourceHelper.testNewUI", "true"},
        {"R.abName", "ui/panel_plain"},
        {"R.valid", "true"},
        {"R.filesExist", "true"},
        {"R.depInfo", "mat/common\ntex/common\n"},
        {"R.loadingBefore", "false"},
        {"R.prefab.name", "Panel"},
        {"R.object ~= nil", "true"},
        {"R.material ~= nil", "true"},
        {"R.texture ~= nil", "true"},
        {"R.clip", "nil"},
        {"R.shader", "nil"},
        {"R.variants", "nil"},
        {"R.levelName", "many/b0"},
        {"IsNull(R.level)", "true"},
        {"R.go.name", "Panel"},
        {"R.goAt.name", "Panel"},
        {"R.created", "nil"},
        {"R.texAsync ~= nil", "true"},
        {"R.shaderAsync", "true"},
        {"R.prefabAsync.name", "Panel"},
        {"R.objectAsync ~= nil", "true"},
        {"R.materialAsync ~= nil", "true"},
        {"R.clipAsync", "true"},
        {"R.goWithNode.name", "Panel"},
        {"R.goAsyncNil", "true"},
        {"R.goAsyncAt.name", "Panel"},
        {"R.levelAsync.name", "many/b2"},
        {"R.loadingAfter", "true"},
        {"R.goOpDone", "true"},
        {"R.opDone", "true"},
        {"R.opResult ~= nil", "true"},
        {"R.opWaiting", "false"},
        {"R.manualDone", "true"},
        {"R.nodeObject ~= nil", "true"},
        {"R.nodeGo.name", "Panel"},
        {"R.nodeObjectAsync ~= nil", "true"},
        {"R.nodeGoAsync.name", "Panel"},
        {"R.nodeSprite.name", "icon"},
        {"R.nodeTexture ~= nil", "true"},
        {"R.nodeMaterial ~= nil", "true"},
        {"R.nodeTexAsync ~= nil", "true"},
        {"R.cacheBundle.name", "text/notes"},
        {"R.recName", "text/notes"},
        {"R.recBundle.name", "text/notes"},
        {"R.recDeps", "0"},
        {"R.depRefCount == R.recCount", "true"},
        {"R.dictEntry", "true"},
        {"R.obb", "main."},
        {"R.abPath", abPath.c_str()},
        {"PathUtils.versoinRoot", "C:/x/"},
        {"PathUtils.assetBundleRoot", "C:/x/AssetBundle/"},
    };
    // A mismatch is reported with its Lua expression and the loop goes on, so one run shows all
    // the members that differ.
    for (const Case& c : cases) EXPECT_EQ(str(c.expr), c.value) << c.expr;
    // The dump is matched by a fragment because the counts and the other bundles in it depend on
    // what the script still holds.
    EXPECT_NE(str("R.dump").find("|| text/notes"), std::string::npos);
    EXPECT_TRUE(log.Contains("Start dump [Assets/Art/UI/Panel.prefab]"));
    EXPECT_TRUE(log.Contains("ResourceNode.AddAssetRef: no reference to take over on nobody/took"));
    // The node dies with its holder while the VM is still alive, so the script can be told about
    // it. R.destroyed is therefore read after this line and not in the table above.
    engine::DestroyImmediate(holder);
    EXPECT_EQ(str("R.destroyed"), "true");
}

}  // namespace
}  // namespace corva
