// Calls into Lua by dotted name, chunks, collections and file listings.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "client/scripting/lua_env_extention.h"
#include "client/scripting/lua_helper.h"
#include "scripting_fixture.h"

namespace corva::testing {
namespace {

using ::testing::ElementsAre;

// Calls Lua from C++ by dotted name and checks arguments, results, errors and file listings
// against a set of small script functions. Setup starts the VM and then clears events and log, so
// the tests see only what their own calls cause. A name that leads to no function is passed over
// silently, a Lua error is thrown to the caller, and a missing VM gives a warning. The last test
// uses the lower-level lookups directly on the VM.
class LuaHelperTest : public ScriptingTest {
  protected:
    void SetUp() override {
        ScriptingTest::SetUp();
        StartLua("calls");
        events.clear();
        log.Clear();
    }
};

TEST_F(LuaHelperTest, NamesSplitAtTheLastDotOneLevelAndMissingOnesAreSilent) {
    LuaHelper::CallLuaFunction("fprint", std::string("hi"));
    LuaHelper::CallLuaFunction("T.f", 7, true);
    LuaHelper::CallLuaFunction("A.B.C", 0);  // the field C of the global named "A.B"
    LuaHelper::CallLuaFunction(".x", 0);     // a leading dot is part of a global's name
    // NotAFunction.g does exist but holds a number, and "T." asks for an empty field name; both
    // are treated like names that are absent.
    for (const char* missing : {"Missing", "Missing.f", "T.missing", "NotAFunction.g",
                                "NotAFunction", "A.B.missing", "T."}) {
        LuaHelper::CallLuaFunction(missing, 1);
        EXPECT_EQ(LuaHelper::Call(missing, {}), std::nullopt) << missing;
    }
    EXPECT_THAT(events, ElementsAre("fprint hi", "T.f number:7,boolean:true", "A.B.C", ".x"));
    // Not even a warning may appear: a missing function is an ordinary case as long as there is a
    // VM.
    EXPECT_TRUE(log.entries().empty());
}

TEST_F(LuaHelperTest, EachArityPassesItsArgumentsInOrder) {
    LuaHelper::CallLuaFunction("Args", std::string("a"));
    LuaHelper::CallLuaFunction("Args", 1, 2.5f);
    LuaHelper::CallLuaFunction("Args", 7, true, std::string("x"));  // as an argument array
    // The cast comes before the shift, since shifting an int by 40 bits is undefined. The result,
    // 1099511627776, is below 2^53 and so passes exactly through a Lua number held as a double.
    LuaHelper::CallLuaFunction("Args", 1, false, std::string("y"), static_cast<int64_t>(1) << 40);
    EXPECT_THAT(events, ElementsAre("Args string:a", "Args number:1,number:2.5",
                                    "Args number:7,boolean:true,string:x",
                                    "Args number:1,boolean:false,string:y,number:1099511627776"));
}

TEST_F(LuaHelperTest, CallReturnsEveryResultAndInvokeTheFirst) {
    // An empty std::any is passed as nil and still takes up an argument position.
    auto all = LuaHelper::Call("T.f", ObjectArray{std::any(std::string("s")), std::any()});
    ASSERT_TRUE(all.has_value());
    ASSERT_EQ(all->size(), 3u);
    EXPECT_EQ(std::any_cast<double>((*all)[0]), 1);
    EXPECT_EQ(std::any_cast<std::string>((*all)[1]), "two");
    EXPECT_EQ(std::any_cast<bool>((*all)[2]), true);
    EXPECT_EQ(events.back(), "T.f string:s,nil:nil");

    EXPECT_EQ(LuaHelper::InvokeLuaFunction<double>("Twice", 21), 42);
    // A function without results and a missing function look the same through InvokeLuaFunction;
    // Call tells them apart, with an empty list for the first and nullopt for the second.
    EXPECT_EQ(LuaHelper::InvokeLuaFunction<std::string>("Nothing", 1), std::nullopt);
    EXPECT_EQ(LuaHelper::InvokeLuaFunction<std::string>("Missing", 1), std::nullopt);
    EXPECT_EQ(LuaHelper::InvokeLuaFunction<std::string>("Number", 1), "5");  // Lua's own coercion
    // A table has no string form that Lua would coerce to, so the conversion throws instead of
    // returning nullopt.
    EXPECT_THROW(LuaHelper::InvokeLuaFunction<std::string>("ATable", 1), lua::Error);
    EXPECT_TRUE(LuaHelper::Call("Nothing", {})->empty());
}

TEST_F(LuaHelperTest, LuaErrorsReachTheCallerWithTheirMessage) {
    // Covers the typed call, the argument-array call, both result-returning calls and a raw chunk,
    // since an error must get through each of them.
    for (auto call : std::vector<std::function<void()>>{
             [] { LuaHelper::CallLuaFunction("Fail", 1); },
             [] { LuaHelper::CallLuaFunction("Fail", 1, 2, 3); },
             [] { LuaHelper::Call("Fail", {}); },
             [] { LuaHelper::InvokeLuaFunction<int>("Fail", 1); },
             [] { LuaHelper::Do("error('boom')"); },
         }) {
        try {
            call();
            ADD_FAILURE() << "no error";
        } catch (const lua::Error& e) {
            EXPECT_NE(std::string(e.what()).find("boom"), std::string::npos) << e.what();
        }
    }
    // An argument Lua cannot take is an error too, not a crash.
    struct Opaque {};
    EXPECT_THROW(LuaHelper::Call("Args", ObjectArray{std::any(Opaque{})}), lua::Error);
}

TEST_F(LuaHelperTest, DoRunsAChunkNamedChunk) {
    LuaHelper::Do("Record('did')");
    EXPECT_THAT(events, ElementsAre("did"));
    try {
        LuaHelper::Do("local x = nil; x()");
        ADD_FAILURE();
    } catch (const lua::Error& e) {
        // Lua puts the chunk name in front of a runtime error, so the message must begin with it.
        EXPECT_EQ(std::string(e.what()).rfind("[string \"chunk\"]", 0), 0u) << e.what();
    }
}

TEST_F(LuaHelperTest, WithoutAVmEachCallWarnsOnceAndDoesNothing) {
    // Closes the VM that setup started; everything below runs without one.
    AllSingleton::DisposeAll();
    log.Clear();
    LuaHelper::CallLuaFunction("LuaGame.OnEscapeReleased", std::string());
    EXPECT_EQ(LuaHelper::Call("T.f", {}), std::nullopt);
    EXPECT_EQ(LuaHelper::InvokeLuaFunction<std::string>("GetLanguage", std::string("k")),
              std::nullopt);
    LuaHelper::Do("x = 1");
    LuaHelper::GameGC();
    EXPECT_EQ(LuaHelper::GetFiles(dataDir.string(), "*"), std::nullopt);
    std::ofstream(dataDir / "a.txt") << "a";
    // Asked again now that a file matches, so the empty result is due to the missing VM and not to
    // an empty listing.
    EXPECT_EQ(LuaHelper::GetFiles(dataDir.string(), "*"), std::nullopt);
    EXPECT_THAT(
        log.Messages(engine::LogType::Warning),
        ElementsAre("Can not find luaState to call functionLuaGame.OnEscapeReleased",
                    "Can not find luaState to call functionT.f",
                    "Can not find luaState to call functionGetLanguage",
                    "Can not find luaState to do:x = 1", "Can not find luaState to call function",
                    "Can not find luaState to call function"));
    // Counts entries of every type, so no error or plain line may accompany the six warnings.
    EXPECT_EQ(log.entries().size(), 6u);
}

TEST_F(LuaHelperTest, GameGcCollectsTheVm) {
    lua::State* vm = LuaClient::GetMainState();
    // Makes 20000 small tables and then drops the only reference, leaving plenty for a collection
    // to free.
    Run("junk = {} for i = 1, 20000 do junk[i] = {i} end junk = nil");
    const int before = lua_gc(vm->L(), LUA_GCCOUNT, 0);
    LuaHelper::GameGC();
    EXPECT_LT(lua_gc(vm->L(), LUA_GCCOUNT, 0), before);
}

TEST_F(LuaHelperTest, GetFilesGivesZeroBasedPathsAndFillTableKeepsHigherKeys) {
    const auto dir = dataDir / "listing";
    std::filesystem::create_directories(dir / "sub");
    // sub/e.txt fits the pattern but lies one folder down, so it must not be listed; d.bin fails
    // the pattern.
    for (const char* f : {"a.txt", "b.txt", "c.txt", "d.bin", "sub/e.txt"})
        std::ofstream(dir / f) << f;

    auto t = LuaHelper::GetFiles(dir.string(), "*.txt");
    ASSERT_TRUE(t.has_value());
    LuaClient::GetMainState()->SetGlobal("listed", *t);
    // The three paths sit at keys 0, 1 and 2. Lua's length operator counts from 1, so it gives 2,
    // and key 3 is empty.
    Run("assert(#listed == 2, #listed) assert(listed[3] == nil)");
    std::set<std::string> got;
    // Collected in a set because the order of directory entries is not specified.
    for (int i = 0; i < 3; ++i) got.insert(*t->Get<std::string>(i));
    EXPECT_EQ(got, (std::set<std::string>{(dir / "a.txt").string(), (dir / "b.txt").string(),
                                          (dir / "c.txt").string()}));
    EXPECT_EQ(LuaHelper::GetFiles(dir.string(), "?.bin")->Get<std::string>(0),
              (dir / "d.bin").string());
    // No match, a missing folder and an empty folder name all give nullopt rather than an empty
    // table.
    EXPECT_EQ(LuaHelper::GetFiles(dir.string(), "*.none"), std::nullopt);
    EXPECT_EQ(LuaHelper::GetFiles((dir / "missing").string(), "*"), std::nullopt);
    EXPECT_EQ(LuaHelper::GetFiles("", "*"), std::nullopt);

    Run("old = {[0] = 'o0', 'o1', 'o2', 'o3', 'o4'}");
    auto old = LuaClient::GetMainState()->GetGlobal<lua::Table>("old");
    ASSERT_TRUE(old.has_value());
    const auto two = dataDir / "two";
    std::filesystem::create_directories(two);
    std::ofstream(two / "x.lua") << "x";
    std::ofstream(two / "y.lua") << "y";
    // Two files overwrite keys 0 and 1 only; the entries at 2, 3 and 4 stay, so a reused table can
    // keep stale paths past the new ones.
    EXPECT_TRUE(LuaHelper::GetFilesFillTable(*old, two.string(), "*.lua"));
    Run("assert(old[2] == 'o2' and old[3] == 'o3' and old[4] == 'o4')"
        "assert(old[0]:find('two') and old[1]:find('two'))");
    EXPECT_FALSE(LuaHelper::GetFilesFillTable(*old, two.string(), "*.none"));
}

TEST_F(LuaHelperTest, WriteLogGoesToFprint) {
    LuaHelper::WriteLog("line");
    EXPECT_THAT(events, ElementsAre("fprint line"));
}

TEST_F(LuaHelperTest, LookupsAndTablesOfTheEnvExtension) {
    lua::State* vm = LuaClient::GetMainState();
    EXPECT_EQ(LuaEnvExtention::Get<double>(vm, "NotAFunction.g"), 5);
    EXPECT_EQ(LuaEnvExtention::Get<double>(vm, "NotAFunction.h"), std::nullopt);
    EXPECT_EQ(LuaEnvExtention::Get<std::string>(vm, "NotAFunction.g"), "5");
    EXPECT_EQ(LuaEnvExtention::Get<double>(nullptr, "x"), std::nullopt);
    // A value that is not a function gives a nil function here, not an exception.
    EXPECT_TRUE(LuaEnvExtention::GetFunction(vm, "NotAFunction.g").IsNil());
    EXPECT_FALSE(LuaEnvExtention::GetFunction(vm, "A.B.C").IsNil());

    // Only string keys are taken over, so [1] and [true] are left out and four of the six entries
    // remain.
    Run("dict = {name = 'n', count = 3, flag = true, inner = {}, [1] = 'skipped', [true] = 1}");
    auto d = LuaEnvExtention::LuaToDictionary(*vm->GetGlobal<lua::Table>("dict"));
    EXPECT_EQ(d.size(), 4u);
    EXPECT_EQ(std::any_cast<std::string>(d["name"]), "n");
    EXPECT_EQ(std::any_cast<double>(d["count"]), 3);
    EXPECT_EQ(std::any_cast<bool>(d["flag"]), true);
    // The nested table stays a Lua table handle and is not turned into a dictionary of its own.
    EXPECT_NO_THROW(std::any_cast<lua::Table>(d["inner"]));
}

}  // namespace
}  // namespace corva::testing
