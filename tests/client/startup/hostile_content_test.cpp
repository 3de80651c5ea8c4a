// The real corva binary on real packages made by the real packer from the demo's content,
// grown, damaged or rewritten as a hostile or unlucky install would see it: every run ends
// at its limit with an exit status that tells the truth.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "client/startup/corva_process.h"

namespace {

namespace fs = std::filesystem;
using namespace corva_test;
using ::testing::HasSubstr;
using ::testing::Not;

std::vector<char> ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const fs::path& p, const std::vector<char>& bytes) {
    std::ofstream(p, std::ios::binary | std::ios::trunc).write(bytes.data(), bytes.size());
}

uint32_t U32(const std::vector<char>& b, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(b[at + i]);
    return v;
}
uint16_t U16(const std::vector<char>& b, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) |
                                 (static_cast<uint8_t>(b[at + 1]) << 8));
}

// Where an entry's name sits in the central directory, and where its data starts.
struct EntryAt {
    size_t centralName = 0;
    size_t data = 0;
    uint32_t compressed = 0;
};

EntryAt FindEntry(const std::vector<char>& zip, const std::string& name) {
    size_t end = zip.size() - 22;
    while (end > 0 && U32(zip, end) != 0x06054b50) --end;
    size_t at = U32(zip, end + 16);
    const size_t count = U16(zip, end + 10);
    for (size_t i = 0; i < count; ++i) {
        const size_t nameLen = U16(zip, at + 28);
        const size_t extraLen = U16(zip, at + 30);
        const size_t commentLen = U16(zip, at + 32);
        if (std::string(zip.data() + at + 46, nameLen) == name) {
            EntryAt e;
            e.centralName = at + 46;
            e.compressed = U32(zip, at + 20);
            const size_t local = U32(zip, at + 42);
            e.data = local + 30 + U16(zip, local + 26) + U16(zip, local + 28);
            return e;
        }
        at += 46 + nameLen + extraLen + commentLen;
    }
    ADD_FAILURE() << name << " is not in the package";
    return {};
}

class HostileContentTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* f : {"/app/corva", "/tools/gameserver/gameserver", "/demo/stage/Lua",
                              "/tools/content-packages/corva-content-packages"}) {
            ASSERT_TRUE(fs::exists(kBuild + f))
                << kBuild + f << " is missing: build everything first";
        }
        root = fs::temp_directory_path() / ("corva_hostile_" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(root);
        stage = root / "stage";
        fs::copy(kBuild + "/demo/stage", stage, fs::copy_options::recursive);
        content = root / "content";
        data = root / "data";
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    // The stage packed into the content folder by the real packer (its default block).
    void Pack() {
        fs::remove_all(content);
        fs::create_directories(content);
        const std::string cmd = kBuild + "/tools/content-packages/corva-content-packages " +
                                stage.string() + " " + content.string() + "/ >/dev/null 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    }
    fs::path Package() const { return content / "ZEV_1.obb"; }
    CorvaRun Run(const std::string& more = "--seconds 60", int killAfterSeconds = 240) {
        return RunCorva("--data " + data.string() + " --content " + content.string() + " " + more,
                        killAfterSeconds);
    }
    CorvaRun RunWithServer() {
        ServerProcess server;
        EXPECT_TRUE(server.Start());
        return Run("--server 127.0.0.1:" + std::to_string(server.port) + " --seconds 60");
    }
    // The unpacked content's root in the data folder (the stored list sits there).
    fs::path Installed() const {
        for (const auto& e : fs::directory_iterator(data))
            if (fs::exists(e.path() / "Lua")) return e.path();
        return {};
    }
    void Script(const std::string& code) {
        std::ofstream(stage / "Lua" / "Main.lua", std::ios::trunc) << code;
    }

    fs::path root, stage, content, data;
};

// A package far above the copy's buffer installs whole: the packed-in file comes out with
// every byte in place.
TEST_F(HostileContentTest, APackageOfTwentyFiveMegabytesInstalls) {
    std::vector<char> big(25u << 20);
    std::mt19937 rng(15);
    for (auto& c : big) c = static_cast<char>(rng());  // incompressible
    WriteAll(stage / "Data" / "big.bin", big);
    Pack();
    ASSERT_GT(fs::file_size(Package()), 25u << 20);
    const CorvaRun r = RunWithServer();
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_THAT(r.output, HasSubstr("Unzip Finish"));
    EXPECT_THAT(r.output, Not(HasSubstr("copy failed")));
    EXPECT_THAT(r.output, HasSubstr("demo: all round trips done"));
    const fs::path installed = Installed();
    ASSERT_FALSE(installed.empty()) << r.output;
    EXPECT_TRUE(ReadAll(installed / "Data" / "big.bin") == big);
}

// One flipped bit in a package fails its unpack: nothing is marked as installed, the run
// ends with a failing status, and the good package put back installs on the next run.
TEST_F(HostileContentTest, ADamagedPackageFailsItsUnpackAndTheGoodOneRepairsTheInstall) {
    Pack();
    const std::vector<char> good = ReadAll(Package());
    struct Damage {
        const char* what;
        std::function<void(std::vector<char>&)> apply;
    };
    const Damage damages[] = {
        // "/Lua/Main.lua" becomes "/Lua/Mail.lua" in the central directory only.
        {"a name in the central directory",
         [](std::vector<char>& z) { z[FindEntry(z, "/Lua/Main.lua").centralName + 8] ^= 0x02; }},
        {"a byte of an entry's data",
         [](std::vector<char>& z) {
             const EntryAt e = FindEntry(z, "/Lua/Main.lua");
             z[e.data + e.compressed / 2] ^= 0x10;
         }},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        fs::remove_all(data);
        std::vector<char> bad = good;
        d.apply(bad);
        WriteAll(Package(), bad);
        const CorvaRun broken = Run("--seconds 30");
        EXPECT_NE(broken.status, 0) << broken.output;
        EXPECT_THAT(broken.output, HasSubstr("Unzip Failed"));
        EXPECT_THAT(broken.output, Not(HasSubstr("Unzip Finish")));
        const fs::path installed = Installed();
        EXPECT_TRUE(installed.empty() || !fs::exists(installed / "zip.json")) << broken.output;

        WriteAll(Package(), good);
        const CorvaRun repaired = Run("--seconds 30");
        EXPECT_EQ(repaired.status, 0) << repaired.output;
        EXPECT_THAT(repaired.output, HasSubstr("Unzip Finish"));
        EXPECT_THAT(repaired.output, HasSubstr("demo: Main started"));
    }
    // Damage to the installed content itself is a start-up failure too.
    std::ofstream(Installed() / "Lua" / "Main.lua", std::ios::trunc) << "this is not Lua (";
    const CorvaRun damaged = Run("--seconds 30");
    EXPECT_EQ(damaged.status, 1) << damaged.output;
    EXPECT_THAT(damaged.output, HasSubstr("corva: start-up failed: the scripts' Main did not run"));
}

// A package that inflates far past what its list says is refused before it fills the disk.
TEST_F(HostileContentTest, APackageThatUnpacksPastItsListIsRefused) {
    WriteAll(stage / "Data" / "zeros.bin", std::vector<char>(100u << 20, 0));
    Pack();
    ASSERT_LT(fs::file_size(Package()), 2u << 20);
    // The list claims the content is tiny.
    std::string list;
    {
        const std::vector<char> bytes = ReadAll(content / "zip.json");
        list.assign(bytes.begin(), bytes.end());
    }
    const size_t at = list.find("\"allSize\":");
    ASSERT_NE(at, std::string::npos);
    const size_t end = list.find_first_of(",}", at);
    list.replace(at, end - at, "\"allSize\":9000");
    std::ofstream(content / "zip.json", std::ios::trunc) << list;

    const CorvaRun r = Run("--seconds 30");
    EXPECT_NE(r.status, 0) << r.output;
    EXPECT_THAT(r.output, HasSubstr("past the list's allSize"));
    const fs::path installed = Installed();
    if (!installed.empty() && fs::exists(installed / "Data" / "zeros.bin")) {
        EXPECT_LT(fs::file_size(installed / "Data" / "zeros.bin"), 80u << 20);
    }
}

// The scripts' own verdict is the run's: a failure they report ends it with a failing status.
TEST_F(HostileContentTest, TheScriptsReportedFailureIsTheExitStatus) {
    // No bundles: the demo cannot load its template and says so.
    fs::remove_all(stage / "AssetBundle");
    fs::create_directories(stage / "AssetBundle");
    Pack();
    const CorvaRun r = Run("--seconds 40");
    EXPECT_THAT(r.output, HasSubstr("demo: FAILED"));
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_THAT(r.output, HasSubstr("corva: the scripts ended the run with status 1"));
}

// A script that never returns does not hold the run past its limit, in Main or in Update,
// with either kind of limit.
TEST_F(HostileContentTest, AnEndlessScriptLoopEndsAtTheLimitWithAFailingStatus) {
    struct Case {
        const char* code;
        const char* limit;
    };
    const Case cases[] = {
        {"function Main() while true do end end\n", "--seconds 4"},
        {"function Main() end\nfunction Update() while true do end end\n", "--seconds 4"},
        {"function Main() end\nfunction Update() while true do end end\n", "--frames 100000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.code) + c.limit);
        fs::remove_all(data);
        Script(c.code);
        Pack();
        const CorvaRun r = Run(c.limit, 60);
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_THAT(r.output, HasSubstr("Lua call interrupted"));
        EXPECT_THAT(r.output, HasSubstr("corva: "));
    }
}

// Settings or a bundle that are not regular files stop nothing silently and hang nothing.
TEST_F(HostileContentTest, SettingsOrBundlesThatAreNoRegularFiles) {
    Pack();
    // A folder, then a pipe nobody writes to, in place of the settings file.
    fs::create_directories(data / "prefs.json");
    CorvaRun r = Run("--seconds 30", 90);
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_THAT(r.output, HasSubstr("corva: start-up failed: the settings cannot be read"));
    EXPECT_THAT(r.output, HasSubstr("prefs.json is not a regular file"));
    EXPECT_TRUE(fs::is_directory(data / "prefs.json"));  // left as it was
    fs::remove_all(data / "prefs.json");
    ASSERT_EQ(::mkfifo((data / "prefs.json").c_str(), 0600), 0);
    r = Run("--seconds 30", 90);
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_THAT(r.output, HasSubstr("prefs.json is not a regular file"));
    fs::remove(data / "prefs.json");

    // Installed content, then a bundle replaced by a pipe: the run reports and ends.
    r = Run("--seconds 30");
    ASSERT_EQ(r.status, 0) << r.output;
    const fs::path installed = Installed();
    ASSERT_FALSE(installed.empty());
    fs::path bundle;
    for (const auto& e : fs::recursive_directory_iterator(installed / "AssetBundle"))
        if (e.is_regular_file() && e.path().extension() != ".json") bundle = e.path();
    ASSERT_FALSE(bundle.empty());
    fs::remove(bundle);
    ASSERT_EQ(::mkfifo(bundle.c_str(), 0600), 0);
    r = Run("--seconds 20", 90);
    EXPECT_NE(r.status, kKilled) << "the run hung\n" << r.output;
    EXPECT_THAT(r.output, HasSubstr("corva: stopped after"));
}

}  // namespace
