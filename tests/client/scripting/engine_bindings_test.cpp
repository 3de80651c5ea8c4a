// The engine's basic types in the main VM: each section of the fixture script calls the bound
// members once, and the test reads back in C++ what the script changed.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>

#include "client/scripting/engine_bindings.h"
#include "engine/assets/bundle_writer.h"
#include "engine/assets/clips.h"
#include "engine/assets/resources.h"
#include "engine/assets/text_asset.h"
#include "engine/render/lighting.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "engine/ui/graphic.h"
#include "engine/web/web_request.h"
#include "scripting_fixture.h"

namespace corva::testing {
namespace {

// SetUp starts a fresh VM with the engine bound and runs the fixture script, which fills the table
// T with one function per section. A test calls a section through Section, and the script leaves
// what C++ should inspect in the table R, read by Result. Objects made on either side live in the
// same engine, so most checks look at the native object directly.
class EngineBindingsTest : public ScriptingTest {
  protected:
    void SetUp() override {
        ScriptingTest::SetUp();
        // The component types have to be known to the engine before a section adds them from Lua.
        engine::Renderer::RegisterTypes();
        engine::Light::RegisterTypes();
        engine::Graphic::RegisterTypes();
        // Set before StartLua, so that the bound types exist by the time the script below is run.
        extraBinder = [](lua::Module& m) { BindEngine(m); };
        vm = StartLua("start");
        ASSERT_NE(vm, nullptr);
        std::ifstream in(std::string(CORVA_FIXTURES) + "/scripting/engine_bindings.lua");
        std::stringstream ss;
        ss << in.rdbuf();
        // The leading "@" makes Lua treat the chunk name as a file name, so errors are reported
        // with the script's name and line.
        const lua::Result r = vm->DoString(ss.str(), "@engine_bindings.lua");
        ASSERT_TRUE(r.ok()) << r.Text();
    }
    // The sections change engine statics that outlive the fixture. Resources, resolution, sleep
    // timeout and time scale are put back here, or the next test would start with, for example, an
    // 800-wide screen or time at half speed.
    void TearDown() override {
        engine::Resources::Clear();
        engine::Screen::SetResolution(screenWidth, screenHeight, false);
        engine::Screen::sleepTimeout = -2;
        engine::Time::timeScale = 1;
        ScriptingTest::TearDown();
    }

    // Runs T.<name>(args...) and fails the test on a Lua error.
    template <class... A>
    void Section(const std::string& name, A&&... args) {
        // The dotted name is looked up inside the VM. As in any helper, a failed ASSERT returns
        // from Section alone, so the test's later checks still run and may fail as well.
        const lua::CallResult<void> r = vm->Call("T." + name, std::forward<A>(args)...);
        ASSERT_EQ(r.status, lua::CallStatus::Ok) << name << ": " << r.Text();
    }
    template <class T>
    T Result(const std::string& field) {
        // A field that is absent or of another type gives T's default, which is null for pointers;
        // tests therefore check a pointer before using it.
        return vm->Lookup<T>("R." + field).value_or(T{});
    }

    lua::State* vm = nullptr;
    // Initialised when the fixture is constructed, before a section can alter the screen, so
    // TearDown has the true size to restore.
    const int screenWidth = engine::Screen::width;
    const int screenHeight = engine::Screen::height;
};

// Runs one section per parameter, each with a new fixture and VM, so a failure names its section
// and leaves the others unaffected. These sections do their checking in Lua; C++ only sees whether
// they raised an error.
class EngineValuesTest : public EngineBindingsTest,
                         public ::testing::WithParamInterface<const char*> {};

TEST_P(EngineValuesTest, SectionPasses) {
    Section(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Values, EngineValuesTest,
                         ::testing::Values("vector3", "vector2_4", "quaternion_color",
                                           "rects_bounds", "mathf"));

TEST_F(EngineBindingsTest, TransformsMovedFromLuaReadBackInCpp) {
    Section("scene");
    engine::GameObject* mover = engine::GameObject::Find("Parent/Mover");
    ASSERT_NE(mover, nullptr);
    EXPECT_EQ(mover->transform()->localPosition(), (engine::Vector3{1, 2, 3}));
    // World x is 11 and local x is 1: the other 10 comes from the parent, which shows that the Lua
    // side set the local position and kept the hierarchy.
    EXPECT_EQ(mover->transform()->position(), (engine::Vector3{11, 2, 3}));
    EXPECT_EQ(mover->layer(), 5);
    EXPECT_EQ(mover->tag(), "Player");
    EXPECT_NE(engine::GameObject::Find("Parent/Copy"), nullptr);
    // The Lua values are the native objects themselves.
    engine::GameObject* parent = Result<engine::GameObject*>("parent");
    EXPECT_EQ(parent, mover->transform()->parent()->gameObject());
    EXPECT_EQ(Result<engine::GameObject*>("sib")->transform()->parent(), nullptr);
}

TEST_F(EngineBindingsTest, DestroyedObjectsReadAsNull) {
    Section("destroy");
    // Destruction is completed by running frames, so the script's checks are split into a part
    // before this frame and a part after it.
    Frames(1);
    Section("destroy_after_frame");
    // The object with a delayed destruction is still there after three frames in all and gone
    // after five.
    Frames(2);
    lua::Result alive = vm->DoString("assert(not IsNull(R.timed))", "test");
    EXPECT_TRUE(alive.ok()) << alive.Text();
    Frames(2);
    // The Lua variable keeps holding a value after the native object is gone; it is not nil. That
    // is why scripts must ask IsNull, either as a function or as a method on the dead value
    // itself.
    lua::Result gone = vm->DoString("assert(IsNull(R.timed) and R.timed:IsNull())", "test");
    EXPECT_TRUE(gone.ok()) << gone.Text();
    // A destroyed object handed back to C++ arrives as null.
    EXPECT_EQ(vm->Lookup<engine::GameObject*>("R.later").value_or(nullptr), nullptr);
}

TEST_F(EngineBindingsTest, ComponentsAddedAndSetFromLua) {
    engine::GameObject* go = engine::GameObject::Create("Receiver");
    std::string pinged;
    // A plain component that answers "Ping" lets the script send a message and learn whether
    // somebody took it. `pinged` is captured by reference and must outlive the call to Section.
    go->AddComponent<engine::Component>()->RegisterMessage(
        "Ping", [&](const std::string& arg) { pinged = arg; });
    Section("components", go);
    auto* renderer = go->GetComponent<engine::MeshRenderer>();
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->sortingOrder(), 7);
    EXPECT_EQ(renderer->shadowCastingMode(), engine::ShadowCastingMode::TwoSided);
    EXPECT_EQ(renderer->lightmapIndex(), 3);
    EXPECT_EQ(renderer->material()->color(), engine::Color::red());
    ASSERT_NE(go->GetComponent<engine::Light>(), nullptr);
    EXPECT_FLOAT_EQ(go->GetComponent<engine::Light>()->intensity, 2.5f);
    EXPECT_EQ(go->GetComponent<engine::Graphic>()->color(), engine::Color::green());
    EXPECT_EQ(pinged, "from lua");
    EXPECT_TRUE(Result<bool>("handled"));
    EXPECT_FALSE(Result<bool>("unhandled"));
    EXPECT_EQ(log.Messages(engine::LogType::Error).size(), 1u);  // the unknown component
}

TEST_F(EngineBindingsTest, RectTransformLaidOutFromLua) {
    engine::GameObject* panel = engine::GameObject::CreateUI("Panel");
    engine::Transform* t = panel->transform();  // pushed as a Transform, seen as a rect
    Section("rect_transform", t);
    // The downcast holds because CreateUI gives its object a RectTransform. The script was handed
    // the base type and still reached the rect members on it.
    auto* rt = static_cast<engine::RectTransform*>(t);
    EXPECT_EQ(rt->anchoredPosition(), (engine::Vector2{7, 8}));
    EXPECT_FLOAT_EQ(rt->sizeDelta().y, 50);
}

TEST_F(EngineBindingsTest, AssetsLoadedAndChangedFromLua) {
    engine::Resources::RegisterAsset("Test/Notes", [] {
        // The explicit length of 8 keeps the zero byte and what follows; built from the literal
        // alone, the string would end after "hi".
        return std::make_unique<engine::TextAsset>("Notes", std::string("hi\0there", 8));
    });
    engine::Resources::RegisterAsset("Test/Clip", [] {
        auto clip = std::make_unique<engine::AnimationClip>("Clip");
        clip->length = 2;
        return clip;
    });
    // The bundle must be on disk before the section runs, since the script gets its path as the
    // argument.
    const std::string bundle = (dataDir / "bundles" / "text").string();
    engine::BundleWriter w("text");
    w.Add("Assets/Art/UI/Lang.txt", "TextAsset", {{"text", "k:v\n"}});
    ASSERT_TRUE(w.WriteFile(bundle));
    Section("assets", bundle);
    auto* mat = Result<engine::Material*>("mat");
    ASSERT_NE(mat, nullptr);
    EXPECT_EQ(mat->shaderName(), "Unlit/Color");
    EXPECT_FLOAT_EQ(mat->GetFloat("_Cutoff"), 0.25f);
    EXPECT_EQ(mat->GetInt("_Mode"), 2);
    // The script's change shows here because loading the path again hands back the clip it
    // changed, not a new one from the factory.
    EXPECT_TRUE(engine::Resources::Load<engine::AnimationClip>("Test/Clip")->loop);
}

TEST_F(EngineBindingsTest, EngineStaticsReadAndSetFromLua) {
    // Three frames move the frame count on before it is passed in. No frame runs during the
    // section, so the script can compare it exactly.
    Frames(3);
    log.Clear();
    Section("statics", engine::Application::persistentDataPath, engine::Time::frameCount);
    EXPECT_FLOAT_EQ(engine::Time::timeScale, 0.5f);
    EXPECT_EQ(engine::Application::targetFrameRate, 30);
    EXPECT_TRUE(engine::Application::runInBackground);
    EXPECT_TRUE(engine::Application::quitRequested);
    EXPECT_EQ(engine::Application::exitCode, 3);
    EXPECT_EQ(engine::Screen::sleepTimeout, engine::Screen::NeverSleep);
    EXPECT_EQ(engine::Screen::width, 800);
    // The lists are compared whole, which is why the log was cleared first. Values that aren't
    // strings are logged as Lua prints them: the number as "12" and nil as "nil".
    EXPECT_EQ(log.Messages(engine::LogType::Log), std::vector<std::string>{"hello 1"});
    EXPECT_EQ(log.Messages(engine::LogType::Warning), std::vector<std::string>{"12"});
    EXPECT_EQ(log.Messages(engine::LogType::Error), std::vector<std::string>{"nil"});
}

TEST_F(EngineBindingsTest, WebRequestRunsFromLuaAndCallsBack) {
    Section("web");
    // The request finishes outside the script call, so the web layer is pumped until the callback
    // sets the flag. Until then the field may not exist, which counts as false; after ten seconds
    // the wait gives up and "web_after" is not run.
    const bool done = engine::web::PumpUntil(
        [&] { return vm->Lookup<bool>("R.webDone").value_or(false); }, std::chrono::seconds(10));
    ASSERT_TRUE(done);
    Section("web_after");
}

}  // namespace
}  // namespace corva::testing
