// corva-lua end to end: the built binary on fixture scripts.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Runs the built corva-lua program as a child process and judges it by exit code, standard output
// and standard error. Tool writes the input to a file, runs a shell command with all three streams
// redirected, then reads the captured files into a ToolRun. The tests expect exit code 0 for
// success, 1 for a Lua error and 2 for a script that cannot be read.
const std::string kTool = std::string(CORVA_BINARY_DIR) + "/tools/corva-lua/corva-lua";
const std::string kFixtures = std::string(CORVA_FIXTURES) + "/lua/binder";

struct ToolRun {
    int exitCode;
    std::string out;
    std::string err;
};

std::string Slurp(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Runs the tool through the shell with stdout and stderr captured in files.
ToolRun Tool(const std::string& args, const std::string& input = "") {
    const auto dir = std::filesystem::temp_directory_path();
    // The test name in the tag keeps different tests from sharing files. Two calls in one test
    // reuse the same names, which works because the files are removed before Tool returns.
    const auto tag = std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name();
    const auto in = dir / ("corva_lua_in_" + tag);
    const auto out = dir / ("corva_lua_out_" + tag);
    const auto err = dir / ("corva_lua_err_" + tag);
    std::ofstream(in) << input;
    // args goes in unquoted so that it can hold several arguments; callers put quotes around paths
    // themselves.
    const std::string cmd = "'" + kTool + "' " + args + " <'" + in.string() + "' >'" +
                            out.string() + "' 2>'" + err.string() + "'";
    const int status = std::system(cmd.c_str());
    // A process that did not exit normally, for example one ended by a signal, gives -1, which no
    // test expects.
    ToolRun r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(out), Slurp(err)};
    std::filesystem::remove(in);
    std::filesystem::remove(out);
    std::filesystem::remove(err);
    return r;
}

TEST(CorvaLua, RunsAScriptWithItsModulesAndArguments) {
    ASSERT_TRUE(std::filesystem::exists(kTool)) << kTool;
    ToolRun r = Tool("'" + kFixtures + "/tool_ok.lua' world");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "hello world\t2\t[1,2]\n");
}

TEST(CorvaLua, LuaErrorGivesTracebackAndNonZeroExit) {
    ToolRun r = Tool("'" + kFixtures + "/tool_error.lua'");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("tool_error.lua:3: tool fixture failed"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("stack traceback:"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("in function 'inner'"), std::string::npos) << r.err;
}

TEST(CorvaLua, ReadsStandardInput) {
    ToolRun r = Tool("-", "print(1 + 1)");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "2\n");
    // With no arguments the tool also reads standard input, just as it does for "-".
    r = Tool("", "error('from stdin')");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("stdin:1: from stdin"), std::string::npos) << r.err;
}

TEST(CorvaLua, MissingScriptIsAnError) {
    ToolRun r = Tool("'" + kFixtures + "/no_such_script.lua'");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("cannot read"), std::string::npos);
}

}  // namespace
