// The text-picture tool, run as built: it writes a PNG of a laid-out label and names what it
// drew; a text it cannot take is refused with the usage line.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/render/image_codec.h"

namespace {

namespace fs = std::filesystem;

// Runs the built command-line tool through the shell, then decodes the PNG it wrote and checks its
// size and the printed summary. The status stays -1 when the command could not be started or did
// not exit normally, so it matches no expected exit code.
struct ShellRun {
    int status = -1;
    std::string output;
};

ShellRun Shell(const std::string& cmd) {
    ShellRun r;
    // Error output is merged in, so a failed check can print the tool's own message.
    FILE* p = popen((cmd + " 2>&1").c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf{};
    while (std::fgets(buf.data(), buf.size(), p)) r.output += buf.data();
    // pclose waits for the command and returns a wait status, from which the exit code has to be
    // extracted.
    const int status = pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

TEST(TextPictureTool, WritesAPictureOfTheLabel) {
    const std::string tool = std::string(CORVA_BINARY_DIR) + "/tools/text-picture/text-picture";
    ASSERT_TRUE(fs::exists(tool)) << tool << " is missing: build everything";
    const fs::path out =
        fs::temp_directory_path() / ("text_picture_" + std::to_string(getpid()) + ".png");
    // The single quotes keep the shell from reading < and > in the label as redirections.
    const ShellRun r = Shell(tool + " --font Synthetic --size 20 --width 300 --height 100 --out " +
                             out.string() + " 'Hi [sm} <a href=1+x>there</a> 中文'");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("1 emoji, 1 links"), std::string::npos) << r.output;
    std::ifstream in(out, std::ios::binary);
    const std::vector<uint8_t> png((std::istreambuf_iterator<char>(in)), {});
    engine::DecodedImage image;
    ASSERT_TRUE(engine::DecodePng(png, image));
    EXPECT_EQ(image.width, 300);
    EXPECT_EQ(image.height, 100);
    fs::remove(out);
    EXPECT_EQ(Shell(tool).status, 2);
}

}  // namespace
