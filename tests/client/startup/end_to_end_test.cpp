// The real corva binary on the packed demo content against the loopback game server:
// every start-up step's log line in order, the scripts' round trips, the skipped unpack of
// a second run, and a clear failure for an unreadable package list.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "client/startup/corva_process.h"

namespace {

namespace fs = std::filesystem;
using namespace corva_test;

class EndToEndTest : public ::testing::Test {
  protected:
    // The data folder is removed but not created, so a first run starts with nothing unpacked.
    void SetUp() override {
        for (const char* f :
             {"/app/corva", "/tools/gameserver/gameserver", "/demo-content/zip.json"}) {
            ASSERT_TRUE(fs::exists(kBuild + f))
                << kBuild + f << " is missing: build everything first";
        }
        // The process id separates test processes that run at the same time.
        data = fs::temp_directory_path() / ("corva_e2e_" + std::to_string(getpid()));
        fs::remove_all(data);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(data, ec);
    }
    fs::path data;
};

TEST_F(EndToEndTest, DemoStartsUpRunsItsRoundTripsAndASecondRunSkipsTheUnpack) {
    // The server is a local, so it serves both runs below; its destructor closes its input and
    // waits for it to end, also when an ASSERT leaves the test early.
    ServerProcess server;
    ASSERT_TRUE(server.Start());
    // Both runs use the same arguments, above all the same data folder: the second one must find
    // what the first unpacked. The port is the one the server reported after starting.
    const std::string args = "--data " + data.string() + " --content " + kBuild +
                             "/demo-content --server 127.0.0.1:" + std::to_string(server.port) +
                             " --seconds 60";
    // The client is told to stop after 60 seconds, and RunCorva kills it after 240, so a hang ends
    // in a failing status.
    const CorvaRun first = RunCorva(args);
    EXPECT_EQ(first.status, 0) << first.output;
    // Each text consumes a line, and the search goes on below it. "Start Main" is also part of
    // "Start Main End", but the two demo lines between them make a missing first line show: the
    // search would stop at the later line and no longer find "demo: Main started".
    ExpectInOrder(first, {
                             "Start !!",
                             "InitGame !!",
                             "分辨率",
                             "Begin ShowSplash",
                             "End ShowSplash",
                             "InitSDKAsync !!",
                             "SplashUI:Close",
                             "Unzip Finish",
                             "InitLuaEngine!",
                             "Start Main",
                             "demo: Main started",
                             "demo: instantiated Banner with 3 children",
                             "Start Main End",
                             "demo: connected to 127.0.0.1:",
                             "demo: received Ping seq=1 text=hello values=3",
                             "demo: received the large message of 200000 bytes",
                             "demo: received a chunked message of 300000 bytes",
                             "demo: all round trips done",
                             "demo: goodbye",
                             // The scripts' goodbye comes while the network is still up.
                             "NetworkManager was destroy",
                         });
    // From here on the position does not matter: the timer, the tap and the walks may finish
    // anywhere among the network lines.
    EXPECT_THAT(first.output, ::testing::HasSubstr("demo: timer fired after 0.5 s"));
    // A ButtonEx on the screen canvas, tapped by scripted touches through the input module.
    EXPECT_THAT(first.output, ::testing::HasSubstr("demo: OK button clicked by a scripted tap"));
    EXPECT_THAT(first.output, ::testing::HasSubstr("demo: click sound ui_click"));
    // Units from a bundle template walk under the controller registry's tick.
    EXPECT_THAT(first.output,
                ::testing::HasSubstr("demo: registered 3 unit controllers and sent them walking"));
    // The three arrivals are checked one by one, so the units may reach their goals in any order.
    EXPECT_THAT(first.output,
                ::testing::HasSubstr("demo: demo.scout arrived at (3.0, 0.0, 0.0) facing 2"));
    EXPECT_THAT(first.output,
                ::testing::HasSubstr("demo: demo.guard arrived at (0.0, 0.0, -2.0) facing 4"));
    EXPECT_THAT(first.output,
                ::testing::HasSubstr("demo: demo.runner arrived at (1.0, 0.0, 2.0) facing 1"));
    // A troop of a hero and two soldiers marches along three way-points.
    EXPECT_THAT(first.output, ::testing::HasSubstr("demo: troop demo.troop marched 3 way-points "
                                                   "and arrived at (2.0, 0.0, 0.0)"));
    // The scripts could log a failed step and still reach their goodbye, so the failure marker is
    // looked for separately.
    EXPECT_THAT(first.output, ::testing::Not(::testing::HasSubstr("demo: FAILED")));
    // The SDK steps ran too, one a frame.
    EXPECT_THAT(first.output, ::testing::HasSubstr("[crash reports] desktop: init"));
    EXPECT_THAT(first.output, ::testing::HasSubstr("[attribution] desktop: start"));

    // The same data folder is now filled. The client must see that the unpacked content has the
    // same md5 and go straight to the Lua engine.
    const CorvaRun second = RunCorva(args);
    EXPECT_EQ(second.status, 0) << second.output;
    // The log line of a finished unpack is the sign that the work was done again.
    EXPECT_THAT(second.output, ::testing::Not(::testing::HasSubstr("Unzip Finish")));
    // Nothing unpacked: the screen opened at 1% is still up and closes after the start.
    ExpectInOrder(second,
                  {"解压过并且md5相等", "InitLuaEngine!", "Start Main End", "Splash close!!",
                   "demo: received the large message of 200000 bytes", "demo: goodbye"});
}

TEST_F(EndToEndTest, ContentPackedAsAnExpansionFileStartsUpFromTheContentFolder) {
    // The packaging tool is run again on the demo's stage folder, this time to produce one
    // expansion file.
    const std::string stage = kBuild + "/demo/stage";
    ASSERT_TRUE(fs::exists(stage + "/Lua")) << stage << " is missing: build everything first";
    // The content folder lies inside data, so TearDown removes it too. The client gets the
    // separate subfolder d for its own data, which keeps unpacked files apart from the shipped
    // ones.
    const fs::path content = data / "content";
    fs::create_directories(content);
    const std::string pack = kBuild + "/tools/content-packages/corva-content-packages " + stage +
                             " " + content.string() +
                             "/ --base main.1.com.corva --block 1000000000 --obb-url "
                             "http://127.0.0.1:9/main.1.com.corva.obb > /dev/null 2>&1";
    // std::system returns 0 when the shell ran and the tool exited with 0. The tool's output is
    // thrown away, so the command itself is printed for running it by hand.
    ASSERT_EQ(std::system(pack.c_str()), 0) << pack;
    // Without this check a wrongly named package would show up much later, as a confusing start-up
    // failure.
    ASSERT_TRUE(fs::exists(content / "main.1.com.corva.obb"));

    ServerProcess server;
    ASSERT_TRUE(server.Start());
    const CorvaRun r =
        RunCorva("--data " + (data / "d").string() + " --content " + content.string() +
                 " --server 127.0.0.1:" + std::to_string(server.port) + " --seconds 60");
    EXPECT_EQ(r.status, 0) << r.output;
    // The client logs the absolute path of the package. Finding it under the content folder shows
    // that the file was taken from there.
    ExpectInOrder(
        r, {"obb:zipPath" + fs::absolute(content).string() + "/main.1.com.corva.obb",
            "Unzip Finish", "InitLuaEngine!", "Start Main End", "demo: all round trips done"});
    EXPECT_THAT(r.output, ::testing::Not(::testing::HasSubstr("no expansion-file folder")));
}

TEST_F(EndToEndTest, AnUnreadablePackageListEndsTheRunWithAnErrorAndAFailingStatus) {
    const fs::path content = data / "content";
    fs::create_directories(content);
    // The temporary stream is closed at the end of the statement, so the broken list is complete
    // on disk before the client reads it.
    std::ofstream(content / "zip.json") << "{ this is not a package list";
    // No server is started or named, since the run has to end before the scripts could connect.
    const CorvaRun r = RunCorva("--data " + (data / "d").string() + " --content " +
                                content.string() + " --seconds 30");
    // Status 1 means that the client ended by itself; a run killed for hanging would have another
    // status.
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_THAT(r.output, ::testing::HasSubstr("corva: start-up failed:"));
    // The failure must come before the Lua engine, so that no script runs on content that was
    // never unpacked.
    EXPECT_THAT(r.output, ::testing::Not(::testing::HasSubstr("InitLuaEngine!")));
}

}  // namespace
