// The real corva on content packed by the real packer from a small fixture whose template
// carries every component type the packer accepts: the scripts add each type by name and
// load the template, and no "unknown component type" line appears.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The build tree's root has no trailing slash added here, so each path appended to it below starts
// with one, as in kBuild + "/app/corva".
const std::string kBuild = CORVA_BINARY_DIR;
const fs::path kFixture = fs::path(CORVA_FIXTURES) / "startup" / "every_type";

// The status is the command's exit code. It stays -1 when the pipe could not be opened or the
// command did not end by exiting.
struct ShellRun {
    int status = -1;
    std::string output;
};

// Runs the command through the system shell with stderr folded into stdout, so error lines land in
// output in among the normal ones. It returns after the child has closed its output and been
// waited for; there is no time limit.
ShellRun Shell(const std::string& cmd) {
    ShellRun r;
    FILE* p = popen((cmd + " 2>&1").c_str(), "r");
    if (!p) return r;
    // fgets takes at most 4095 characters at a time. A longer line arrives in pieces, and
    // appending them joins it again.
    std::array<char, 4096> buf{};
    while (std::fgets(buf.data(), buf.size(), p)) r.output += buf.data();
    const int status = pclose(p);
    // WEXITSTATUS has a meaning only for a process that exited, hence the WIFEXITED check first.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// A file that cannot be opened gives an empty string, so the substring checks on the fixture then
// fail instead of passing unnoticed.
std::string ReadText(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Empty lines are dropped: "A\n\nB\n" gives A and B, and a final newline adds no empty name.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) out.push_back(line);
    return out;
}

class ComponentTypesEndToEndTest : public ::testing::Test {
  protected:
    // A failed ASSERT here keeps the test body from running. The binaries are checked first, so a
    // partial build is reported by path and not as an odd shell error.
    void SetUp() override {
        for (const char* f : {"/app/corva", "/tools/content-pack/content-pack",
                              "/tools/content-packages/corva-content-packages"}) {
            ASSERT_TRUE(fs::exists(kBuild + f)) << kBuild + f << " is missing: build everything";
        }
        // The process id keeps test processes that run side by side out of each other's folders;
        // remove_all clears what an earlier process with the same id may have left.
        root = fs::temp_directory_path() / ("corva_every_type_" + std::to_string(getpid()));
        fs::remove_all(root);
        // This also creates stage itself, which must exist before the recursive copy below can
        // create Lua inside it.
        fs::create_directories(root / "stage" / "AssetBundle");
        fs::create_directories(root / "stage" / "Data");
        fs::copy(kFixture / "lua", root / "stage" / "Lua", fs::copy_options::recursive);
    }
    void TearDown() override {
        // With an error_code a failed clean-up is not thrown out of TearDown.
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    fs::path root;
};

TEST_F(ComponentTypesEndToEndTest, EveryTypeThePackerAcceptsIsKnownToCorva) {
    const ShellRun types = Shell(kBuild + "/tools/content-pack/content-pack --component-types");
    ASSERT_EQ(types.status, 0) << types.output;
    const std::vector<std::string> names = Lines(types.output);
    // With an empty list the loops below would check nothing and the test would pass without
    // having tested a type.
    ASSERT_FALSE(names.empty());
    // The fixture covers every accepted type, so a new type is tested as soon as it exists.
    const std::string content = ReadText(kFixture / "assets" / "content.json");
    const std::string main = ReadText(kFixture / "lua" / "Main.lua");
    for (const std::string& n : names) {
        // The match is on the exact spelling, with type as the first key and one space after the
        // colon. The closing brace is left out so that a component may carry more keys.
        EXPECT_THAT(content, ::testing::HasSubstr("{\"type\": \"" + n + "\""))
            << "the fixture template lacks " << n;
        // The quotes are part of the match, so a longer name that merely contains this one does
        // not count.
        EXPECT_THAT(main, ::testing::HasSubstr("\"" + n + "\"")) << "Main.lua lacks " << n;
    }

    // The bundles go straight into the stage folder, beside the scripts SetUp copied, so this must
    // finish before the next tool packs the stage.
    const ShellRun pack =
        Shell(kBuild + "/tools/content-pack/content-pack " + (kFixture / "assets").string() + " " +
              (root / "stage" / "AssetBundle").string());
    ASSERT_EQ(pack.status, 0) << pack.output;
    const ShellRun packages =
        Shell(kBuild + "/tools/content-packages/corva-content-packages " +
              (root / "stage").string() + " " + (root / "content").string() + "/");
    ASSERT_EQ(packages.status, 0) << packages.output;

    const ShellRun r = Shell(kBuild + "/app/corva --data " + (root / "data").string() +
                             " --content " + (root / "content").string() + " --seconds 30");
    EXPECT_EQ(r.status, 0) << r.output;
    // This would hold for empty output too; the checks below prove that the scripts really ran.
    EXPECT_THAT(r.output, ::testing::Not(::testing::HasSubstr("unknown component type")));
    for (const std::string& n : names)
        EXPECT_THAT(r.output, ::testing::HasSubstr("every-type: added " + n + "\n")) << r.output;
    // With 12 accepted types the line must read "instance carries 12 of 12 types", so a type lost
    // between template and instance shows up here.
    EXPECT_THAT(r.output, ::testing::HasSubstr("every-type: instance carries " +
                                               std::to_string(names.size()) + " of " +
                                               std::to_string(names.size()) + " types"))
        << r.output;
    EXPECT_THAT(r.output, ::testing::HasSubstr("every-type: light intensity 3.0, baked as 1"))
        << r.output;
}

// The packer itself refuses a type the client does not know, naming it.
TEST_F(ComponentTypesEndToEndTest, PackerRefusesATypeTheClientDoesNotKnow) {
    fs::create_directories(root / "src");
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before the packer starts.
    std::ofstream(root / "src" / "content.json") << R"({"bundles": [{"name": "x", "assets": [
        {"path": "T.prefab", "type": "GameObject",
         "root": {"components": [{"type": "Graphic"}, {"type": "Hologram"}]}}]}]})";
    const ShellRun pack = Shell(kBuild + "/tools/content-pack/content-pack " +
                                (root / "src").string() + " " + (root / "out").string());
    // Exactly 1 is expected: a packer that could not be started or was killed gives another
    // status.
    EXPECT_EQ(pack.status, 1) << pack.output;
    EXPECT_THAT(pack.output, ::testing::HasSubstr("unknown component type 'Hologram'"));
    // Graphic stands beside the bad type in the same component list, so this shows that the
    // message names the culprit alone.
    EXPECT_THAT(pack.output, ::testing::Not(::testing::HasSubstr("'Graphic'")));
}

}  // namespace
