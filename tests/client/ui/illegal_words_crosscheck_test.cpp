// The filter against matchers that share none of its code, over a generated 1 MB text and a
// 10,000-word list of ASCII, CJK and emoji words: presence per line against grep -F, and the
// masked text against a slow Python masker written from the rule.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>

#include "client/ui/illegal_words.h"
#include "support/generated_words.h"

namespace corva::testing {
namespace {

namespace fs = std::filesystem;
using ui::IllegalWords;

std::string Shell(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

bool Have(const char* program) {
    return !Shell(std::string("command -v ") + program + " 2>/dev/null").empty();
}

struct CrossCheck : ::testing::Test {
    fs::path dir;
    GeneratedWords data;
    void SetUp() override {
        dir = fs::temp_directory_path() / ("corva_banned_words_" + std::to_string(getpid()));
        fs::create_directories(dir);
        data = GeneratedWords::Make(10000, 1 << 20, 20251227);
        std::ofstream(dir / "list.txt", std::ios::binary) << data.listFile;
        std::ofstream(dir / "text.txt", std::ios::binary) << data.text;
        matcher.SetKeywords(IllegalWords::ReadWordList(data.listFile));
    }
    void TearDown() override { fs::remove_all(dir); }
    IllegalWords::_IllegalWords matcher;
};

TEST_F(CrossCheck, PresencePerLineAgreesWithGrep) {
    if (!Have("grep")) GTEST_SKIP() << "grep is not installed";
    const std::string grep = Shell("LC_ALL=C grep -F -n -f '" + (dir / "list.txt").string() +
                                   "' '" + (dir / "text.txt").string() + "' | cut -d: -f1");
    std::set<int> theirs;
    std::istringstream in(grep);
    for (int n; in >> n;) theirs.insert(n);
    std::set<int> ours;
    std::istringstream lines(data.text);
    int lineNo = 0;
    for (std::string line; std::getline(lines, line);) {
        ++lineNo;
        if (matcher.ContainsAnyUtf8(line)) ours.insert(lineNo);
    }
    EXPECT_GT(theirs.size(), 100u);                         // the data holds matches
    EXPECT_LT(theirs.size(), static_cast<size_t>(lineNo));  // and lines without
    EXPECT_EQ(ours, theirs);
}

TEST_F(CrossCheck, MaskingAgreesWithAPlainMasker) {
    if (!Have("python3")) GTEST_SKIP() << "python3 is not installed";
    const std::string oracle =
        std::string(CORVA_FIXTURES) + "/../client/ui/oracles/banned_words_oracle.py";
    const std::string theirs = Shell("python3 '" + oracle + "' '" + (dir / "list.txt").string() +
                                     "' '" + (dir / "text.txt").string() + "' '*'");
    const std::string ours =
        ui::FilterUtf16ToUtf8(matcher.Replace(ui::FilterUtf8ToUtf16(data.text), u'*'));
    ASSERT_EQ(ours.size(), theirs.size());
    EXPECT_NE(ours, data.text);
    // The first difference, if any, with some context.
    size_t at = 0;
    while (at < ours.size() && ours[at] == theirs[at]) ++at;
    EXPECT_EQ(at, ours.size()) << "differs at byte " << at << ": ours '"
                               << ours.substr(at > 40 ? at - 40 : 0, 80) << "' theirs '"
                               << theirs.substr(at > 40 ? at - 40 : 0, 80) << "'";
}

}  // namespace
}  // namespace corva::testing
