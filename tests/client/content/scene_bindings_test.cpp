// The script bindings of the scene-object, sprite, text-map, level and scene-view classes,
// each member called once from a fixture script in a real VM.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "client/content/async_loader.h"
#include "client/content/content_types.h"
#include "client/content/object_pool_manager.h"
#include "client/content/scene_loader.h"
#include "client/content/scene_views.h"
#include "client/content/sprite_cache.h"
#include "client/content/text_maps.h"
#include "client/core/corva_extends.h"
#include "client/core/game_object_pool.h"
#include "engine/math/quaternion.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_types.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "engine/render/shader.h"
#include "engine/render/sprite.h"
#include "engine/scene/transform.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_types.h"
#include "lua/binder.h"
#include "lua/state.h"
#include "scene_fixture.h"

namespace corva {
namespace {

// Binds the content classes to a script state, runs a fixture script against them and compares the
// results it leaves in the global table R, read back as text. The objects the script works on are
// made in C++ first and handed over as globals. Frames run after the script so that asynchronous
// work can finish, and then its function Later is called. The last checks look from C++ at what
// the script did to the scene, the fog and a material.
class SceneBindingsTest : public testing::SceneContentTest {};

TEST_F(SceneBindingsTest, EveryBoundMemberFromAScript) {
    // The state is local to the test, so it closes before TearDown disposes the loader, the caches
    // and the pools that the script was using.
    lua::State state;
    lua::Module m(state);
    CorvaExtends::Bind(m);
    CorvaEngineObjectEx::Bind(m);
    // The engine classes get small bindings written here, with a base, a constructor or a member
    // or two. The client classes further down register themselves through their own Bind, which is
    // what this test is about.
    lua::Class<engine::Component>(m, "Component").Base<engine::Object>();
    lua::Class<engine::Sprite>(m, "Sprite").Base<engine::Object>();
    lua::Class<engine::AssetBundle>(m, "AssetBundle").Base<engine::Object>();
    lua::Class<engine::Texture2D>(m, "Texture2D").Base<engine::Object>();
    lua::Class<engine::Shader>(m, "Shader").Base<engine::Object>();
    lua::Class<engine::GameObject>(m, "GameObject")
        .Base<engine::Object>()
        .Property("transform", [](const engine::GameObject& g) { return g.transform(); })
        .Static("Find", [](const std::string& p) { return engine::GameObject::Find(p); });
    lua::Class<engine::Vector2>(m, "Vector2").Ctor<float, float>();
    lua::Class<engine::Vector3>(m, "Vector3")
        .Ctor<float, float, float>()
        .Property("y", [](const engine::Vector3& v) { return v.y; });
    lua::Class<engine::Vector4>(m, "Vector4").Ctor<float, float, float, float>();
    lua::Class<engine::Quaternion>(m, "Quaternion").Static("identity", [] {
        return engine::Quaternion::identity();
    });
    ResourceNode::Bind(m);
    ResourceHelper::Bind(m);
    PoolGameObject::Bind(m);
    GameObjectPool::Bind(m);
    ObjectPoolManager::Bind(m);
    SpriteCache::Bind(m);
    TextMaps::Bind(m);
    SceneLoader::Bind(m);
    SceneViewBase::Bind(m);
    PrefabLightmapData::Bind(m);
    RegisterContentTypes();
    engine::RegisterUiTypes();
    engine::RegisterPhysicsTypes();

    engine::GameObject* holder = engine::GameObject::Create("Holder");
    engine::GameObject* ball = engine::GameObject::Create("Ball");
    // The sphere's centre is at z = 10 and its radius is 1, so a ray from the origin along z meets
    // its near side at 10 - 1 = 9, the value expected for R.ray.
    ball->transform()->SetPosition({0, 0, 10});
    ball->AddComponent<engine::SphereCollider>()->radius = 1;
    // Junk and Gone are kept in no variable: they are looked up by name at the end, and neither
    // may be left by then.
    engine::GameObject::Create("Junk");
    engine::GameObject::Create("Gone");
    engine::GameObject* ui = engine::GameObject::Create("UI");
    auto* graphic = ui->AddComponent<engine::Graphic>();
    auto* sr = ui->AddComponent<engine::SpriteRenderer>();
    auto* node = ui->AddComponent<ResourceNode>();
    engine::GameObject* viewHost = engine::GameObject::Create("View");
    engine::DontDestroyOnLoad(viewHost);  // outlives the level loads at the script's end
    auto* view = viewHost->AddComponent<SceneViewBase>();
    // Globals have to be in place before DoString, because the script's top-level code runs during
    // that call.
    state.SetGlobal("holder", holder);
    state.SetGlobal("graphic", graphic);
    state.SetGlobal("sr", sr);
    state.SetGlobal("node", node);
    state.SetGlobal("view", view);
    engine::GameObject* lit = engine::GameObject::Create("Lit");
    engine::DontDestroyOnLoad(lit);  // read after the level loads at the script's end
    auto* plain = engine::Shader::Find("Custom/Plain");
    // The material starts on Custom/Plain. The final check expects Custom/Gray, and no C++ line
    // here makes that change, so it has to come from the script.
    lit->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(
        engine::NewAsset<engine::Material>("Custom/Plain"));
    state.SetGlobal("lit", lit);
    state.SetGlobal("plainShader", plain);
    state.SetGlobal("grayShader", engine::Shader::Find("Custom/Gray"));
    // If the script cannot be opened, code stays empty and defines nothing, so the call of Later()
    // further down is what fails.
    std::ifstream in(std::string(CORVA_FIXTURES) + "/scene/bindings.lua");
    std::stringstream code;
    code << in.rdbuf();
    lua::Result r = state.DoString(code.str(), "scene_bindings");
    // The rest depends on the functions and results the script defines, so a script error ends the
    // test here, with the script's own message.
    ASSERT_TRUE(r.ok()) << r.Text();
    // Twenty steps of 0.02 s give asynchronous loads and timed routines 0.4 s of frame time before
    // Later() runs.
    for (int i = 0; i < 20; ++i) Frame();
    ASSERT_TRUE(state.DoString("Later()", "later").ok());

    // Evaluates an expression inside the script state by storing its tostring form in the global
    // RESULT and reading that back. Expected values are therefore all text: a boolean reads as
    // "true" and nil as "nil". If no string comes back the answer is "?", which matches no row of
    // the table.
    auto str = [&](const char* expr) {
        auto v = state.DoString(std::string("RESULT = tostring(") + expr + ")", "read");
        EXPECT_TRUE(v.ok()) << v.Text();
        return state.GetGlobal<std::string>("RESULT").value_or("?");
    };
    // A row pairs an expression with the text it must give. A result that the script adds to R is
    // checked only once it has a row here.
    struct Case {
        const char* expr;
        const char* value;
    } cases[] = {
        {"R.async", "r"},
        {"R.same", "true"},
        {"R.destroySlot", "true"},
        {"R.root", "true"},
        {"R.created", "4"},
        {"R.released", "true"},
        {"R.userData", "1"},
        {"R.recName", "p"},
        {"R.go", "true"},
        {"R.many", "2"},
        {"R.using", "true"},
        {"R.free", "false"},
        {"R.avail", "true"},
        {"R.size", "4"},
        {"R.get", "true"},
        {"R.madeName", ""},
        {"R.require", "true"},
        {"R.require2", "true"},
        {"R.parabola", "1"},
        {"R.factor", "true"},
        {"R.black", "true"},
        {"R.sqr", "25"},
        {"R.mag", "5"},
        {"R.clone", "5"},
        {"R.clamp", "5"},
        {"R.v2", "50"},
        {"R.v4", "35"},
        {"R.ray", "9"},
        {"R.ray2", "true"},
        {"R.ray3", "true"},
        {"R.null", "true"},
        {"R.nullm", "false"},
        {"R.sprite", "btn"},
        {"R.spriteAsync", "close"},
        {"R.nodeSprite", "btn"},
        {"R.nodeSpriteAsync", "close"},
        {"R.map", "2"},
        {"R.mapAsync", "2"},
        {"R.fileText", "true"},
        {"R.fileBytes", "true"},
        {"R.www", "nil"},
        {"R.dataErr", "true"},
        {"R.data", "true"},
        {"R.finish", "true"},
        {"R.progress", "1"},
        {"R.invalid", "InvalidResourcePath"},
        {"R.landform", "true"},
        {"R.preload", "1"},
        {"R.added", "true"},
        {"R.addedObj", "true"},
        {"R.async1", "1"},
        {"R.async2", "2"},
        {"R.prefab", "true"},
        {"R.free2", "0"},
        {"R.total", "1"},
        {"R.switch", "true"},
        {"R.switches", "1"},
        {"R.switchTo", "true"},
        {"R.envir", "true"},
        {"R.later", "true"},
    };
    // EXPECT lets the loop go on after a mismatch, and the expression is printed so that the
    // failing row can be told from the others.
    for (const Case& c : cases) EXPECT_EQ(str(c.expr), c.value) << c.expr;
    EXPECT_EQ(engine::GameObject::Find("Junk"), nullptr);
    EXPECT_EQ(engine::GameObject::Find("Gone"), nullptr);
    EXPECT_TRUE(engine::RenderSettings::fog);
    EXPECT_EQ(lit->GetComponent<engine::MeshRenderer>()->sharedMaterial()->shaderName(),
              "Custom/Gray");
}

}  // namespace
}  // namespace corva
