// The members the scripts reach, each called once from a fixture script in a real VM.

#include "client/content/packages/update_manager.h"
#include "lua/binder.h"
#include "packages_fixture.h"

namespace corva::testing {
namespace {

// C++ prepares the packages, the server and the globals, and the script makes the calls. The
// script gathers its outcomes in the table results, which is then read back as text.
TEST_F(PackagesTest, ScriptsReachZipAndUpdateManager) {
    Server server;
    server.Serve("/file", "hello");
    server.Start();
    const std::string src = MakeContent("content", {{"Lua/a.lua", "a"}, {"Data/b.txt", "b"}});
    Zip::ZipAssets(src, Streaming(), "ZEV_", 1 << 20, "");
    Zip::ZipAssets(src, Data("obbsrc/"), "ZEV_", 1 << 20, "");

    lua::State vm;
    {
        // The module lives only inside this block and is gone before the script runs. The classes
        // and globals set through it remain in the VM.
        lua::Module m(vm);
        Zip::Bind(m);
        UpdateManager::Bind(m);
        m.Set("SRC", src);
        m.Set("OUT", Data("out/"));
        m.Set("OUT2", Data("out2/"));
        fs::create_directories(Data("out2"));
        // The list is read through a file URL, so this part does not touch the server; FILE_URL
        // below does.
        m.Set("LIST_URL", "file://" + Streaming("zip.json"));
        m.Set("TARGET", Data("single/"));
        m.Set("OBB", Data("obbsrc/ZEV_1.obb"));
        m.Set("FILE_URL", server.Url("/file"));
        m.Set("LOCAL", Data("Android/rel.txt"));
    }
    const lua::Result r =
        vm.DoString(ReadFile(std::string(CORVA_FIXTURES) + "/packages/bindings.lua"), "=bindings");
    ASSERT_TRUE(r.ok()) << r.Text();
    // Turns a field of results into text, so a field that has not been set yet reads as "nil". The
    // wait below relies on that.
    auto get = [&](const char* name) {
        vm.DoString(std::string("__probe = tostring(results.") + name + ")", "=probe");
        return vm.GetGlobal<std::string>("__probe").value_or("");
    };
    // These four outcomes come from callbacks that arrive over several frames, so none may be
    // checked before all are there.
    ASSERT_TRUE(RunUntil([&] {
        return get("finish") != "nil" && get("single") != "nil" && get("obb") != "nil" &&
               get("complete") != "nil";
    }));
    EXPECT_EQ(get("maxThread"), "2");
    EXPECT_EQ(get("allFiles"), "2") << get("allFilesText");
    EXPECT_NE(get("json").find("\"shouldUpdateBaseRes\":true"), std::string::npos);
    EXPECT_EQ(get("listFiles"), "ZEV_1.obb");
    EXPECT_EQ(get("finish"), "Unzip Finish");
    EXPECT_NE(get("fraction"), "nil");
    EXPECT_EQ(get("single"), "Unzip succeed!");
    EXPECT_EQ(get("obb"), "Unzip succeed!");
    EXPECT_EQ(get("complete"), "rel.txt||0");
    EXPECT_EQ(ReadFile(Data("Android/rel.txt")), "hello");
    EXPECT_TRUE(fs::exists(Data("out/zip.json")));
    EXPECT_TRUE(fs::exists(Data("out2/ZEV_1.obb")));
    EXPECT_EQ(ReadFile(Data("single/Lua/a.lua")), "a");

    vm.DoString("UpdateManager.GetInstance():OnFinish()", "=finish");
    // OnFinish() has to stop the worker, since the manager is a shared instance that outlives this
    // test.
    EXPECT_FALSE(UpdateManager::GetInstance().workerRunning());
    // A finished manager can be initialised again. The last call then leaves it finished for
    // whatever test runs next.
    UpdateManager::GetInstance().Init({}, {}, {});
    UpdateManager::GetInstance().OnFinish();
}

}  // namespace
}  // namespace corva::testing
