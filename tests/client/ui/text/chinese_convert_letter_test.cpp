// Pinyin initials against a table of characters at the edge of every reading's range (with
// their code page 936 codes), the 24 x-readings right below the y range, and codes outside.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "client/ui/text/chinese_convert_letter.h"
#include "engine/ui/utf16.h"

namespace corva::ui {
namespace {

using engine::Utf16ToUtf8;
using engine::Utf8ToUtf16;

std::string Spell(const char* s) {
    return Utf16ToUtf8(ChineseConvertLetter::GetSpellCode(Utf8ToUtf16(s)));
}

TEST(ChineseConvertLetter, InitialsMatchTheFixtureTable) {
    std::ifstream in(std::string(CORVA_FIXTURES) + "/ui/pinyin_initials.tsv");
    ASSERT_TRUE(in);
    std::string line;
    int rows = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream row(line);
        std::string ch, letter, code;
        std::getline(row, ch, '\t');
        std::getline(row, letter, '\t');
        std::getline(row, code, '\t');
        EXPECT_EQ(Spell(ch.c_str()), letter) << ch << " " << code;
        if (letter != "?") {
            EXPECT_EQ(
                std::string(1, ChineseConvertLetter::LetterOfCode(std::stoi(code, nullptr, 16))),
                letter);
        }
        ++rows;
    }
    EXPECT_GT(rows, 70);
}

TEST(ChineseConvertLetter, TextAndEdges) {
    const std::pair<const char*, const char*> cases[] = {
        {"中国abc", "ZGABC"},
        {"，", "?"},
        {"1", "1"},
        {"", ""},
        {"学习", "XX"},
        // One-byte characters upper-cased (the euro sign is one byte in this code page);
        // the pinyin letter é is a two-byte symbol below the first reading.
        {"x€", "X€"},
        {"é", "?"},
        // A pair is kept whole so the result stays valid text; a lone half becomes "?".
        {"a\xF0\x9F\x98\x80", "A\xF0\x9F\x98\x80"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(Spell(in), out) << in;
    EXPECT_EQ(ChineseConvertLetter::GetSpellCode(u"\xD800x"), u"?X");
    EXPECT_EQ(ChineseConvertLetter::LetterOfCode(0xD7FA), '?');
    EXPECT_EQ(ChineseConvertLetter::LetterOfCode(0xB0A0), '?');
    EXPECT_EQ(ChineseConvertLetter::GetInstance(), ChineseConvertLetter::GetInstance());
}

}  // namespace
}  // namespace corva::ui
